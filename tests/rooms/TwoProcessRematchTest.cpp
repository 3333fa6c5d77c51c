#include <gtest/gtest.h>

#include <future>
#include <map>
#include <sstream>
#include <string>

#include "platform/TempDir.h"
#include "support/GameProcess.h"
#include "support/TestServer.h"

namespace {

// Two phones are two game processes in one room of a real tavo-rooms on loopback, each with
// its own data directory and script, several times faster than the wall clock. After their
// match they meet the rematch offer on the result screen.

// Taps every line once per pass in reading order: in each pass the phone whose turn it is
// draws the first free line. On the result screen the taps find no controls and cost nothing.
std::string tapLines(int passes)
{
    std::ostringstream s;
    for (int p = 0; p < passes; ++p) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) s << "tap-if LineH_" << r << "_" << c << "\n";
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) s << "tap-if LineV_" << r << "_" << c << "\n";
    }
    return s.str();
}

// A whole match by taps, up to its result screen.
std::string wholeMatch()
{
    return "wait-scene Multiplayer 20\n" + tapLines(300) + "wait-scene GameOver 60\n";
}

// A match nobody plays: the room master's 60 s run out, it ends there as its time-out and on
// the other phone, which reads code 3, as the opponent's; both players are still there.
std::string idleMatch()
{
    return "wait-scene Multiplayer 20\nwait-scene GameOver 90\n";
}

const char* kScores = "print YourScore\nprint OppScore\n";

// NAME=value lines that a script printed, the later of two with the same name under NAME2.
std::map<std::string, std::string> printed(const std::string& output)
{
    std::map<std::string, std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos && line.find(' ') == std::string::npos) {
            std::string name = line.substr(0, eq);
            if (out.count(name)) name += "2";
            out[name] = line.substr(eq + 1);
        }
    return out;
}

// Lines of the status after the equals sign hold spaces; read them whole.
std::string printedLine(const std::string& output, const std::string& name)
{
    std::istringstream in(output);
    std::string last;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + "=", 0) == 0) last = line.substr(name.size() + 1);
    return last;
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class TwoProcessRematch : public ::testing::Test {
protected:
    TestServer server{TestServer::quickConfig()};
    TempDir dir;

    // speed: how many times faster than the wall clock both play; the matches that end on a
    // time-out go at half the speed, so that neither process falls far behind the other on a
    // busy machine.
    std::pair<GameRun, GameRun> play(const std::string& room, const std::string& scriptOne, const std::string& scriptTwo,
                                     int speed = 10)
    {
        auto start = [&](const std::string& name, int seed, const std::string& script) {
            const auto data = dir / name;
            std::filesystem::create_directories(data);
            TempDir::writeFile(data / "deployment.json", "{\"rooms\": {\"address\": \"ws://127.0.0.1:" +
                                                             std::to_string(server.port()) +
                                                             "\", \"region\": \"test\"}}\n");
            TempDir::writeFile(dir / (name + ".tavo"), script);
            const std::string args = "--headless --seed " + std::to_string(seed) + " --data-dir '" + data.string() +
                                     "' --join-room " + room + " --speed " + std::to_string(speed) + " --script '" +
                                     (dir / (name + ".tavo")).string() + "'";
            return std::async(std::launch::async, [args] { return runGameBinary(args); });
        };
        auto one = start("one", 21, scriptOne);
        auto two = start("two", 22, scriptTwo);
        return {one.get(), two.get()};
    }
};

TEST_F(TwoProcessRematch, BothAskAndASecondMatchIsPlayedInTheSameRoomWithTheOtherSideFirst)
{
    const std::string script = wholeMatch() + "wait 0.5\n" + kScores + "tap Rematch\nwait-scene Multiplayer 30\n" +
                               tapLines(300) + "wait-scene GameOver 60\nwait 0.5\n" + kScores + "quit\n";
    auto [one, two] = play("again", script, script);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    auto a = printed(one.output), b = printed(two.output);
    for (const char* key : {"YourScore", "OppScore", "YourScore2", "OppScore2"}) {
        ASSERT_TRUE(a.count(key)) << key << one.output;
        ASSERT_TRUE(b.count(key)) << key << two.output;
    }
    EXPECT_EQ(a["YourScore"], b["OppScore"]);
    EXPECT_EQ(a["OppScore"], b["YourScore"]);
    // The second match is a whole new one: the two agree, and every box was taken again.
    EXPECT_EQ(a["YourScore2"], b["OppScore2"]);
    EXPECT_EQ(a["OppScore2"], b["YourScore2"]);
    EXPECT_EQ(std::stoi(a["YourScore2"]) + std::stoi(a["OppScore2"]), 26) << one.output << two.output;
    // In the same room, joined once; the side that did not start the first match starts this one.
    EXPECT_EQ(count(one.output, "rooms: joined room again"), 1) << one.output;
    EXPECT_EQ(count(two.output, "rooms: joined room again"), 1) << two.output;
    const std::string mine = "match 2 in this room starts, this phone first";
    const std::string theirs = "match 2 in this room starts, the other phone first";
    EXPECT_EQ(count(one.output, mine) + count(two.output, mine), 1) << one.output << two.output;
    EXPECT_EQ(count(one.output, theirs) + count(two.output, theirs), 1) << one.output << two.output;
}

TEST_F(TwoProcessRematch, OneAsksWhileTheOtherGoesToTheMenuAndBothGoBackAsAfterEveryMatch)
{
    const std::string asks = idleMatch() + "tap Rematch\nwait 12\nexpect-scene GameOver\nprint RematchStatus\n"
                                            "tap Menu\nwait-scene MainMenu 5\nquit\n";
    // A few seconds on the result screen first, so that the other phone surely sees the offer.
    const std::string leaves = idleMatch() + "wait 5\ntap Menu\nwait-scene MainMenu 5\nquit\n";
    auto [one, two] = play("leaving", asks, leaves, 5);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_EQ(printedLine(one.output, "RematchStatus"), "Your opponent left.") << one.output;
}

TEST_F(TwoProcessRematch, WhenOnlyOneAsksTheTwentySecondsRunOutOnBothPhones)
{
    const std::string asks = idleMatch() + "tap Rematch\nwait 30\nprint RematchStatus\nquit\n";
    // The other phone says yes only after its 20 s: too late.
    const std::string late = idleMatch() + "wait 21\ntap-if Rematch\nwait 9\nprint RematchStatus\nquit\n";
    auto [one, two] = play("late", asks, late, 5);
    ASSERT_EQ(one.exitCode, 0) << one.output;
    ASSERT_EQ(two.exitCode, 0) << two.output;
    EXPECT_EQ(printedLine(one.output, "RematchStatus"), "Time's up: no rematch.") << one.output;
    EXPECT_EQ(printedLine(two.output, "RematchStatus"), "Time's up: no rematch.") << two.output;
    EXPECT_EQ(count(one.output, "the rematch starts") + count(two.output, "the rematch starts"), 0);
}

}  // namespace
