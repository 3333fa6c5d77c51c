/*
 * Packs a finished match into one line of text and rebuilds it, refusing a line that does not fit.
 * The text is a tag, numbers, box worths, line numbers and two names, parted by bars and closed by
 * a checksum. Decoding checks the checksum first, then the field count, then each field, so later
 * steps can index and convert without further tests. Escaping the names keeps bars and line breaks
 * out of them, which the split here and the row split of the match list both rely on.
 */
#include "core/board/PlayedMatch.h"

#include <charconv>

namespace {

constexpr const char* kTag = "M1";
// Counts the checksum too, so the body alone splits into 12.
constexpr int kFields = 13;

// FNV-1a over the record's text, so a damaged line is found rather than replayed.
std::uint32_t checksum(const std::string& s)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The percent sign is escaped as well, or a name holding "%41" would come back as "A". A bar
// becomes "%7C". Bytes from 0x80 up pass unchanged, so UTF-8 names survive, and the unsigned char
// keeps c >> 4 within the 16 digits.
std::string escape(const std::string& s)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c == '%' || c == '|' || c < 0x20 || c == 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> unescape(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;  // a cut-off escape
        int v = 0;
        auto [p, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
        if (ec != std::errc() || p != s.data() + i + 3) return std::nullopt;
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

// The whole string must be a decimal number from lo to hi; "7x" and an empty field both give
// nothing.
std::optional<int> number(const std::string& s, int lo, int hi)
{
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// Empty pieces are kept, so two empty names still leave the field count right, and an empty string
// gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

}  // namespace

// Horizontal lines fill 0 to 29 and vertical ones 30 to 59, so vertical (2, 3) is 30 + 12 + 3 =
// 45. The line must be on the board, as nothing is checked here. lineOfNumber goes back: 45 - 30 =
// 15, and 15 / 6 = 2 with 3 left over.
int PlayedMatch::lineNumber(Line line)
{
    return line.kind == LineKind::Horizontal ? line.row * Board::kBoxes + line.col
                                             : 30 + line.row * Board::kDots + line.col;
}

std::optional<Line> PlayedMatch::lineOfNumber(int n)
{
    if (n < 0 || n >= 60) return std::nullopt;
    if (n < 30) return Line{LineKind::Horizontal, n / Board::kBoxes, n % Board::kBoxes};
    n -= 30;
    return Line{LineKind::Vertical, n / Board::kDots, n % Board::kDots};
}

std::string PlayedMatch::encode() const
{
    std::string worths;
    // A worth other than 2 or -1 is written as 1, an unset 0 included.
    for (auto v : values) worths += v == 2 ? '2' : v == -1 ? 'b' : '1';
    std::string drawn;
    for (const Line& l : lines) {
        const int n = lineNumber(l);
        // Two digits for each line, so 7 becomes "07" and decode can cut the field into pairs
        // without separators.
        drawn += static_cast<char>('0' + n / 10);
        drawn += static_cast<char>('0' + n % 10);
    }
    std::string body = std::string(kTag) + "|" + std::to_string(static_cast<int>(mode)) + "|" +
                       std::to_string(static_cast<int>(you)) + "|" + std::to_string(static_cast<int>(firstMover)) +
                       "|" + std::to_string(winner) + "|" + std::to_string(ending) + "|" +
                       std::to_string(scores[0]) + "|" + std::to_string(scores[1]) + "|" + worths + "|" + drawn +
                       "|" + escape(names[0]) + "|" + escape(names[1]);
    char sum[9];
    static const char* hex = "0123456789abcdef";
    std::uint32_t h = checksum(body);
    // Filled from the last digit back, which keeps leading zeros; decode insists on exactly eight
    // digits.
    for (int i = 7; i >= 0; --i, h >>= 4) sum[i] = hex[h & 15];
    sum[8] = '\0';
    return body + "|" + sum;
}

std::optional<PlayedMatch> PlayedMatch::decode(const std::string& text)
{
    // The last bar is the one before the checksum, since neither an escaped name nor the hex
    // digits contain one.
    const auto bar = text.rfind('|');
    if (bar == std::string::npos) return std::nullopt;
    const std::string body = text.substr(0, bar);
    std::uint32_t stored = 0;
    const std::string sum = text.substr(bar + 1);
    auto [p, ec] = std::from_chars(sum.data(), sum.data() + sum.size(), stored, 16);
    if (sum.size() != 8 || ec != std::errc() || p != sum.data() + sum.size() || stored != checksum(body))
        return std::nullopt;

    const auto f = split(body, '|');
    if (static_cast<int>(f.size()) != kFields - 1 || f[0] != kTag) return std::nullopt;
    PlayedMatch m;
    auto mode = number(f[1], 0, 2);
    auto you = number(f[2], 0, 1);
    auto first = number(f[3], 0, 1);
    auto winner = number(f[4], -1, 1);
    auto ending = number(f[5], 0, 100);
    auto s1 = number(f[6], -100, 100);
    auto s2 = number(f[7], -100, 100);
    if (!mode || !you || !first || !winner || !ending || !s1 || !s2) return std::nullopt;
    m.mode = static_cast<Mode>(*mode);
    m.you = static_cast<PlayerTurn>(*you);
    m.firstMover = static_cast<PlayerTurn>(*first);
    m.winner = *winner;
    m.ending = *ending;
    m.scores = {*s1, *s2};
    if (f[8].size() != 25) return std::nullopt;
    for (std::size_t i = 0; i < 25; ++i) {
        const char c = f[8][i];
        if (c != '1' && c != '2' && c != 'b') return std::nullopt;
        m.values[i] = static_cast<std::int8_t>(c == '2' ? 2 : c == 'b' ? -1 : 1);
    }
    // 60 lines of two digits make at most 120 characters; an empty field is a match without lines.
    if (f[9].size() % 2 != 0 || f[9].size() > 120) return std::nullopt;
    // One bit for each line number, to catch a line drawn twice. The shifted 1 must be 64 bits
    // wide because the numbers reach 59.
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < f[9].size(); i += 2) {
        auto n = number(f[9].substr(i, 2), 0, 59);
        if (!n || (seen >> *n & 1u)) return std::nullopt;
        seen |= std::uint64_t{1} << *n;
        m.lines.push_back(*lineOfNumber(*n));
    }
    auto n1 = unescape(f[10]);
    auto n2 = unescape(f[11]);
    if (!n1 || !n2) return std::nullopt;
    m.names = {*n1, *n2};
    return m;
}
