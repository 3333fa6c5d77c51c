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

TEST_P(AroundPlayer, DeepPagesAndPlacesAgreeWithTheWholeBoard)
{
    start();
    std::vector<Approval> people;
    for (int i = 0; i < 12; ++i) people.push_back({"D" + std::to_string(i)});
    auto players = loginPlayers(people);
    ASSERT_EQ(players.size(), 12u);
    // Ties, negative values and values on both sides of the counts' bucket edges.
    const int values[] = {5, 5, 5, -3, 70000, 300, 300, 0, -70000, 65536, 255, 256};
    for (std::size_t i = 0; i < players.size(); ++i) ASSERT_FALSE(post(players[i], "Default", values[i]));
    std::vector<std::string> tickets;
    for (auto& p : players) tickets.push_back(rawTicket(p));
    auto check = [&](const char* when) {
        // The whole board in one page from the top is the reference.
        Raw whole = raw("/Client/GetLeaderboard", R"({"StatisticName":"Default","StartPosition":0,"MaxResultsCount":100})",
                        tickets[0]);
        const json& all = whole.body["data"]["Leaderboard"];
        ASSERT_EQ(all.size(), 12u) << when;
        for (int start = 1; start <= 12; ++start) {
            Raw page = raw("/Client/GetLeaderboard",
                           json{{"StatisticName", "Default"}, {"StartPosition", start}, {"MaxResultsCount", 3}}.dump(),
                           tickets[0]);
            const json& rows = page.body["data"]["Leaderboard"];
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(std::min(3, 12 - start))) << when << " start " << start;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                EXPECT_EQ(rows[k]["PlayFabId"], all[start + k]["PlayFabId"]) << when << " start " << start;
                EXPECT_EQ(rows[k]["Position"], start + static_cast<int>(k));
            }
        }
        for (std::size_t i = 0; i < players.size(); ++i) {
            Raw mine = raw("/Client/GetLeaderboardAroundPlayer",
                           json{{"StatisticName", "Default"}, {"MaxResultsCount", 1}}.dump(), tickets[i]);
            ASSERT_EQ(mine.body["data"]["Leaderboard"].size(), 1u) << when;
            const json& row = mine.body["data"]["Leaderboard"][0];
            EXPECT_EQ(row["PlayFabId"], players[i].playFabId) << when;
            EXPECT_EQ(all[row["Position"].get<int>()]["PlayFabId"], players[i].playFabId) << when;
        }
    };
    check("after the first scores");
    // New bests move players across buckets; lower values change nothing.
    ASSERT_FALSE(post(players[8], "Default", 256));
    ASSERT_FALSE(post(players[4], "Default", 10));
    ASSERT_FALSE(post(players[3], "Default", 5));
    check("after new bests");
    // A restart finds the counts as they were left.
    ASSERT_EQ(server->stop(), 0);
    start();
    check("after a restart");
}

TAVO_ON_EVERY_STORE(AroundPlayer);

}  // namespace
