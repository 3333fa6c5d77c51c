#include "protocol/TextRules.h"

#include <iterator>

#include "protocol/ProtocolLimits.h"

namespace {

struct Range {
    char32_t first, last;
};

bool inRanges(char32_t c, const Range* ranges, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (c >= ranges[i].first && c <= ranges[i].last) return true;
    return false;
}

// Characters no name may hold: controls (C0, DEL, C1), the line and paragraph separators, and
// Unicode's invisible format characters (general category Cf): the soft hyphen, zero-width
// space, joiners and marks, bidi embeddings, overrides and isolates, word joiners, the byte
// order mark, interlinear annotations, tags and the like.
constexpr Range kNeverInNames[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C},
    {0x06DD, 0x06DD}, {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

// Characters that are surely visible: letters, digits, punctuation and symbols of the scripts
// and emoji players type most. Not every visible character is here; a name with none of these
// travels without its nickname rather than being refused.
constexpr Range kSurelyVisible[] = {
    {0x0021, 0x007E}, {0x00A1, 0x00AC}, {0x00AE, 0x02FF}, {0x0370, 0x0377}, {0x037A, 0x037F},
    {0x0384, 0x038A}, {0x038C, 0x038C}, {0x038E, 0x03A1}, {0x03A3, 0x0482}, {0x048A, 0x052F},
    {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A}, {0x0660, 0x0669},
    {0x0904, 0x0939}, {0x0E01, 0x0E30}, {0x1100, 0x115E}, {0x1E00, 0x1EFF}, {0x2600, 0x27BF},
    {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
    {0xFF01, 0xFF5E}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
};

char32_t decode(std::string_view ch)
{
    const auto c = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1) return c;
    char32_t cp = ch.size() == 2 ? (c & 0x1F) : ch.size() == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < ch.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    return cp;
}

}  // namespace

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
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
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
    bool visible = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        const std::string_view ch = s.substr(i, len);
        i += ch.size();
        if (ch.size() != len || !isValidUtf8(ch)) continue;
        const char32_t cp = decode(ch);
        if (inRanges(cp, kNeverInNames, std::size(kNeverInNames))) continue;
        if (out.size() + ch.size() > ProtocolLimits::kMaxNameBytes) break;
        out.append(ch);
        if (inRanges(cp, kSurelyVisible, std::size(kSurelyVisible))) visible = true;
    }
    return visible ? out : std::string();
}
