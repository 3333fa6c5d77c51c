// The computer's levels: how long a move takes at each, how many lines Expert needs to be
// left before it can play exactly within 100 ms a move, and seeded tournaments between
// neighbouring levels.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/RandomBoards.h"
#include "bench/HeadlessGame.h"

namespace {

using Clock = std::chrono::steady_clock;

// Positions with `left` free lines from seeded games of Hard against Hard: the kind of
// board Expert meets when it switches to exact play.
std::vector<SearchBoard> positions(int left, int count)
{
    std::vector<SearchBoard> out;
    for (int g = 0; g < count; ++g) {
        std::mt19937 rng(static_cast<unsigned>(500 + g));
        auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        Board board = boardWithRandomSpecials(rng);
        SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
        MoveChooser hard(Level::Hard, random);
        while (s.freeLines() > left) s.play(hard.choose(s));
        out.push_back(s);
    }
    return out;
}

double millisecondsToSolve(SearchBoard s, ExactSolver& solver)
{
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(solver.solve(s));
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The processor time the calling thread has used, in milliseconds: what a move costs,
// however busy the machine is.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Exact play with a given number of lines left: median and worst time over 30 positions.
void BM_ExactSolve(benchmark::State& state)
{
    const int left = static_cast<int>(state.range(0));
    const auto boards = positions(left, 30);
    ExactSolver solver;
    std::vector<double> ms;
    for (auto _ : state) {
        ms.clear();
        for (const auto& b : boards) ms.push_back(millisecondsToSolve(b, solver));
    }
    state.counters["median_ms"] = median(ms);
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_ExactSolve)->DenseRange(20, 32, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

// Exact play over 1,000 positions with N lines left, each solved from an empty table (the
// first exact move of a match): median and worst, and how many finished within 100 ms.
// The second argument is the table's size, 2^bits entries of 16 bytes.
void BM_ExactSolve1000(benchmark::State& state)
{
    const int left = static_cast<int>(state.range(0));
    const auto boards = positions(left, 1000);
    ExactSolver solver(static_cast<int>(state.range(1)));
    std::vector<double> ms;
    double positionsLooked = 0;
    for (auto _ : state) {
        ms.clear();
        for (const auto& b : boards) {
            solver.newMatch();
            ms.push_back(millisecondsToSolve(b, solver));
            positionsLooked += static_cast<double>(solver.nodes());
        }
    }
    // Positions the search looks at in a millisecond: what the game's budgets, counted in
    // positions, come to in time on this machine.
    double total = 0;
    for (double m : ms) total += m;
    state.counters["positions_per_ms"] = positionsLooked / total;
    state.counters["median_ms"] = median(ms);
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["over_100ms"] = static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double m) { return m > 100; }));
    state.counters["table_mib"] = static_cast<double>(solver.tableBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ExactSolve1000)
    ->Args({32, ExactSolver::kDefaultTableBits})
    ->Args({34, ExactSolver::kDefaultTableBits})
    ->Args({36, ExactSolver::kDefaultTableBits})
    ->Args({34, 18})
    ->Args({34, 20})
    ->Args({34, 21})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

namespace {

// The most lines that may be left for exact play to stay within 100 ms a move on the
// worst of 30 positions; counted upwards from 24 until a move takes longer.
void BM_ExactSwitchPoint(benchmark::State& state)
{
    int within = 0;
    double worstAtSwitch = 0;
    for (auto _ : state) {
        ExactSolver solver;
        for (int left = 24; left <= 40; ++left) {
            double worst = 0;
            for (const auto& b : positions(left, 30)) worst = std::max(worst, millisecondsToSolve(b, solver));
            if (worst > 100) break;
            within = left;
            worstAtSwitch = worst;
        }
    }
    state.counters["lines_left"] = within;
    state.counters["worst_ms_there"] = worstAtSwitch;
    state.counters["expert_switches_at"] = MoveChooser::kExactLines;
}
BENCHMARK(BM_ExactSwitchPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

// Time per move of a level over whole games against Hard: median and worst.
void BM_MovePerLevel(benchmark::State& state)
{
    const auto level = static_cast<Level>(state.range(0));
    std::vector<double> ms, cpu;
    for (auto _ : state) {
        for (int g = 0; g < 40; ++g) {
            std::mt19937 rng(static_cast<unsigned>(7000 + g));
            auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
            Board board = boardWithRandomSpecials(rng);
            SearchBoard s(board, boxValuesOf(board), PlayerTurn::player1);
            MoveChooser mine(level, random), other(Level::Hard, random);
            while (!s.over()) {
                if (s.toMove() == PlayerTurn::player1) {
                    const auto t0 = Clock::now();
                    const double c0 = threadCpuMs();
                    const int line = mine.choose(s);
                    cpu.push_back(threadCpuMs() - c0);
                    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    s.play(line);
                } else {
                    s.play(other.choose(s));
                }
            }
        }
    }
    state.SetLabel(levelName(level));
    state.counters["median_ms"] = median(ms);
    state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["cpu_median_ms"] = median(cpu);
    state.counters["cpu_worst_ms"] = *std::max_element(cpu.begin(), cpu.end());
}
BENCHMARK(BM_MovePerLevel)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kMatches = 1000;

// The greedy computer at the real match screen against a player whose taps a level
// chooses; the person always draws first there. Counts the player's wins.
void tournamentOnScreen(benchmark::State& state, Level player, bool reportComputer)
{
    int playerWins = 0, computerWins = 0;
    for (auto _ : state) {
        for (int m = 0; m < kMatches; ++m) {
            bench::Game g(static_cast<std::uint64_t>(m + 1));
            g.startMatch();
            const BoxValues values = boxValuesOf(g.board);
            std::mt19937 rng(static_cast<unsigned>(m + 1));
            MoveChooser chooser(player, [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); });
            while (g.engine.sceneName() == "SampleScene") {
                if (g.playersMove()) {
                    const SearchBoard b(g.board, values, PlayerTurn::player1, g.board.score1, g.board.score2);
                    const Line l = SearchBoard::lineAt(chooser.choose(b));
                    g.tapLine(std::string(l.kind == LineKind::Horizontal ? "LineH_" : "LineV_") + std::to_string(l.row) +
                              "_" + std::to_string(l.col));
                }
                g.engine.frame(bench::kFrame);
            }
            if (g.board.score1 > g.board.score2) ++playerWins;
            else ++computerWins;
        }
    }
    state.counters["matches"] = kMatches;
    if (reportComputer) state.counters["Normal_win_pct"] = 100.0 * computerWins / kMatches;
    else state.counters[std::string(levelName(player)) + "_win_pct"] = 100.0 * playerWins / kMatches;
}

void BM_TournamentNormalOverEasy(benchmark::State& state)
{
    tournamentOnScreen(state, Level::Easy, true);
}
BENCHMARK(BM_TournamentNormalOverEasy)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TournamentHardOverNormal(benchmark::State& state)
{
    tournamentOnScreen(state, Level::Hard, false);
}
BENCHMARK(BM_TournamentHardOverNormal)->Unit(benchmark::kMillisecond)->Iterations(1);

// Expert against Hard: see TournamentBench.cpp (BM_ExpertVsHard), which plays it on six
// threads with both scorings.

}  // namespace

namespace {

// Strings-and-coins values of every safe line on 100 positions with N lines left, each
// with a fresh memo and 70 ms: how many parts are worked out in a millisecond, what the
// game's nimber budgets, counted in parts, come to in time.
void BM_NimberParts(benchmark::State& state)
{
    const int left = static_cast<int>(state.range(0));
    const auto boards = positions(left, 100);
    double parts = 0, total = 0, worst = 0;
    for (auto _ : state) {
        for (const auto& b : boards) {
            Nimstring nim(~std::size_t{0});
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(nim.options(b, std::chrono::milliseconds(70)));
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            total += ms;
            worst = std::max(worst, ms);
            parts += static_cast<double>(nim.worked());
        }
    }
    state.counters["parts_per_ms"] = parts / total;
    state.counters["worst_ms"] = worst;
    state.counters["parts_avg"] = parts / static_cast<double>(boards.size());
}
BENCHMARK(BM_NimberParts)->Arg(40)->Arg(44)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
