/*
 * Turns the argument list into a ServerConfig and a log level, or into a message that says why it
 * can't. Options that are a plain number within a range sit in a table whose rows hold name,
 * bounds and setter; parse has a branch of its own for addresses, files, URLs, log levels and a
 * few timeouts. Values go into the configuration as they are read, and the rules that tie two
 * options together are tested after the whole list has been seen. The help text is written by
 * hand, so a changed option or default has to be changed there too.
 */
#include "server/rooms/CommandLine.h"

#include "protocol/TextRules.h"
#include "server/common/CommandLineValues.h"
#include "server/common/HostPort.h"

using CommandLineValues::parseNumber;

namespace {
// The numeric options: each with its range and where it goes.
struct Count {
    // Compared with the whole argument, so it includes the leading dashes.
    const char* option;
    // Both bounds are themselves allowed. Rows with a min of 0 are those where the help text gives
    // 0 a meaning of its own, such as never closing an idle room.
    unsigned long long min;
    unsigned long long max;
    // Called only once the value has passed the range, so the setters convert without checking. A
    // plain function pointer is enough because the lambdas in the table capture nothing.
    void (*set)(ServerConfig&, unsigned long long);
};

// A new numeric option needs a row here and its lines in helpText, but no change to parse. Some
// setters also change the unit: seconds become a chrono duration and a percentage becomes a
// fraction, so --busy-percent 80 stores 0.8. The upper limit 1u << 30 is 1073741824 bytes.
constexpr Count kCounts[] = {
    {"--max-connections", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.maxConnections = n; }},
    {"--max-connections-per-address", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.maxConnectionsPerAddress = n; }},
    {"--max-handshakes-per-address", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.maxHandshakesPerAddress = n; }},
    {"--max-rooms", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.maxRooms = n; }},
    {"--threads", 1, 1024, [](ServerConfig& c, unsigned long long n) { c.threads = n; }},
    {"--room-requests-per-second", 1, 1000,
     [](ServerConfig& c, unsigned long long n) { c.roomRequestsPerSecond = static_cast<double>(n); }},
    {"--guesses-per-connection", 1, 100000,
     [](ServerConfig& c, unsigned long long n) { c.guessesPerConnection = static_cast<double>(n); }},
    {"--guesses-per-address", 1, 100000,
     [](ServerConfig& c, unsigned long long n) { c.guessesPerAddress = static_cast<double>(n); }},
    {"--guess-window", 1, 86400, [](ServerConfig& c, unsigned long long n) { c.guessWindow = std::chrono::seconds(n); }},
    {"--guesses-per-server", 1, 1000000,
     [](ServerConfig& c, unsigned long long n) { c.guessesPerServer = static_cast<double>(n); }},
    {"--hidden-rooms-per-address", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.hiddenRoomsPerAddress = n; }},
    {"--private-rooms-per-address", 1, 1000000,
     [](ServerConfig& c, unsigned long long n) { c.privateRoomsPerAddress = static_cast<double>(n); }},
    {"--hidden-room-timeout", 1, 86400,
     [](ServerConfig& c, unsigned long long n) { c.hiddenRoomTimeout = std::chrono::seconds(n); }},
    {"--first-guesses-per-server", 1, 1000000,
     [](ServerConfig& c, unsigned long long n) { c.firstGuessesPerServer = static_cast<double>(n); }},
    {"--rooms-per-address", 1, 1000000, [](ServerConfig& c, unsigned long long n) { c.roomsPerAddress = n; }},
    {"--address-share-percent", 1, 100,
     [](ServerConfig& c, unsigned long long n) { c.addressShare = static_cast<double>(n) / 100.0; }},
    {"--busy-percent", 1, 100, [](ServerConfig& c, unsigned long long n) { c.busyShare = static_cast<double>(n) / 100.0; }},
    {"--random-pick-prefix", 8, 32, [](ServerConfig& c, unsigned long long n) { c.randomPickPrefix = static_cast<unsigned>(n); }},
    {"--bytes-in-per-second", 1024, 1u << 30,
     [](ServerConfig& c, unsigned long long n) { c.bytesInPerSecond = static_cast<double>(n); }},
    {"--relay-bytes-per-second", 1024, 1u << 30,
     [](ServerConfig& c, unsigned long long n) { c.relayBytesPerSecond = static_cast<double>(n); }},
    {"--max-queued-bytes", 1024, 1u << 30, [](ServerConfig& c, unsigned long long n) { c.maxQueuedBytes = n; }},
    {"--socket-send-buffer", 0, 1u << 26, [](ServerConfig& c, unsigned long long n) { c.socketSendBuffer = n; }},
    {"--trim-memory-after", 0, 1000000, [](ServerConfig& c, unsigned long long n) { c.trimMemoryAfter = n; }},
    {"--room-idle-timeout", 0, 604800,
     [](ServerConfig& c, unsigned long long n) { c.roomIdleTimeout = std::chrono::seconds(n); }},
    {"--shutdown-grace", 1, 60, [](ServerConfig& c, unsigned long long n) { c.shutdownGrace = std::chrono::seconds(n); }},
};

// Walks the rows in order and compares the text, not the pointers, as option is a std::string. The
// result points into the constant table, so it stays valid while the program runs and is not to be
// freed.
const Count* findCount(const std::string& option)
{
    for (const Count& c : kCounts)
        if (option == c.option) return &c;
    // Null makes parse go on to the branches after the table, which is how --metrics or --redis
    // are reached.
    return nullptr;
}
}  // namespace

// Only builds the text and prints nothing. For most options it gives the default but not the
// range; a user learns the range from the error that parse returns.
std::string CommandLine::helpText()
{
    // The compiler joins these literals into one string, so each line needs its own line end and
    // no comma may stand between them.
    return "Usage: tavo-rooms [options]\n"
           "The room service of Tavo: lobby, rooms, scene sync, networked objects and state streams\n"
           "over WebSocket.\n"
           "\n"
           "  --listen HOST:PORT     address to listen on (default 127.0.0.1:7700; 0.0.0.0:7700 for all)\n"
           "  --tls-cert FILE        PEM certificate chain; with --tls-key the server speaks wss:// only\n"
           "  --tls-key FILE         PEM private key of that certificate\n"
           "  --region CODE          region code reported to clients (default local)\n"
           "  --max-connections N    refuse connections beyond N (default: the descriptor limit less a\n"
           "                         reserve for refusals, at most 20000; the soft limit is raised to\n"
           "                         the hard limit at start)\n"
           "  --max-connections-per-address N   connections from one address (default 500)\n"
           "  --max-handshakes-per-address N    of those, not yet welcomed (default 50)\n"
           "  --max-rooms N          rooms on the server (default 20000)\n"
           "  --threads N            threads serving rooms, one room on one thread (default: the cores\n"
           "                         this process may use)\n"
           "  --room-requests-per-second R      create, join and join-random per connection (default 2,\n"
           "                         bursts of 5)\n"
           "  --guesses-per-connection N        joins by name that find no room, a minute (default 5)\n"
           "  --guesses-per-address N           the same per address, refilled over the guess window\n"
           "                         (default 30)\n"
           "  --guess-window SECONDS            (default 600)\n"
           "  --guesses-per-server N            failed guesses on the whole server, refilled over the\n"
           "                         guess window (default 30)\n"
           "  --first-guesses-per-server N      once those are used up, guesses of addresses without a\n"
           "                         failure in the window, refilled over it (default 15)\n"
           "  --hidden-rooms-per-address N      private rooms one address may hold (default 10)\n"
           "  --private-rooms-per-address N     private rooms of one address open, being made or closed\n"
           "                         less than the hidden-room timeout ago (default 3)\n"
           "  --hidden-room-timeout SECONDS     a private room nobody joined closes after it (default 600)\n"
           "  --rooms-per-address N             rooms of every kind one address may hold (default 100)\n"
           "  --busy-percent P       past P % of --max-connections (default 80) an address holding\n"
           "  --address-share-percent S         S % of them (default 1) gets no more connections\n"
"  --random-pick-prefix BITS         a random join is fair between IPv4 blocks of BITS bits\n"
           "                         (IPv6: /48), then picks a room in the block (default 24)\n"
           "  --bytes-in-per-second N           bytes one connection may send a second (default 32768)\n"
           "  --relay-bytes-per-second N        bytes a room relays to any one member a second; each\n"
           "                         writer gets an even share (default 65536)\n"
           "  --max-queued-bytes N   frames waiting for a client that does not read; beyond, it is\n"
           "                         dropped (default 32768; one frame always fits)\n"
           "  --socket-send-buffer N            the kernel's send buffer per connection (default 65536;\n"
           "                         0: the system's autotuning)\n"
           "  --trim-memory-after N  once the open connections fell by N from their highest, hand\n"
           "                         the memory they held back to the system, at most every 5 s\n"
           "                         (default 256; 0: never; glibc only)\n"
           "  --room-idle-timeout SECONDS       a room with no game message for this long is closed\n"
           "                         (default 1800; 0: never)\n"
           "  --rejoin-window SECONDS           a player whose connection dropped keeps its place, objects\n"
           "                         and streams for a rejoin this long (default 22; 0: no rejoin)\n"
           "  --idle-timeout SECONDS ping a silent client after half of it, drop it after all (default 20)\n"
           "  --shutdown-grace SECONDS          on SIGTERM, how long goodbyes may take (default 2)\n"
"  --redis URL            share one directory with other nodes: redis://[:PASSWORD@]HOST[:PORT][/DB]\n"
           "                         (default: none, this node is the whole service)\n"
           "  --redis-password-file FILE        the Redis password, on the first line of FILE (not on\n"
           "                         the command line, where every user of the machine sees it)\n"
           "  --public-url URL       where clients reach this node, sent with redirects to its rooms\n"
           "                         (default ws://LISTEN-HOST:PORT/, wss:// with TLS; needed with\n"
           "                         --redis when listening on 0.0.0.0)\n"
           "  --node-ttl SECONDS     a node that stops its heartbeat leaves the directory after it\n"
           "                         (default 5)\n"
           "  --metrics HOST:PORT    serve Prometheus metrics at http://HOST:PORT/metrics (default off)\n"
           "  --metrics-token-file FILE         scrapes must send \"Authorization: Bearer\" with the\n"
           "                         token on the first line of FILE (needed off loopback)\n"
           "  --log-level LEVEL      quiet, error, info or debug (default info)\n"
           "  --help                 show this text\n";
}

// On Error the options before the bad one have already been written to config and logLevel, so the
// caller must not go on with them. On Run and Help error is left as it was. An option given twice
// is no error: the later value replaces the earlier one.
CommandLine::Outcome CommandLine::parse(const std::vector<std::string>& args, ServerConfig& config,
                                        ServerLog::Level& logLevel, std::string& error)
{
    // Each turn takes an option and its value, so i moves by two: for --threads 4 at places 0 and
    // 1, the body steps i to 1 and the loop to 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tested before the value is fetched because help is the one option that takes none. It
        // ends the parse at once: later arguments are not read and the rules after the loop are
        // not applied.
        if (a == "--help" || a == "-h") return Outcome::Help;
        // Keeps the read of args[++i] below within the vector when an option is the last argument.
        if (i + 1 >= args.size()) {
            error = CommandLineValues::missingValue(a);
            return Outcome::Error;
        }
        // Whatever follows an option is taken as its value, even when it begins with dashes.
        const std::string& v = args[++i];
        unsigned long long n = 0;
        if (a == "--listen") {
            // Host and port are handed over together and go straight into the configuration, with
            // no copy in between.
            if (!splitHostPort(v, config.listenHost, config.listenPort)) {
                error = "--listen wants HOST:PORT, got " + v;
                return Outcome::Error;
            }
        } else if (a == "--tls-cert") {
            config.tlsCertFile = v;
        } else if (a == "--tls-key") {
            config.tlsKeyFile = v;
        } else if (a == "--region") {
            // The region code has to pass the same name check that TextRules offers for names in
            // the protocol.
            if (!TextRules::isValidName(v)) {
                error = "--region wants a short code";
                return Outcome::Error;
            }
            // Stored only after the check, so a refused code doesn't replace the region already
            // there.
            config.region = v;
        } else if (const Count* count = findCount(a)) {
            // parseNumber gets the upper bound and the lower one is tested here. The order
            // matters: n is compared only when the parse succeeded. With --random-pick-prefix 7
            // the number is within 32 but below 8, so it is refused.
            if (!parseNumber(v, count->max, n) || n < count->min) {
                // Built from the row, so the message follows any change of the bounds in the
                // table.
                error = a + " wants a number from " + std::to_string(count->min) + " to " + std::to_string(count->max);
                return Outcome::Error;
            }
            count->set(config, n);
        } else if (a == "--metrics") {
            if (!splitHostPort(v, config.metricsHost, config.metricsPort)) {
                error = "--metrics wants HOST:PORT, got " + v;
                return Outcome::Error;
            }
        } else if (a == "--idle-timeout") {
            // Zero is refused here, unlike for --rejoin-window, because this option has no value
            // that turns the timeout off.
            if (!parseNumber(v, 3600, n) || n == 0) {
                error = "--idle-timeout wants seconds from 1 to 3600";
                return Outcome::Error;
            }
            config.idleTimeout = std::chrono::seconds(n);
        } else if (a == "--rejoin-window") {
            // No lower test, as 0 is a valid choice that means no rejoin.
            if (!parseNumber(v, 3600, n)) {
                error = "--rejoin-window wants seconds from 0 to 3600";
                return Outcome::Error;
            }
            config.rejoinWindow = std::chrono::seconds(n);
        } else if (a == "--redis") {
            // rfind with position 0 can match only at the very start, so this asks whether v
            // begins with the scheme. The rest of the URL is stored as given and not looked at
            // here.
            if (v.rfind("redis://", 0) != 0) {
                error = "--redis wants redis://[:PASSWORD@]HOST[:PORT][/DB]";
                return Outcome::Error;
            }
            config.redisUrl = v;
        } else if (a == "--metrics-token-file") {
            // Only the path is kept; parse doesn't open the file, so a wrong path is not noticed
            // at this point. The same goes for the other file options.
            config.metricsTokenFile = v;
        } else if (a == "--redis-password-file") {
            config.redisPasswordFile = v;
        } else if (a == "--public-url") {
            if ((v.rfind("ws://", 0) != 0 && v.rfind("wss://", 0) != 0) || v.size() > 256) {
                error = "--public-url wants a ws:// or wss:// address of at most 256 bytes";
                return Outcome::Error;
            }
            config.publicUrl = v;
        } else if (a == "--node-ttl") {
            // The least is 2 seconds, so both 0 and 1 are refused after they parse.
            if (!parseNumber(v, 600, n) || n < 2) {
                error = "--node-ttl wants seconds from 2 to 600";
                return Outcome::Error;
            }
            config.nodeTtl = std::chrono::seconds(n);
        } else if (a == "--log-level") {
            // The level goes to its own output and not into config. Without this option logLevel
            // keeps the value the caller put in. The words must match exactly, in lower case.
            if (v == "quiet")
                logLevel = ServerLog::Level::Quiet;
            else if (v == "error")
                logLevel = ServerLog::Level::Error;
            else if (v == "info")
                logLevel = ServerLog::Level::Info;
            else if (v == "debug")
                logLevel = ServerLog::Level::Debug;
            else {
                error = "--log-level wants quiet, error, info or debug";
                return Outcome::Error;
            }
        } else {
            // Reached when no branch knew the name; a stray word in an option's place ends up here
            // too, if something follows it.
            error = "unknown option: " + a;
            return Outcome::Error;
        }
    }
    // These pair rules wait for the end of the loop so that the options may come in either order.
    // They look at the final configuration, so a value the caller had set beforehand counts as
    // well.
    if (!config.redisPasswordFile.empty() && config.redisUrl.empty()) {
        error = "--redis-password-file goes with --redis";
        return Outcome::Error;
    }
    // An empty metricsHost stands for metrics being off, and then a token would have nothing to
    // guard.
    if (!config.metricsTokenFile.empty() && config.metricsHost.empty()) {
        error = "--metrics-token-file goes with --metrics";
        return Outcome::Error;
    }
    // The two tests differ exactly when one file is given without the other; both or neither pass.
    if (config.tlsCertFile.empty() != config.tlsKeyFile.empty()) {
        error = "--tls-cert and --tls-key go together";
        return Outcome::Error;
    }
    return Outcome::Run;
}
