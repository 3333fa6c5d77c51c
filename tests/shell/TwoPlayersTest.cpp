#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "common/SettingKeys.h"
#include "core/board/Tavo_Array.h"
#include "core/result/TwoPlayerResult.h"
#include "platform/automation/ScriptRunner.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "support/GameProcess.h"
#include "support/HeadlessHost.h"

namespace {

namespace fs = std::filesystem;

// Runs scripts on the headless host; screenshots are only for people and are skipped here.
class InProcessScripts : public ScriptHost {
public:
    explicit InProcessScripts(HeadlessHost& h) : m_host(h) {}
    Engine& engine() override { return m_host.engine; }
    void runFrame() override { m_host.frames(1); }
    bool screenshot(const std::string&, std::string&) override { return true; }
    void setBackKey(bool held) override { m_host.device.setBackKeyHeld(held); }
    bool quitRequested() override { return m_host.device.quitRequested(); }

private:
    HeadlessHost& m_host;
};

std::string scriptPath(const char* name)
{
    return (fs::path(TAVO_SOURCE_DIR) / "tests" / "scripts" / name).string();
}

std::string printedText(const std::string& output, const std::string& name)
{
    auto at = output.find(name + "=");
    if (at == std::string::npos) return "(not printed)";
    at += name.size() + 1;
    return output.substr(at, output.find('\n', at) - at);
}

std::string text(HeadlessHost& host, const char* name)
{
    auto* t = host.findAs<Text>(name);
    return t ? t->text : "(no " + std::string(name) + ")";
}

bool active(HeadlessHost& host, const char* name)
{
    Node* n = host.find(name);
    return n && n->activeInHierarchy();
}

}  // namespace

// The whole match of two by script, in this process so the settings it writes can be read:
// both names typed, each side's first line by keys, the rest by taps, the winner by name.
TEST(TwoPlayers, AWholeMatchByScriptNamesTheWinnerAndKeepsNoBestScore)
{
    for (std::uint64_t seed : {3u, 8u}) {
        HeadlessHost host(seed);
        ASSERT_TRUE(host.engine.loadSceneNow("GameSelection"));
        InProcessScripts scripts(host);
        std::ostringstream out, err;
        ScriptRunner runner(scripts, out, err);
        ASSERT_EQ(runner.runFile(scriptPath("two-players.tavo")), 0) << err.str();

        const int ana = std::stoi(printedText(out.str(), "YourScore"));
        const int ben = std::stoi(printedText(out.str(), "OppScore"));
        EXPECT_EQ(ana + ben, 26) << out.str();
        EXPECT_EQ(printedText(out.str(), "YourLabel"), "Ana");
        EXPECT_EQ(printedText(out.str(), "OppLabel"), "Ben");
        const std::string winner = ana > ben ? "Ana wins!" : ben > ana ? "Ben wins!" : "It's a tie!";
        EXPECT_EQ(printedText(out.str(), "TwoWinner"), winner) << ana << ":" << ben;
        EXPECT_NE(printedText(out.str(), "ReviewProgress"), "(not printed)");
        // Neither side's score is anyone's best score on this phone.
        EXPECT_FALSE(host.settings.wasWritten(SettingKeys::HScore));
        EXPECT_EQ(host.settings.getInt(SettingKeys::Multi), twoPlayers::kMode);
        // The names are remembered for the next match of two.
        ASSERT_EQ(host.sceneName(), "Review");
        ASSERT_TRUE(host.tap("ReviewBack"));
        host.frames(1);
        ASSERT_EQ(host.sceneName(), "MainMenu");
        ASSERT_TRUE(host.engine.loadSceneNow("GameSelection"));
        host.frames(2);
        ASSERT_TRUE(host.tap("TwoPlayers"));
        host.frames(30);
        auto* name1 = host.findAs<InputField>("Player1NameInput");
        auto* name2 = host.findAs<InputField>("Player2NameInput");
        ASSERT_TRUE(name1 && name2);
        EXPECT_EQ(name1->text, "Ana");
        EXPECT_EQ(name2->text, "Ben");
    }
}

// Each side plays only on its own turn, one line at a time, and neither gets a hint or an undo.
TEST(TwoPlayers, EachSideDrawsOnItsOwnTurnOnly)
{
    HeadlessHost host(5);
    host.settings.setInt(SettingKeys::Multi, twoPlayers::kMode);
    ASSERT_TRUE(host.engine.loadSceneNow("TwoPlayers"));
    host.frames(2);
    Tavo_Array& tavo = host.world.records.offline;
    EXPECT_EQ(text(host, "PlayerName"), "Player 1");
    EXPECT_EQ(text(host, "OppName"), "Player 2");
    EXPECT_EQ(host.find("ShowHint"), nullptr);
    EXPECT_EQ(host.find("Undo"), nullptr);

    ASSERT_TRUE(host.tap("LineH_0_0"));
    EXPECT_EQ(tavo.LineH[0][0], 2);
    // A second tap while the first line is being drawn is refused, whoever's it would be.
    ASSERT_TRUE(host.tap("LineH_0_1"));
    EXPECT_EQ(tavo.LineH[0][1], 0);
    host.seconds(3.1);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    EXPECT_TRUE(active(host, "SelBgP2"));
    EXPECT_FALSE(active(host, "SelBgP1"));

    // The second player's line is the second side's: its colours, its turn.
    ASSERT_TRUE(host.tap("LineV_0_0"));
    EXPECT_EQ(tavo.LineV[0][0], 2);
    // A drawn line is refused to either side.
    host.seconds(3.1);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player1);
    ASSERT_TRUE(host.tap("LineV_0_0"));
    EXPECT_FALSE(tavo.isClick);

    // The second player closes a box and draws again.
    ASSERT_TRUE(host.tap("LineV_0_1"));
    host.seconds(3.1);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    ASSERT_TRUE(host.tap("LineH_1_0"));
    host.seconds(3.1);
    EXPECT_EQ(tavo.Box[0][0], 1);
    EXPECT_EQ(tavo.score1, 0);
    EXPECT_NE(tavo.score2, 0);
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2) << "a side that takes a box draws again";
}

// The turn timer is the offline match's: a side whose time runs out loses, by name.
TEST(TwoPlayers, TheSideWhoseTimeRunsOutLoses)
{
    HeadlessHost host(5);
    host.settings.setInt(SettingKeys::Multi, twoPlayers::kMode);
    host.settings.setString(SettingKeys::TwoPlayerName1, "Ana");
    host.settings.setString(SettingKeys::TwoPlayerName2, "Ben");
    ASSERT_TRUE(host.engine.loadSceneNow("TwoPlayers"));
    host.frames(2);
    ASSERT_TRUE(host.tap("LineH_0_0"));
    host.seconds(3.1);
    ASSERT_EQ(host.world.records.offline.mTurn, PlayerTurn::player2);
    host.seconds(61);
    ASSERT_EQ(host.sceneName(), "GameOver");
    host.frames(2);
    EXPECT_EQ(text(host, "TwoWinner"), "Ana wins!");
    EXPECT_EQ(text(host, "EndReason"), "Ben's time ran out.");
    EXPECT_TRUE(active(host, "TwoBanner"));
    EXPECT_FALSE(active(host, "WinBanner"));
    EXPECT_FALSE(active(host, "LoseBanner"));
    EXPECT_FALSE(host.settings.wasWritten(SettingKeys::HScore));
}

// What the result screen says of a match of two, for every way one ends.
TEST(TwoPlayers, TheOutcomeOfEachEnding)
{
    struct Case {
        int score1, score2;
        MatchEndReason reason;
        const char* headline;
        const char* reason_line;
    };
    const Case cases[] = {
        {14, 12, MatchEndReason::LastBox, "Ana wins!", ""},
        {12, 14, MatchEndReason::LastBox, "Ben wins!", ""},
        {13, 13, MatchEndReason::LastBox, "It's a tie!", ""},
        {-1, 0, MatchEndReason::LastBox, "Ben wins!", ""},
        // Time decides over the scores.
        {9, 2, MatchEndReason::YourTimeRanOut, "Ben wins!", "Ana's time ran out."},
        {2, 9, MatchEndReason::OpponentTimeRanOut, "Ana wins!", "Ben's time ran out."},
        {5, 5, MatchEndReason::YouLeft, "Match stopped", "The match was left before the end."},
    };
    for (const Case& c : cases) {
        Tavo_Array record;
        record.score1 = c.score1;
        record.score2 = c.score2;
        auto o = twoPlayers::outcomeOf(record, c.reason, "Ana", "Ben");
        EXPECT_EQ(o.headline, c.headline) << c.score1 << ":" << c.score2;
        EXPECT_EQ(o.reason, c.reason_line) << c.score1 << ":" << c.score2;
    }
}

TEST(TwoPlayers, TypedNamesAreCleaned)
{
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"Ana", "Ana"},
        {"  Ana Maria  ", "Ana Maria"},
        {"A\x01n\na\x7f", "Ana"},
        {"   ", ""},
        {"Zoë", "Zoë"},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnop"},
        {"\xff\xfe" "Bo", "Bo"},
        {"\xc3", ""},
        {"\xc2\x85Li", "Li"},  // a C1 control
    };
    for (const Case& c : cases) EXPECT_EQ(twoPlayers::cleanName(c.typed), c.kept) << c.typed;
}

// The same match through the game binary itself, headless, as CI and a player's script run it.
TEST(TwoPlayers, TheGameBinaryPlaysAMatchOfTwo)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("tavo-two-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameRun run = runGameBinary("--headless --seed 3 --data-dir data --scene GameSelection --script " +
                                    scriptPath("two-players.tavo"),
                                dir.string());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("YourLabel=Ana"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" wins!"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ReviewProgress="), std::string::npos) << run.output;

    // A second run on the same data: the match is on the recent list, and its review
    // marks lines.
    GameRun again = runGameBinary("--headless --seed 3 --data-dir data --scene MainMenu --script " +
                                      scriptPath("review.tavo"),
                                  dir.string());
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("RecentRow0Result=Ben won 12:14"), std::string::npos) << again.output;
    EXPECT_NE(again.output.find("ReviewStep=Line 59 of 60: Ben"), std::string::npos) << again.output;
    const bool marked = again.output.find("ReviewVerdict=Lost ") != std::string::npos ||
                        again.output.find("ReviewVerdict=Gave away control") != std::string::npos;
    EXPECT_TRUE(marked) << again.output;
    if (!HasFailure()) fs::remove_all(dir);
}

// The names card closes on Cancel and on the back key, leaving the mode selection as it was;
// a name left empty plays under the default name.
TEST(TwoPlayers, TheNamesCardClosesOnCancelAndBackAndEmptyNamesPlayAsDefaults)
{
    HeadlessHost host(2);
    ASSERT_TRUE(host.engine.loadSceneNow("GameSelection"));
    host.frames(2);
    ASSERT_TRUE(host.tap("TwoPlayers"));
    host.frames(30);
    ASSERT_TRUE(host.tap("TwoPlayersCancel"));
    host.frames(30);
    EXPECT_EQ(host.sceneName(), "GameSelection");
    std::string why;
    EXPECT_FALSE(host.tap("TwoPlayersStart", &why)) << "the card is closed";

    ASSERT_TRUE(host.tap("TwoPlayers"));
    host.frames(30);
    host.device.setBackKeyHeld(true);
    host.frames(1);
    host.device.setBackKeyHeld(false);
    host.frames(30);
    EXPECT_EQ(host.sceneName(), "GameSelection") << "the back key closes the card first";
    EXPECT_FALSE(host.tap("TwoPlayersStart", &why));

    ASSERT_TRUE(host.tap("TwoPlayers"));
    host.frames(30);
    host.findAs<InputField>("Player1NameInput")->setText("  ");
    host.findAs<InputField>("Player2NameInput")->setText("Zoë");
    ASSERT_TRUE(host.tap("TwoPlayersStart"));
    host.frames(2);
    ASSERT_EQ(host.sceneName(), "TwoPlayers");
    EXPECT_EQ(text(host, "PlayerName"), "Player 1");
    EXPECT_EQ(text(host, "OppName"), "Zoë");
    EXPECT_EQ(host.settings.getInt(SettingKeys::Multi), twoPlayers::kMode);
}
