// tavo-rooms-load: runs N rooms of two streaming clients against a tavo-rooms server and prints
// one line with the counts, the latency percentiles and the server's memory.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ProtocolLimits.h"
#include "server/load/AttackClient.h"
#include "server/load/LoadClient.h"
#include "server/load/SearchClient.h"
#include "server/load/ServerMemory.h"

namespace {

struct Options {
    std::vector<std::string> urls;  // empty: ws://127.0.0.1:7700/
    int rooms = 100;
    double seconds = 10;
    double rate = 10;
    int threads = 4;
    int serverPid = 0;
    int ramp = 256;  // connections being set up at once
    bool spin = false;
    std::string attack;  // empty: none
    int attackers = 100;
    int attackAddresses = 1;
    std::uint32_t attackProtocol = 0;  // 0: the one this code speaks
    int watchers = 10;
    int idle = 0;  // quiet connections held beside the rooms
    int search = 0;  // searchers started at once instead of the streaming rooms
};

const char* kHelp =
    "Usage: tavo-rooms-load [options]\n"
    "Runs rooms of two clients that stream updates of about 60 bytes to each other through a\n"
    "tavo-rooms server, then prints one line of results.\n"
    "\n"
    "  --url ws://HOST:PORT/   the server (default ws://127.0.0.1:7700/); given again for more\n"
    "                          nodes of one service: room N is made on node N and joined from\n"
    "                          node N+1, so the joiner follows a redirect to its room\n"
    "  --rooms N               rooms, two clients each (default 100)\n"
    "  --seconds S             how long the clients stream (default 10)\n"
    "  --rate R                updates per second per client (default 10)\n"
    "  --threads T             client threads (default 4)\n"
    "  --server-pid PID        the server process, for its memory; found from the port otherwise\n"
    "  --spin                  client threads poll without sleeping: on loopback the kernel then\n"
    "                          does not bill the server for waking them on every update\n"
    "  --attack KIND           while the rooms stream, attack with valid messages: guess (joins by\n"
    "                          random private codes), random (join-random and leave), churn\n"
    "                          (create and leave rooms, with lobby members watching) or connect\n"
    "                          (open connections and hold them), create (private rooms by random\n"
    "                          codes: the create oracle) or nonreader (join the lobby ten times a\n"
    "                          second and never read); prints a second and a third line\n"
    "  --attackers N           attacking connections (default 100)\n"
    "  --attack-addresses N    loopback addresses they come from (default 1)\n"
    "  --attack-protocol V     the protocol version the attackers' hello names (default: the\n"
    "                          newest; 3 and 4 name their private rooms' codes themselves)\n"
    "  --watchers N            well-behaved lobby members during an attack (default 10)\n"
    "  --search N              instead of the rooms: N players search at once as the game does\n"
    "                          (join-random, else create and wait) and the line says how many\n"
    "                          rooms of two they made and how many were left alone\n"
    "  --idle N                before the rooms stream, open N connections that say hello and then\n"
    "                          stay quiet (answering pings), from enough loopback addresses to stay\n"
    "                          under the per-address cap; they stay open until the end\n";

// The whole text has to be a number: "10x" stops at the x and fails, and an empty text fails too.
bool number(const std::string& text, double& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") return false;
        if (a == "--spin") {
            o.spin = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        double n = 0;
        if (a == "--url")
            o.urls.push_back(v);
        else if (a == "--attack" && (v == "guess" || v == "random" || v == "churn" || v == "connect" ||
                                       v == "create" || v == "nonreader"))
            o.attack = v;
        else if (a == "--attackers" && number(v, n) && n >= 1)
            o.attackers = static_cast<int>(n);
        else if (a == "--attack-addresses" && number(v, n) && n >= 1 && n <= 60000)
            o.attackAddresses = static_cast<int>(n);
        else if (a == "--attack-protocol" && number(v, n) && n >= ProtocolLimits::kOldestProtocolVersion &&
                 n <= ProtocolLimits::kProtocolVersion)
            o.attackProtocol = static_cast<std::uint32_t>(n);
        else if (a == "--search" && number(v, n) && n >= 2)
            o.search = static_cast<int>(n);
        else if (a == "--idle" && number(v, n) && n >= 0)
            o.idle = static_cast<int>(n);
        else if (a == "--watchers" && number(v, n) && n >= 0)
            o.watchers = static_cast<int>(n);
        else if (a == "--rooms" && number(v, n) && n >= 1)
            o.rooms = static_cast<int>(n);
        else if (a == "--seconds" && number(v, n) && n > 0)
            o.seconds = n;
        else if (a == "--rate" && number(v, n) && n > 0 && n <= 1000)
            o.rate = n;
        else if (a == "--threads" && number(v, n) && n >= 1)
            o.threads = static_cast<int>(n);
        else if (a == "--server-pid" && number(v, n))
            o.serverPid = static_cast<int>(n);
        else
            return false;
    }
    return true;
}

// Needs ascending input. It picks a measured value without interpolating and rounds the index
// down: for 200 values and p = 0.99 the index is 0.99 * 199 = 197.01, so 197. No values give 0.
float percentile(const std::vector<float>& sorted, double p)
{
    if (sorted.empty()) return 0;
    const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[i];
}

// A loopback address of its own for the n-th of a block: 127.B.x.y.
std::string loopback(int block, int n)
{
    // The last byte runs from 1 to 250, so 0 and 255 do not occur in it: n = 249 ends in .0.250
    // and n = 250 in .1.1. n has to stay below 64000 for n / 250 to fit in one byte.
    return "127." + std::to_string(block) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

AttackClient::Mode attackMode(const std::string& kind)
{
    if (kind == "guess") return AttackClient::Mode::Guess;
    if (kind == "random") return AttackClient::Mode::Random;
    if (kind == "churn") return AttackClient::Mode::Churn;
    if (kind == "create") return AttackClient::Mode::Create;
    if (kind == "nonreader") return AttackClient::Mode::NonReader;
    return AttackClient::Mode::Connect;
}

// Players who all search at the same moment, spread over the threads and the nodes given;
// prints searchers=N pairs=P alone=A failed=F.
int runSearch(const Options& o, const std::vector<ServiceUrl>& urls)
{
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards;
    for (int t = 0; t < o.threads; ++t) {
        contexts.push_back(std::make_unique<boost::asio::io_context>(1));
        guards.push_back(boost::asio::make_work_guard(*contexts.back()));
    }
    std::vector<std::unique_ptr<SearchClient>> searchers;
    for (int i = 0; i < o.search; ++i)
        // Each from a loopback address of its own, as players on their own phones; room names
        // of this run only.
        searchers.push_back(std::make_unique<SearchClient>(*contexts[static_cast<std::size_t>(i) % contexts.size()],
                                                           urls[static_cast<std::size_t>(i) % urls.size()], loopback(5, i),
                                                           "search" + std::to_string(::getpid()) + "-" + std::to_string(i)));
    for (auto& s : searchers) s->start();
    std::vector<std::thread> threads;
    for (auto& io : contexts) threads.emplace_back([&io] { io->run(); });
    // Everyone in a room of two, or the time is up. The bound is generous: the run ends as
    // soon as everyone is paired, and an instrumented server on a busy machine is slow.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto settled = [&] {
        for (auto& s : searchers)
            if (s->failed() || s->players() < 2) return false;
        return true;
    };
    while (!settled() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a third player in a room would show by now
    for (auto& g : guards) g.reset();
    for (auto& io : contexts) io->stop();
    for (auto& t : threads) t.join();
    int pairs = 0, alone = 0, failed = 0, crowded = 0;
    for (auto& s : searchers) {
        if (s->failed() || s->room().empty()) {
            if (failed++ < 3) std::fprintf(stderr, "searcher: %s\n", s->failed() ? s->failure().c_str() : "in no room");
        }
        else if (s->players() == 1) {
            if (alone++ < 3) std::fprintf(stderr, "searcher: alone in room %s\n", s->room().c_str());
        }
        else if (s->players() == 2) ++pairs;
        else ++crowded;
    }
    std::printf("searchers=%d pairs=%d alone=%d failed=%d crowded=%d\n", o.search, pairs / 2, alone, failed, crowded);
    return alone == 0 && failed == 0 && crowded == 0 ? 0 : 1;
}

// Polls on the calling thread and tests the condition before the clock, so one that already holds
// returns without sleeping. False means the time ran out; callers that ignore it simply carry on.
template <class Condition>
bool waitFor(Condition done, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kHelp, stderr);
        return 2;
    }
    if (options.urls.empty()) options.urls.push_back("ws://127.0.0.1:7700/");
    std::vector<ServiceUrl> nodes;
    for (const std::string& text : options.urls) {
        ServiceUrl node;
        if (!ServiceUrl::parse(text, node) || node.tls) {
            std::fprintf(stderr, "tavo-rooms-load: --url wants a ws:// address\n");
            return 2;
        }
        nodes.push_back(node);
    }
    if (options.search > 0) return runSearch(options, nodes);
    const ServiceUrl& url = nodes.front();
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    int serverPid = options.serverPid;
    if (serverPid == 0) serverPid = ServerMemory::findListener(static_cast<unsigned short>(std::stoi(url.port)));

    LoadShared shared;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards;
    for (int t = 0; t < options.threads; ++t) {
        contexts.push_back(std::make_unique<boost::asio::io_context>(1));
        guards.push_back(boost::asio::make_work_guard(*contexts.back()));
    }
    std::vector<std::thread> threads;
    std::atomic<bool> stopSpinning{false};
    for (auto& io : contexts) {
        if (options.spin)
            threads.emplace_back([&io, &stopSpinning] {
                while (!stopSpinning.load(std::memory_order_relaxed)) io->poll();
            });
        else
            threads.emplace_back([&io] { io->run(); });
    }

    const int total = options.rooms * 2;
    std::vector<std::unique_ptr<LoadClient>> clients;
    clients.reserve(static_cast<std::size_t>(total));
    for (int r = 0; r < options.rooms; ++r) {
        // Names of this run only, so that several generators can stream beside each other.
        const std::string room = "load" + std::to_string(::getpid()) + "-" + std::to_string(r);
        for (int side = 0; side < 2; ++side) {
            auto& io = *contexts[clients.size() % contexts.size()];
            const ServiceUrl& node = nodes[static_cast<std::size_t>(r + side) % nodes.size()];
            clients.push_back(std::make_unique<LoadClient>(io, node, shared, room, side == 0, options.rate, loopback(1, r)));
        }
        clients[clients.size() - 2]->setPartner(*clients.back());
    }
    // Connect in waves so that the server's accept queue never overflows.
    for (int started = 0; started < total; ++started) {
        waitFor([&] { return started - shared.connected.load() - shared.failed.load() < options.ramp; },
                std::chrono::seconds(60));
        clients[static_cast<std::size_t>(started)]->start();
    }
    const bool allReady = waitFor([&] { return shared.ready.load() + shared.failed.load() >= total; }, std::chrono::seconds(120));
    if (!allReady || shared.failed.load() > 0)
        std::fprintf(stderr, "tavo-rooms-load: %d of %d clients ready, %d failed\n", shared.ready.load(), total,
                     shared.failed.load());

    // The quiet connections are all open before the streams start, so that only what the server
    // does for them while it relays (pings, idle checks) shows in the latencies.
    // Under the share one address may hold of a nearly full server (1 % of 20 000).
    constexpr int kIdlePerAddress = 150;
    AttackClient::Stats idleStats;
    std::vector<std::unique_ptr<AttackClient>> idlers;
    const int idleAddresses = (options.idle + kIdlePerAddress - 1) / kIdlePerAddress;
    for (int i = 0; i < options.idle; ++i) {
        idlers.push_back(std::make_unique<AttackClient>(*contexts[static_cast<std::size_t>(i) % contexts.size()], url,
                                                        AttackClient::Mode::Connect, loopback(4, i % idleAddresses), i,
                                                        idleStats));
        waitFor([&] { return i - idleStats.connected.load() - idleStats.droppedConnections.load() -
                                 idleStats.refusedConnections.load() < options.ramp; },
                std::chrono::seconds(60));
        idlers.back()->start();
    }
    if (options.idle > 0) {
        waitFor([&] { return idleStats.connected.load() + idleStats.droppedConnections.load() +
                                 idleStats.refusedConnections.load() >= options.idle; },
                std::chrono::seconds(120));
        std::fprintf(stderr, "tavo-rooms-load: %lld of %d idle connections open\n", idleStats.connected.load(), options.idle);
    }

    // The attackers start with the streams and stop with them.
    AttackClient::Stats attackStats;
    std::vector<std::unique_ptr<AttackClient>> attackers;
    if (!options.attack.empty()) {
        const int watchers = options.attack == "churn" ? options.watchers : 0;
        for (int i = 0; i < watchers; ++i)
            attackers.push_back(std::make_unique<AttackClient>(*contexts[attackers.size() % contexts.size()], url,
                                                               AttackClient::Mode::Lobby, loopback(3, i), i, attackStats));
        for (int i = 0; i < options.attackers; ++i)
            attackers.push_back(std::make_unique<AttackClient>(*contexts[attackers.size() % contexts.size()], url,
                                                               attackMode(options.attack),
                                                               loopback(2, i % options.attackAddresses), i, attackStats,
                                                               options.attackProtocol));
    }
    const double cpuBefore = ServerMemory::cpuSeconds(serverPid);
    const double rssBefore = ServerMemory::residentMegabytes(serverPid);
    const auto attackStart = std::chrono::steady_clock::now();
    shared.sending = true;
    for (std::size_t i = 0; i < attackers.size(); ++i) {
        attackers[i]->start();
        // Connect in waves so that the server's accept queue never overflows.
        if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    double rssPeak = rssBefore;
    const auto attackEnd = attackStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(options.seconds));
    while (std::chrono::steady_clock::now() < attackEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rssPeak = std::max(rssPeak, ServerMemory::residentMegabytes(serverPid));
    }
    for (auto& a : attackers) a->stop();
    double rssAfterAttack = -1;
    if (options.attack == "nonreader") {
        // Every non-reader gone: the server's memory should come back.
        for (auto& a : attackers) a->close();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        rssAfterAttack = ServerMemory::residentMegabytes(serverPid);
    }
    const double attackSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - attackStart).count();
    shared.sending = false;
    const double cpuAfter = ServerMemory::cpuSeconds(serverPid);
    if (cpuBefore >= 0 && cpuAfter >= 0)
        std::fprintf(stderr, "tavo-rooms-load: the server used %.0f%% of one core while the clients streamed\n",
                     100.0 * (cpuAfter - cpuBefore) / options.seconds);
    const double rss = ServerMemory::residentMegabytes(serverPid);
    // Let everything on its way arrive before counting, so that what is missing is really lost.
    const auto sum = [&clients](auto member) {
        long long count = 0;
        for (const auto& c : clients) count += ((*c).*member).load(std::memory_order_relaxed);
        return count;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    waitFor([&] { return sum(&LoadClient::received) >= sum(&LoadClient::sent); }, std::chrono::seconds(120));
    stopSpinning = true;
    for (auto& g : guards) g.reset();
    for (auto& io : contexts) io->stop();
    for (auto& t : threads) t.join();

    long long updates = 0, lost = 0, reordered = 0;
    std::vector<float> latencies;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const LoadClient& c = *clients[i];
        const LoadClient& partner = *clients[i ^ 1];
        const long long received = c.received.load();
        updates += received;
        reordered += c.reordered;
        // Gaps inside the sequence, and updates the partner sent that never came.
        lost += c.lost + std::max<long long>(0, partner.sent.load() - (received - c.reordered) - c.lost);
        latencies.insert(latencies.end(), c.latenciesMs.begin(), c.latenciesMs.end());
        if (!c.failure.empty() && i < 5) std::fprintf(stderr, "client %zu: %s\n", i, c.failure.c_str());
    }
    std::sort(latencies.begin(), latencies.end());
    char rssText[32];
    if (rss >= 0)
        std::snprintf(rssText, sizeof rssText, "%.1f", rss);
    else
        std::snprintf(rssText, sizeof rssText, "unknown");
    std::printf("rooms=%d connections=%d updates=%lld lost=%lld reordered=%lld p50_ms=%.2f p99_ms=%.2f p999_ms=%.2f "
                "server_rss_mb=%s\n",
                options.rooms, shared.connected.load(), updates, lost, reordered, percentile(latencies, 0.5),
                percentile(latencies, 0.99), percentile(latencies, 0.999), rssText);
    if (!options.attack.empty()) {
        const auto perSecond = [attackSeconds](const std::atomic<long long>& n) {
            return static_cast<double>(n.load()) / attackSeconds;
        };
        std::printf("attack=%s attackers=%d addresses=%d connected=%lld requests_per_s=%.1f lookups_per_s=%.2f hits=%lld "
                    "refused_guesses_per_s=%.1f refused_requests_per_s=%.1f refused_connections=%lld "
                    "dropped_connections=%lld slowest_refusal_ms=%lld lobby_messages_per_s_per_watcher=%.1f "
                    "lobby_kib_per_s_per_watcher=%.1f\n",
                    options.attack.c_str(), options.attackers, options.attackAddresses, attackStats.connected.load(),
                    perSecond(attackStats.requests), perSecond(attackStats.lookups), attackStats.hits.load(),
                    perSecond(attackStats.refusedGuesses), perSecond(attackStats.refusedRequests),
                    attackStats.refusedConnections.load(), attackStats.droppedConnections.load(),
                    attackStats.slowestRefusalMs.load(),
                    options.watchers > 0 ? perSecond(attackStats.lobbyMessages) / options.watchers : 0.0,
                    options.watchers > 0 ? perSecond(attackStats.lobbyBytes) / 1024.0 / options.watchers : 0.0);
        std::printf("attack_extra taken=%lld closed_by_server=%lld server_rss_mb_before=%.1f peak=%.1f after_attackers_left=%.1f\n",
                    attackStats.taken.load(), attackStats.closedByServer.load(), rssBefore, rssPeak, rssAfterAttack);
        if (options.attack == "create") {
            // The streaming rooms are private rooms of two friends: how many of their codes the
            // attack's answers told of.
            int found = 0, streaming = 0;
            for (const auto& c : clients)
                if (c->creates()) {
                    ++streaming;
                    found += static_cast<int>(attackStats.codes.count(c->roomName()));
                }
            std::printf("attack_codes codes_told=%zu of 10000 (%.2f %%) codes_told_per_s=%.1f friends_rooms_found=%d of %d\n",
                        attackStats.codes.size(), static_cast<double>(attackStats.codes.size()) / 100.0,
                        static_cast<double>(attackStats.codes.size()) / attackSeconds, found, streaming);
        }
    }
    return shared.failed.load() == 0 && lost == 0 && reordered == 0 ? 0 : 1;
}
