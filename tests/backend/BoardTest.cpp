/*
 * Checks what the leaderboards promise, by posting scores as logged-in players and reading the
 * boards back. A test starts the server, logs its players in through loginPlayers, posts under the
 * statistic "Default" and compares the rows that come back for the wide board or the friends
 * board. An empty result from post means success, which is why the posts sit inside EXPECT_FALSE
 * or ASSERT_FALSE. Scores are picked so that a wrong sort, a wrong tie order or a wrong page shows
 * up as a different row. Names and page limits are tested here too, the limits through
 * hand-written requests.
 */
#include <gtest/gtest.h>

#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

class Boards : public BackendTest {};

// The values go up and down on purpose: after 12, 7, 12, 3 a store that kept the last value would
// say 3 and one that added them up would say 34, while the best is 12. The later 15 shows that a
// higher value still replaces it. Five posts must leave one row, not five.
TEST_P(Boards, AStatisticKeepsTheBestValueItWasSent)
{
    start();
    auto players = loginPlayers({{"Ann"}});
    TestPlayer& ann = players[0];
    EXPECT_EQ(bestOf(ann, "Default"), -1) << "no value before the first post";
    for (int value : {12, 7, 12, 3}) EXPECT_FALSE(post(ann, "Default", value).has_value());
    EXPECT_EQ(bestOf(ann, "Default"), 12);
    EXPECT_FALSE(post(ann, "Default", 15).has_value());
    EXPECT_EQ(bestOf(ann, "Default"), 15);
    auto rows = board(ann, false, 0, 10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].statValue, 15);
    EXPECT_EQ(rows[0].position, 0);
    EXPECT_EQ(rows[0].displayName, ann.socialId);
    EXPECT_EQ(rows[0].playFabId, ann.playFabId);
}

TEST_P(Boards, PagesRunToTheEndOfABoardShorterThanAPage)
{
    start();
    // Players are matched to scores by index, so P2 and P4 share 25 and the tie can be checked
    // through players[1], who posts before players[3].
    auto players = loginPlayers({{"P1"}, {"P2"}, {"P3"}, {"P4"}, {"P5"}});
    const int scores[] = {9, 25, 14, 25, 3};
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", scores[i]));

    auto all = board(players[0], false, 0, 10);
    ASSERT_EQ(all.size(), 5u) << "a board shorter than a page comes whole";
    const int ordered[] = {25, 25, 14, 9, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(all[i].position, i);
        EXPECT_EQ(all[i].statValue, ordered[i]);
    }
    // Of the two 25s, the one posted first leads.
    EXPECT_EQ(all[0].playFabId, players[1].playFabId);

    // Paging by two: 2, 2, then 1 row, fewer than asked, which marks the end; then none.
    std::vector<PlayerLeaderboardEntry> paged;
    std::vector<std::size_t> sizes;
    // Starts are 0, 2, 4 and 6. The last lies beyond the five rows and must give an empty page,
    // not an error.
    for (int start = 0; start <= 6; start += 2) {
        auto page = board(players[0], false, start, 2);
        sizes.push_back(page.size());
        paged.insert(paged.end(), page.begin(), page.end());
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 2, 1, 0}));
    ASSERT_EQ(paged.size(), all.size());
    // The joined pages must equal the board read in one go, so no row is lost or repeated at a
    // page edge, even between the tied rows. Positions have to match as well: they count from the
    // top of the board, so the first row of the second page has position 2.
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(paged[i].playFabId, all[i].playFabId);
        EXPECT_EQ(paged[i].position, all[i].position);
    }
}

TEST_P(Boards, PageSizesDefaultToTenAndStopAtAHundred)
{
    start();
    // Twelve players are more than the default page of 10 and fewer than the limit of 100, so the
    // two sizes give different row counts: 10 when no size is sent, 12 when 100 is.
    std::vector<Approval> people;
    for (int i = 0; i < 12; ++i) people.push_back({"Q" + std::to_string(i)});
    auto players = loginPlayers(people);
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", static_cast<int>(i)));
    const std::string ticket = rawTicket(players[0]);

    // The request is written by hand because the point is a body with no MaxResultsCount at all,
    // whereas the board calls in these tests pass a count.
    Raw unsized = raw("/Client/GetLeaderboard", R"({"StatisticName":"Default","StartPosition":0})", ticket);
    ASSERT_EQ(unsized.status, 200);
    EXPECT_EQ(unsized.body["data"]["Leaderboard"].size(), 10u);
    Raw hundred = raw("/Client/GetLeaderboard", R"({"StatisticName":"Default","StartPosition":0,"MaxResultsCount":100})",
                      ticket);
    EXPECT_EQ(hundred.body["data"]["Leaderboard"].size(), 12u);
    // One value just above the range and two below it. They are refused with an error that names
    // the field; they are not pulled back to the nearest allowed size.
    for (const char* count : {"101", "0", "-1"}) {
        Raw over = raw("/Client/GetLeaderboard",
                       std::string(R"({"StatisticName":"Default","StartPosition":0,"MaxResultsCount":)") + count + "}",
                       ticket);
        EXPECT_EQ(over.status, 400) << count;
        EXPECT_EQ(over.body.value("errorCode", 0), 1000) << count;
        EXPECT_TRUE(over.body["errorDetails"].contains("MaxResultsCount")) << over.body.dump();
    }
}

TEST_P(Boards, TheFriendsBoardHoldsThePlayerAndTheFriendsTheyLetTheGameSee)
{
    start();
    // Ben befriends Ann; Cat befriends nobody; Dan befriends everyone but refuses the friends
    // permission, so the others see him and his board is his alone.
    auto players = loginPlayers({{"Ann", true, true, ""}, {"Ben", true, true, "*"}, {"Cat", true, true, ""},
                                 {"Dan", true, false, "*"}});
    // The friends boards below depend on the order of the list: Ben's "*" reaches Ann, who stands
    // before him, but not Cat, who stands after him. Dan comes last, so his "*" reaches all three.
    // Moving a player changes the expected rows.
    const int scores[] = {5, 8, 30, 2};
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", scores[i]));

    auto ids = [](const std::vector<PlayerLeaderboardEntry>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.playFabId);
        return out;
    };
    const auto& ann = players[0].playFabId;
    const auto& ben = players[1].playFabId;
    const auto& cat = players[2].playFabId;
    const auto& dan = players[3].playFabId;
    EXPECT_EQ(ids(board(players[0], true, 0, 10)), (std::vector<std::string>{ben, ann, dan}))
        << "Ann's friends: Ben, and Dan who befriended everyone";
    // Cat leads with 30 and sees Dan with 2. Ben is absent from her board, and she is absent from
    // Ann's, since neither befriended the other.
    EXPECT_EQ(ids(board(players[2], true, 0, 10)), (std::vector<std::string>{cat, dan}));
    EXPECT_EQ(ids(board(players[3], true, 0, 10)), (std::vector<std::string>{dan}));
    // Starting at 1 skips Ben and leaves Ann and Dan. Ann has position 1 here but stands at index
    // 2 on the board of everyone, so a position taken from the wrong board would be noticed.
    auto annFriends = board(players[0], true, 1, 10);
    ASSERT_EQ(annFriends.size(), 2u);
    EXPECT_EQ(annFriends[0].position, 1) << "positions count within the friends board";
    EXPECT_EQ(ids(board(players[0], false, 0, 10)), (std::vector<std::string>{cat, ben, ann, dan}));
}

// Ben first trails with 4 against 11 and then leads with 19, so a board kept from before his
// second post would show the wrong leader. The friends pass also expects two rows, which relies on
// approvals that give only a name making the two players friends.
TEST_P(Boards, ANewBestPostedByOnePlayerIsSeenOnBothBoardsOfAnother)
{
    start();
    auto players = loginPlayers({{"Ann"}, {"Ben"}});
    ASSERT_FALSE(post(players[0], "Default", 11));
    ASSERT_FALSE(post(players[1], "Default", 4));
    ASSERT_FALSE(post(players[1], "Default", 19));
    for (bool friends : {true, false}) {
        auto rows = board(players[0], friends, 0, 10);
        ASSERT_EQ(rows.size(), 2u) << friends;
        EXPECT_EQ(rows[0].playFabId, players[1].playFabId);
        EXPECT_EQ(rows[0].statValue, 19);
        EXPECT_EQ(rows[0].displayName, players[1].socialId);
    }
}

TEST_P(Boards, DisplayNamesAreUniqueWhateverTheirCase)
{
    start();
    auto players = loginPlayers({{"Ann"}, {"Ben"}});
    std::optional<BackendError> error;
    bool done = false;
    players[0].backend->updateDisplayName("Dot Master", owner, [&](const std::string&) { done = true; },
                                          [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return done || error; }));
    // The same variable collects the answer to the second request, so it has to be empty at this
    // point or the next wait would end at once on an old error.
    ASSERT_FALSE(error) << error->errorMessage;
    // Only the case of the letters differs from the name just taken, so a comparison that minds
    // case would let it through and run the success callback, which fails the test.
    players[1].backend->updateDisplayName("dot master", owner, [](const std::string&) { ADD_FAILURE(); },
                                          [&](const BackendError& e) { error = e; });
    ASSERT_TRUE(pollUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->error, "NameNotAvailable");
    EXPECT_EQ(error->errorCode, 1058);
}

// A TEST_P suite runs only once it is instantiated with parameters, so a new suite needs a line
// like this too.
TAVO_ON_EVERY_STORE(Boards);

}  // namespace
