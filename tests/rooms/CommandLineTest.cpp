#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/rooms/CommandLine.h"

namespace {

struct OptionCase {
    std::vector<std::string> args;
    std::function<bool(const ServerConfig&)> holds;  // what the options set; null for an error
};

TEST(CommandLine, TheLimitsForTheOpenInternetAreSettings)
{
    const std::vector<OptionCase> cases = {
        {{"--max-connections-per-address", "64"}, [](const ServerConfig& c) { return c.maxConnectionsPerAddress == 64; }},
        {{"--max-handshakes-per-address", "8"}, [](const ServerConfig& c) { return c.maxHandshakesPerAddress == 8; }},
        {{"--guesses-per-address", "12", "--guess-window", "300"},
         [](const ServerConfig& c) { return c.guessesPerAddress == 12 && c.guessWindow == std::chrono::seconds(300); }},
        {{"--hidden-rooms-per-address", "3", "--hidden-room-timeout", "60"},
         [](const ServerConfig& c) { return c.hiddenRoomsPerAddress == 3 && c.hiddenRoomTimeout == std::chrono::seconds(60); }},
        {{"--metrics", "127.0.0.1:9770"},
         [](const ServerConfig& c) { return c.metricsHost == "127.0.0.1" && c.metricsPort == 9770; }},
        {{"--shutdown-grace", "5"}, [](const ServerConfig& c) { return c.shutdownGrace == std::chrono::seconds(5); }},
        {{}, [](const ServerConfig& c) { return c.maxConnections == 0 && c.metricsHost.empty(); }},  // cap from the limit
        {{"--rejoin-window", "30"}, [](const ServerConfig& c) { return c.rejoinWindow == std::chrono::seconds(30); }},
        {{"--rejoin-window", "0"}, [](const ServerConfig& c) { return c.rejoinWindow.count() == 0; }},
        {{}, [](const ServerConfig& c) { return c.rejoinWindow == std::chrono::seconds(22); }},
        {{"--rejoin-window", "-1"}, nullptr},
        {{"--max-connections-per-address", "0"}, nullptr},
        {{"--guess-window", "many"}, nullptr},
        {{"--metrics", "9770"}, nullptr},
        {{"--hidden-rooms-per-address"}, nullptr},
    };
    for (const OptionCase& c : cases) {
        ServerConfig config;
        ServerLog::Level level = ServerLog::Level::Info;
        std::string error;
        const auto outcome = CommandLine::parse(c.args, config, level, error);
        const std::string what = ::testing::PrintToString(c.args);
        if (!c.holds) {
            EXPECT_EQ(outcome, CommandLine::Outcome::Error) << what;
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        ASSERT_EQ(outcome, CommandLine::Outcome::Run) << what << ": " << error;
        EXPECT_TRUE(c.holds(config)) << what;
    }
}

}  // namespace
