/*
 * Turns the process's arguments into a BackendConfig, or into a message saying what was wrong. The
 * list is walked once from left to right: options without a value are tried first, then those
 * counted in seconds through a table, then the rest in a chain of comparisons. Rules that tie two
 * options together wait until the whole list is read, so they hold in whatever order the options
 * come. Values go straight into the caller's config, whose earlier contents serve as the defaults.
 */
#include "server/backend/BackendCommandLine.h"

#include "server/common/CommandLineValues.h"
#include "server/common/HostPort.h"

using CommandLineValues::parseNumber;

std::string BackendCommandLine::helpText()
{
    // The adjacent literals join into one string. The defaults in it are typed by hand, so a
    // change in BackendConfig, such as to the 86400 seconds of ticketLifetime, must be repeated
    // here.
    return "Usage: tavo-backend [options]\n"
           "The game back-end of Tavo: login with a social network token, display names, statistics\n"
           "and leaderboards over HTTP, with a development stand-in for the social network.\n"
           "\n"
           "  --listen HOST:PORT        address to listen on (default 127.0.0.1:7800; port 0 picks one)\n"
           "  --tls-cert FILE           PEM certificate chain; with --tls-key the server speaks https only\n"
           "  --tls-key FILE            PEM private key of that certificate\n"
           "  --store STORE             sqlite:PATH (default sqlite:tavo-backend.db in the working folder)\n"
           "                            or postgresql://USER@HOST:PORT/DB when several processes serve one game\n"
           "  --title-id ID             the game's identifier on this back-end (default TAVO)\n"
           "  --create-store            make the store's tables in an existing SQLite file that has none\n"
           "                            (without it such a file is refused: a wrong path or an emptied store)\n"
           "  --no-stand-in             no social network stand-in in this process; logins are then checked\n"
           "                            against --social-network (without it every login is refused)\n"
           "  --social-network URL      the real social network's graph address, asked at every login who\n"
           "                            an access token belongs to (with --no-stand-in)\n"
           "  --cors-origin ORIGIN      a browser page allowed to call this back-end, as https://host[:port];\n"
           "                            repeat for several (default none: no CORS answers)\n"
           "  --ticket-lifetime S       seconds a session ticket lives (default 86400)\n"
           "  --token-lifetime S        seconds a stand-in access token lives (default 5184000)\n"
           "  --device-interval S       seconds a device waits between login polls (default 5)\n"
           "  --device-code-lifetime S  seconds a device login code lives (default 420)\n"
           "  --max-body BYTES          largest request body (default 65536)\n"
           "  --rate-limit N            requests a second from one address, bursts of 3N (default 50;\n"
           "                            0 switches the cap off)\n"
           "  --threads N               threads that serve requests (default 8); idle connections hold none\n"
           "  --max-connections N       connections held at once, 503 beyond (default 20000; 0 no cap)\n"
           "  --max-connections-per-address N  connections from one address, 429 beyond (default 256)\n"
           "  --max-in-flight-per-address N    requests of one address in hand at once, 429 beyond (default 4)\n"
           "  --head-timeout S          seconds a connection may take to send a request's head, idle or\n"
           "                            slow ones are closed after it (default 10)\n"
           "  --log-level LEVEL         quiet, error or info (default info)\n"
           "  --help                    show this text\n";
}

// After Help or Error the config may already hold values from the options read so far, so use it
// only after Run. A repeated option overwrites its earlier value, except --cors-origin, which adds
// to a list.
BackendCommandLine::Outcome BackendCommandLine::parse(const std::vector<std::string>& args, BackendConfig& config,
                                                      std::string& error)
{
    // Ties an option to the config field it fills through a pointer to member, so that one loop
    // can parse and store all the durations. The lower bound is 1 second for each; the upper one
    // is set per row.
    struct Seconds {
        const char* option;
        std::chrono::seconds BackendConfig::*field;
        long long max;
    };
    // A further duration option needs a row here and a line in the help text, but no branch in the
    // chain below. The first two limits are 365 days, 31536000 seconds.
    const Seconds seconds[] = {
        {"--ticket-lifetime", &BackendConfig::ticketLifetime, 365LL * 24 * 3600},
        {"--token-lifetime", &BackendConfig::accessTokenLifetime, 365LL * 24 * 3600},
        {"--device-interval", &BackendConfig::deviceInterval, 600},
        {"--device-code-lifetime", &BackendConfig::deviceCodeLifetime, 24 * 3600},
        {"--head-timeout", &BackendConfig::headTimeout, 3600},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help ends the parse at once, so mistakes in later arguments go unreported; a mistake in
        // an earlier one has already returned.
        if (a == "--help" || a == "-h") return Outcome::Help;
        if (a == "--no-stand-in") {
            config.standIn = false;
            continue;
        }
        if (a == "--create-store") {
            config.createStore = true;
            continue;
        }
        // Whatever gets this far is taken to need a value, so an unknown word in last place is
        // reported as lacking one.
        if (i + 1 >= args.size()) {
            error = CommandLineValues::missingValue(a);
            return Outcome::Error;
        }
        // Moving i on consumes the value, whatever it looks like: in "--store --help" the second
        // word becomes the store.
        const std::string& v = args[++i];
        long long n = 0;
        bool handled = false;
        for (const Seconds& s : seconds) {
            if (a != s.option) continue;
            // Keeps an option found in the table from reaching the chain below, which would call
            // it unknown.
            handled = true;
            if (!parseNumber(v, 1, s.max, n)) {
                error = a + " wants seconds from 1 to " + std::to_string(s.max);
                return Outcome::Error;
            }
            // The row's pointer picks the member: "--device-interval 10" sets
            // config.deviceInterval to 10 seconds.
            config.*(s.field) = std::chrono::seconds(n);
        }
        if (handled) continue;
        if (a == "--listen") {
            unsigned short port = 0;
            if (!splitHostPort(v, config.listenHost, port)) {
                error = "--listen wants HOST:PORT, got " + v;
                return Outcome::Error;
            }
            config.listenPort = port;
        } else if (a == "--tls-cert") {
            config.tlsCertFile = v;
        } else if (a == "--tls-key") {
            config.tlsKeyFile = v;
        } else if (a == "--store") {
            config.store = v;
        } else if (a == "--title-id") {
            // The size is counted in bytes, so a character outside ASCII uses up more than one of
            // the 32.
            if (v.empty() || v.size() > 32) {
                error = "--title-id wants 1 to 32 characters";
                return Outcome::Error;
            }
            config.titleId = v;
        } else if (a == "--max-body") {
            // The upper bound is 16 MiB, and the range has no negative numbers, so the cast to
            // size_t below loses nothing.
            if (!parseNumber(v, 1024, 16 * 1024 * 1024, n)) {
                error = "--max-body wants bytes from 1024 to 16777216";
                return Outcome::Error;
            }
            config.maxBodyBytes = static_cast<std::size_t>(n);
        } else if (a == "--rate-limit") {
            // 0 is accepted because it switches the cap off.
            if (!parseNumber(v, 0, 100000, n)) {
                error = "--rate-limit wants a number from 0 to 100000";
                return Outcome::Error;
            }
            config.rateLimit = static_cast<int>(n);
        } else if (a == "--social-network") {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                error = "--social-network wants an http:// or https:// address";
                return Outcome::Error;
            }
            config.socialNetworkUrl = v;
        } else if (a == "--cors-origin") {
            const bool scheme = v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
            const auto rest = v.substr(v.find("//") == std::string::npos ? 0 : v.find("//") + 2);
            if (!scheme || rest.empty() || rest.find('/') != std::string::npos || v.size() > 200) {
                error = "--cors-origin wants an origin like https://play.example.com (no path), got " + v;
                return Outcome::Error;
            }
            config.corsOrigins.push_back(v);
        } else if (a == "--max-connections" || a == "--max-connections-per-address" ||
                   a == "--max-in-flight-per-address") {
            if (!parseNumber(v, 0, 1000000, n)) {
                error = a + " wants a number from 0 to 1000000";
                return Outcome::Error;
            }
            // A name that is neither of the first two falls through to maxInFlightPerAddress, so a
            // further option added to the condition above needs its own arm here.
            int& field = a == "--max-connections" ? config.maxConnections
                         : a == "--max-connections-per-address" ? config.maxConnectionsPerAddress
                                                                : config.maxInFlightPerAddress;
            field = static_cast<int>(n);
        } else if (a == "--threads") {
            if (!parseNumber(v, 1, 256, n)) {
                error = "--threads wants a number from 1 to 256";
                return Outcome::Error;
            }
            config.threads = static_cast<int>(n);
        } else if (a == "--log-level") {
            // The comparison is exact, so "Info" with a capital is refused.
            if (v == "quiet")
                config.logLevel = BackendLog::Level::Quiet;
            else if (v == "error")
                config.logLevel = BackendLog::Level::Error;
            else if (v == "info")
                config.logLevel = BackendLog::Level::Info;
            else {
                error = "--log-level wants quiet, error or info";
                return Outcome::Error;
            }
        } else {
            error = "unknown option: " + a;
            return Outcome::Error;
        }
    }
    if (config.standIn && !config.socialNetworkUrl.empty()) {
        error = "--social-network goes with --no-stand-in: a deployment checks logins against one of them";
        return Outcome::Error;
    }
    // The two sides differ when just one of the files is named. Both empty means plain http, both
    // set means https.
    if (config.tlsCertFile.empty() != config.tlsKeyFile.empty()) {
        error = "--tls-cert and --tls-key go together";
        return Outcome::Error;
    }
    return Outcome::Run;
}
