/*
 * Loads the GameOver scene on a headless host and checks what it shows, stores, logs and plays.
 * Each test fills the match records and settings first and opens the scene afterwards, because the
 * screen takes its result from them as it loads. A table of cases covers which record is shown,
 * who won and whether the best score is written. Separate tests cover the menu control, the rate
 * control and the line saying why a match ended; the last one plays an offline match to its end
 * twice.
 */
#include <gtest/gtest.h>

#include <optional>

#include "core/result/GameOver.h"
#include "core/MatchTestSupport.h"

namespace {

const char* kNotLoggedOn = "ScoreDeck.UpdateStat => Not logged on PlayFab!";

struct ResultScreen : ::testing::Test {
    HeadlessHost host;
    // Both references point into the host's world, so a test that writes through them changes the
    // very records the screen reads. They are initialised from host and must stay declared after
    // it.
    Tavo_Array& tavo = host.world.records.offline;
    Tavo_Array_Multiplayer& online = host.world.records.online;
    void SetUp() override { host.world.constant.Sound = true; }

    void open()
    {
        // ASSERT macros need a function returning void, and a failure here returns from open()
        // only, not from the test that called it.
        ASSERT_TRUE(host.engine.loadSceneNow("GameOver"));
        host.frames(1);
    }
    std::string text(const std::string& name) { return host.findAs<Text>(name)->text; }
    bool shown(const std::string& name) { return host.find(name)->activeInHierarchy(); }
};

struct ResultCase {
    const char* name;
    // 1 names the online record and 2 the offline one. Empty leaves the setting unwritten, which
    // is a different case from an unknown number such as 3.
    std::optional<int> version;
    // 1 means the player left: their own score becomes 0 before the two scores are compared.
    int leaveRoom;
    std::optional<int> bestBefore;
    int score1, score2;  // of the record the version names
    const char* yours;
    const char* theirs;
    std::optional<bool> win;  // none: the layout's banners stay as they are
    // Empty means the screen must not write HScore at all, not that it writes 0.
    std::optional<int> bestWritten;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResultCase. Failures then print the case's name instead of its raw bytes.
void PrintTo(const ResultCase& k, std::ostream* os)
{
    *os << k.name;
}

// A win needs a strictly higher score, so 13 to 13 is a loss. Leaving at 10 to 3 compares 0 with 3
// and loses; leaving at 4 to -1 compares 0 with -1 and wins, yet 0 does not beat the stored best
// of 0, so nothing is written.
const ResultCase kResults[] = {
    {"OfflineWinFourteenToTwelveSetsTheBest", 2, 0, 10, 14, 12, "14", "12", true, 14},
    {"WinThatDoesNotBeatTheBestPostsNothing", 2, 0, 20, 14, 12, "14", "12", true, std::nullopt},
    {"FirstWinWithNoBestStoredYet", 2, 0, std::nullopt, 5, 3, "5", "3", true, 5},
    {"ThirteenAllIsALoss", 2, 0, 0, 13, 13, "13", "13", false, std::nullopt},
    {"LeavingAtTenToThreeShowsZero", 2, 1, 0, 10, 3, "0", "3", false, std::nullopt},
    {"LeavingWithTheComputerBelowZeroIsAWin", 2, 1, 0, 4, -1, "0", "-1", true, std::nullopt},
    {"OnlineRecord", 1, 0, 3, 9, 4, "9", "4", true, 9},
    {"OnlineLeaverForfeits", 1, 1, 3, 9, 4, "0", "4", false, std::nullopt},
    {"NoVersionLeavesTheLayout", std::nullopt, 0, 0, 9, 4, "0", "0", std::nullopt, std::nullopt},
    {"UnknownVersionLeavesTheLayout", 3, 0, 0, 9, 4, "0", "0", std::nullopt, std::nullopt},
};

class Result : public ResultScreen, public ::testing::WithParamInterface<ResultCase> {};

}  // namespace

TEST_P(Result, ShowsTheRightRecordAndKeepsTheBestScore)
{
    const auto& k = GetParam();
    if (k.version) host.settings.setInt("Version", *k.version);
    host.settings.setInt("LeaveRoom", k.leaveRoom);
    if (k.bestBefore) host.settings.setInt("HScore", *k.bestBefore);
    // The record the version does not name holds other scores that must not show.
    const bool isOnline = k.version == 1;
    (isOnline ? online.score1 : tavo.score1) = k.score1;
    (isOnline ? online.score2 : tavo.score2) = k.score2;
    (isOnline ? tavo.score1 : online.score1) = 77;
    // Storing bestBefore above was itself a write to HScore. Without this the check on the last
    // written value would find the test's own number.
    host.settings.clearWrites();
    open();

    EXPECT_EQ(text("YourScore"), k.yours);
    EXPECT_EQ(text("OppScore"), k.theirs);
    // This asks whether the case has an expectation, not whether it is a win; the value itself is
    // read with *k.win.
    if (k.win) {
        EXPECT_EQ(shown("WinBanner"), *k.win);
        EXPECT_EQ(shown("LoseBanner"), !*k.win);
    } else {
        EXPECT_FALSE(shown("WinBanner"));
        EXPECT_FALSE(shown("LoseBanner"));
    }
    EXPECT_EQ(shown("Celebration"), k.win.value_or(false));
    // Compares two optionals: an empty bestWritten matches only when no write took place since
    // clearWrites().
    EXPECT_EQ(host.settings.lastIntWritten("HScore"), k.bestWritten);
    // Without a back-end login the post reaches the manager, which says so in the log.
    EXPECT_EQ(host.log.count(LogLevel::Error, kNotLoggedOn), k.bestWritten ? 1 : 0);
    // The forfeit is stored in the record too, not just shown as 0 on the screen.
    if (k.leaveRoom == 1 && k.version) {
        EXPECT_EQ(isOnline ? online.score1 : tavo.score1, 0);
    }
}

// The case names become part of the test names, so they must be unique and hold only characters
// GoogleTest accepts there, such as letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, Result, ::testing::ValuesIn(kResults),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ResultScreen, TheMenuControlClearsBothRecordsAndAsksForTheMainMenu)
{
    // Every cell gets a value other than 0, so a single cell the clearing misses makes allZero
    // fail.
    for (auto* grid : {&tavo.Box, &online.Box})
        for (auto& row : *grid)
            for (auto& v : row) v = 1;
    for (auto* grid : {&tavo.LineH, &online.LineH})
        for (auto& row : *grid)
            for (auto& v : row) v = 2;
    for (auto* grid : {&tavo.LineV, &online.LineV})
        for (auto& row : *grid)
            for (auto& v : row) v = 2;
    tavo.score1 = 14;
    tavo.score2 = -1;
    tavo.pCount = 4;
    tavo.mTurn = PlayerTurn::player2;
    online.score1 = 3;
    online.score2 = 8;
    online.isFirst = true;
    online.Pid = "G77";
    online.oppId = "null";
    // Version names the offline record only, yet the menu control has to clear the online one as
    // well.
    host.settings.setInt("Version", 2);
    open();

    ASSERT_TRUE(host.tap("Menu"));
    auto allZero = [](auto& grid) {
        for (auto& row : grid)
            for (auto v : row)
                if (v != 0) return false;
        return true;
    };
    EXPECT_TRUE(allZero(tavo.Box) && allZero(tavo.LineH) && allZero(tavo.LineV));
    EXPECT_TRUE(allZero(online.Box) && allZero(online.LineH) &&
                allZero(online.LineV));
    EXPECT_EQ(tavo.score1, 0);
    EXPECT_EQ(tavo.score2, 0);
    EXPECT_EQ(online.score1, 0);
    EXPECT_EQ(online.score2, 0);
    EXPECT_FALSE(online.isFirst);
    EXPECT_EQ(online.Pid, "");
    EXPECT_EQ(online.oppId, "");
    // The turn and the special-box count are the next match's to set.
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player2);
    EXPECT_EQ(tavo.pCount, 4);
    EXPECT_EQ(host.audio.playCount("sfx/click"), 1);
    EXPECT_EQ(host.sceneName(), "MainMenu");
}

TEST_F(ResultScreen, TheRateControlOpensTheDeploymentsStorePageOrSaysItHasNone)
{
    open();
    ASSERT_FALSE(host.deployment.storeUrl.empty()) << "the shipped deployment names the store page";
    ASSERT_TRUE(host.tap("Rate"));
    ASSERT_EQ(host.device.openedUrls().size(), 1u);
    EXPECT_EQ(host.device.openedUrls()[0], host.deployment.storeUrl);
    EXPECT_EQ(host.audio.playCount("sfx/click"), 1);
    EXPECT_EQ(host.sceneName(), "GameOver") << "rating leaves the screen in place";
    EXPECT_EQ(text("RateMessage"), "");

    // The scene is not reloaded here, so the second tap also shows that the address is read at the
    // tap and not kept from loading.
    host.deployment.storeUrl.clear();
    ASSERT_TRUE(host.tap("Rate"));
    // Still the one address from the first tap: an empty one is never handed to the device.
    EXPECT_EQ(host.device.openedUrls().size(), 1u);
    EXPECT_TRUE(host.log.hasError("store.gameUrl is empty"));
    EXPECT_EQ(host.audio.playCount("sfx/click"), 2);
    EXPECT_EQ(text("RateMessage"), "This game has no store page to open.") << "said on the screen, not only in the log";
}

// Under the result, one short line says what ended the match when it was not the last box;
// the reason is read once, so the next result does not repeat it.
TEST_F(ResultScreen, OneLineSaysWhatEndedTheMatch)
{
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "Your time ran out."},
        {2, "Your opponent's time ran out."},
        {3, "Your opponent left the match."},
        {4, "You left the match."},
        {5, "The connection to the match was lost."},
        {99, ""},  // not one of ours: nothing said
    };
    for (const auto& [stored, line] : cases) {
        SCOPED_TRACE(stored);
        host.settings.setInt("Version", 2);
        // Must be stored before open(): the screen reads the reason while loading and sets it back
        // to 0.
        host.settings.setInt("EndReason", stored);
        open();
        EXPECT_EQ(text("EndReason"), line);
        EXPECT_EQ(shown("EndReason"), *line != '\0');
        // On the screen, under the scores and above the menu control.
        const Rect where = host.find("EndReason")->worldRect();
        // The line may begin up to 8 units above the card's lower edge. With a card at y 100 and
        // height 200, any y from 292 passes.
        EXPECT_GE(where.y, host.find("ScoreCard")->worldRect().y + host.find("ScoreCard")->worldRect().h - 8);
        EXPECT_LE(where.y + where.h, host.find("Menu")->worldRect().y);
        EXPECT_GE(where.x, 0);
        EXPECT_LE(where.x + where.w, 720);
        EXPECT_TRUE(shown("ScoreCard")) << "the scores stay as they were";
        EXPECT_EQ(host.settings.getInt("EndReason"), 0);
        open();
        EXPECT_FALSE(shown("EndReason")) << "a reason is said once";
    }
}

// The offline match says why it ended: the player left, or the player's time ran out.
TEST_F(ResultScreen, TheOfflineMatchRecordsWhyItEnded)
{
    host.settings.setInt("Multi", 2);
    ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
    host.seconds(2.5);
    ASSERT_TRUE(host.tap("Pause"));
    host.seconds(0.5);
    ASSERT_TRUE(host.tap("Leave"));
    host.frames(3);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(text("EndReason"), "You left the match.");

    ASSERT_TRUE(host.tap("Menu"));
    host.frames(2);
    ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
    host.frames(2);
    auto* timer = host.engine.scene().findComponent<TimeManager>();
    ASSERT_NE(timer, nullptr);
    tavo.mTurn = PlayerTurn::player1;
    // The fill is the share of the turn still left, so seconds become a fill by dividing by the
    // turn length: half a second of a 20-second turn is 0.025.
    timer->Fillbar_Player1->setFillAmount(0.5f / timer->loadingTime);  // half a second left
    host.seconds(1.5);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(text("EndReason"), "Your time ran out.");
    EXPECT_EQ(text("YourScore"), "0");
}
