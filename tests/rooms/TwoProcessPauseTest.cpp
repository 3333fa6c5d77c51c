#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/TempDir.h"
#include "support/GameProcess.h"
#include "support/TestServer.h"

// Two game processes in one room of a real tavo-rooms on loopback: the room master pauses in
// its own first turn and stays paused. The other phone shows "Opponent paused" and counts the
// turn itself; after the turn and the wait for a missing player (60 s + 20 s) the match ends
// on both phones as the room master's time-out, instead of standing still for as long as the
// pause lasts.
namespace {

class TwoProcessPause : public ::testing::Test {
protected:
    static ServerConfig config()
    {
        ServerConfig c = TestServer::quickConfig();
        c.rejoinWindow = std::chrono::seconds(22);
        return c;
    }
    TestServer server{config()};
    TempDir dir;

    std::unique_ptr<GameProcess> start(const std::string& name, int seed, const std::string& script, int speed)
    {
        const auto data = dir / name;
        writeRoomsDeployment(data, server.port());
        TempDir::writeFile(dir / (name + ".tavo"), script);
        return std::make_unique<GameProcess>(
            data, "--headless --seed " + std::to_string(seed) + " --data-dir '" + data.string() +
                      "' --join-room hostage --speed " + std::to_string(speed) + " --script '" +
                      (dir / (name + ".tavo")).string() + "'");
    }
};

TEST_F(TwoProcessPause, APauseInOnesOwnTurnEndsAsThatPhonesTimeOutOnBothPhones)
{
    const std::string shot = (dir / "opponent_paused.png").string();
    // The first process creates the room and is its master: it has the first turn, pauses at
    // once and comes back only long after the match has ended on the other phone.
    const std::string master =
        "wait-scene Multiplayer 20\ntap Pause\nwait 100\ntap Resume\n"
        "wait-scene GameOver 10\nwait 0.5\nprint YourScore\nprint OppScore\nquit\n";
    // The other phone: the card says the opponent paused; after a minute the match still goes
    // on (the turn's own 60 s are not the end); it ends once the 60 + 20 s of the master's turn
    // are over, which began a few seconds before this phone arrived.
    const std::string second = "wait-scene Multiplayer 20\nwait 3\nexpect-text OppPaused Opponent paused\nshot " +
                               shot +
                               "\nwait 60\nexpect-scene Multiplayer\nwait-scene GameOver 30\nwait 0.5\n"
                               "print YourScore\nprint OppScore\nquit\n";
    auto one = start("one", 21, master, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    auto two = start("two", 22, second, 5);
    const GameRun a = one->finish(), b = two->finish();
    ASSERT_EQ(a.exitCode, 0) << a.output;
    ASSERT_EQ(b.exitCode, 0) << b.output;
    EXPECT_NE(a.output.find("this phone's turn outlasted its time and the wait"), std::string::npos) << a.output;
    EXPECT_NE(b.output.find("YourScore=0"), std::string::npos) << b.output;
    EXPECT_NE(a.output.find("YourScore=0"), std::string::npos) << a.output;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
