/*
 * Plays complete offline matches against the computer and checks how they end. The player's side
 * is played by choosePlayersLine() or by a script; the loops tap when mTurn is player 1's and
 * isClick is clear, and otherwise let a frame pass so the computer and the animations can go on.
 * One group checks the final tally, another compares a transcript of twenty seeded matches with a
 * stored record, and the last two run match scripts, in this process and through the game binary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "core/MatchTestSupport.h"
#include "platform/automation/ScriptRunner.h"
#include "support/GameProcess.h"

namespace {

// Counts the drawn sides of box (r, c), 0 to 4, whoever drew them. Both indexes must be 0 to 4,
// since the bottom and right sides are read one further on: box (4, 4) uses LineH[5][4] and
// LineV[4][5], the last of each.
int sidesOf(Tavo_Array& tavo, int r, int c)
{
    return (tavo.LineH[r][c] != 0) + (tavo.LineV[r][c] != 0) + (tavo.LineH[r + 1][c] != 0) +
           (tavo.LineV[r][c + 1] != 0);
}

// The boxes on either side of a line, as (row, col) pairs that exist on the board.
std::vector<Cell> boxesBeside(char kind, int r, int c)
{
    // An inner line has two boxes and a line on the rim has one. Horizontal line (2, 3) gives
    // boxes (1, 3) and (2, 3); (0, 3) gives only (0, 3), and (5, 3) only (4, 3).
    std::vector<Cell> out;
    if (kind == 'H') {
        if (r > 0) out.push_back({r - 1, c});
        if (r < 5) out.push_back({r, c});
    } else {
        if (c > 0) out.push_back({r, c - 1});
        if (c < 5) out.push_back({r, c});
    }
    return out;
}

// A fair human player: takes a box when one is offered, else avoids giving one away.
std::string choosePlayersLine(Tavo_Array& tavo)
{
    // The first line that gives nothing away, and the first free line of any sort. Keeping the
    // first in scan order, with no random choice, makes the player repeatable for a given board.
    std::string safe, any;
    auto consider = [&](char kind, int r, int c) {
        if (lineCell(tavo, kind, r, c) != 0) return std::string();
        std::string name = cellName(kind == 'H' ? "LineH" : "LineV", r, c);
        bool gives = false;
        for (auto [br, bc] : boxesBeside(kind, r, c)) {
            int sides = sidesOf(tavo, br, bc);
            // With three sides drawn this line is the fourth and takes the box, so it is chosen at
            // once, whatever it does to the box on its other side.
            if (sides == 3) return name;
            // A box with two sides would get its third from this line, and the computer could then
            // close it.
            gives = gives || sides == 2;
        }
        if (any.empty()) any = name;
        if (!gives && safe.empty()) safe = name;
        return std::string();
    };
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            if (auto n = consider('H', r, c); !n.empty()) return n;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            if (auto n = consider('V', r, c); !n.empty()) return n;
    // When each free line gives a box away, the first of them is played. The name is empty if no
    // line is free.
    return safe.empty() ? any : safe;
}

class WholeMatch : public MatchScreen, public ::testing::WithParamInterface<std::uint64_t> {
public:
    // The seed is needed while the base class builds the host; gtest sets the parameter before it
    // constructs the fixture, so GetParam() already works here.
    WholeMatch() : MatchScreen(GetParam()) {}
};

// Runs a script on the headless host in this process: the same commands as the desktop
// runner, without drawing.
class InProcessScripts : public ScriptHost {
public:
    explicit InProcessScripts(HeadlessHost& h) : m_host(h) {}
    Engine& engine() override { return m_host.engine; }
    void runFrame() override { m_host.frames(1); }
    bool screenshot(const std::string&, std::string& error) override
    {
        error = "this host draws nothing";
        return false;
    }
    void setBackKey(bool held) override { m_host.device.setBackKeyHeld(held); }
    bool quitRequested() override { return m_host.device.quitRequested(); }

private:
    HeadlessHost& m_host;
};

std::string scriptPath(const char* name)
{
    // Worked out from this source's own path, not the working directory: two steps up from
    // tests/core/WholeMatchTest.cpp is tests, so the scripts are read from the source tree at run
    // time.
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / name).string();
}

int printed(const std::string& output, const std::string& name)
{
    auto at = output.find(name + "=");
    // A missing name gives -1000, far below a real score, so the sum of 26 fails instead of
    // passing by chance.
    if (at == std::string::npos) return -1000;
    return std::stoi(output.substr(at + name.size() + 1));
}

}  // namespace

TEST_P(WholeMatch, APlayedOutMatchReachesTheResultScreenWithScoresAddingUpTo26)
{
    start();
    int playerLines = 0;
    // The limit is 900 seconds of game time. A match that hangs leaves the loop still in
    // SampleScene and fails the scene check below.
    while (host.sceneName() == "SampleScene" && host.engine.time().time < 900) {
        if (tavo.mTurn == PlayerTurn::player1 && !tavo.isClick) {
            ASSERT_TRUE(host.tap(choosePlayersLine(tavo)));
            ++playerLines;
        } else {
            host.frames(1);
        }
    }
    ASSERT_EQ(host.sceneName(), "GameOver");
    host.frames(1);
    EXPECT_EQ(host.settings.lastIntWritten("Version"), 2);
    EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0);
    // Six rows of five horizontal lines and five rows of six vertical ones: 30 + 30 = 60.
    EXPECT_EQ(drawnLines(tavo), 60);
    EXPECT_EQ(takenBoxes(tavo), 25);
    const int yours = std::stoi(text("YourScore")), theirs = std::stoi(text("OppScore"));
    EXPECT_EQ(yours + theirs, 26) << "21 plain boxes, three power boxes at 2 and the bomb at -1";
    EXPECT_EQ(yours, tavo.score1);
    EXPECT_EQ(theirs, tavo.score2);
    EXPECT_EQ(host.find("WinBanner")->active(), yours > theirs);
    // A total of 26 can split 13 to 13, and a tie shows the losing banner.
    EXPECT_EQ(host.find("LoseBanner")->active(), yours <= theirs);
    EXPECT_GT(playerLines, 0);
    EXPECT_EQ(host.ads.requests(), 1);
    EXPECT_EQ(plays("sfx/game_over"), 1);
    EXPECT_EQ(plays("sfx/crack"), 25);
    EXPECT_EQ(plays("sfx/blast"), 25);
    EXPECT_EQ(plays("sfx/draw_line"), 60);
}

INSTANTIATE_TEST_SUITE_P(Seeds, WholeMatch, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

namespace {

std::filesystem::path goldenPath(const char* name)
{
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "golden" / name;
}

// Plays one whole match with the fair player and writes down everything a player could
// see of it: where the special boxes were, every line in the order it appeared and whose
// it was, the final scores and the screens visited.
std::string recordMatch(std::uint64_t seed)
{
    // A fresh host for each match, so no record, setting or random state carries over from the
    // seed before.
    HeadlessHost host(seed);
    Tavo_Array& tavo = host.world.records.offline;
    host.engine.loadSceneNow("SampleScene");
    host.frames(1);
    std::ostringstream out;
    out << "seed " << seed << "\nspecials";
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (tavo.Box[r][c] != 0) out << " " << r << "," << c << "=" << tavo.Box[r][c];
    out << "\nlines";
    std::int32_t seenV[5][6] = {}, seenH[6][5] = {};
    // Writes down the lines that appeared since the last call, each once, thanks to the seen
    // tables. PH23 means the player's turn, horizontal, row 2, column 3. Lines found in the same
    // call come out in scan order, horizontal ones first, so it has to run after each step to keep
    // the true order.
    auto note = [&](char side) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (tavo.LineH[r][c] != 0 && !seenH[r][c]) {
                    seenH[r][c] = 1;
                    out << " " << side << "H" << r << c;
                }
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                if (tavo.LineV[r][c] != 0 && !seenV[r][c]) {
                    seenV[r][c] = 1;
                    out << " " << side << "V" << r << c;
                }
    };
    while (host.sceneName() == "SampleScene" && host.engine.time().time < 900) {
        // Read before the step, because drawing a line can pass the turn and the line would then
        // be credited to the wrong side.
        const char side = tavo.mTurn == PlayerTurn::player1 ? 'P' : 'C';
        if (side == 'P' && !tavo.isClick) {
            if (!host.tap(choosePlayersLine(tavo))) break;
        } else {
            host.frames(1);
        }
        note(side);
    }
    host.frames(1);
    out << "\nscore " << tavo.score1 << " " << tavo.score2 << " shown "
        << host.engine.scene().ui().findAs<Text>("YourScore")->text << " "
        << host.engine.scene().ui().findAs<Text>("OppScore")->text << "\nscreens";
    for (auto& name : host.engine.sceneHistory()) out << " " << name;
    out << "\n";
    return out.str();
}

}  // namespace

// Twenty whole matches, each compared with the record of how it went before: any change to
// the rules, the computer's choices, the timing or the screen flow shows up here. Set
// TAVO_UPDATE_GOLDEN=1 to write the record anew after a change meant to alter play.
TEST(OfflineOutcomes, TwentySeedsPlayAsRecorded)
{
    std::string all;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) all += recordMatch(seed);
    const auto path = goldenPath("offline-outcomes.txt");
    // Being set is enough: the value is not looked at, so TAVO_UPDATE_GOLDEN=0 rewrites the record
    // too. The skip then ends the test before the comparison.
    if (std::getenv("TAVO_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << all;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no record at " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    if (expected.str() != all) std::ofstream(::testing::TempDir() + "offline-outcomes.actual.txt") << all;
    EXPECT_EQ(expected.str(), all) << "the actual record is in " << ::testing::TempDir() << "offline-outcomes.actual.txt";
}

TEST_F(MatchScreen, TheWholeMatchScriptPlaysToTheResultScreen)
{
    for (std::uint64_t seed : {1u, 2u, 3u}) {
        // One host serves all three matches, so the records are reset by assignment, which keeps
        // the fixture's references valid. The seed is set before the scene loads so that random
        // choices made while it is set up follow from it.
        host.world.records = MatchRecords{};
        host.engine.random().seed(seed);
        ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
        InProcessScripts scripts(host);
        std::ostringstream out, err;
        ScriptRunner runner(scripts, out, err);
        ASSERT_EQ(runner.runFile(scriptPath("match-whole.tavo")), 0) << err.str();
        const int yours = printed(out.str(), "YourScore"), theirs = printed(out.str(), "OppScore");
        EXPECT_EQ(yours + theirs, 26) << out.str();
        EXPECT_EQ(host.settings.lastIntWritten("LeaveRoom"), 0) << "played out, not timed out";
    }
}

TEST(MatchScript, TheGameBinaryPlaysAMatchScriptHeadless)
{
    // The process id in the data directory keeps test runs going on at the same time from sharing
    // saved settings.
    GameRun run = runGameBinary("--headless --seed 1 --data-dir " + ::testing::TempDir() + "tavo-match-script-" +
                                std::to_string(::getpid()) + " --scene SampleScene --script " +
                                scriptPath("match-pause.tavo"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("ScoreP1=0"), std::string::npos) << run.output;
}
