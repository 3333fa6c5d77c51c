#include <gtest/gtest.h>

#include <future>
#include <map>
#include <sstream>
#include <string>

#include "platform/TempDir.h"
#include "support/GameProcess.h"
#include "support/TestServer.h"

namespace {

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

std::map<std::string, std::string> printed(const std::string& output)
{
    std::map<std::string, std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos && line.find(' ') == std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
        else if (eq != std::string::npos && line.rfind("Review", 0) == 0)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

}  // namespace

// An online match between two game processes on a real tavo-rooms, then each phone's review
// of it: both replay the same match, line by line, to the scores both result screens showed.
TEST(TwoProcessReview, BothPhonesReviewTheSameMatchToTheScoresItEndedOn)
{
    TestServer server{TestServer::quickConfig()};
    TempDir dir;
    TempDir::writeFile(dir / "phone.tavo", onlineMatchThenReview());
    auto start = [&](const std::string& name, int seed) {
        const auto data = dir / name;
        std::filesystem::create_directories(data);
        TempDir::writeFile(data / "deployment.json", "{\"rooms\": {\"address\": \"ws://127.0.0.1:" +
                                                         std::to_string(server.port()) +
                                                         "\", \"region\": \"test\"}}\n");
        const std::string args = "--headless --seed " + std::to_string(seed) + " --data-dir '" + data.string() +
                                 "' --join-room review --speed 10 --script '" + (dir / "phone.tavo").string() + "'";
        return std::async(std::launch::async, [args] { return runGameBinary(args); });
    };
    auto first = start("one", 21);
    auto second = start("two", 22);
    const GameRun one = first.get(), two = second.get();
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    auto a = printed(one.output), b = printed(two.output);
    for (auto* p : {&a, &b})
        for (const char* key : {"YourScore", "OppScore", "ScoreP1", "ScoreP2", "ReviewStep"})
            ASSERT_TRUE(p->count(key)) << key << "\n" << one.output << two.output;
    // The review's cards are by turn: the room master's side first on both phones.
    EXPECT_EQ(a["ScoreP1"], b["ScoreP1"]);
    EXPECT_EQ(a["ScoreP2"], b["ScoreP2"]);
    EXPECT_EQ(a["ReviewStep"], b["ReviewStep"]);
    // And they are the scores each result screen showed, in some order.
    auto sameScores = [](std::map<std::string, std::string>& p) {
        return (p["ScoreP1"] == p["YourScore"] && p["ScoreP2"] == p["OppScore"]) ||
               (p["ScoreP1"] == p["OppScore"] && p["ScoreP2"] == p["YourScore"]);
    };
    EXPECT_TRUE(sameScores(a)) << one.output;
    EXPECT_TRUE(sameScores(b)) << two.output;
    EXPECT_EQ(a["ReviewStep"].rfind("Line 60 of 60: ", 0), 0u) << a["ReviewStep"];
}
