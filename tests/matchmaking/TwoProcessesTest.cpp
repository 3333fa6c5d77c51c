#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "support/ClusterProcesses.h"
#include "support/GameProcess.h"
#include "support/TestServer.h"

namespace fs = std::filesystem;

namespace {

// Game time runs this many times faster than the wall clock in both phones.
constexpr int kSpeed = 3;

// One phone: a tavo process with its own data folder pointed at the test's room server,
// from the main menu through a script, paced at kSpeed times the wall clock.
std::unique_ptr<GameProcess> startPhone(const fs::path& dir, unsigned short port, const fs::path& script, int seed)
{
    writeRoomsDeployment(dir / "data", port);
    return std::make_unique<GameProcess>(dir, "--headless --wall-clock --speed " + std::to_string(kSpeed) +
                                                  " --seed " + std::to_string(seed) +
                                                  " --scene MainMenu --data-dir data --script '" + script.string() + "'");
}

std::unique_ptr<GameProcess> startPhone(const fs::path& dir, const TestServer& server, const fs::path& script,
                                        int seed)
{
    return startPhone(dir, server.port(), script, seed);
}

fs::path scriptPath(const std::string& name)
{
    return fs::path(TAVO_SOURCE_DIR) / "tests" / "scripts" / name;
}

// One folder per test process: other runs of the suite on the same machine use their own.
fs::path freshDir(const std::string& name)
{
    fs::path dir = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Two tavo processes go from the main menu to the end of an online match, meeting by
// random matchmaking.
TEST(TwoProcesses, MeetByRandomMatchmakingAndFinishAMatch)
{
    TestServer server;
    const fs::path dir = freshDir("tavo-two-random");
    auto first = startPhone(dir / "first", server, scriptPath("online-random-first.tavo"), 7);
    ASSERT_EQ(first->waitFor("PlayerCount=1:2"), "PlayerCount=1:2") << first->output();
    auto second = startPhone(dir / "second", server, scriptPath("online-random-second.tavo"), 8);
    const GameRun b = second->finish(), a = first->finish();
    EXPECT_EQ(b.exitCode, 0) << b.output;
    EXPECT_EQ(a.exitCode, 0) << a.output;
}

// Two players who tap Random at the same moment: both processes start together, and each
// must play the online match against the other (searches that missed each other would each
// end against the computer). The tries run side by side, each pair with its
// own room server; TAVO_TOGETHER_TRIES sets how many (a few by default, 50 for a long run).
TEST(TwoProcesses, TwoWhoSearchAtTheSameMomentMeet)
{
    int tries = 4;
    if (const char* n = std::getenv("TAVO_TOGETHER_TRIES")) tries = std::max(1, std::atoi(n));
    constexpr int kSideBySide = 5;
    int met = 0;
    std::string failures;
    for (int first = 0; first < tries; first += kSideBySide) {
        const int batch = std::min(kSideBySide, tries - first);
        std::vector<std::unique_ptr<TestServer>> servers;
        std::vector<std::unique_ptr<GameProcess>> games;
        for (int i = 0; i < batch; ++i) {
            servers.push_back(std::make_unique<TestServer>());
            const fs::path dir = freshDir("tavo-together-" + std::to_string(first + i));
            for (int phone = 0; phone < 2; ++phone)
                games.push_back(startPhone(dir / (phone ? "b" : "a"), *servers.back(),
                                           scriptPath("online-random-together.tavo"), 100 + 2 * (first + i) + phone));
        }
        for (int i = 0; i < batch; ++i) {
            // Met: both reached the online match, each with the other as its opponent.
            GameProcess& a = *games[2 * i];
            GameProcess& b = *games[2 * i + 1];
            const bool ended = a.finish().exitCode == 0 && b.finish().exitCode == 0;
            const std::string aName = a.waitFor("PlayerName=(.*)\n", std::chrono::seconds(1));
            const std::string bName = b.waitFor("PlayerName=(.*)\n", std::chrono::seconds(1));
            const std::string aOpp = a.waitFor("OppName=(.*)\n", std::chrono::seconds(1));
            const std::string bOpp = b.waitFor("OppName=(.*)\n", std::chrono::seconds(1));
            if (ended && !aName.empty() && aOpp == bName && bOpp == aName) ++met;
            else failures += "try " + std::to_string(first + i) + ":\n" + a.output() + "\n" + b.output() + "\n";
        }
    }
    RecordProperty("met", std::to_string(met) + " of " + std::to_string(tries));
    EXPECT_EQ(met, tries) << failures;
}

// The same on two nodes that share a directory in Redis, each phone on its own node: the
// searches meet through the seat in Redis, and one phone is sent on to the other's node. Each
// try has its own two nodes on a database of its own, so that tries side by side stay apart.
TEST(TwoProcesses, TwoWhoSearchAtTheSameMomentOnTwoNodesMeet)
{
    if (RedisProcess::binary().empty()) {
        ASSERT_EQ(std::getenv("TAVO_REQUIRE_REDIS"), nullptr) << "redis-server is not installed";
        GTEST_SKIP() << "redis-server is not installed (bash scripts/install-deps.sh installs it)";
    }
    RedisProcess redis;
    ASSERT_TRUE(redis.start()) << redis.error();
    int tries = 4;
    if (const char* n = std::getenv("TAVO_TOGETHER_TRIES")) tries = std::max(1, std::atoi(n));
    constexpr int kSideBySide = 5;
    int met = 0;
    std::string failures;
    for (int first = 0; first < tries; first += kSideBySide) {
        const int batch = std::min(kSideBySide, tries - first);
        std::vector<std::unique_ptr<RoomsNode>> nodes;
        std::vector<std::unique_ptr<GameProcess>> games;
        for (int i = 0; i < batch; ++i) {
            const std::string db = redis.url() + "/" + std::to_string(i + 1);
            for (int n = 0; n < 2; ++n) {
                nodes.push_back(std::make_unique<RoomsNode>(db, 3, std::vector<std::string>{"--threads", "2"}));
                ASSERT_TRUE(nodes.back()->start()) << nodes.back()->log();
            }
        }
        // Both nodes of each try in the directory before the phones search.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int i = 0; i < batch; ++i) {
            while (redis.query({"EVAL", "redis.call('SELECT', ARGV[1]) return redis.call('ZCARD', 'tavo:nodes')", "0",
                                std::to_string(i + 1)}) != std::vector<std::string>{"2"} &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int i = 0; i < batch; ++i) {
            const fs::path dir = freshDir("tavo-together-nodes-" + std::to_string(first + i));
            for (int phone = 0; phone < 2; ++phone)
                games.push_back(startPhone(dir / (phone ? "b" : "a"), nodes[static_cast<std::size_t>(2 * i + phone)]->port(),
                                           scriptPath("online-random-together.tavo"), 300 + 2 * (first + i) + phone));
        }
        for (int i = 0; i < batch; ++i) {
            GameProcess& a = *games[static_cast<std::size_t>(2 * i)];
            GameProcess& b = *games[static_cast<std::size_t>(2 * i + 1)];
            const bool ended = a.finish().exitCode == 0 && b.finish().exitCode == 0;
            const std::string aName = a.waitFor("PlayerName=(.*)\n", std::chrono::seconds(1));
            const std::string bName = b.waitFor("PlayerName=(.*)\n", std::chrono::seconds(1));
            const std::string aOpp = a.waitFor("OppName=(.*)\n", std::chrono::seconds(1));
            const std::string bOpp = b.waitFor("OppName=(.*)\n", std::chrono::seconds(1));
            if (ended && !aName.empty() && aOpp == bName && bOpp == aName) ++met;
            else failures += "try " + std::to_string(first + i) + ":\n" + a.output() + "\n" + b.output() + "\n";
        }
    }
    RecordProperty("met", std::to_string(met) + " of " + std::to_string(tries));
    EXPECT_EQ(met, tries) << failures;
}

// The same with a private room: the second process types the code the first one shows.
TEST(TwoProcesses, MeetInAPrivateRoomByTypedCodeAndFinishAMatch)
{
    TestServer server;
    const fs::path dir = freshDir("tavo-two-private");
    auto first = startPhone(dir / "first", server, scriptPath("online-private-first.tavo"), 7);
    const std::string code = first->waitFor("RoomCode=([0-9]{1,4})\n");
    ASSERT_FALSE(code.empty()) << first->output();
    std::ifstream in(scriptPath("online-private-second.tavo"));
    std::stringstream s;
    s << in.rdbuf();
    const std::string script = std::regex_replace(s.str(), std::regex("RoomCodeInput CODE"), "RoomCodeInput " + code);
    fs::create_directories(dir / "second");
    std::ofstream(dir / "second" / "friend.tavo") << script;
    auto second = startPhone(dir / "second", server, dir / "second" / "friend.tavo", 8);
    const GameRun b = second->finish(), a = first->finish();
    EXPECT_EQ(b.exitCode, 0) << b.output;
    EXPECT_EQ(a.exitCode, 0) << a.output;
}

}  // namespace
