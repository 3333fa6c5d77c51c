#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/Stores.h"

namespace {

using json = nlohmann::json;

class AroundPlayer : public BackendTest {
protected:
    // The positions of a board answer, in order.
    static std::vector<int> positions(const Raw& r)
    {
        std::vector<int> out;
        for (const auto& row : r.body["data"]["Leaderboard"]) out.push_back(row["Position"].get<int>());
        return out;
    }
};

TEST_P(AroundPlayer, TheGlobalBoardAroundAPlayerHoldsThemInTheMiddleWhereItCan)
{
    start();
    std::vector<Approval> people;
    for (int i = 0; i < 12; ++i) people.push_back({"P" + std::to_string(i)});
    auto players = loginPlayers(people);
    ASSERT_EQ(players.size(), 12u);
    // P0 scores 1 (last, position 10), P10 scores 11 (first); P11 posts nothing.
    for (int i = 0; i < 11; ++i) ASSERT_FALSE(post(players[i], "Default", i + 1));
    std::vector<std::string> tickets;
    for (auto& p : players) tickets.push_back(rawTicket(p));

    struct Case {
        const char* what;
        int caller;
        json request;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"middle of the board", 5, {{"StatisticName", "Default"}, {"MaxResultsCount", 5}}, {3, 4, 5, 6, 7}},
        {"the last player: the window moves up", 0, {{"StatisticName", "Default"}, {"MaxResultsCount", 5}},
         {6, 7, 8, 9, 10}},
        {"the first player: the window starts at the top", 10, {{"StatisticName", "Default"}, {"MaxResultsCount", 4}},
         {0, 1, 2, 3}},
        {"the default of ten rows", 5, {{"StatisticName", "Default"}}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"more rows than the board has", 3, {{"StatisticName", "Default"}, {"MaxResultsCount", 100}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"a player with no score", 11, {{"StatisticName", "Default"}, {"MaxResultsCount", 5}}, {}},
        {"another statistic", 5, {{"StatisticName", "Other"}, {"MaxResultsCount", 5}}, {}},
    };
    for (const Case& c : cases) {
        Raw r = raw("/Client/GetLeaderboardAroundPlayer", c.request.dump(), tickets[c.caller]);
        ASSERT_EQ(r.status, 200) << c.what << r.body;
        EXPECT_EQ(positions(r), c.expected) << c.what;
    }
    // The player's own row is the one in the middle, with the answer's usual fields.
    Raw mine = raw("/Client/GetLeaderboardAroundPlayer", json{{"StatisticName", "Default"}, {"MaxResultsCount", 3}}.dump(),
                   tickets[5]);
    ASSERT_EQ(mine.body["data"]["Leaderboard"].size(), 3u);
    const json& middle = mine.body["data"]["Leaderboard"][1];
    EXPECT_EQ(middle.value("PlayFabId", ""), players[5].playFabId);
    EXPECT_EQ(middle.value("StatValue", 0), 6);
    EXPECT_EQ(middle.value("DisplayName", ""), players[5].socialId);
    EXPECT_TRUE(mine.body["data"].contains("Version"));

    // Around someone else, named by id.
    Raw other = raw("/Client/GetLeaderboardAroundPlayer",
                    json{{"StatisticName", "Default"}, {"PlayFabId", players[9].playFabId}, {"MaxResultsCount", 3}}.dump(),
                    tickets[0]);
    EXPECT_EQ(positions(other), (std::vector<int>{0, 1, 2}));

    // Refusals: no ticket, a bad statistic name, a count out of range.
    EXPECT_EQ(raw("/Client/GetLeaderboardAroundPlayer", R"({"StatisticName":"Default"})").status, 401);
    for (const char* bad : {R"({})", R"({"StatisticName":"no/slashes"})",
                            R"({"StatisticName":"Default","MaxResultsCount":0})",
                            R"({"StatisticName":"Default","MaxResultsCount":101})"}) {
        Raw r = raw("/Client/GetLeaderboardAroundPlayer", bad, tickets[0]);
        EXPECT_EQ(r.status, 400) << bad;
        EXPECT_EQ(r.body.value("error", ""), "InvalidParams") << bad;
    }
}

TEST_P(AroundPlayer, TheFriendsBoardAroundAPlayerCountsOnlyThatBoard)
{
    start();
    // Ann, Ben, Cat befriend everyone before them; Dan refuses the friends permission; Eve
    // befriends nobody.
    auto players = loginPlayers({{"Ann"}, {"Ben"}, {"Cat"}, {"Dan", true, false, "*"}, {"Eve", true, true, ""}});
    ASSERT_EQ(players.size(), 5u);
    const int scores[] = {30, 20, 10, 40, 50};
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", scores[i]));
    auto around = [&](int caller, json request) {
        request["StatisticName"] = "Default";
        Raw r = raw("/Client/GetFriendLeaderboardAroundPlayer", request.dump(), rawTicket(players[caller]));
        EXPECT_EQ(r.status, 200) << r.body;
        std::vector<std::string> ids;
        for (const auto& row : r.body["data"]["Leaderboard"]) ids.push_back(row.value("PlayFabId", ""));
        return ids;
    };
    // Cat's friends: Ann, Ben, Dan (who befriended everyone); Dan's 40 is first on her board.
    EXPECT_EQ(around(2, {{"MaxResultsCount", 2}}), (std::vector<std::string>{players[1].playFabId, players[2].playFabId}));
    EXPECT_EQ(around(2, {{"MaxResultsCount", 10}}),
              (std::vector<std::string>{players[3].playFabId, players[0].playFabId, players[1].playFabId,
                                        players[2].playFabId}));
    // Someone not on the caller's board gets an empty answer; Eve with her 50 is nobody's friend.
    EXPECT_TRUE(around(2, {{"PlayFabId", players[4].playFabId}}).empty());
    // Without social friends the board is the caller alone.
    EXPECT_EQ(around(0, {{"IncludeFacebookFriends", false}}), (std::vector<std::string>{players[0].playFabId}));
    // Dan refused the friends permission: his board is him alone.
    EXPECT_EQ(around(3, {}), (std::vector<std::string>{players[3].playFabId}));
}

TAVO_ON_EVERY_STORE(AroundPlayer);

}  // namespace
