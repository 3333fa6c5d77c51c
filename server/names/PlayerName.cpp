#include "server/names/PlayerName.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace {

bool visible(UChar32 c)
{
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
    switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL: return true;
    default: return false;
    }
}

}  // namespace

NameFault checkPlayerName(std::string_view utf8)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    if (utf8.size() > 1u << 20) return NameFault::NotUtf8;
    bool seen = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return NameFault::NotUtf8;
        const auto type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR)
            return NameFault::Control;
        if (type == U_FORMAT_CHAR) return NameFault::Format;
        if (visible(c)) seen = true;
    }
    return seen ? NameFault::None : NameFault::NoVisible;
}

std::optional<std::string> playerNameKey(std::string_view utf8)
{
    if (checkPlayerName(utf8) == NameFault::NotUtf8) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::UnicodeString once = nfkc->normalize(text, status);
    once.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString key = nfkc->normalize(once, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    key.toUTF8String(out);
    return out;
}

std::size_t playerNameLength(std::string_view utf8)
{
    std::size_t n = 0;
    for (char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

const char* nameFaultText(NameFault fault)
{
    switch (fault) {
    case NameFault::None: return "";
    case NameFault::NotUtf8: return "is not valid UTF-8 text";
    case NameFault::Control: return "must not hold control characters or line breaks";
    case NameFault::Format: return "must not hold invisible formatting characters (zero-width or direction marks)";
    case NameFault::NoVisible: return "must hold at least one visible character";
    }
    return "";
}
