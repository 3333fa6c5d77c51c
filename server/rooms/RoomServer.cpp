/*
 * Takes client connections on a loop of its own and deals them out in turn to a fixed set of room
 * threads, each with its own loop. A new socket is checked and counted under the mutex of m_limits
 * on the accepting side, then posted to its thread, where its session is built. open() prepares
 * everything (connection cap, TLS, listener, metrics, directories) and must succeed before run(),
 * which blocks until the loops end. Stopping starts in beginStop(), from a signal or stop(), and
 * passes to each loop by a post. The destructor then drains what is still queued.
 */
#include "server/rooms/RoomServer.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <boost/asio/post.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "server/rooms/WebSocketSession.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

using PlainSession = WebSocketSession<beast::websocket::stream<OrderedWriteSocket>>;
using TlsSession = WebSocketSession<beast::websocket::stream<asio::ssl::stream<OrderedWriteSocket>>>;

namespace {
// Descriptors kept free beside the connections: refusals being answered, the listeners, the
// metrics scrapes, log files and the like.
constexpr std::size_t kSpareDescriptors = 128;
// Used when the configuration leaves the cap at 0, and lowered further if the descriptor limit
// does not allow so many.
constexpr std::size_t kDefaultMaxConnections = 20000;

// The constructor passes its configuration through here first, so the loop that makes the threads
// runs at least once and m_threads.front(), used all over this class, exists.
ServerConfig withThreads(ServerConfig config)
{
    if (config.threads == 0) config.threads = RoomServer::usableCores();
    return config;
}
}  // namespace

std::size_t RoomServer::usableCores()
{
    // The affinity mask counts the cores this process may run on, not those of the machine: pinned
    // to 2 cores of 16, it gives 2. The call can fail, for instance where the machine has more
    // cores than a cpu_set_t holds. The fallback may itself answer 0 for "unknown", hence the
    // floor of 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

RoomServer::RoomServer(ServerConfig config, ServerLog log)
    : m_config(withThreads(std::move(config))), m_log(std::move(log)), m_limits(m_config),
      m_memoryTrim(MemoryTrim::Settings{m_config.trimMemoryAfter, std::chrono::seconds(5)})
{
    // m_threads is handed to each RoomThread while it is still being filled, so a RoomThread's
    // constructor cannot count on finding the others in it.
    for (std::size_t i = 0; i < m_config.threads; ++i)
        m_threads.push_back(std::make_unique<RoomThread>(i, m_threads, m_config, m_log, m_limits));
    m_acceptor.emplace(m_acceptIo.get_executor());
    m_retryTimer.emplace(m_acceptIo);
    m_memoryTimer.emplace(m_acceptIo);
}

// Keeps --max-connections clearly below the descriptor limit, so that accept never runs out
// of descriptors and every connection over a cap can still be answered.
bool RoomServer::settleConnectionCap(std::string& error)
{
    // The soft limit is the one that counts, as it is what makes accept fail. If it cannot be
    // read, 1024 is assumed; an unlimited one is taken as 1048576, so that the sums below stay
    // ordinary numbers.
    rlimit limit{};
    std::size_t descriptors = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0)
        descriptors = limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
    // Refused connections hold a descriptor too while they are answered, so they are set aside
    // along with the spare ones. With a limit of 1024 and 64 refusals in flight, the reserve is
    // 192 and 832 connections fit.
    const std::size_t reserve = m_config.maxRefusalsInFlight + kSpareDescriptors;
    // Leaves room for at least 17 connections, and also keeps the unsigned subtraction below from
    // wrapping round when the reserve is larger than the limit.
    if (descriptors <= reserve + 16) {
        error = "the descriptor limit (" + std::to_string(descriptors) + ") is too low: raise ulimit -n";
        return false;
    }
    const std::size_t fits = descriptors - reserve;
    // A cap of 0 means "choose for me": with 832 that fit, the result is 832, and with 50000 it is
    // the default of 20000. A cap that was asked for but does not fit is lowered with a logged
    // error instead of stopping the start.
    if (m_config.maxConnections == 0) {
        m_config.maxConnections = std::min(kDefaultMaxConnections, fits);
    } else if (m_config.maxConnections > fits) {
        m_log.error("--max-connections " + std::to_string(m_config.maxConnections) + " does not fit the descriptor limit " +
                    std::to_string(descriptors) + "; using " + std::to_string(fits));
        m_config.maxConnections = fits;
    }
    m_log.info("descriptor limit " + std::to_string(descriptors) + ", at most " + std::to_string(m_config.maxConnections) +
               " connections, " + std::to_string(m_config.maxConnectionsPerAddress) + " per address");
    return true;
}


// The threads have stopped (or never ran). What is left in their loops (sessions' last
// handlers, sessions on their way to another thread) runs out here before anything is
// destroyed: a session's pieces may belong to the loops of two threads.
RoomServer::~RoomServer()
{
    boost::system::error_code ignored;
    // Closing the acceptor and cancelling the timer makes their waiting handlers ready, so that
    // the polling below runs them while the members they use still exist.
    if (m_acceptor) m_acceptor->close(ignored);
    if (m_memoryTimer) m_memoryTimer->cancel();
    // A handler run on one loop may post to another that was already polled, so the loops are
    // polled in rounds until a whole round runs nothing. The bound of 100 ends it even if handlers
    // keep posting new ones. restart() is needed because a loop that has stopped would return from
    // poll() without running anything.
    for (int round = 0; round < 100; ++round) {
        std::size_t ran = 0;
        m_acceptIo.restart();
        ran += m_acceptIo.poll();
        for (auto& t : m_threads) {
            t->io().restart();
            ran += t->io().poll();
        }
        if (ran == 0) break;
    }
    // The order matters: the metrics callback reads m_directory, and each thread directory was
    // given a plain pointer to it, so both go before it does.
    m_metricsEndpoint.reset();
    m_threadDirectories.clear();
    m_directory.reset();
    m_signals.reset();
    m_memoryTimer.reset();
    m_retryTimer.reset();
    m_acceptor.reset();
}

// Called from open() once the listener is bound and TLS is set up, because the URL made below
// needs m_port and m_tls.
bool RoomServer::openDirectory(std::string& error)
{
    ClusterSettings settings;
    if (!RedisUrl::parse(m_config.redisUrl, settings.redis)) {
        error = "--redis wants redis://[:PASSWORD@]HOST[:PORT][/DB]";
        return false;
    }
    // A password from the file replaces one given in the URL.
    if (!m_config.redisPasswordFile.empty()) {
        std::ifstream in(m_config.redisPasswordFile);
        std::string password;
        if (!in || !std::getline(in, password) || password.empty()) {
            error = "cannot read a password from the first line of " + m_config.redisPasswordFile;
            return false;
        }
        // getline removes only the newline, so a file with Windows line ends would leave a
        // carriage return at the end of the password.
        if (!password.empty() && password.back() == '\r') password.pop_back();
        settings.redis.password = password;
    }
    settings.publicUrl = m_config.publicUrl;
    if (settings.publicUrl.empty()) {
        boost::system::error_code ec;
        const auto address = asio::ip::make_address(m_config.listenHost, ec);
        if (ec || address.is_unspecified()) {
            error = "--redis needs --public-url when listening on every address";
            return false;
        }
        const std::string host = address.is_v6() ? "[" + m_config.listenHost + "]" : m_config.listenHost;
        settings.publicUrl = (m_tls ? "wss://" : "ws://") + host + ":" + std::to_string(m_port) + "/";
    }
    settings.nodeTtl = m_config.nodeTtl;
    // A fifth of the time a node entry lives, so that several heartbeats fit into it, but never
    // more often than every 100 ms: 10 s gives 2 s, while 300 ms would give 60 ms and is raised to
    // 100 ms.
    settings.heartbeat = std::max(std::chrono::milliseconds(100), m_config.nodeTtl / 5);
    m_directory = std::make_unique<ClusterDirectory>(settings, io0(), m_log);
    m_directory->start();
    return true;
}

bool RoomServer::open(std::string& error)
{
    // Comes first because it settles maxConnections, which admission and the metrics read later.
    // Each step that fails leaves its reason in error and returns false before any thread is
    // started or any accept is asked for.
    if (!settleConnectionCap(error)) return false;
    if (m_config.useTls()) {
        if (m_config.tlsCertFile.empty() || m_config.tlsKeyFile.empty()) {
            error = "TLS needs both --tls-cert and --tls-key";
            return false;
        }
        m_tls.emplace(asio::ssl::context::tls_server);
        // tls_server by itself negotiates any version the library offers; ruling out the old ones
        // leaves TLS 1.2 and newer.
        m_tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        boost::system::error_code ec;
        m_tls->use_certificate_chain_file(m_config.tlsCertFile, ec);
        if (ec) {
            error = "cannot load the TLS certificate chain " + m_config.tlsCertFile + ": " + ec.message();
            return false;
        }
        m_tls->use_private_key_file(m_config.tlsKeyFile, asio::ssl::context::pem, ec);
        if (ec) {
            error = "cannot load the TLS private key " + m_config.tlsKeyFile + ": " + ec.message();
            return false;
        }
    }
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(m_config.listenHost, ec);
    if (ec) {
        error = "not an IP address: " + m_config.listenHost;
        return false;
    }
    const tcp::endpoint endpoint(address, m_config.listenPort);
    // Each step runs only if the one before it succeeded, so ec still holds the first failure when
    // it is reported. reuse_address has to be set before bind: it lets a restarted server take its
    // port again while old connections linger in TIME_WAIT.
    m_acceptor->open(endpoint.protocol(), ec);
    if (!ec) m_acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m_acceptor->bind(endpoint, ec);
    if (!ec) m_acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + m_config.listenHost + ":" + std::to_string(m_config.listenPort) + ": " + ec.message();
        return false;
    }
    // Read back from the socket, because with a configured port of 0 the system picks one. The log
    // and the derived public URL need the real number.
    m_port = m_acceptor->local_endpoint().port();
    m_log.info("listening on " + m_config.listenHost + ":" + std::to_string(m_port) + " for region " + m_config.region +
               (m_tls ? " with TLS" : " without TLS") + " on " + std::to_string(m_threads.size()) +
               (m_threads.size() == 1 ? " thread" : " threads"));
    if (!m_config.metricsHost.empty()) {
        std::string token;
        if (!m_config.metricsTokenFile.empty()) {
            std::ifstream in(m_config.metricsTokenFile);
            if (!in || !std::getline(in, token) || token.empty()) {
                error = "cannot read a token from the first line of " + m_config.metricsTokenFile;
                return false;
            }
            if (token.back() == '\r') token.pop_back();
        }
        // A host that is not a numeric address counts as not loopback, so "localhost" without a
        // token gets the warning too. It is only a warning: the endpoint is opened all the same.
        boost::system::error_code addressError;
        const auto metricsAddress = asio::ip::make_address(m_config.metricsHost, addressError);
        if (token.empty() && (addressError || !metricsAddress.is_loopback()))
            m_log.error("warning: the metrics on " + m_config.metricsHost +
                        " are open to anyone who reaches that address; give --metrics-token-file");
        m_metricsEndpoint.emplace(io0(), [this] { return metricsText(); }, token);
        if (!m_metricsEndpoint->open(m_config.metricsHost, m_config.metricsPort, error)) return false;
        m_log.info("metrics on http://" + m_config.metricsHost + ":" + std::to_string(m_metricsEndpoint->port()) + "/metrics");
    }
    if (!m_config.redisUrl.empty() && !openDirectory(error)) return false;
    // With several threads, each host gets a ThreadDirectory of its own, which links the threads
    // through m_shared and also reaches the cluster's directory when there is one. A single thread
    // has no siblings to ask and uses the cluster's directory directly, or none at all.
    if (m_threads.size() > 1) {
        m_shared = std::make_unique<SharedDirectory>(m_threads.size());
        for (auto& t : m_threads) {
            m_threadDirectories.push_back(std::make_unique<ThreadDirectory>(t->index(), t->io(), *m_shared,
                                                                            m_directory.get(), &io0()));
            // The host keeps a plain pointer. It stays good while the vector grows, since the
            // vector moves the unique_ptrs and not the directories they own.
            t->host().setDirectory(m_threadDirectories.back().get());
        }
        if (m_directory)
            m_directory->setLobbySink([shared = m_shared.get()](const std::string& version,
                                                                const std::vector<RoomListEntry>& changes) {
                shared->otherNodesChanged(version, changes);
            });
    } else if (m_directory) {
        m_threads.front()->host().setDirectory(m_directory.get());
    }
    // The hosts must have their directories by now. The accept and the memory timer started next
    // only queue work on m_acceptIo; their handlers wait for run().
    for (auto& t : m_threads) t->start();
    accept();
    checkMemory();
    return true;
}

// Gives the figures in the Prometheus text format. It is called on the metrics endpoint's loop
// while the other threads keep working, so the figures are not one snapshot: two of them may stem
// from slightly different moments.
std::string RoomServer::metricsText() const
{
    std::ostringstream out;
    const auto metric = [&out](const char* type, const char* name, const char* help, auto value) {
        out << "# HELP tavo_rooms_" << name << ' ' << help << "\n# TYPE tavo_rooms_" << name << ' ' << type
            << "\ntavo_rooms_" << name << ' ' << value << '\n';
    };
    // Each figure is the sum over the threads.
    const auto sum = [this](auto read) {
        // The total takes the type that read returns; the call inside decltype is never carried
        // out. This is why read must return a plain value and not an atomic or a reference.
        decltype(read(*m_threads.front())) total{};
        for (const auto& t : m_threads) total += read(*t);
        return total;
    };
    // Takes a pointer to a member, so one helper serves all the plain counters. Relaxed loads are
    // enough because no figure is used to draw conclusions about other data.
    const auto counter = [&sum](std::atomic<std::uint64_t> ServerMetrics::*field) {
        return sum([field](RoomThread& t) { return (t.metrics().*field).load(std::memory_order_relaxed); });
    };
    std::size_t addresses = 0;
    {
        // The address table is changed under this mutex, so even its size is read under it. The
        // lock is dropped before the text is built, to hold up the accepting thread as briefly as
        // possible.
        std::lock_guard<std::mutex> lock(m_limits.mutex);
        addresses = m_limits.addresses.size();
    }
    metric("gauge", "rooms", "Rooms that exist now.", sum([](RoomThread& t) { return t.host().roomCount(); }));
    if (m_directory)
        metric("gauge", "directory_up", "1 while the shared directory in Redis is reachable.", m_directory->up() ? 1 : 0);
    metric("gauge", "threads", "Threads serving rooms.", m_threads.size());
    metric("gauge", "connections", "Open connections, those being refused included.",
           sum([](RoomThread& t) { return t.connectionCount(); }));
    metric("gauge", "connections_handshaking", "Connections not yet welcomed.", m_limits.handshaking.load());
    metric("gauge", "players", "Upgraded connections the room logic knows.",
           sum([](RoomThread& t) { return t.host().playerCount(); }));
    metric("gauge", "addresses", "Network addresses the server keeps limits for.", addresses);
    metric("gauge", "max_connections", "The connection cap in force.", m_config.maxConnections);
    metric("gauge", "messages_in_per_second", "Client messages read over the last second.",
           sum([](RoomThread& t) { return t.metrics().messagesInPerSecond.load(); }));
    metric("gauge", "messages_out_per_second", "Messages written to clients over the last second.",
           sum([](RoomThread& t) { return t.metrics().messagesOutPerSecond.load(); }));
    metric("counter", "messages_in_total", "Client messages read.", counter(&ServerMetrics::messagesIn));
    metric("counter", "messages_out_total", "Messages written to clients.", counter(&ServerMetrics::messagesOut));
    metric("counter", "queue_drops_total", "Connections dropped because they did not keep up with their messages.",
           counter(&ServerMetrics::queueDrops));
    metric("counter", "accept_errors_total", "Failed accepts (out of descriptors, mostly).",
           counter(&ServerMetrics::acceptErrors));
    metric("counter", "rooms_expired_total", "Private rooms closed because nobody joined them in time.",
           counter(&ServerMetrics::roomsExpired));
    metric("counter", "rooms_idle_closed_total", "Rooms closed because their players sent no game message for the idle time.",
           counter(&ServerMetrics::roomsIdleClosed));
    metric("counter", "refusals_closed_at_once_total",
           "Connections over a cap answered 503 straight from the accept, with too many refusals under way.",
           counter(&ServerMetrics::refusalsClosedAtOnce));
    // Written by hand because this metric has one sample per reason, told apart by a label, while
    // the HELP and TYPE lines may appear only once for all of them.
    out << "# HELP tavo_rooms_refusals_total Connections and requests refused, by reason.\n"
           "# TYPE tavo_rooms_refusals_total counter\n";
    // Refusal::Count marks the end of the reasons, so a new reason has to stand before it to show
    // up here.
    for (std::size_t i = 0; i < static_cast<std::size_t>(ServerMetrics::Refusal::Count); ++i)
        out << "tavo_rooms_refusals_total{reason=\"" << ServerMetrics::name(static_cast<ServerMetrics::Refusal>(i))
            << "\"} " << sum([i](RoomThread& t) { return t.metrics().refusals[i].load(std::memory_order_relaxed); })
            << '\n';
    return out.str();
}


void RoomServer::stopOnSignals()
{
    m_signals.emplace(io0(), SIGINT, SIGTERM);
    // beginStop() cancels this wait when the stop came another way; the handler then gets an error
    // and does nothing.
    m_signals->async_wait([this](boost::system::error_code ec, int) {
        if (!ec) beginStop();
    });
}

void RoomServer::run()
{
    // The accepting loop ends by itself once beginStop() closed the acceptor and its timers.
    std::thread accepting([this] { m_acceptIo.run(); });
    std::vector<std::thread> others;
    // Starts at 1 because the first room thread runs on the calling thread, just below. run()
    // therefore returns only when every room loop and the accepting loop have ended.
    for (std::size_t i = 1; i < m_threads.size(); ++i) others.emplace_back([t = m_threads[i].get()] { t->run(); });
    m_threads.front()->run();
    for (auto& t : others) t.join();
    accepting.join();
}

// May be called from any thread: the work is posted to the loop that also handles the signals, so
// m_stopping is touched by one thread only and needs no lock.
void RoomServer::stop()
{
    asio::post(io0(), [this] { beginStop(); });
}

// On the accepting thread, about once a second: when many connections have gone since the
// last time (MemoryTrim says when), each room thread first gives back the spare capacity of its
// containers on its own loop, and the last of them has the free memory handed back here.
void RoomServer::checkMemory()
{
    if (m_acceptStopped) return;
    if (m_memoryTrim.due(m_limits.connections.load(std::memory_order_relaxed), std::chrono::steady_clock::now())) {
        // Shared by the posted handlers and freed with the last of them. fetch_sub returns the
        // value before the subtraction, so with three threads they see 3, 2 and 1, and the one
        // that sees 1 knows that the others are done.
        auto waiting = std::make_shared<std::atomic<std::size_t>>(m_threads.size());
        for (auto& t : m_threads)
            asio::post(t->io(), [this, t = t.get(), waiting] {
                t->releaseSpare();
                if (waiting->fetch_sub(1) == 1) asio::post(m_acceptIo, [this] { handBackMemory(); });
            });
    }
    // Armed again after each check, whether or not memory is being released; a cancelled wait ends
    // the chain.
    m_memoryTimer->expires_after(std::chrono::seconds(1));
    m_memoryTimer->async_wait([this](boost::system::error_code ec) {
        if (!ec) checkMemory();
    });
}

void RoomServer::handBackMemory()
{
    // Checked again, since the room threads may finish their part only after the accepting side
    // has stopped.
    if (m_acceptStopped) return;
    const MemoryTrim::Result result = MemoryTrim::handBack();
    if (result.supported)
        m_log.info("many connections left: free memory handed back to the system in " +
                   std::to_string(result.took.count()) + " us (" + std::to_string(m_limits.connections.load()) +
                   " connections open)");
}

// Each connection goes to the next thread in turn; the socket is made on that thread's loop,
// and its session is made on that thread, so that what it holds is that thread's memory.
void RoomServer::accept()
{
    // Keeps one accept waiting at a time. Each way out of onAccept() must therefore call accept()
    // again or arm the retry timer, or the server takes no more connections; the exception is the
    // way out after a stop. m_nextThread runs 0, 1, 2, 0 with three threads.
    RoomThread& target = *m_threads[m_nextThread];
    m_nextThread = (m_nextThread + 1) % m_threads.size();
    m_acceptor->async_accept(target.io(), [this, &target](boost::system::error_code ec, Socket socket) {
        onAccept(ec, std::move(socket), target);
    });
}

void RoomServer::onAccept(boost::system::error_code ec, Socket socket, RoomThread& target)
{
    // Returning without a new accept leaves m_acceptIo without work, which is what lets its run()
    // end.
    if (m_acceptStopped) return;
    if (ec) {
        // Usually out of descriptors: back off (10 ms, doubling to a second) instead of spinning,
        // and say so once a second at most.
        ++m_acceptErrors;
        ++m_threads.front()->metrics().acceptErrors;
        // A successful accept sets the wait back to 0, and twice 0 is still 0, so the lower bound
        // supplies the first 10 ms. Then come 20, 40 and so on to 640, and 1280 is cut to 1000.
        m_acceptBackoff = std::clamp(m_acceptBackoff * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
        const auto now = std::chrono::steady_clock::now();
        // The message gives the number of failures since the last one logged, so those passed over
        // in silence are still counted.
        if (now - m_lastAcceptErrorLog >= std::chrono::seconds(1)) {
            m_log.error("accept failed: " + ec.message() + " (" + std::to_string(m_acceptErrors - m_acceptErrorsLogged) +
                        " times); waiting " + std::to_string(m_acceptBackoff.count()) + " ms");
            m_lastAcceptErrorLog = now;
            m_acceptErrorsLogged = m_acceptErrors;
        }
        m_retryTimer->expires_after(m_acceptBackoff);
        m_retryTimer->async_wait([this](boost::system::error_code e) {
            if (!e && !m_acceptStopped) accept();
        });
        return;
    }
    m_acceptBackoff = std::chrono::milliseconds(0);
    boost::system::error_code endpointError;
    const tcp::endpoint peer = socket.remote_endpoint(endpointError);
    // The client may already be gone by the time its socket is looked at; without an address there
    // is nothing to hold limits against, so it is dropped uncounted.
    if (endpointError) {
        socket.close(endpointError);
        return accept();
    }
    const std::string key = AddressBook::keyOf(peer.address());
    std::string refusal;
    std::string atOnce;
    AddressEntry* address = nullptr;
    {
        // Checking the limits and counting the connection happen under one hold of the lock.
        // Otherwise a change made by another thread in between could make the decision rest on old
        // numbers.
        std::lock_guard<std::mutex> lock(m_limits.mutex);
        // The pointer is used after the lock is released and is passed on to the session, so the
        // address book must keep this entry in place meanwhile.
        address = &m_limits.addresses.entry(key, std::chrono::steady_clock::now());
        refusal = refusalFor(*address);
        // The swap moves the reason to atOnce and leaves refusal empty, so below, a filled atOnce
        // has to be tested before refusal: an empty refusal alone does not mean the connection was
        // admitted.
        if (!refusal.empty() && m_limits.refusing >= m_config.maxRefusalsInFlight) {
            // Too many refusals under way for a session each: this one is answered from here.
            refusal.swap(atOnce);
        }
        if (!atOnce.empty()) {
            // counted nowhere: it is answered and closed below
        } else if (!refusal.empty()) {
            // A refused connection counts in both totals, so connections minus refusing is always
            // the number admitted. The address's own counts are left alone, and a refusal does not
            // use up its share.
            ++m_limits.connections;
            ++m_limits.refusing;
        } else {
            ++m_limits.connections;
            ++address->connections;
            ++address->handshaking;
            ++m_limits.handshaking;
        }
    }
    if (!atOnce.empty()) {
        answerAtOnce(socket, atOnce);
        return accept();
    }
    // Small messages go out at once instead of waiting to be joined with later ones. A failure to
    // set this or the buffer size is ignored: the connection works without them.
    socket.set_option(tcp::no_delay(true), endpointError);
    // A fixed send buffer: what the kernel holds for a client that does not read is bounded
    // too (autotuning would let it grow to megabytes), and the queue cap is reached soon after.
    if (m_config.socketSendBuffer > 0)
        socket.set_option(asio::socket_base::send_buffer_size(static_cast<int>(m_config.socketSendBuffer)), endpointError);
    const std::uint64_t id = m_nextId++;
    // The lambda owns the socket and the reason until it runs, and is mutable so that it can move
    // both into the session.
    asio::post(target.io(), [this, &target, id, peer, address, refusal = std::move(refusal),
                             socket = std::move(socket)]() mutable {
        const std::string remote = peer.address().to_string() + ":" + std::to_string(peer.port());
        // Must be read before the reason is moved into the session, since a moved-from string no
        // longer tells.
        const bool refusing = !refusal.empty();
        std::shared_ptr<SessionBase> session;
        if (m_tls)
            session = std::make_shared<TlsSession>(id, remote, TlsSession::Context{m_config, m_log, target}, *address,
                                                   std::move(refusal), std::move(socket), *m_tls);
        else
            session = std::make_shared<PlainSession>(id, remote, PlainSession::Context{m_config, m_log, target},
                                                     *address, std::move(refusal), std::move(socket));
        target.startSession(id, session, *address, refusing);
    });
    accept();
}

// The 503 without a session, for a burst beyond the refusals under way: what the client sent
// is read first and again after the answer, so that the close is a FIN after the 503 and not
// a reset that would take the answer with it. Nothing here waits.
void RoomServer::answerAtOnce(Socket& socket, const std::string& reason)
{
    ++m_threads.front()->metrics().refusalsClosedAtOnce;
    boost::system::error_code ec;
    if (m_tls) {  // no plain-text answer fits before a TLS handshake
        socket.close(ec);
        return;
    }
    // This runs on the accepting thread, so a read or write that blocked would hold up all new
    // connections.
    socket.non_blocking(true, ec);
    const auto drain = [&socket] {
        boost::system::error_code e;
        std::array<char, 4096> scratch;
        // At most four reads of 4096 bytes, 16 KB in each drain, so a client that keeps sending
        // cannot keep the loop here.
        for (int i = 0; i < 4 && socket.available(e) > 0 && !e; ++i) socket.read_some(asio::buffer(scratch), e);
    };
    drain();
    const std::string response = "HTTP/1.1 503 Service Unavailable\r\nServer: tavo-rooms\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\nRetry-After: 10\r\nConnection: close\r\n"
                                 "Content-Length: " + std::to_string(reason.size()) + "\r\n\r\n" + reason;
    // A single attempt is enough for so short an answer, as nothing has yet been written to this
    // socket and its send buffer is empty.
    socket.write_some(asio::buffer(response), ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
    drain();
    socket.close(ec);
}

// Returns the reason for a refusal, or an empty string to admit. The caller must hold the mutex of
// m_limits. The first limit that is hit decides, and it alone is counted, so a full server is
// reported before anything about the address.
std::string RoomServer::refusalFor(const AddressEntry& address)
{
    using Refusal = ServerMetrics::Refusal;
    ServerMetrics& m_metrics = m_threads.front()->metrics();
    // Refusals under way do not fill places: with a cap of 100, 104 connections of which 5 are
    // being refused leave 99 admitted, and one more gets in.
    if (m_limits.connections - m_limits.refusing >= m_config.maxConnections) {
        m_metrics.refuse(Refusal::ServerFull);
        return "the server is full; try again later";
    }
    if (address.connections >= m_config.maxConnectionsPerAddress) {
        m_metrics.refuse(Refusal::AddressConnections);
        return "too many connections from this network address";
    }
    // Near full, an address that already holds its share waits: 40 addresses cannot take the
    // last places from everybody else.
    const std::size_t open = m_limits.connections - m_limits.refusing;
    // With a cap of 1000, a busyShare of 0.9 and an addressShare of 0.025, this starts at 900 open
    // connections and turns away addresses that hold 25 or more. The floor of 1 means that an
    // address with no connection yet is never refused here, however small the share works out.
    if (static_cast<double>(open) >= m_config.busyShare * static_cast<double>(m_config.maxConnections) &&
        static_cast<double>(address.connections) >= std::max(1.0, m_config.addressShare * static_cast<double>(m_config.maxConnections))) {
        m_metrics.refuse(Refusal::AddressShare);
        return "the server is nearly full and this network address holds its share; try again later";
    }
    if (address.handshaking >= m_config.maxHandshakesPerAddress) {
        m_metrics.refuse(Refusal::AddressHandshakes);
        return "too many connections from this network address are still connecting";
    }
    return {};
}

void RoomServer::beginStop()
{
    // A signal and a call of stop() can both lead here; the second one changes nothing.
    if (m_stopping) return;
    m_stopping = true;
    m_log.info("stopping; saying goodbye to " + std::to_string(m_limits.connections.load()) + " connections");
    // The acceptor and its timers are used on the accepting loop and are not made for use from two
    // threads at once, so they are closed there. The flag is set first, so that the handlers woken
    // by the closing see it and do not start another accept.
    asio::post(m_acceptIo, [this] {
        m_acceptStopped = true;
        boost::system::error_code ignored;
        m_acceptor->close(ignored);
        m_retryTimer->cancel();
        m_memoryTimer->cancel();
    });
    if (m_directory) m_directory->stop();
    if (m_metricsEndpoint) m_metricsEndpoint->close();
    if (m_signals) m_signals->cancel();
    // Each room thread says goodbye to its own connections on its own loop. run() returns once
    // these loops have ended.
    for (auto& t : m_threads) asio::post(t->io(), [t = t.get()] { t->beginStop(); });
}
