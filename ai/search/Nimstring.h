#pragma once
#include <chrono>
#include <cstdint>
#include <vector>

#include "ai/search/SearchBoard.h"

// The board as a game of strings and coins, played to be the side that does not have to
// open the last long chain: every box is a coin, every free line a string, a side that
// takes a coin moves again, and a side left without a move loses. The value of a position
// is a nimber, the exclusive or of the nimbers of its separate parts (boxes joined by free
// lines between them), each worked out over the moves that are not loony, that is, that do
// not hand over a chain of three or more, a loop, or two boxes the other side may hand
// back. A position of nimber 0 is lost for the side to move: whoever moves there loses the
// fight for control.
//
// Values of parts are remembered from call to call (they depend on the free lines only,
// not on what the boxes are worth); a call gives up once it has worked out `budget` new
// parts.
class Nimstring {
public:
    static constexpr int kUnknown = -1;
    // A position in which the side to move is offered a long chain or a loop: it wins the
    // fight for control by taking what it likes and handing back the rest.
    static constexpr int kLoony = 100;

    // budget: the parts a call may work out; the memo holds 2^memoBits parts (16 bytes each).
    explicit Nimstring(std::size_t budget = 20000, int memoBits = kDefaultMemoBits);
    static constexpr int kDefaultMemoBits = 18;
    std::size_t memoBytes() const { return m_memo.size() * sizeof(Slot); }

    // The nimber of the position; kUnknown when the budget ran out. Boxes the side to move
    // can take first are taken as the game would.
    int value(const SearchBoard& board);

    // Every free line that takes no box, with the nimber of the position it leaves for the
    // other side once that side has taken what it surely takes (kUnknown past the budget,
    // kLoony when it hands over a long chain or a loop), and the worth of those boxes
    // (0 for a line that hands nothing over).
    struct Option {
        int line = -1;
        int nimber = kUnknown;
        int handed = 0;
        bool safe = true;
    };
    std::vector<Option> options(const SearchBoard& board);
    // The same, giving up also once `limit` has passed.
    std::vector<Option> options(const SearchBoard& board, std::chrono::microseconds limit);
    // The same, giving up after `parts` new parts instead of the budget: the same answer on
    // every machine. `known` is what an earlier call on the same board answered (or empty):
    // the lines it worked out keep their values, and the memo keeps the parts of the line
    // it stopped in, so this call goes on where that one stopped.
    std::vector<Option> options(const SearchBoard& board, std::size_t parts, const std::vector<Option>& known = {});

    // Parts worked out by the last call.
    std::size_t worked() const { return m_worked; }

private:
    struct OutOfBudget {};

    std::vector<Option> optionsFrom(const SearchBoard& board, const std::vector<Option>* known);
    int ofFree(std::uint64_t free);
    int ofPart(std::uint64_t part);
    // Takes every coin that must be taken; false when the position is loony.
    static bool settle(std::uint64_t& free);

    // Parts already worked out, by their free lines: a fixed table, a newer part taking
    // the place of an older one that lands on the same slot.
    struct Slot {
        std::uint64_t part = 0;
        int nimber = 0;
    };
    std::size_t slotOf(std::uint64_t part) const;

    std::vector<Slot> m_memo;
    int m_memoBits;
    std::size_t m_budget;
    bool m_timed = false;
    std::chrono::steady_clock::time_point m_deadline{};
    std::size_t m_worked = 0;
};
