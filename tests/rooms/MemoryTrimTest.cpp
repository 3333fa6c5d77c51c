// When the server hands the memory of departed connections back to the system: after the open
// connections fell far enough from their highest point, not more often than the interval, and
// never when switched off.
#include "server/rooms/MemoryTrim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/RawSocket.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;

struct Check {
    std::size_t connections;
    std::chrono::milliseconds at;  // since the start
    bool due;
};

struct TrimCase {
    const char* name;
    MemoryTrim::Settings settings;
    std::vector<Check> checks;
};

class MemoryTrimWhen : public ::testing::TestWithParam<TrimCase> {};

TEST_P(MemoryTrimWhen, ItIsDueOnlyAfterADropFromThePeakAndNotTooOften)
{
    const TrimCase& c = GetParam();
    MemoryTrim trim(c.settings);
    const MemoryTrim::Clock::time_point start{};
    for (std::size_t i = 0; i < c.checks.size(); ++i) {
        const Check& check = c.checks[i];
        EXPECT_EQ(trim.due(check.connections, start + check.at), check.due)
            << "check " << i << ": " << check.connections << " connections at " << check.at.count() << " ms";
    }
}

const MemoryTrim::Settings kDrop100{100, 5000ms};

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryTrimWhen,
    ::testing::Values(
        TrimCase{"OffNeverEvenAfterEveryoneLeft", {0, 5000ms}, {{20000, 0ms, false}, {0, 10000ms, false}, {0, 60000ms, false}}},
        TrimCase{"ASmallDropIsNotWorthIt", kDrop100, {{1000, 0ms, false}, {901, 1000ms, false}, {950, 2000ms, false}}},
        TrimCase{"TheFirstDropOfEnoughIsDueAtOnce", kDrop100, {{1000, 0ms, false}, {900, 1000ms, true}}},
        // The drop counts from the highest point, not from the last check.
        TrimCase{"SmallStepsDownAddUp", kDrop100,
                 {{500, 0ms, false}, {1000, 1000ms, false}, {960, 2000ms, false}, {930, 3000ms, false}, {900, 4000ms, true}}},
        // After a hand-back the highest point starts again from the present number: staying low
        // is not a new drop, and more departures wait for the interval.
        TrimCase{"AfterAHandBackTheNextWaitsForANewDropAndTheInterval", kDrop100,
                 {{1000, 0ms, false},
                  {800, 1000ms, true},
                  {800, 2000ms, false},
                  {600, 3000ms, false},
                  {600, 5999ms, false},
                  {600, 6000ms, true},
                  {600, 20000ms, false}}},
        // A crowd that comes back and leaves again is a new drop.
        TrimCase{"ACrowdThatComesBackAndLeavesAgain", kDrop100,
                 {{1000, 0ms, false}, {0, 1000ms, true}, {1000, 10000ms, false}, {0, 11000ms, true}}}),
    [](const ::testing::TestParamInfo<TrimCase>& one) { return std::string(one.param.name); });

#if defined(__GLIBC__)
TEST(MemoryTrim, TheCLibraryOfThisBuildCanHandMemoryBack)
{
    // Something to give back: a block freed at the top of this thread's heap.
    { std::vector<char> block(4 << 20, 'x'); }
    EXPECT_TRUE(MemoryTrim::handBack().supported);
}
#endif

bool loggedHandBack(const TestServer& server)
{
    for (const std::string& line : server.logLines())
        if (line.find("free memory handed back to the system") != std::string::npos) return true;
    return false;
}

struct ServerCase {
    const char* name;
    std::size_t trimAfter;
    int leaving;
    bool handsBack;
};

class MemoryTrimServer : public ::testing::TestWithParam<ServerCase> {};

// A real server with clients that say hello and leave: it hands memory back once enough of
// them have gone, and not when too few left or when the operator switched it off.
TEST_P(MemoryTrimServer, TheServerHandsBackAfterEnoughConnectionsLeft)
{
    const ServerCase& c = GetParam();
    ServerConfig config = TestServer::quickConfig();
    config.trimMemoryAfter = c.trimAfter;
    TestServer server(config);
    {
        std::vector<std::unique_ptr<RawSocket>> clients;
        for (int i = 0; i < c.leaving; ++i) {
            clients.push_back(std::make_unique<RawSocket>(server.port()));
            ASSERT_TRUE(clients.back()->hello());
        }
        // Each is seen at the peak before they all leave together (the check runs every second).
        std::this_thread::sleep_for(1500ms);
    }
    // Checks run once a second: three of them after the departures.
    bool logged = false;
    for (int i = 0; i < 35 && !logged; ++i) {
        std::this_thread::sleep_for(100ms);
        logged = loggedHandBack(server);
    }
#if defined(__GLIBC__)
    EXPECT_EQ(logged, c.handsBack);
#else
    EXPECT_FALSE(logged);  // nothing to hand back with: nothing is done, nothing is said
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryTrimServer,
                         ::testing::Values(ServerCase{"EnoughLeft", 8, 12, true}, ServerCase{"TooFewLeft", 50, 12, false},
                                           ServerCase{"SwitchedOff", 0, 12, false}),
                         [](const ::testing::TestParamInfo<ServerCase>& one) { return std::string(one.param.name); });

}  // namespace
