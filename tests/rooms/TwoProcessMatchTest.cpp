#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <map>
#include <sstream>
#include <string>

#include "platform/TempDir.h"
#include "support/CuttableRelay.h"
#include "support/GameProcess.h"
#include "support/SlowLinkRelay.h"
#include "support/TestServer.h"

namespace {

// Two phones are two game processes: each headless `tavo` joins the same room of a real
// tavo-rooms on loopback with its own data directory, plays its script, and prints the
// result screen's scores. Both play several times faster than the wall clock, so a whole
// match of game time passes in seconds.

// A script that taps every line once per pass in reading order, as a player who knows nothing
// of the board would: taps out of turn or on drawn lines are refused, so in each pass the
// phone whose turn it is draws the first free line. Each tap takes one frame, a pass one
// second; on the result screen the taps find no controls and cost nothing.
std::string tappingScript(int passes)
{
    std::ostringstream s;
    s << "wait-scene Multiplayer 20\n";
    for (int p = 0; p < passes; ++p) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) s << "tap-if LineH_" << r << "_" << c << "\n";
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) s << "tap-if LineV_" << r << "_" << c << "\n";
    }
    return s.str();
}

std::string resultScript(double gameOverWithin)
{
    std::ostringstream s;
    s << "wait-scene GameOver " << gameOverWithin << "\nwait 0.5\nprint YourScore\nprint OppScore\nquit\n";
    return s.str();
}

// NAME=value lines that a script printed.
std::map<std::string, std::string> printed(const std::string& output)
{
    std::map<std::string, std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos && line.find(' ') == std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

// Each phone taps every line once per pass in reading order (refused out of turn), so the
// phone whose turn it is draws the first free line.
std::string onlineMatchThenReview()
{
    std::ostringstream s;
    s << "wait-scene Multiplayer 20\n";
    for (int p = 0; p < 300; ++p) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) s << "tap-if LineH_" << r << "_" << c << "\n";
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) s << "tap-if LineV_" << r << "_" << c << "\n";
    }
    s << "wait-scene GameOver 60\nwait 0.5\nprint YourScore\nprint OppScore\n"
      << "tap Review\nexpect-scene Review\nwait-active ReviewDone 120\n"
      << "print ScoreP1\nprint ScoreP2\nprint PlayerName\nprint OppName\nprint ReviewStep\nprint ReviewProgress\nquit\n";
    return s.str();
}

class TwoProcesses : public ::testing::Test {
protected:
    // The server keeps a dropped player's place, as the deployed one does.
    static ServerConfig config()
    {
        ServerConfig c = TestServer::quickConfig();
        c.rejoinWindow = std::chrono::seconds(22);
        return c;
    }
    TestServer server{config()};
    TempDir dir;

    // Starts both phones with their scripts at once and waits for both to finish; the second
    // phone reaches the server at portTwo when given (a relay), else directly, and the first
    // at portOne when given (another server). meanwhile runs while they play.
    std::pair<GameRun, GameRun> play(const std::string& room, const std::string& script, int speed,
                                     unsigned short portTwo = 0, const std::function<void()>& meanwhile = {},
                                     unsigned short portOne = 0)
    {
        TempDir::writeFile(dir / "phone.tavo", script);
        auto start = [&](const std::string& name, int seed, unsigned short port) {
            const auto data = dir / name;
            writeRoomsDeployment(data, port);
            return std::make_unique<GameProcess>(
                data, "--headless --seed " + std::to_string(seed) + " --data-dir '" + data.string() + "' --join-room " +
                          room + " --speed " + std::to_string(speed) + " --script '" + (dir / "phone.tavo").string() +
                          "'");
        };
        auto one = start("one", 11, portOne ? portOne : server.port());
        auto two = start("two", 12, portTwo ? portTwo : server.port());
        if (meanwhile) meanwhile();
        GameRun a = one->finish();
        return {a, two->finish()};
    }
};

TEST_F(TwoProcesses, PlayAWholeMatchByTapsAndAgreeOnTheScores)
{
    // At the fastest pace: nothing here waits on the wall clock, and a phone that falls
    // behind its pace only plays slower (the other waits for its lines).
    auto [one, two] = play("duel", tappingScript(300) + resultScript(60), 20);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    auto a = printed(one.output), b = printed(two.output);
    ASSERT_TRUE(a.count("YourScore") && a.count("OppScore")) << one.output;
    ASSERT_TRUE(b.count("YourScore") && b.count("OppScore")) << two.output;
    RecordProperty("scores", a["YourScore"] + ":" + a["OppScore"] + " " + b["YourScore"] + ":" + b["OppScore"]);
    EXPECT_EQ(a["YourScore"], b["OppScore"]);
    EXPECT_EQ(a["OppScore"], b["YourScore"]);
    // 21 plain boxes, three power boxes at 2 and the bomb at -1.
    EXPECT_EQ(std::stoi(a["YourScore"]) + std::stoi(a["OppScore"]), 26) << one.output << two.output;
}

TEST_F(TwoProcesses, OnePhonesConnectionDropsMidMatchAndTheMatchStillFinishesWithAgreeingScores)
{
    CuttableRelay relay(server.port());
    auto [one, two] = play("drop", tappingScript(300) + resultScript(60), 10, relay.port(), [&relay] {
        // Well into the match (15 s of game time), the second phone's network goes for half
        // a second of wall time (5 s of game time), then comes back.
        while (relay.accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        relay.setOffline(true);
        relay.cut();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        relay.setOffline(false);
    });
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_GE(relay.accepted(), 2);
    EXPECT_NE(two.output.find("rooms: rejoined room drop"), std::string::npos) << two.output;
    auto a = printed(one.output), b = printed(two.output);
    ASSERT_TRUE(a.count("YourScore") && a.count("OppScore")) << one.output;
    ASSERT_TRUE(b.count("YourScore") && b.count("OppScore")) << two.output;
    EXPECT_EQ(a["YourScore"], b["OppScore"]);
    EXPECT_EQ(a["OppScore"], b["YourScore"]);
    EXPECT_EQ(std::stoi(a["YourScore"]) + std::stoi(a["OppScore"]), 26) << one.output << two.output;
}

TEST_F(TwoProcesses, AnEightSecondCutOnASlowLinkLosesNothingAndTheMatchFinishesWithAgreeingScores)
{
    // The second phone is on a poor link (150 ± 50 ms each way). Well into the match its
    // network dies for 8 s of wall time; when it is back, what the phone queued on the dying
    // connection stays stuck until the phone gives the connection up (10 s) and then reaches
    // the server with the close. At five times the wall clock the opponent's waits hold.
    // The server notices a dead connection only after 20 s, as deployed, long after the phone.
    ServerConfig c = config();
    c.idleTimeout = std::chrono::seconds(20);
    TestServer lively(c);
    SlowLinkRelay relay(lively.port(), std::chrono::milliseconds(150), std::chrono::milliseconds(50));
    auto [one, two] = play(
        "slow", tappingScript(300) + resultScript(150), 5, relay.port(),
        [&relay] {
            while (relay.accepted() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::seconds(6));
            relay.cut();
            std::this_thread::sleep_for(std::chrono::seconds(8));
            relay.restore(false);
        },
        lively.port());
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_NE(two.output.find("rooms: rejoined room slow"), std::string::npos) << two.output;
    for (const std::string& line : lively.logLines()) EXPECT_EQ(line.find("rejoin misses"), std::string::npos) << line;
    auto a = printed(one.output), b = printed(two.output);
    ASSERT_TRUE(a.count("YourScore") && a.count("OppScore")) << one.output;
    ASSERT_TRUE(b.count("YourScore") && b.count("OppScore")) << two.output;
    EXPECT_EQ(a["YourScore"], b["OppScore"]);
    EXPECT_EQ(a["OppScore"], b["YourScore"]);
    EXPECT_EQ(std::stoi(a["YourScore"]) + std::stoi(a["OppScore"]), 26) << one.output << two.output;
}

TEST_F(TwoProcesses, ATimeOutOnOnePhoneEndsTheMatchOnBoth)
{
    // Nobody taps: the room master's 60 s run out. Its phone ends the match on its own and
    // leaves 3 s later; the other ends it on reading code 3, before its 20 s wait for the
    // missing opponent could have ended it (at 83 s at the earliest). Half the speed of the
    // whole match, so that neither process falls far behind the other on a busy machine.
    auto [one, two] = play("idle", "wait-scene Multiplayer 20\n" + resultScript(78), 5);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_EQ(printed(one.output)["YourScore"], "0");
    EXPECT_EQ(printed(two.output)["YourScore"], "0");
}

}  // namespace

// An online match, then each phone's review of it: both replay the same match, line by line,
// to the scores both result screens showed.
TEST_F(TwoProcesses, BothPhonesReviewTheMatchToTheScoresItEndedOn)
{
    auto [one, two] = play("review", onlineMatchThenReview(), 10);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    auto a = printed(one.output), b = printed(two.output);
    // The review's step line has spaces, which printed() leaves out.
    auto stepOf = [](const std::string& output) {
        const auto at = output.find("ReviewStep=");
        return at == std::string::npos ? std::string() : output.substr(at + 11, output.find('\n', at) - at - 11);
    };
    for (auto* p : {&a, &b})
        for (const char* key : {"YourScore", "OppScore", "ScoreP1", "ScoreP2"})
            ASSERT_TRUE(p->count(key)) << key << "\n" << one.output << two.output;
    // The review's cards are by turn: the room master's side first on both phones.
    EXPECT_EQ(a["ScoreP1"], b["ScoreP1"]);
    EXPECT_EQ(a["ScoreP2"], b["ScoreP2"]);
    EXPECT_EQ(stepOf(one.output), stepOf(two.output));
    EXPECT_EQ(stepOf(one.output).rfind("Line 60 of 60: ", 0), 0u) << one.output;
    // And they are the scores each result screen showed, in some order.
    auto sameScores = [](std::map<std::string, std::string>& p) {
        return (p["ScoreP1"] == p["YourScore"] && p["ScoreP2"] == p["OppScore"]) ||
               (p["ScoreP1"] == p["OppScore"] && p["ScoreP2"] == p["YourScore"]);
    };
    EXPECT_TRUE(sameScores(a)) << one.output;
    EXPECT_TRUE(sameScores(b)) << two.output;
}
