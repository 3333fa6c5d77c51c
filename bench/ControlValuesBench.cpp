// Whether the box values change who wants control, measured against exact play: the
// yardstick for any rule that lets the fight for control weigh what the boxes are worth.
//
// Positions come from seeded games of simple rules (Hard's rules without its exact
// endgame) with the game's box values, taken where the side to move still has safe lines
// of both kinds: lines that win the fight for control by strings and coins (they leave the
// other side nimber 0) and lines that do not. Each line is then valued by the exact search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "ai/search/ControlWorth.h"
#include "ai/search/ExactSolver.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/Nimstring.h"
#include "ai/search/RandomBoards.h"

namespace {

// What a line is worth to the side that draws it, the rest played exactly.
int lineWorth(ExactSolver& exact, const SearchBoard& board, int line)
{
    SearchBoard after = board;
    const PlayerTurn mover = after.toMove();
    const int points = after.play(line);
    const int rest = after.over() ? 0 : exact.solve(after).value;
    return after.toMove() == mover ? points + rest : points - rest;
}

// The same board with every box worth 1.
SearchBoard plainCopy(const SearchBoard& board)
{
    Board b;
    for (int l = 0; l < SearchBoard::kLines; ++l)
        if (board.drawn(l)) lineValue(b, SearchBoard::lineAt(l)) = 2;
    for (int x = 0; x < SearchBoard::kBoxCount; ++x)
        if (board.taken(x)) b.Box[x / Board::kBoxes][x % Board::kBoxes] = 1;
    BoxValues ones;
    for (auto& row : ones.points)
        for (int& v : row) v = 1;
    return SearchBoard(b, ones, board.toMove());
}

int bestOf(ExactSolver& exact, const SearchBoard& board, const std::vector<int>& lines)
{
    int best = -1000;
    for (int l : lines) best = std::max(best, lineWorth(exact, board, l));
    return best;
}

// Arg: lines left. Counters: `positions` with lines of both kinds; `values_flip_best`,
// those where the best line with the game's values gives up the fight for control while
// with every box 1 the best wins it, and `flip_gain_avg`, by how many points; `rule_flips`,
// the positions where ControlWorth's estimate says the values flip who wants control, and
// `rule_better`/`rule_worse`, how the line Expert then plays compares with the line it
// plays without the estimate.
void BM_ControlValuesAgainstExact(benchmark::State& state)
{
    const int left = static_cast<int>(state.range(0));
    int positions = 0, flipBest = 0, ruleFlips = 0, ruleBetter = 0, ruleWorse = 0;
    double flipGain = 0;
    for (auto _ : state) {
        ExactSolver valued, plain;
        Nimstring nim(~std::size_t{0});
        for (unsigned g = 0; g < 1500; ++g) {
            std::mt19937 rng(g + 999);
            auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
            Board board = boardWithRandomSpecials(rng);
            SearchBoard s(board, boxValuesOf(board), g % 2 ? PlayerTurn::player1 : PlayerTurn::player2);
            MoveChooser rules(Level::Hard, random);
            while (s.freeLines() > left) s.play(rules.simpleRules(s));
            if (s.over() || s.threeSided() != 0 || !boxValuesDiffer(s)) continue;
            std::vector<int> winning, other;
            for (const auto& o : nim.options(s)) {
                if (!o.safe) continue;
                if (o.nimber == 0) winning.push_back(o.line);
                else if (o.nimber > 0 && o.nimber != Nimstring::kLoony) other.push_back(o.line);
            }
            if (winning.empty() || other.empty()) continue;
            ++positions;
            valued.newMatch();
            plain.newMatch();
            const SearchBoard p = plainCopy(s);
            const int winV = bestOf(valued, s, winning), otherV = bestOf(valued, s, other);
            const int winP = bestOf(plain, p, winning), otherP = bestOf(plain, p, other);
            if (otherV > winV && otherP <= winP) {
                ++flipBest;
                flipGain += otherV - winV;
            }
            if (!controlWorthOf(s, MoveChooser::kControlPlayouts).valuesFlipControl(MoveChooser::kControlMargin)) continue;
            ++ruleFlips;
            MoveChooser::Budgets on, off;
            on.valuesInControl = true;
            off.valuesInControl = false;
            const int withRule = MoveChooser(Level::Expert, nullptr, 0, on).control(s, std::chrono::seconds(10));
            const int without = MoveChooser(Level::Expert, nullptr, 0, off).control(s, std::chrono::seconds(10));
            const int a = lineWorth(valued, s, withRule), b = lineWorth(valued, s, without);
            ruleBetter += a > b;
            ruleWorse += a < b;
        }
    }
    state.counters["positions"] = positions;
    state.counters["values_flip_best"] = flipBest;
    state.counters["flip_gain_avg"] = flipBest ? flipGain / flipBest : 0;
    state.counters["rule_flips"] = ruleFlips;
    state.counters["rule_better"] = ruleBetter;
    state.counters["rule_worse"] = ruleWorse;
}
BENCHMARK(BM_ControlValuesAgainstExact)->Arg(34)->Arg(36)->Unit(benchmark::kSecond)->Iterations(1);

// The chain model the estimate values its play-outs with (all but two of a chain, all but
// four of a loop, handed back when that pays), against exact play at the end of the safe
// part of 400 seeded games of simple rules: `agree_plain` and `agree_values`, in how many
// of the `positions` it gives the exact value, every box 1 and with the game's values.
void BM_ChainModelAgainstExact(benchmark::State& state)
{
    int positions = 0, agreePlain = 0, agreeValues = 0;
    for (auto _ : state) {
        ExactSolver exact;
        for (unsigned g = 0; g < 400; ++g) {
            std::mt19937 rng(g);
            auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
            Board board = boardWithRandomSpecials(rng);
            SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
            MoveChooser rules(Level::Hard, random);
            for (;;) {
                bool safe = false;
                for (int l = 0; l < SearchBoard::kLines && !safe; ++l)
                    safe = !s.drawn(l) && s.closes(l) == 0 && !s.givesBox(l);
                if (!safe) break;
                s.play(rules.simpleRules(s));
            }
            if (s.over() || s.threeSided() != 0) continue;
            ++positions;
            for (int plain = 0; plain < 2; ++plain) {
                SearchBoard b = plain ? plainCopy(s) : s;
                const int model = openerNet(MoveChooser::components(b, {}));
                exact.newMatch();
                const int truth = exact.solve(b).value;
                (plain ? agreePlain : agreeValues) += model == truth;
            }
        }
    }
    state.counters["positions"] = positions;
    state.counters["agree_plain"] = agreePlain;
    state.counters["agree_values"] = agreeValues;
}
BENCHMARK(BM_ChainModelAgainstExact)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
