#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/rooms/CommandLine.h"
#include "server/rooms/cluster/RedisUrl.h"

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
        {{"--rooms-per-address", "20", "--busy-percent", "90", "--address-share-percent", "2"},
         [](const ServerConfig& c) {
             return c.roomsPerAddress == 20 && c.busyShare == 0.9 && c.addressShare == 0.02;
         }},
        {{"--bytes-in-per-second", "4096", "--relay-bytes-per-second", "8192", "--max-queued-bytes", "16384"},
         [](const ServerConfig& c) {
             return c.bytesInPerSecond == 4096 && c.relayBytesPerSecond == 8192 && c.maxQueuedBytes == 16384;
         }},
        {{"--room-idle-timeout", "0", "--random-pick-prefix", "32", "--first-guesses-per-server", "5"},
         [](const ServerConfig& c) {
             return c.roomIdleTimeout.count() == 0 && c.randomPickPrefix == 32 && c.firstGuessesPerServer == 5;
         }},
        {{"--metrics", "0.0.0.0:9770", "--metrics-token-file", "/run/secrets/metrics"},
         [](const ServerConfig& c) { return c.metricsTokenFile == "/run/secrets/metrics"; }},
        {{}, [](const ServerConfig& c) { return c.trimMemoryAfter == 256; }},
        {{"--trim-memory-after", "0"}, [](const ServerConfig& c) { return c.trimMemoryAfter == 0; }},
        {{"--trim-memory-after", "2000"}, [](const ServerConfig& c) { return c.trimMemoryAfter == 2000; }},
        {{"--trim-memory-after", "-5"}, nullptr},
        {{"--metrics-token-file", "/run/secrets/metrics"}, nullptr},  // without --metrics
        {{"--bytes-in-per-second", "100"}, nullptr},                 // below one message's worth
        {{"--busy-percent", "0"}, nullptr},
        {{"--random-pick-prefix", "40"}, nullptr},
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

TEST(CommandLine, SeveralNodesNameTheirDirectoryAndTheirAddress)
{
    const std::vector<OptionCase> cases = {
        {{"--redis", "redis://10.0.0.5:6390", "--public-url", "wss://rooms-1.example.net:7701/"},
         [](const ServerConfig& c) {
             return c.redisUrl == "redis://10.0.0.5:6390" && c.publicUrl == "wss://rooms-1.example.net:7701/";
         }},
        {{"--redis", "redis://127.0.0.1", "--redis-password-file", "/run/secrets/redis", "--node-ttl", "10"},
         [](const ServerConfig& c) {
             return c.redisPasswordFile == "/run/secrets/redis" && c.nodeTtl == std::chrono::seconds(10);
         }},
        {{}, [](const ServerConfig& c) { return c.redisUrl.empty() && c.nodeTtl == std::chrono::seconds(5); }},
        {{"--redis", "10.0.0.5:6379"}, nullptr},
        {{"--public-url", "http://rooms.example.net/"}, nullptr},
        {{"--public-url", "ws://" + std::string(300, 'h')}, nullptr},
        {{"--redis-password-file", "/run/secrets/redis"}, nullptr},  // without --redis
        {{"--node-ttl", "1"}, nullptr},
    };
    for (const OptionCase& c : cases) {
        ServerConfig config;
        ServerLog::Level level = ServerLog::Level::Info;
        std::string error;
        const auto outcome = CommandLine::parse(c.args, config, level, error);
        const std::string what = ::testing::PrintToString(c.args);
        if (!c.holds) {
            EXPECT_EQ(outcome, CommandLine::Outcome::Error) << what;
            continue;
        }
        ASSERT_EQ(outcome, CommandLine::Outcome::Run) << what << ": " << error;
        EXPECT_TRUE(c.holds(config)) << what;
    }
    EXPECT_NE(CommandLine::helpText().find("--redis URL"), std::string::npos);
    EXPECT_NE(CommandLine::helpText().find("--public-url URL"), std::string::npos);
}

struct RedisUrlCase {
    std::string text;
    bool valid;
    RedisUrl expected;
};

TEST(RedisUrl, ReadsHostPortCredentialsAndDatabase)
{
    const std::vector<RedisUrlCase> cases = {
        {"redis://127.0.0.1:6390", true, {"127.0.0.1", 6390, "", "", 0}},
        {"redis://cache.internal", true, {"cache.internal", 6379, "", "", 0}},
        {"redis://:s3cret@10.0.0.5:6380/2", true, {"10.0.0.5", 6380, "", "s3cret", 2}},
        {"redis://rooms:s3cret@10.0.0.5/", true, {"10.0.0.5", 6379, "rooms", "s3cret", 0}},
        {"redis://[::1]:6391", true, {"::1", 6391, "", "", 0}},
        {"redis://[::1]", true, {"::1", 6379, "", "", 0}},
        {"http://127.0.0.1:6379", false, {}},
        {"redis://", false, {}},
        {"redis://127.0.0.1:0", false, {}},
        {"redis://127.0.0.1:70000", false, {}},
        {"redis://127.0.0.1:6379/x", false, {}},
    };
    for (const RedisUrlCase& c : cases) {
        RedisUrl url;
        ASSERT_EQ(RedisUrl::parse(c.text, url), c.valid) << c.text;
        if (!c.valid) continue;
        EXPECT_EQ(url.host, c.expected.host) << c.text;
        EXPECT_EQ(url.port, c.expected.port) << c.text;
        EXPECT_EQ(url.user, c.expected.user) << c.text;
        EXPECT_EQ(url.password, c.expected.password) << c.text;
        EXPECT_EQ(url.database, c.expected.database) << c.text;
        EXPECT_EQ(url.describe().find("s3cret"), std::string::npos) << c.text;
    }
}

}  // namespace
