/*
 * Plays out the rematch offer on the result screen, where the computer stands in for an online
 * opponent. open() writes the settings and scores, loads the screen and picks up its
 * StandInRematch; the tests then let time pass, tap "Rematch" and read the offer's state, the
 * status text and the match records. What the computer decides varies with the host's seed, so the
 * tests walk through a range of seeds instead of relying on one.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/board/MatchRecords.h"
#include "online/rematch/StandInRematch.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Text.h"
#include "support/HeadlessHost.h"

namespace {

// The result screen of the computer match that passed for an online one, on the headless host.
struct StandIn {
    explicit StandIn(std::uint64_t seed) : host(seed) {}

    // The settings and scores have to be in place before the load, since the screen sets up its
    // offer from them. A failed ASSERT leaves only this helper, possibly with offer still null, so
    // callers check HasFatalFailure() before they use it.
    void open(int score1, int score2, int leaveRoom = 0)
    {
        host.settings.setInt("Multi", 1);
        host.settings.setInt("Version", 2);
        host.settings.setInt("LeaveRoom", leaveRoom);
        host.world.records.offline.score1 = score1;
        host.world.records.offline.score2 = score2;
        host.world.records.online.standInName = "G4711";
        ASSERT_TRUE(host.engine.loadSceneNow("GameOver"));
        host.frames(1);
        offer = host.engine.scene().findComponent<StandInRematch>();
        ASSERT_NE(offer, nullptr);
    }
    std::string status() { return host.findAs<Text>("RematchStatus")->text; }

    HeadlessHost host;
    // Found in the GameOver scene by open(); the tests no longer touch it once SampleScene has
    // taken over.
    StandInRematch* offer = nullptr;
};

TEST(StandInRematch, TheComputerWantsARematchMostTimesAndAnswersAnAskWithinAFewSeconds)
{
    int wanted = 0, refused = 0;
    // A fresh host for each seed, so no match inherits the time or records of the one before.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        StandIn s(seed);
        s.open(15, 11);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(s.offer->isOpen()) << seed;
        EXPECT_EQ(s.status(), "Play again? 20 s");
        if (!s.offer->computerWants()) {
            ++refused;
            // It leaves, as a person who does not want one would, after a while of its own.
            s.host.seconds(3.9);
            EXPECT_TRUE(s.offer->isOpen()) << seed;
            s.host.seconds(9.2);
            // 3.9 + 9.2 = 13.1 s have passed, so the computer leaves somewhere between 3.9 s and
            // 13.1 s, well before the 20 s run out.
            EXPECT_FALSE(s.offer->isOpen()) << seed;
            EXPECT_EQ(s.status(), "Your opponent left.") << seed;
            EXPECT_FALSE(s.host.find("Rematch")->activeInHierarchy());
            // The guest's name goes with the guest, so a later match cannot show it again.
            EXPECT_TRUE(s.host.world.records.online.standInName.empty());
            continue;
        }
        ++wanted;
        // Not at once: a person looks at the scores first.
        s.host.seconds(1);
        EXPECT_FALSE(s.offer->computerAsked()) << seed;
        ASSERT_TRUE(s.host.tap("Rematch"));
        // rfind() from position 0 is a test for the beginning of the text; what follows, such as a
        // countdown, is left open.
        EXPECT_EQ(s.status().rfind("Waiting for your opponent...", 0), 0u) << s.status();
        s.host.seconds(3.6);
        // The computer had not asked when the player did, so its answer and the change of screen
        // both fit into 3.6 s.
        EXPECT_EQ(s.host.sceneName(), "SampleScene") << seed;
        s.host.frames(2);
        // The same guest, who starts this time.
        EXPECT_EQ(s.host.findAs<Text>("OppName")->text, "G4711") << seed;
        EXPECT_EQ(s.host.world.records.offline.mTurn, PlayerTurn::player2) << seed;
        EXPECT_EQ(s.host.world.records.offline.score1, 0);
        if (wanted == 1) {
            // And it does start: its first line is drawn and the turn comes to the player.
            s.host.seconds(15);
            int drawn = 0;
            for (auto& row : s.host.world.records.offline.LineH)
                for (int v : row) drawn += v == 2;
            for (auto& row : s.host.world.records.offline.LineV)
                for (int v : row) drawn += v == 2;
            EXPECT_GE(drawn, 1);
            EXPECT_EQ(s.host.world.records.offline.mTurn, PlayerTurn::player1);
        }
    }
    // Refusals have to occur as well, otherwise the leaving branch above would never have been
    // checked.
    EXPECT_GT(wanted, refused);
    EXPECT_GT(refused, 0);
}

TEST(StandInRematch, AskingAfterTheTwentySecondsIsTooLate)
{
    // A seed where the computer wants one but the player never asks in time.
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        StandIn s(seed);
        s.open(9, 16);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Seeds where the computer refuses are passed over; the first willing one ends the test,
        // and FAIL() is reached only if there is none.
        if (!s.offer->computerWants()) continue;
        s.host.seconds(12);
        EXPECT_TRUE(s.offer->computerAsked());
        EXPECT_EQ(s.status().rfind("Your opponent wants a rematch!", 0), 0u) << s.status();
        // 12 + 8.1 = 20.1 s, just past the limit, even though the computer has been asking since
        // before the 12 s mark.
        s.host.seconds(8.1);
        EXPECT_FALSE(s.offer->isOpen());
        EXPECT_EQ(s.status(), "Time's up: no rematch.");
        EXPECT_FALSE(s.host.tap("Rematch"));
        s.host.seconds(1);
        EXPECT_EQ(s.host.sceneName(), "GameOver");
        return;
    }
    FAIL() << "no seed where the computer wanted a rematch";
}

TEST(StandInRematch, NoOfferAfterAnOfflineMatchOrALeave)
{
    {
        StandIn s(3);
        // Same seed and scores as a normal result, with only "LeaveRoom" set to 1, which is enough
        // to keep the offer shut.
        s.open(15, 11, 1);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        EXPECT_FALSE(s.offer->isOpen());
        EXPECT_FALSE(s.host.find("Rematch")->activeInHierarchy());
    }
    {
        // Set up by hand because open() would write 1 into "Multi".
        StandIn s(3);
        s.host.settings.setInt("Multi", 2);
        s.host.settings.setInt("Version", 2);
        ASSERT_TRUE(s.host.engine.loadSceneNow("GameOver"));
        s.host.frames(1);
        EXPECT_FALSE(s.host.find("Rematch")->activeInHierarchy());
        EXPECT_FALSE(s.host.find("RematchStatus")->activeInHierarchy());
    }
}

}  // namespace
