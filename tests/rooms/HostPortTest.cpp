/*
 * Feeds tables of accepted and refused texts to the address splitter and the number parser, then
 * checks the command line and the Redis address at a higher level. The output variables start with
 * marker values, so a refused text can be shown to leave them untouched. The last test compares
 * complete error messages, since those are what an operator reads, and then looks at the values
 * that were stored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/common/CommandLineValues.h"
#include "server/common/HostPort.h"
#include "server/rooms/CommandLine.h"
#include "server/rooms/cluster/RedisUrl.h"

// The address and number rules both servers' command lines share (server/common), and that
// tavo-rooms reads --listen, --metrics and the Redis address with them.
namespace {

// In refused rows host and port are fillers that the test doesn't read; it expects the marker
// values there instead.
struct HostPortCase {
    std::string text;
    bool valid;
    std::string host;
    unsigned short port;
};

TEST(HostPort, SplitsHostAndPortAndRefusesTheRest)
{
    // The port is plain decimal digits from 0 to 65535: "007" gives 7, while a sign, a blank or
    // "0x50" is refused. Brackets are required around an IPv6 address and are dropped from the
    // result, so "[::1]:7700" gives "::1" and 7700. Too large a port must be refused and not cut
    // down: 65536 stored in 16 bits would become 0, which is a valid port here.
    const std::vector<HostPortCase> cases = {
        {"127.0.0.1:7700", true, "127.0.0.1", 7700},
        {"0.0.0.0:0", true, "0.0.0.0", 0},  // port 0: the system picks one
        {"rooms.example.net:65535", true, "rooms.example.net", 65535},
        {"localhost:007", true, "localhost", 7},
        {"[::1]:7700", true, "::1", 7700},
        {"[::]:0", true, "::", 0},
        {"[fe80::1%eth0]:80", true, "fe80::1%eth0", 80},
        {"127.0.0.1", false, "", 0},        // no port
        {"127.0.0.1:", false, "", 0},       // an empty port
        {"[::1]", false, "", 0},
        {"[::1]:", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},  // beyond the port range
        {"127.0.0.1:99999999999999999999999", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},
        {"127.0.0.1:+80", false, "", 0},
        {"127.0.0.1: 80", false, "", 0},
        {"127.0.0.1:80 ", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {"127.0.0.1:0x50", false, "", 0},
        {":7700", false, "", 0},            // an empty host
        {"[]:7700", false, "", 0},
        {"", false, "", 0},
        {":", false, "", 0},
        {"::1:7700", false, "", 0},         // IPv6 without brackets: where does the address end?
        {"[::1:7700", false, "", 0},
        {"[::1]7700", false, "", 0},
        {"[::1]x:7700", false, "", 0},
        {"host]:7700", false, "", 0},
        {"[a]b]:7700", false, "", 0},
    };
    for (const HostPortCase& c : cases) {
        // No row expects "before" or 1234, so a write to either output by a refused text can't go
        // unnoticed.
        std::string host = "before";
        unsigned short port = 1234;
        ASSERT_EQ(splitHostPort(c.text, host, port), c.valid) << "'" << c.text << "'";
        if (c.valid) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {  // a refused address changes nothing
            EXPECT_EQ(host, "before") << c.text;
            EXPECT_EQ(port, 1234) << c.text;
        }
    }
}

// The range includes both ends. The value of a refused row isn't read.
struct NumberCase {
    std::string text;
    long long min;
    long long max;
    bool valid;
    long long value;
};

TEST(CommandLineValues, NumbersAreWholeDecimalsWithinTheirRange)
{
    // A minus sign is accepted where the range allows negatives, a plus sign is not, and leading
    // zeros don't make a number octal: "0005" is 5.
    const std::vector<NumberCase> cases = {
        {"0", 0, 10, true, 0},        {"10", 0, 10, true, 10},     {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},      {"-1", -5, 10, true, -1},    {"0", 1, 10, false, 0},
        {"", 0, 10, false, 0},        {" 5", 0, 10, false, 0},     {"5 ", 0, 10, false, 0},
        {"5s", 0, 10, false, 0},      {"1e3", 0, 10000, false, 0}, {"3.5", 0, 10, false, 0},
        {"+5", 0, 10, false, 0},      {"0005", 0, 10, true, 5},
        {"9223372036854775808", 0, 9223372036854775807LL, false, 0},  // one past the type
    };
    for (const NumberCase& c : cases) {
        long long signedValue = 77;
        ASSERT_EQ(CommandLineValues::parseNumber(c.text, c.min, c.max, signedValue), c.valid) << "'" << c.text << "'";
        EXPECT_EQ(signedValue, c.valid ? c.value : 77) << c.text;
        // The unsigned forms can't express a negative lower bound, so the row with -5 ends here.
        if (c.min < 0) continue;
        unsigned long long unsignedValue = 77;
        const bool fromZero = c.min == 0;
        // There are two unsigned forms, one with just an upper bound and one with both. The row
        // "0" in 1 to 10 is the one that reaches the second. The last row, 9223372036854775808,
        // fits an unsigned 64-bit number, so here it is refused for exceeding max, whereas the
        // signed form can't hold it at all.
        const bool ok = fromZero ? CommandLineValues::parseNumber(c.text, static_cast<unsigned long long>(c.max), unsignedValue)
                                 : CommandLineValues::parseNumber(c.text, static_cast<unsigned long long>(c.min),
                                                                  static_cast<unsigned long long>(c.max), unsignedValue);
        ASSERT_EQ(ok, c.valid) << "unsigned '" << c.text << "'";
        EXPECT_EQ(unsignedValue, c.valid ? static_cast<unsigned long long>(c.value) : 77ULL) << c.text;
    }
    // The same helper words both errors: a name that starts with dashes is taken as an option
    // lacking its value, a bare word as an unknown argument.
    EXPECT_EQ(CommandLineValues::missingValue("--listen"), "--listen needs a value");
    EXPECT_EQ(CommandLineValues::missingValue("listen"), "unknown argument: listen");
}

// tavo-rooms reads its addresses through the shared parser: --listen and --metrics with its
// own message, the Redis address with Redis's port when none is given.
TEST(HostPort, TheRoomServersAddressesFollowTheSharedRules)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: the command line is valid
    };
    const std::vector<Case> cases = {
        {{"--listen", "[::1]:0"}, ""},
        {{"--listen", "::1:7700"}, "--listen wants HOST:PORT, got ::1:7700"},
        {{"--listen", "127.0.0.1:70000"}, "--listen wants HOST:PORT, got 127.0.0.1:70000"},
        {{"--metrics", ":9770"}, "--metrics wants HOST:PORT, got :9770"},
        {{"--listen"}, "--listen needs a value"},
        {{"stray"}, "unknown argument: stray"},
    };
    for (const Case& c : cases) {
        // New objects for each row, so that no setting or message carries over from the row
        // before.
        ServerConfig config;
        ServerLog::Level level = ServerLog::Level::Info;
        std::string error;
        const auto outcome = CommandLine::parse(c.args, config, level, error);
        EXPECT_EQ(outcome, c.error.empty() ? CommandLine::Outcome::Run : CommandLine::Outcome::Error)
            << ::testing::PrintToString(c.args);
        // For a valid line this also checks that the message stayed empty.
        EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.args);
    }
    // The table above looks at outcome and message alone; this parse checks what reached the
    // config, with the brackets gone and port 0 kept.
    ServerConfig config;
    ServerLog::Level level = ServerLog::Level::Info;
    std::string error;
    ASSERT_EQ(CommandLine::parse({"--listen", "[::1]:0"}, config, level, error), CommandLine::Outcome::Run);
    EXPECT_EQ(config.listenHost, "::1");
    EXPECT_EQ(config.listenPort, 0);

    RedisUrl url;
    EXPECT_FALSE(RedisUrl::parse("redis://::1", url));  // was read as host ":" and port 1
    // A Redis address may leave out the port, which splitHostPort() refuses for "[::1]". The
    // brackets are still needed to show where the address ends.
    ASSERT_TRUE(RedisUrl::parse("redis://[::1]", url));
    EXPECT_EQ(url.host, "::1");
    EXPECT_EQ(url.port, 6379);
}

}  // namespace
