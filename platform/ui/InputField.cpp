/*
 * Edits a UTF-8 string by whole code points and draws it over the inherited background. setText
 * goes through insertText, so pasted and typed text meet the same filter and limit. Edits are
 * reported through onValueChanged, and leaving the field or submitting through onEndEdit.
 */
#include "platform/ui/InputField.h"

namespace {

// Splits UTF-8 into code points with their byte lengths; bad bytes are skipped.
template <class F>
void forEachCodePoint(const std::string& s, F f)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a
        // byte that cannot start a character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            ++i;
            continue;
        }
        // The mask drops the length bits. For 0xC3 0xA9 it leaves 3, and the loop then makes (3 <<
        // 6) | 0x29 = 0xE9.
        char32_t cp = len == 1 ? c : (c & (0x7f >> len));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3f);
        }
        if (ok) f(cp, s.substr(i, len));
        // A broken sequence moves on by one byte only, so a good character starting inside it is
        // still found.
        i += ok ? len : 1;
    }
}

std::size_t codePointCount(const std::string& s)
{
    std::size_t n = 0;
    forEachCodePoint(s, [&](char32_t, const std::string&) { ++n; });
    return n;
}

}  // namespace

InputField::InputField(std::string n, PicturePtr background) : Image(std::move(n), std::move(background))
{
    raycastTarget = true;
    textStyle.colour = Color{40, 40, 60, 255};
}

bool InputField::accepts(char32_t c) const
{
    if (c < 0x20 || c == 0x7f) return false;
    if (digitsOnly) return c >= '0' && c <= '9';
    return true;
}

void InputField::setFocused(bool on)
{
    // Without this, losing focus after submit() would report the end of the edit twice.
    if (m_focused == on) return;
    m_focused = on;
    if (!on && onEndEdit) onEndEdit(text);
}

void InputField::insertText(const std::string& typed)
{
    std::string before = text;
    std::size_t count = codePointCount(text);
    forEachCodePoint(typed, [&](char32_t cp, const std::string& bytes) {
        if (!accepts(cp)) return;
        // The limit counts code points, not bytes; with a limit of 4, adding "45" to "123" gives
        // "1234".
        if (characterLimit && count >= characterLimit) return;
        text += bytes;
        ++count;
    });
    if (text != before && onValueChanged) onValueChanged(text);
}

void InputField::backspace()
{
    if (text.empty()) return;
    // Steps back over continuation bytes to the first byte of the last character, so the erase
    // never leaves half of one.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) >> 6) == 2) --i;
    text.erase(i);
    if (onValueChanged) onValueChanged(text);
}

void InputField::submit()
{
    m_focused = false;
    if (onEndEdit) onEndEdit(text);
}

void InputField::setText(const std::string& value)
{
    text.clear();
    insertText(value);
    // insertText sees no change when given nothing, so clearing the field is reported here.
    if (value.empty() && onValueChanged) onValueChanged(text);
}

void InputField::draw(Renderer& r, const Rect& world, float opacity) const
{
    Image::draw(r, world, opacity);
    TextStyle s = textStyle;
    s.size *= worldScale().y;
    Rect inner{world.x + 16, world.y, world.w - 32, world.h};
    if (text.empty() && !m_focused) {
        s.colour.a = static_cast<std::uint8_t>(s.colour.a / 2);
        r.drawText(placeholder, inner, s, opacity);
    } else {
        r.drawText(m_focused ? text + "|" : text, inner, s, opacity);
    }
}

std::unique_ptr<Node> InputField::cloneSelf() const
{
    auto f = std::make_unique<InputField>();
    copyImageTo(*f);
    f->text = text;
    f->placeholder = placeholder;
    f->characterLimit = characterLimit;
    f->digitsOnly = digitsOnly;
    f->textStyle = textStyle;
    f->onValueChanged = onValueChanged;
    f->onEndEdit = onEndEdit;
    return f;
}
