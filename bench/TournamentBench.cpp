// Tournaments of the computer's levels against each other and against two test opponents
// of the bench's own: a strings-and-coins player that turns exact at a given number of
// lines, and a player that plays simple rules and turns exact at a given number of lines.
// 1,000 seeded matches a setting on the search board, sides alternating (the side that
// draws first changes every match), on up to six threads; once with every box worth 1 and
// once with the game's box values (a bomb worth -1, three power boxes worth +2).
// Expert plays as in the game (every box counted as 1 in the fight for control) or, for
// comparison, with the fight for control weighing the box values (see ControlWorth).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "ai/search/ExactSolver.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/RandomBoards.h"

namespace {

using Clock = std::chrono::steady_clock;
// TAVO_MATCHES in the environment runs fewer (or more) matches a setting, for a quick look.
int matchCount()
{
    const char* n = std::getenv("TAVO_MATCHES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 1000;
}
// TAVO_THREADS: matches played at once (6 unless told).
int threadCount()
{
    const char* n = std::getenv("TAVO_THREADS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 6;
}

// The processor time the calling thread has used, in milliseconds: what a move costs,
// whatever else shares the machine.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class Player {
public:
    virtual ~Player() = default;
    virtual int move(const SearchBoard& board) = 0;
    virtual void newMatch() {}
};

using Random = std::function<int(int)>;

// One of the game's levels.
class LevelPlayer : public Player {
public:
    LevelPlayer(Level level, Random random, MoveChooser::Budgets budgets = {})
        : m_chooser(level, std::move(random), MoveChooser::kExactLines, budgets)
    {
    }
    int move(const SearchBoard& board) override { return m_chooser.choose(board); }
    void newMatch() override { m_chooser.newMatch(); }

private:
    MoveChooser m_chooser;
};

// Simple rules (Hard's rules without its exact endgame) until `nimFrom` lines are left,
// then safe lines by strings-and-coins values (no sacrifice to win control), then exact play with no time limit from
// `exactFrom` lines. With nimFrom at 60 or more it picks by nimber from the start; with
// nimFrom below exactFrom it is the plain exact player.
class TestOpponent : public Player {
public:
    TestOpponent(int nimFrom, int exactFrom, Random random)
        : m_chooser(Level::Hard, std::move(random)), m_nimFrom(nimFrom), m_exactFrom(exactFrom)
    {
    }
    int move(const SearchBoard& board) override
    {
        if (board.freeLines() <= m_exactFrom) {
            SearchBoard copy = board;
            return m_solver.solve(copy).line;
        }
        if (board.freeLines() <= m_nimFrom) return m_chooser.control(board, std::chrono::seconds(10), false);
        return m_chooser.simpleRules(board);
    }
    void newMatch() override { m_solver.newMatch(); }

private:
    MoveChooser m_chooser;
    ExactSolver m_solver;
    int m_nimFrom, m_exactFrom;
};

using Factory = std::function<std::unique_ptr<Player>(Random)>;

struct Outcome {
    int matches = 0;
    int wins = 0;  // the first player's, a tie counting as a loss
    int pointsFor = 0, pointsAgainst = 0;
    std::vector<double> moveMs;     // the first player's moves, wall time
    std::vector<double> moveCpuMs;  // the same moves, the thread's processor time
    double worstCpuMs = 0;
    int worstCpuLines = 0;  // the free lines at the costliest of them
    // Where the first player stood winning at `judgeAt` lines left (its lead plus the exact
    // value of the rest above 0): how many such matches, how many lost, and how far below
    // the exact outcome it finished on average.
    int judged = 0, lostFromWinning = 0;
    double shortfall = 0;
};

Outcome tournament(const Factory& first, const Factory& second, bool plainScoring, unsigned seedBase, int judgeAt = -1)
{
    Outcome total;
    std::mutex lock;
    std::atomic<int> next{0};
    const int kMatches = matchCount();
    auto work = [&] {
        Outcome mine;
        std::mt19937 rng(seedBase * 7919u + static_cast<unsigned>(next.load()));
        auto random = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto a = first(random);
        auto b = second(random);
        ExactSolver judge;
        for (int m; (m = next++) < kMatches;) {
            rng.seed(seedBase + static_cast<unsigned>(m));
            Board board = boardWithRandomSpecials(rng);
            BoxValues values = boxValuesOf(board);
            if (plainScoring)
                for (auto& row : values.points)
                    for (int& v : row) v = 1;
            SearchBoard s(board, values, PlayerTurn::player1);
            // Sides alternate: the first player draws first in even matches.
            const PlayerTurn aSide = m % 2 == 0 ? PlayerTurn::player1 : PlayerTurn::player2;
            a->newMatch();
            b->newMatch();
            bool judged = false;
            int exactOutcome = 0;
            while (!s.over()) {
                if (s.toMove() == aSide) {
                    if (judgeAt >= 0 && !judged && s.freeLines() <= judgeAt) {
                        judged = true;
                        SearchBoard copy = s;
                        exactOutcome = s.score(aSide) - s.score(otherSide(aSide)) + judge.solve(copy).value;
                    }
                    const auto t0 = Clock::now();
                    const double c0 = threadCpuMs();
                    const int line = a->move(s);
                    const double cpu = threadCpuMs() - c0;
                    mine.moveCpuMs.push_back(cpu);
                    if (cpu > mine.worstCpuMs) {
                        mine.worstCpuMs = cpu;
                        mine.worstCpuLines = s.freeLines();
                    }
                    mine.moveMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    s.play(line);
                } else {
                    s.play(b->move(s));
                }
            }
            const int diff = s.score(aSide) - s.score(otherSide(aSide));
            ++mine.matches;
            mine.wins += diff > 0;
            mine.pointsFor += s.score(aSide);
            mine.pointsAgainst += s.score(otherSide(aSide));
            if (judged && exactOutcome > 0) {
                ++mine.judged;
                mine.lostFromWinning += diff <= 0;
                mine.shortfall += exactOutcome - diff;
            }
        }
        std::lock_guard<std::mutex> g(lock);
        total.matches += mine.matches;
        total.wins += mine.wins;
        total.pointsFor += mine.pointsFor;
        total.pointsAgainst += mine.pointsAgainst;
        total.judged += mine.judged;
        total.lostFromWinning += mine.lostFromWinning;
        total.shortfall += mine.shortfall;
        total.moveMs.insert(total.moveMs.end(), mine.moveMs.begin(), mine.moveMs.end());
        total.moveCpuMs.insert(total.moveCpuMs.end(), mine.moveCpuMs.begin(), mine.moveCpuMs.end());
        if (mine.worstCpuMs > total.worstCpuMs) {
            total.worstCpuMs = mine.worstCpuMs;
            total.worstCpuLines = mine.worstCpuLines;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount(); ++i) threads.emplace_back(work);
    for (auto& t : threads) t.join();
    return total;
}

Factory level(Level l)
{
    return [l](Random r) { return std::unique_ptr<Player>(new LevelPlayer(l, std::move(r))); };
}

// Expert as in the game (weigh false) or with the box values weighed in the fight for
// control (weigh true).
Factory expert(bool weigh)
{
    return [weigh](Random r) {
        MoveChooser::Budgets budgets;
        budgets.valuesInControl = weigh;
        return std::unique_ptr<Player>(new LevelPlayer(Level::Expert, std::move(r), budgets));
    };
}

Factory opponent(int nimFrom, int exactFrom)
{
    return [=](Random r) { return std::unique_ptr<Player>(new TestOpponent(nimFrom, exactFrom, std::move(r))); };
}

void report(benchmark::State& state, const Outcome& o)
{
    state.counters["matches"] = o.matches;
    state.counters["win_pct"] = 100.0 * o.wins / std::max(1, o.matches);
    state.counters["points_for"] = static_cast<double>(o.pointsFor) / std::max(1, o.matches);
    state.counters["points_against"] = static_cast<double>(o.pointsAgainst) / std::max(1, o.matches);
    if (!o.moveMs.empty()) {
        std::vector<double> ms = o.moveMs;
        std::sort(ms.begin(), ms.end());
        state.counters["move_median_ms"] = ms[ms.size() / 2];
        state.counters["move_worst_ms"] = ms.back();
        std::vector<double> cpu = o.moveCpuMs;
        std::sort(cpu.begin(), cpu.end());
        state.counters["move_cpu_median_ms"] = cpu[cpu.size() / 2];
        state.counters["move_cpu_worst_ms"] = cpu.back();
        state.counters["move_cpu_worst_at_lines"] = o.worstCpuLines;
        state.counters["move_cpu_over_100ms"] =
            static_cast<double>(cpu.end() - std::upper_bound(cpu.begin(), cpu.end(), 100.0));
    }
    if (o.judged > 0) {
        state.counters["winning_at_judge"] = o.judged;
        state.counters["lost_from_winning"] = o.lostFromWinning;
        state.counters["below_exact_avg"] = o.shortfall / o.judged;
    }
}

// Expert against the strings-and-coins player that picks by nimber from 36 lines and is
// exact from 32. First argument: 1 every box worth 1, 0 the game's values; second: 0 the
// game's Expert, 1 Expert weighing the box values in the fight for control. With every
// box worth 1 the two are the same player.
void BM_ExpertVsNimstringExact32(benchmark::State& state)
{
    for (auto _ : state)
        report(state, tournament(expert(state.range(1) == 1), opponent(36, 32), state.range(0) == 1, 100000));
}
BENCHMARK(BM_ExpertVsNimstringExact32)->Args({1, 0})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Expert against simple rules turning exact at 34 lines.
void BM_ExpertVsExact34(benchmark::State& state)
{
    for (auto _ : state)
        report(state, tournament(expert(state.range(1) == 1), opponent(0, 34), state.range(0) == 1, 200000));
}
BENCHMARK(BM_ExpertVsExact34)->Args({1, 0})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Expert against Hard, judged at 34 lines.
void BM_ExpertVsHard(benchmark::State& state)
{
    for (auto _ : state)
        report(state, tournament(expert(state.range(1) == 1), level(Level::Hard), state.range(0) == 1, 300000, 34));
}
BENCHMARK(BM_ExpertVsHard)->Args({1, 0})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Hard against an exact player from 30 lines: in the matches Hard was winning at `judge`
// lines left, how many it lost and how far below the exact outcome it finished.
void BM_HardVsExact30(benchmark::State& state)
{
    for (auto _ : state)
        report(state, tournament(level(Level::Hard), opponent(0, 30), state.range(0) == 1, 400000, static_cast<int>(state.range(1))));
}
BENCHMARK(BM_HardVsExact30)->Args({1, 30})->Args({0, 30})->Args({0, 36})->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
