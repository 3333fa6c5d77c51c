#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/TempDir.h"
#include "support/GameProcess.h"
#include "support/HandOverDropRelay.h"
#include "support/TestServer.h"

// Two phones, two game processes, in one room of a real tavo-rooms; one of them reaches it
// through a relay that loses one turn's hand-over of its stream (and, in some cases, every
// update of the line that turn drew) while its connection stays up. Each phone then waits on
// the other: past the turn and the wait for a missing player (60 s + 20 s of game time) they
// go on from the room master's record, or, when the record does not hold the other phone's
// own lines, both end the match the same way with the reason shown.
namespace {

// Each phone taps every line once per pass in reading order (refused out of turn or on a
// drawn line), so the phone whose turn it is draws the first free line; then it prints its
// result screen.
std::string matchScript()
{
    std::ostringstream s;
    s << "wait-scene Multiplayer 20\n";
    for (int p = 0; p < 400; ++p) {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) s << "tap-if LineH_" << r << "_" << c << "\n";
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) s << "tap-if LineV_" << r << "_" << c << "\n";
    }
    s << "wait-scene GameOver 60\nwait 0.5\nprint YourScore\nprint OppScore\nprint EndReason\nquit\n";
    return s.str();
}

// NAME=value lines that a script printed (values may hold spaces).
std::map<std::string, std::string> printed(const std::string& output)
{
    std::map<std::string, std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        for (const char* key : {"YourScore=", "OppScore=", "EndReason="})
            if (line.rfind(key, 0) == 0) out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return out;
}

bool has(const std::string& output, const std::string& text)
{
    return output.find(text) != std::string::npos;
}

struct Case {
    const char* name;
    bool relayOnMaster;  // the phone that loses its hand-over is the room master
    bool withItsLine;    // the line of that turn is lost too
    bool goesOn;         // the other phone can take the master's record
    int speed;           // times the wall clock
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class TwoProcessResync : public ::testing::TestWithParam<Case> {
protected:
    static ServerConfig config()
    {
        ServerConfig c = TestServer::quickConfig();
        c.rejoinWindow = std::chrono::seconds(22);
        return c;
    }
    TestServer server{config()};
    TempDir dir;
};

TEST_P(TwoProcessResync, BothPhonesGoOnFromTheMastersRecordOrEndAlike)
{
    const Case& k = GetParam();
    HandOverDropRelay relay(server.port());
    relay.dropNextHandOver(k.withItsLine);
    TempDir::writeFile(dir / "phone.tavo", matchScript());
    // Many times the wall clock, so that the 80 s stall passes in seconds. The phone that
    // never saw the hand-over counts the turn from its start and comes to the stall first;
    // when that is the master, the other phone takes its record whenever it comes. When the
    // other phone comes first it gives the master's record 5 s: the master comes about 2 s
    // later (its line's drawing), so that case plays at half the pace, for the two
    // processes to stay well within 3 s of each other on a busy machine.
    auto start = [&](const std::string& name, int seed, unsigned short port) {
        const auto data = dir / name;
        writeRoomsDeployment(data, port);
        return std::make_unique<GameProcess>(data, "--headless --seed " + std::to_string(seed) + " --data-dir '" +
                                                       data.string() + "' --join-room resync --speed " +
                                                       std::to_string(k.speed) + " --script '" +
                                                       (dir / "phone.tavo").string() + "'");
    };
    // The first phone in the room makes it and is its master.
    auto master = start("master", 11, k.relayOnMaster ? relay.port() : server.port());
    ASSERT_NE(master->waitFor("rooms: (joined room resync)", std::chrono::seconds(30)), "") << master->output();
    auto other = start("other", 12, k.relayOnMaster ? server.port() : relay.port());
    GameRun m = master->finish();
    GameRun o = other->finish();
    ASSERT_EQ(m.exitCode, 0) << m.output;
    ASSERT_EQ(o.exitCode, 0) << o.output;

    // One hand-over was lost (with its line's updates when asked), on a connection that
    // stayed up: nothing was sent again.
    EXPECT_EQ(relay.accepted(), 1);
    EXPECT_GE(relay.dropped(), 1);
    EXPECT_EQ(relay.dropped() - relay.droppedLineFrames(), 1);
    if (k.withItsLine) EXPECT_GE(relay.droppedLineFrames(), 1);
    else EXPECT_EQ(relay.droppedLineFrames(), 0);
    EXPECT_NE(relay.droppedAfterLine(), "");
    for (const GameRun* run : {&m, &o}) EXPECT_FALSE(has(run->output, "rooms: rejoined")) << run->output;

    // Both phones waited on each other and the master sent its record.
    EXPECT_TRUE(has(m.output, "both phones wait on each other; sending this phone's record")) << m.output;
    auto a = printed(m.output), b = printed(o.output);
    ASSERT_TRUE(a.count("YourScore") && a.count("OppScore") && a.count("EndReason")) << m.output;
    ASSERT_TRUE(b.count("YourScore") && b.count("OppScore") && b.count("EndReason")) << o.output;
    EXPECT_EQ(a["YourScore"], b["OppScore"]) << m.output << o.output;
    EXPECT_EQ(a["OppScore"], b["YourScore"]) << m.output << o.output;
    if (k.goesOn) {
        // The other phone took the record (drawing the master's line it never received when
        // that was lost), both went on, and the match was played out: every box taken, 21
        // plain ones, three power boxes at 2 and the bomb at -1.
        const std::string missed = k.withItsLine ? "(1 lines it had that this phone missed)"
                                                 : "(0 lines it had that this phone missed)";
        EXPECT_TRUE(has(o.output, "went on from the master's record " + missed)) << o.output;
        EXPECT_TRUE(has(m.output, "the other phone goes on from this phone's record")) << m.output;
        EXPECT_EQ(std::stoi(a["YourScore"]) + std::stoi(a["OppScore"]), 26) << m.output << o.output;
        for (auto* p : {&a, &b}) EXPECT_NE((*p)["EndReason"], "The connection to the match was lost.");
    } else {
        // The record lacks a line of the other phone's own: it says so, and both end the
        // match, by the scores they share, with the reason shown.
        EXPECT_TRUE(has(o.output, "the master's record does not hold this phone's lines")) << o.output;
        EXPECT_TRUE(has(m.output, "the other phone cannot go on from this phone's record")) << m.output;
        EXPECT_EQ(a["EndReason"], "The connection to the match was lost.") << m.output;
        EXPECT_EQ(b["EndReason"], "The connection to the match was lost.") << o.output;
    }
}

INSTANTIATE_TEST_SUITE_P(LostHandOver, TwoProcessResync,
                         ::testing::Values(Case{"OtherPhonesHandOver", false, false, true, 10},
                                           Case{"MastersHandOverAndLine", true, true, true, 5},
                                           Case{"OtherPhonesHandOverAndLine", false, true, false, 10}),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

}  // namespace
