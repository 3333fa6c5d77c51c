#include "ai/search/ControlWorth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>

namespace {

constexpr std::size_t kMostParts = 16;

// A part as the opener sees it: its worth, and for each way of opening it what the last
// boxes the answering side would hand back to keep control are worth (none: it cannot).
struct Choices {
    int all = 0;
    bool canHandBack = false;
    std::vector<int> handBack;
};

Choices choicesOf(const MoveChooser::Component& part)
{
    Choices c;
    const auto& v = part.values;
    const std::size_t n = v.size();
    for (int x : v) c.all += x;
    if (!part.loop && n >= 3) {
        // Taken from one end, the two at the other end are handed back.
        c.canHandBack = true;
        c.handBack = {v[n - 1] + v[n - 2], v[0] + v[1]};
    } else if (part.loop && n >= 4) {
        c.canHandBack = true;
        for (std::size_t f = 0; f < n; ++f) {
            int four = 0;
            for (std::size_t k = 0; k < 4; ++k) four += v[(f + k) % n];
            c.handBack.push_back(four);
        }
    }
    return c;
}

int openerOf(std::uint32_t mask, const std::vector<Choices>& parts, std::vector<int>& memo)
{
    if (mask == 0) return 0;
    int& known = memo[mask];
    if (known != INT_MIN) return known;
    int best = INT_MIN;
    for (std::uint32_t m = mask; m; m &= m - 1) {
        const int i = std::countr_zero(m);
        const Choices& c = parts[static_cast<std::size_t>(i)];
        const int rest = openerOf(mask & ~(1u << i), parts, memo);
        // The answering side takes the part and moves on the rest, or (where it can) hands
        // the last boxes back so that the opener moves on the rest; the opener opens the
        // part the way that leaves it least.
        int answer = c.all + rest;
        if (c.canHandBack) {
            answer = INT_MAX;
            for (int back : c.handBack) answer = std::min(answer, std::max(c.all + rest, c.all - 2 * back - rest));
        }
        best = std::max(best, -answer);
    }
    known = best;
    return best;
}

std::uint64_t nextRandom(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool safe(const SearchBoard& board, int line)
{
    return !board.drawn(line) && board.closes(line) == 0 && !board.givesBox(line);
}

}  // namespace

int openerNet(const std::vector<MoveChooser::Component>& parts)
{
    if (parts.size() > kMostParts) return MoveChooser::openerValue(parts);
    std::vector<Choices> choices;
    choices.reserve(parts.size());
    for (const auto& p : parts) choices.push_back(choicesOf(p));
    std::vector<int> memo(std::size_t{1} << parts.size(), INT_MIN);
    return openerOf((1u << parts.size()) - 1, choices, memo);
}

bool boxValuesDiffer(const SearchBoard& board)
{
    for (int b = 0; b < SearchBoard::kBoxCount; ++b)
        if (!board.taken(b) && board.value(b) != 1) return true;
    return false;
}

ControlWorth controlWorthOf(const SearchBoard& board, int playouts)
{
    ControlWorth worth;
    SearchBoard work = board;
    // Boxes there for the taking go first, as the side to move takes them.
    for (bool took = true; took;) {
        took = false;
        for (std::uint32_t m = work.threeSided(); m && !took; m &= m - 1)
            for (auto l : SearchBoard::linesOf(std::countr_zero(m)))
                if (!work.drawn(l)) {
                    work.play(l);
                    took = true;
                    break;
                }
    }
    std::uint64_t seed = work.drawnMask() ^ (static_cast<std::uint64_t>(work.toMove() == PlayerTurn::player1) << 63);
    long valued = 0, plain = 0;
    for (int p = 0; p < playouts; ++p) {
        int played = 0;
        for (;;) {
            std::array<std::int8_t, SearchBoard::kLines> lines{};
            int n = 0;
            for (std::uint64_t m = work.freeMask(); m; m &= m - 1) {
                const int l = std::countr_zero(m);
                if (safe(work, l)) lines[static_cast<std::size_t>(n++)] = static_cast<std::int8_t>(l);
            }
            if (n == 0) break;
            work.play(lines[static_cast<std::size_t>(nextRandom(seed) % static_cast<std::uint64_t>(n))]);
            ++played;
        }
        auto parts = MoveChooser::components(work, {});
        valued += openerNet(parts);
        for (auto& part : parts) std::fill(part.values.begin(), part.values.end(), 1);
        plain += openerNet(parts);
        for (int i = 0; i < played; ++i) work.undo();
    }
    worth.playouts = playouts;
    if (playouts > 0) {
        worth.valued = static_cast<double>(valued) / playouts;
        worth.plain = static_cast<double>(plain) / playouts;
    }
    return worth;
}
