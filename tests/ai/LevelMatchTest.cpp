#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ai/opponent/Opponent.h"
#include "ai/search/MoveChooser.h"
#include "ai/search/Thinking.h"
#include "common/SettingKeys.h"
#include "core/MatchTestSupport.h"
#include "support/HeadlessHost.h"

namespace {

struct Drawn {
    PlayerTurn side;
    Line line;
    double at;
};

struct Played {
    int player = 0;
    int computer = 0;
    std::vector<Drawn> lines;
    // Computer lines that left a box with three sides while a line existed that did not,
    // before the computer's exact endgame (where a sacrifice can be the best line).
    int computerGifts = 0;
};

// One whole offline match through the real screens: the computer at `computer`, the
// person's taps chosen by a MoveChooser at `player`.
Played playMatch(std::uint64_t seed, const char* computer, Level player)
{
    HeadlessHost host(seed);
    host.settings.setString(SettingKeys::ComputerLevel, computer);
    Tavo_Array& tavo = host.world.records.offline;
    host.engine.loadSceneNow("SampleScene");
    host.frames(1);
    const BoxValues values = boxValuesOf(tavo);
    std::mt19937 rng(static_cast<unsigned>(seed));
    MoveChooser person(player, [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); });
    Played out;
    std::uint64_t seen = 0;
    SearchBoard before(tavo, values, PlayerTurn::player1);
    auto safeLeft = [](const SearchBoard& b) {
        for (int i = 0; i < SearchBoard::kLines; ++i)
            if (!b.drawn(i) && b.closes(i) == 0 && !b.givesBox(i)) return true;
        return false;
    };
    auto note = [&](PlayerTurn side) {
        const SearchBoard now(tavo, values, side);
        for (int i = 0; i < SearchBoard::kLines; ++i)
            if (now.drawn(i) && !((seen >> i) & 1u)) {
                seen |= std::uint64_t{1} << i;
                out.lines.push_back({side, SearchBoard::lineAt(i), host.engine.time().time});
                if (side == PlayerTurn::player2 && before.closes(i) == 0 && before.givesBox(i) && safeLeft(before) &&
                    before.freeLines() > MoveChooser::kHardExactLines)
                    ++out.computerGifts;
                before.play(i);
            }
    };
    while (host.sceneName() == "SampleScene" && host.engine.time().time < 900) {
        const PlayerTurn side = tavo.mTurn;
        if (side == PlayerTurn::player1 && !tavo.isClick) {
            const SearchBoard board(tavo, values, PlayerTurn::player1, tavo.score1, tavo.score2);
            const Line l = SearchBoard::lineAt(person.choose(board));
            if (!host.tap(cellName(l.kind == LineKind::Horizontal ? "LineH" : "LineV", l.row, l.col))) break;
        } else {
            host.frames(1);
        }
        note(side);
    }
    host.frames(1);
    out.player = tavo.score1;
    out.computer = tavo.score2;
    return out;
}

int wins(const char* computer, Level player, bool countComputer)
{
    int n = 0;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const Played p = playMatch(seed, computer, player);
        EXPECT_EQ(p.lines.size(), 60u) << "seed " << seed;
        n += countComputer ? p.computer > p.player : p.player > p.computer;
    }
    return n;
}

// The greedy computer beats a player at Easy; a player at Hard beats the greedy computer.
TEST(LevelMatches, NormalBeatsEasyThroughTheMatchScreen)
{
    EXPECT_GE(wins("Normal", Level::Easy, true), 9);
}

TEST(LevelMatches, HardBeatsNormalThroughTheMatchScreen)
{
    EXPECT_GE(wins("Normal", Level::Hard, false), 9);
}

// Counted over a dozen matches through the real screens: the greedy computer hands over
// boxes it need not, Hard never does before its exact endgame. (Expert may, once it plays
// exactly or fights for control: a sacrifice that wins the chains later is the best line.)
TEST(LevelMatches, OnlyTheGreedyComputerGivesBoxesAwayWhileASafeLineExists)
{
    for (const char* level : {"Normal", "Hard"}) {
        int gifts = 0;
        for (std::uint64_t seed = 1; seed <= 12; ++seed) gifts += playMatch(seed, level, Level::Hard).computerGifts;
        if (std::string(level) == "Normal") EXPECT_GT(gifts, 0);
        else EXPECT_EQ(gifts, 0) << level;
    }
}

class LevelTiming : public ::testing::TestWithParam<const char*> {};

// Whatever its level, the computer moves on the greedy computer's clock: nothing in the
// first 10 s, its line in the frame the turn reaches it (3 s after the person's line), and
// a further line 1 s after a vertical or 1.5 s after a horizontal line that took a box. At
// Hard and Expert the line may come as many frames later as its search takes, a slice of
// work a frame (headless runs think in slices).
TEST_P(LevelTiming, ComputerLinesKeepTheGreedyComputersTimes)
{
    const Played p = playMatch(3, GetParam(), Level::Hard);
    ASSERT_EQ(p.lines.size(), 60u);
    const double frame = HeadlessHost::kFrame;
    const bool searches = std::string(GetParam()) == "Hard" || std::string(GetParam()) == "Expert";
    const double thinking = searches ? MoveChooser::kMostSteps * frame : 0;
    int late = 0;
    int checked = 0;
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
        const Drawn& d = p.lines[i];
        if (d.side != PlayerTurn::player2) continue;
        EXPECT_GE(d.at, 10.0);
        if (i == 0) continue;
        const Drawn& before = p.lines[i - 1];
        if (before.at + 3.0 < 10.0) continue;
        double expected = 3.0;
        if (before.side == PlayerTurn::player2) expected = before.line.kind == LineKind::Horizontal ? 1.5 : 1.0;
        EXPECT_GE(d.at - before.at, expected - 2.5 * frame) << "line " << i << " of " << GetParam();
        EXPECT_LE(d.at - before.at, expected + 2.5 * frame + thinking) << "line " << i << " of " << GetParam();
        late += d.at - before.at > expected + 2.5 * frame;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    // Most moves need no search, or a short one.
    EXPECT_LE(late, checked / 2) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTiming, ::testing::Values("Easy", "Normal", "Hard", "Expert"));

}  // namespace

namespace {

// The lines of one whole match against Expert through the real screens, in the order
// they appeared, with the computer's moves worked out in `mode`. On a thread the frames
// wait a millisecond while the computer thinks, as a window's frames would.
std::vector<int> linesOfAMatch(Thinking::Mode mode)
{
    const Thinking::Mode before = Thinking::defaultMode();
    Thinking::setDefaultMode(mode);
    std::vector<int> order;
    {
        HeadlessHost host(4);
        host.settings.setString(SettingKeys::ComputerLevel, "Expert");
        Tavo_Array& tavo = host.world.records.offline;
        host.engine.loadSceneNow("SampleScene");
        host.frames(1);
        auto* computer = host.engine.scene().findComponent<Opponent>();
        EXPECT_NE(computer, nullptr);
        EXPECT_EQ(computer->thinking()->mode(), mode);
        const BoxValues values = boxValuesOf(tavo);
        MoveChooser person(Level::Hard, [](int n) { return n / 2; });
        std::uint64_t seen = 0;
        while (host.sceneName() == "SampleScene" && host.engine.time().time < 900) {
            if (tavo.mTurn == PlayerTurn::player1 && !tavo.isClick) {
                const SearchBoard board(tavo, values, PlayerTurn::player1, tavo.score1, tavo.score2);
                const Line l = SearchBoard::lineAt(person.choose(board));
                if (!host.tap(cellName(l.kind == LineKind::Horizontal ? "LineH" : "LineV", l.row, l.col))) break;
            } else {
                if (computer && computer->deciding() && mode == Thinking::Mode::Thread)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                host.frames(1);
            }
            const SearchBoard now(tavo, values, PlayerTurn::player1);
            for (int i = 0; i < SearchBoard::kLines; ++i)
                if (now.drawn(i) && !((seen >> i) & 1u)) {
                    seen |= std::uint64_t{1} << i;
                    order.push_back(i);
                }
        }
    }
    Thinking::setDefaultMode(before);
    return order;
}

}  // namespace

// A window works the computer's moves out on a thread, a headless run in slices: the
// match goes the same way, line for line.
TEST(LevelMatches, TheComputerOnAThreadPlaysTheSameMatchAsInSlices)
{
    const auto slices = linesOfAMatch(Thinking::Mode::Slices);
    const auto thread = linesOfAMatch(Thinking::Mode::Thread);
    EXPECT_EQ(slices.size(), 60u);
    EXPECT_EQ(slices, thread);
}
