/*
 * Works out nimbers of positions held as a 64-bit mask of free lines. value() and the options()
 * overloads first let settle() take the forced coins or report a loony position. ofFree() then
 * splits what is left into joined parts and xors their nimbers, while ofPart() tries each line of
 * a part, settles the result and goes back to ofFree(). The memo lasts from call to call, m_worked
 * starts again from zero, and OutOfBudget unwinds the whole recursion to the outer call.
 */
#include "ai/search/Nimstring.h"

#include <array>
#include <bit>

namespace {

// Inverting drawnMask() also sets bits 60 to 63, which belong to no line; this mask clears them.
constexpr std::uint64_t kAllLines = (std::uint64_t{1} << SearchBoard::kLines) - 1;

std::uint64_t bit(int line)
{
    return std::uint64_t{1} << line;
}

const std::array<std::uint64_t, SearchBoard::kBoxCount>& boxLines()
{
    static const auto t = [] {
        std::array<std::uint64_t, SearchBoard::kBoxCount> m{};
        for (int b = 0; b < SearchBoard::kBoxCount; ++b)
            for (auto l : SearchBoard::linesOf(b)) m[static_cast<std::size_t>(b)] |= bit(l);
        return m;
    }();
    return t;
}

// Four less the drawn sides: 0 is a taken box, 1 a coin ready to take, 2 a link in a chain.
int strings(std::uint64_t free, int box)
{
    return std::popcount(free & boxLines()[static_cast<std::size_t>(box)]);
}

// The box must lie beside the line. A border line keeps its one box in the first place and kNoBox
// in the second, so the answer there is kNoBox.
int across(int line, int box)
{
    const auto& two = SearchBoard::boxesOf(line);
    return two[0] == box ? two[1] : two[0];
}

}  // namespace

// The top m_memoBits bits of the wrapped product pick the slot: 18 bits give a shift of 46 and
// slots 0 to 262143, exactly the size of the table.
std::size_t Nimstring::slotOf(std::uint64_t part) const
{
    return static_cast<std::size_t>((part * 0x9E3779B97F4A7C15ull) >> (64 - m_memoBits));
}

Nimstring::Nimstring(std::size_t budget, int memoBits)
    : m_memo(std::size_t{1} << memoBits), m_memoBits(memoBits), m_budget(budget)
{
}

// Each cut can turn another box into a coin, so the scan starts over after every one. On false the
// mask is left partly settled, and the callers drop it.
bool Nimstring::settle(std::uint64_t& free)
{
    for (bool again = true; again;) {
        again = false;
        for (int b = 0; b < SearchBoard::kBoxCount; ++b) {
            if (strings(free, b) != 1) continue;
            const int line = std::countr_zero(free & boxLines()[static_cast<std::size_t>(b)]);
            const int n = across(line, b);
            if (n == SearchBoard::kNoBox || strings(free, n) != 2) {
                // A coin on its own (or one of two that fall together): take it.
                free &= ~bit(line);
                again = true;
                break;
            }
            // A chain starts here: how long, and does it end in another coin to take?
            int count = 2, cur = n, came = line;
            bool coinAtEnd = false;
            for (;;) {
                // cur has two free lines here, so leaving out the one we came by leaves exactly
                // one for countr_zero to find.
                const std::uint64_t rest = free & boxLines()[static_cast<std::size_t>(cur)] & ~bit(came);
                const int next = std::countr_zero(rest);
                const int nb = across(next, cur);
                if (nb == SearchBoard::kNoBox || nb == b) break;
                const int s = strings(free, nb);
                if (s == 1) {
                    coinAtEnd = true;
                    ++count;
                    break;
                }
                if (s != 2) break;
                ++count;
                came = next;
                cur = nb;
                if (count > SearchBoard::kBoxCount) break;
            }
            // The taker may hand the last two (or four) back: the move that made this was loony.
            if (!coinAtEnd || count >= 4) return false;
            // Only three boxes in a row with a coin at both ends get here; this cut leaves two
            // that fall together next. A chain of two opened at its end was refused above (count
            // 2, no coin at the end), while drawing its middle line leaves two lone coins and is
            // not loony.
            free &= ~bit(line);
            again = true;
            break;
        }
    }
    return true;
}

// Expects a settled mask. With no free line there is no part, and the nimber is 0.
int Nimstring::ofFree(std::uint64_t free)
{
    int nimber = 0;
    std::uint32_t seen = 0;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) {
        if ((seen >> b) & 1u || strings(free, b) == 0) continue;
        // The part of the board joined to box b by free lines.
        std::uint64_t part = 0;
        // A box is marked seen as it is pushed, so none is pushed twice and kBoxCount places are
        // enough.
        std::array<int, SearchBoard::kBoxCount> stack{};
        int top = 0;
        stack[static_cast<std::size_t>(top++)] = b;
        seen |= 1u << b;
        while (top > 0) {
            const int cur = stack[static_cast<std::size_t>(--top)];
            const std::uint64_t mine = free & boxLines()[static_cast<std::size_t>(cur)];
            part |= mine;
            for (std::uint64_t m = mine; m; m &= m - 1) {
                const int o = across(std::countr_zero(m), cur);
                if (o != SearchBoard::kNoBox && !((seen >> o) & 1u)) {
                    seen |= 1u << o;
                    stack[static_cast<std::size_t>(top++)] = o;
                }
            }
        }
        nimber ^= ofPart(part);
    }
    return nimber;
}

int Nimstring::ofPart(std::uint64_t part)
{
    // An empty slot holds part 0. The whole mask is compared, so two parts sharing a slot cost
    // repeated work, not a wrong nimber.
    if (const Slot& hit = m_memo[slotOf(part)]; hit.part == part && part != 0) return hit.nimber;
    if (++m_worked > m_budget) throw OutOfBudget{};
    // The clock is read only at every 128th new part, so a call needing fewer never runs out of
    // time.
    if (m_timed && (m_worked & 127) == 0 && std::chrono::steady_clock::now() > m_deadline) throw OutOfBudget{};
    std::uint64_t reached = 0;
    for (std::uint64_t m = part; m; m &= m - 1) {
        std::uint64_t after = part & ~(m & -m);
        if (!settle(after)) continue;
        const int v = ofFree(after);
        // A part's nimber is at most its number of lines, 60, and an xor of numbers below 64 stays
        // below 64, so the values fit the mask.
        if (v < 64) reached |= std::uint64_t{1} << v;
    }
    // The smallest nimber no move reaches: with 0, 1 and 3 reached the mask is 1011, its lowest
    // zero is bit 2, so the answer is 2. When every move is loony it is 0.
    const int mex = std::countr_zero(~reached);
    // Stored only once finished, so a throw keeps the parts completed before it and leaves this
    // one out.
    m_memo[slotOf(part)] = {part, mex};
    return mex;
}

int Nimstring::value(const SearchBoard& board)
{
    m_timed = false;
    m_worked = 0;
    std::uint64_t free = ~board.drawnMask() & kAllLines;
    if (!settle(free)) return kLoony;
    try {
        return ofFree(free);
    } catch (const OutOfBudget&) {
        return kUnknown;
    }
}

std::vector<Nimstring::Option> Nimstring::options(const SearchBoard& board, std::chrono::microseconds limit)
{
    m_timed = true;
    m_deadline = std::chrono::steady_clock::now() + limit;
    auto out = options(board);
    m_timed = false;
    return out;
}

std::vector<Nimstring::Option> Nimstring::options(const SearchBoard& board, std::size_t parts,
                                                  const std::vector<Option>& known)
{
    const std::size_t kept = m_budget;
    m_budget = parts;
    auto out = optionsFrom(board, &known);
    m_budget = kept;
    return out;
}

std::vector<Nimstring::Option> Nimstring::options(const SearchBoard& board)
{
    return optionsFrom(board, nullptr);
}

std::vector<Nimstring::Option> Nimstring::optionsFrom(const SearchBoard& board, const std::vector<Option>* known)
{
    m_worked = 0;
    std::vector<Option> out;
    const std::uint64_t free = ~board.drawnMask() & kAllLines;
    bool outOfBudget = false;
    // Safe lines first, so that a budget running out leaves them known.
    for (int pass = 0; pass < 2; ++pass)
        for (int l = 0; l < SearchBoard::kLines; ++l) {
            if (!((free >> l) & 1u) || board.closes(l) > 0 || board.givesBox(l) != (pass == 1)) continue;
            Option o{l, kUnknown, 0, pass == 0};
            std::uint64_t after = free & ~bit(l);
            const std::uint64_t before = after;
            if (!settle(after)) {
                o.nimber = kLoony;
            } else {
                for (int b = 0; b < SearchBoard::kBoxCount; ++b)
                    if (strings(before, b) > 0 && strings(after, b) == 0) o.handed += board.value(b);
                const std::size_t i = out.size();
                // The same board gives its lines in the same order, so entry i of the earlier
                // answer belongs to this line.
                if (known && i < known->size() && (*known)[i].line == l && (*known)[i].nimber != kUnknown) {
                    o.nimber = (*known)[i].nimber;
                } else if (!outOfBudget) {
                    try {
                        o.nimber = ofFree(after);
                    } catch (const OutOfBudget&) {
                        // Later lines still go through settle(), which uses no budget, so loony
                        // ones are still recognised.
                        outOfBudget = true;
                    }
                }
            }
            out.push_back(o);
        }
    return out;
}
