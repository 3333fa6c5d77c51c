// The online match between two phones over loopback: how many bytes a match puts on the wire
// each second, and how long a tap on one phone takes to set the line's cell on the other.
// Both phones are the whole game on headless services with the real room client, in one
// process; a real tavo-rooms runs on its own thread, and a relay between the clients and the
// server counts every byte that passes.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/multiplayer/TouchHandler_Multiplayer.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "server/rooms/RoomServer.h"
#include "support/HeadlessHost.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plain TCP relay on 127.0.0.1 that forwards every connection to the server and counts
// the bytes in each direction.
class CountingRelay {
public:
    explicit CountingRelay(unsigned short upstream) : m_upstream(upstream)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
            throw std::runtime_error("relay: cannot listen");
        socklen_t n = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CountingRelay()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_fds) ::close(fd);
        ::close(m_listen);
    }
    unsigned short port() const { return m_port; }
    // Client to server, and server to client.
    std::atomic<long long> up{0}, down{0};

private:
    static sockaddr_in loopback(unsigned short port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    void run()
    {
        // m_fds holds pairs: even index the client side, odd index its server side.
        while (!m_stop) {
            std::vector<pollfd> p{{m_listen, POLLIN, 0}};
            for (int fd : m_fds) p.push_back({fd, POLLIN, 0});
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            if (p[0].revents & POLLIN) {
                int client = ::accept(m_listen, nullptr, nullptr);
                int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a = loopback(m_upstream);
                if (client >= 0 && server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    m_fds.push_back(client);
                    m_fds.push_back(server);
                } else {
                    if (client >= 0) ::close(client);
                    if (server >= 0) ::close(server);
                }
                continue;
            }
            for (std::size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const std::size_t k = i - 1;
                const int from = m_fds[k], to = m_fds[k ^ 1];
                char buf[16384];
                const ssize_t got = ::read(from, buf, sizeof buf);
                if (got <= 0) {
                    ::shutdown(to, SHUT_WR);
                    continue;
                }
                (k % 2 == 0 ? up : down) += got;
                for (ssize_t sent = 0; sent < got;) {
                    const ssize_t w = ::write(to, buf + sent, static_cast<std::size_t>(got - sent));
                    if (w <= 0) break;
                    sent += w;
                }
            }
        }
    }
    unsigned short m_upstream;
    unsigned short m_port = 0;
    int m_listen = -1;
    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// tavo-rooms on a free loopback port, on its own thread.
struct Server {
    Server()
    {
        ServerConfig config;
        config.listenHost = "127.0.0.1";
        config.listenPort = 0;
        config.region = "bench";
        // The match runs ten times faster than the wall clock here, its updates with it.
        config.messagesPerSecond = 5000;
        config.messageBurst = 1000;
        server = std::make_unique<RoomServer>(std::move(config), ServerLog(ServerLog::Level::Error));
        std::string error;
        if (!server->open(error)) throw std::runtime_error("bench server: " + error);
        thread = std::thread([this] { server->run(); });
    }
    ~Server()
    {
        server->stop();
        thread.join();
    }
    std::unique_ptr<RoomServer> server;
    std::thread thread;
};

// One phone: the whole game with the real room client, whose clock is the game's frame clock.
struct Phone {
    explicit Phone(const std::string& name)
    {
        rooms = std::make_unique<WebSocketRoomClient>(host.log, [this] { return host.engine.time().unscaledTime; });
        rooms->setNickName(name);
        host.services.rooms = rooms.get();
        host.engine.addPoller([this] { rooms->poll(); });
    }
    Tavo_Array_Multiplayer& online() { return host.world.records.online; }
    bool master() const { return rooms->isMasterClient(); }
    // Taps the first free line in reading order when it is this phone's turn and none of its
    // lines is being drawn; writes which cell it tapped.
    bool tapFirstFree(bool& horizontal, int& row, int& col)
    {
        auto& o = online();
        const PlayerTurn own = master() ? PlayerTurn::player1 : PlayerTurn::player2;
        if (host.sceneName() != "Multiplayer" || o.mTurn != own || o.drawLineH || o.drawLineV) return false;
        auto* touch = host.engine.scene().findComponent<TouchHandler_Multiplayer>();
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (o.LineH[r][c] == 0) {
                    touch->LineH(std::to_string(r) + "," + std::to_string(c));
                    horizontal = true, row = r, col = c;
                    return true;
                }
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                if (o.LineV[r][c] == 0) {
                    touch->LineV(std::to_string(r) + "," + std::to_string(c));
                    horizontal = false, row = r, col = c;
                    return true;
                }
        return false;
    }
    HeadlessHost host;
    std::unique_ptr<WebSocketRoomClient> rooms;
};

// Two phones in one room of a server reached through the relay, both on "Multiplayer".
struct Match {
    Server server;
    CountingRelay relay{server.server->port()};
    Phone a{"A"}, b{"B"};

    Match()
    {
        RoomServiceConfig config{"ws://127.0.0.1:" + std::to_string(relay.port()) + "/", "bench", "1", {}};
        a.rooms->connect(config);
        b.rooms->connect(config);
        until([&] { return a.rooms->isConnected() && b.rooms->isConnected(); });
        a.rooms->createRoom("Bench", RoomOptions{});
        until([&] { return a.rooms->isInRoom(); });
        b.rooms->joinRoom("Bench");
        until([&] { return b.rooms->isInRoom(); });
        a.host.engine.loadSceneNow("Multiplayer");
        b.host.engine.loadSceneNow("Multiplayer");
        until([&] { return a.rooms->networkObjects().size() == 2 && b.rooms->networkObjects().size() == 2; });
        frames(30);
    }
    void frame()
    {
        a.host.frames(1);
        b.host.frames(1);
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until done(), each 1/60 s of game time taking 1/(60 speed) s of wall clock.
    template <class F>
    void until(F done, double speed = kFastForward)
    {
        auto next = Clock::now();
        const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60 / speed));
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (!done()) {
            if (Clock::now() > deadline) throw std::runtime_error("online bench: a step did not finish");
            frame();
            next += step;
            std::this_thread::sleep_until(next);
        }
    }
    // The speed at which the parts between measurements run.
    static constexpr double kFastForward = 10;
    bool over() { return a.host.sceneName() == "GameOver" && b.host.sceneName() == "GameOver"; }
};

// A whole match, both phones drawing the first free line whenever it is their turn; frames
// run ten times faster than the wall clock, and the wire is measured per second of game time.
void BM_OnlineMatchWireBytes(benchmark::State& state)
{
    for (auto _ : state) {
        Match m;
        const long long up0 = m.relay.up, down0 = m.relay.down;
        const std::uint64_t frame0 = m.a.host.engine.time().frameCount;
        bool h = false;
        int r = 0, c = 0;
        m.until([&] {
            m.a.tapFirstFree(h, r, c);
            m.b.tapFirstFree(h, r, c);
            return m.over();
        });
        const double seconds = static_cast<double>(m.a.host.engine.time().frameCount - frame0) / 60.0;
        const double up = static_cast<double>(m.relay.up - up0), down = static_cast<double>(m.relay.down - down0);
        state.counters["match_s"] = seconds;
        state.counters["up_B_per_s_both"] = up / seconds;
        state.counters["down_B_per_s_both"] = down / seconds;
        state.counters["B_per_s_per_phone"] = (up + down) / 2 / seconds;
        state.counters["score_sum"] = m.a.online().score1 + m.a.online().score2;
    }
}
BENCHMARK(BM_OnlineMatchWireBytes)->Iterations(1)->Unit(benchmark::kMillisecond);

// One tap on the phone whose turn it is, until the line's cell is set on the other phone, at
// 60 frames a second of wall clock; between measurements the match runs ten times faster.
void BM_TapToCellLatency(benchmark::State& state)
{
    Match m;
    std::vector<double> ms;
    int tap = 0;
    for (auto _ : state) {
        bool h = false;
        int r = 0, c = 0;
        Phone* mover = nullptr;
        auto free = [](Phone& p) {
            auto& o = p.online();
            return o.mTurn == (p.master() ? PlayerTurn::player1 : PlayerTurn::player2) && !o.drawLineH && !o.drawLineV;
        };
        m.until([&] { return free(m.a) || free(m.b) || m.over(); });
        // A player taps at any moment: spread the taps over the 0.1 s between two updates.
        const int pause = tap++ % 6;
        m.until([&, n = 0]() mutable { return n++ >= pause; }, 1.0);
        if (m.a.tapFirstFree(h, r, c)) mover = &m.a;
        else if (m.b.tapFirstFree(h, r, c)) mover = &m.b;
        if (!mover) break;
        Phone& other = mover == &m.a ? m.b : m.a;
        const auto t0 = Clock::now();
        m.until([&] { return (h ? other.online().LineH[r][c] : other.online().LineV[r][c]) != 0; }, 1.0);
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(took);
        ms.push_back(took * 1000);
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["min_ms"] = ms.front();
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
}
BENCHMARK(BM_TapToCellLatency)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
