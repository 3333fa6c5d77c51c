/*
 * Checks and repairs text by walking UTF-8 one character at a time. The name checks build on the
 * UTF-8 check and add the byte cap and the ban on control characters; the cleaning applies the
 * same rules piece by piece, so its result passes the nickname check.
 */
#include "platform/rooms/protocol/TextRules.h"
#include "platform/rooms/protocol/ProtocolLimits.h"

bool TextRules::isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        char32_t cp = 0;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end is refused before its missing bytes are read.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Each length has a smallest code point: c0 af decodes to 2f, below 80, and is refused as
        // overlong.
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool TextRules::isValidNickName(std::string_view s)
{
    if (s.size() > ProtocolLimits::kMaxNameBytes || !isValidUtf8(s)) return false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool TextRules::isValidName(std::string_view s)
{
    return !s.empty() && isValidNickName(s);
}

std::string TextRules::cleanNickName(std::string_view s)
{
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // A byte that cannot start a character counts as one piece, so only it is dropped below.
        const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        const std::string_view ch = s.substr(i, len);
        i += ch.size();
        if (ch.size() != len || !isValidUtf8(ch)) continue;
        if (len == 1 && (c < 0x20 || c == 0x7F)) continue;
        // Stops at the first character that does not fit: 63 bytes and a two-byte character stay
        // at 63.
        if (out.size() + ch.size() > ProtocolLimits::kMaxNameBytes) break;
        out.append(ch);
    }
    return out;
}
