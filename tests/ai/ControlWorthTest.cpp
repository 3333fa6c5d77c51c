#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "ai/search/ControlWorth.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/Nimstring.h"

namespace {

Line H(int r, int c) { return {LineKind::Horizontal, r, c}; }
Line V(int r, int c) { return {LineKind::Vertical, r, c}; }

struct Special {
    int row, col;
};

// Every line drawn except `free`; the boxes left with all four sides are taken, and the
// special boxes (the first in reading order the bomb) stand where `specials` says.
SearchBoard boardWithFree(const std::vector<Line>& free, const std::vector<Special>& specials)
{
    Board board;
    for (int i = 0; i < SearchBoard::kLines; ++i) lineValue(board, SearchBoard::lineAt(i)) = 2;
    for (Line l : free) lineValue(board, l) = 0;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) board.Box[r][c] = boxClosed(board, r, c) ? 1 : 0;
    for (auto s : specials) board.Box[s.row][s.col] = 3;
    return SearchBoard(board, boxValuesOf(board), PlayerTurn::player1);
}

// Two chains of three: along the top row (0,0)-(0,2) and along the bottom row (4,0)-(4,2).
const std::vector<Line> kTwoChains = {V(0, 0), V(0, 1), V(0, 2), H(0, 2), V(4, 0), V(4, 1), V(4, 2), H(5, 2)};
// The bomb and two power boxes in the top chain, a power box in the middle of the bottom one.
const std::vector<Special> kBombChain = {{0, 0}, {0, 1}, {0, 2}, {4, 1}};

// The subset search gives what the signature search of the chain rules gives, on random
// sets of chains and loops with the game's box values in them.
TEST(ControlWorth, OpenerNetAgreesWithTheChainRules)
{
    std::mt19937 rng(5);
    const int worth[] = {-1, 1, 1, 1, 2};
    for (int round = 0; round < 300; ++round) {
        std::vector<MoveChooser::Component> parts(1 + rng() % 6);
        for (auto& p : parts) {
            p.loop = rng() % 4 == 0;
            const int n = p.loop ? 4 + static_cast<int>(rng() % 4) : 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < n; ++i) p.values.push_back(worth[rng() % 5]);
            p.boxes.assign(p.values.size(), 0);
        }
        ASSERT_EQ(openerNet(parts), MoveChooser::openerValue(parts)) << "round " << round;
    }
}

// With the chains already formed every play-out is the same, so the estimate is the chain
// rules' value: with every box 1 the opener loses 2 (control pays); with the bomb at the
// end of one chain and power boxes behind it the opener comes out 1 ahead (control does
// not pay). A board whose open boxes are all plain never counts as one where values matter.
TEST(ControlWorth, FormedChainsWithABombFlipWhoWantsControl)
{
    struct Case {
        const char* name;
        std::vector<Special> specials;
        bool valuesDiffer;
        double valued, plain;
        bool flips;
    };
    const Case cases[] = {
        {"every box plain", {}, false, -2, -2, false},
        {"bomb and power boxes", kBombChain, true, 1, -2, true},
    };
    for (const auto& c : cases) {
        const SearchBoard s = boardWithFree(kTwoChains, c.specials);
        EXPECT_EQ(boxValuesDiffer(s), c.valuesDiffer) << c.name;
        const ControlWorth w = controlWorthOf(s, 8);
        EXPECT_EQ(w.valued, c.valued) << c.name;
        EXPECT_EQ(w.plain, c.plain) << c.name;
        EXPECT_EQ(w.valuesFlipControl(0), c.flips) << c.name;
    }
}

// With safe lines left the play-outs differ, but the estimate is the same for the same
// board every time (the moves of the game stay the same from run to run).
TEST(ControlWorth, TheSameBoardGetsTheSameEstimate)
{
    std::vector<Line> free = kTwoChains;
    for (Line l : {V(3, 5), V(4, 5), H(5, 3), H(5, 4), V(3, 4), V(4, 4), H(4, 3), H(4, 4)}) free.push_back(l);
    const SearchBoard s = boardWithFree(free, kBombChain);
    const ControlWorth a = controlWorthOf(s, 32), b = controlWorthOf(s, 32);
    EXPECT_EQ(a.valued, b.valued);
    EXPECT_EQ(a.plain, b.plain);
    EXPECT_EQ(a.playouts, 32);
}

// The fight for control with the estimate switched on: on a board where the values flip who
// wants control it plays a safe line that leaves the other side a nonzero nimber (it gives
// the fight up), where the strings-and-coins choice leaves nimber 0; with every box plain
// both choose the same line.
TEST(ControlWorth, TheSwitchGivesUpTheFightOnlyWhereTheValuesFlipIt)
{
    std::vector<Line> free = kTwoChains;
    // The bottom-right block of four boxes, open at its two borders: safe lines of both kinds.
    for (Line l : {V(3, 5), V(4, 5), H(5, 3), H(5, 4), V(3, 4), V(4, 4), H(4, 3), H(4, 4)}) free.push_back(l);
    struct Case {
        const char* name;
        std::vector<Special> specials;
        bool givesUp;
    };
    const Case cases[] = {
        {"every box plain", {}, false},
        // The bomb at the end of the top chain, two power boxes in the block.
        {"bomb in a chain", {{0, 0}, {0, 1}, {3, 4}, {4, 3}}, true},
    };
    for (const auto& c : cases) {
        const SearchBoard s = boardWithFree(free, c.specials);
        MoveChooser::Budgets on, off;
        on.valuesInControl = true;
        off.valuesInControl = false;
        const int withRule = MoveChooser(Level::Expert, nullptr, 0, on).control(s, std::chrono::seconds(10));
        const int without = MoveChooser(Level::Expert, nullptr, 0, off).control(s, std::chrono::seconds(10));
        Nimstring nim;
        auto nimberAfter = [&](int line) {
            for (const auto& o : nim.options(s))
                if (o.line == line) return o.nimber;
            return Nimstring::kUnknown;
        };
        EXPECT_EQ(nimberAfter(without), 0) << c.name;
        if (c.givesUp) {
            EXPECT_GT(nimberAfter(withRule), 0) << c.name;
            EXPECT_NE(nimberAfter(withRule), Nimstring::kLoony) << c.name;
        } else {
            EXPECT_EQ(withRule, without) << c.name;
        }
    }
}

}  // namespace
