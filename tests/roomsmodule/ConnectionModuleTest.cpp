/*
 * Shows that the socket module and OpenSSL enter the process with the first connect call and not
 * earlier, by searching the process's own memory map before and after it. A child process running
 * the real server then proves that the loaded module carries a connection.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/device/RecordingLog.h"
#include "platform/rooms/RoomServiceConfig.h"
#include "platform/rooms/WebSocketRoomClient.h"

namespace {

bool mapped(const std::string& library)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library) != std::string::npos) return true;
    return false;
}

// Binding to port 0 makes the kernel choose a free port, which getsockname reads back. The socket
// is closed before returning so that the server can bind the same port.
unsigned short freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// The real tavo-rooms program on loopback, for one test.
struct RoomsProcess {
    pid_t pid = -1;
    // Initialised before the constructor body runs, so the address is already set when fork copies
    // the process, and parent and child agree on it.
    std::string listen = "127.0.0.1:" + std::to_string(freePort());
    RoomsProcess()
    {
        pid = ::fork();
        // execl returns only when it fails; _exit then ends the child at once, before it can go on
        // running the tests as a second copy.
        if (pid == 0) {
            ::execl(TAVO_ROOMS_BINARY, TAVO_ROOMS_BINARY, "--listen", listen.c_str(), "--region", "test", "--log-level",
                    "quiet", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~RoomsProcess()
    {
        // After a failed fork pid is -1, and kill(-1) would signal every process this user may
        // signal. waitpid reaps the child so no zombie stays.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace

// The game's room client starts without OpenSSL: its socket code is a module loaded at the
// first connection, which then works as when linked in.
TEST(RoomConnectionModule, IsLoadedAtTheFirstConnectionNotBefore)
{
    ASSERT_FALSE(mapped("libtavo_rooms_tls.so"));
    ASSERT_FALSE(mapped("libssl")) << "nothing in this program links OpenSSL";
    RecordingLog log;
    WebSocketRoomClient rooms(log);
    rooms.setGameVersion("1");
    rooms.poll();
    EXPECT_FALSE(mapped("libtavo_rooms_tls.so"));
    EXPECT_FALSE(rooms.hasWork()) << "nothing to poll before a connection";

    RoomsProcess server;
    ASSERT_GT(server.pid, 0);
    const RoomServiceConfig config{"ws://" + server.listen + "/", "", "", ""};
    bool connected = false;
    // The server may take a moment to listen; each refused attempt ends its connection.
    for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
        ASSERT_TRUE(rooms.connect(config));
        EXPECT_TRUE(mapped("libtavo_rooms_tls.so"));
        EXPECT_TRUE(mapped("libssl"));
        EXPECT_TRUE(rooms.hasWork());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // An attempt ends early when the client has no work left, as after a refusal; the two
        // seconds only bound one that hangs.
        while (!rooms.isConnected() && rooms.hasWork() && std::chrono::steady_clock::now() < until) {
            rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        connected = rooms.isConnected();
        if (!connected) {
            rooms.disconnect();
            for (int i = 0; i < 10; ++i) rooms.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    EXPECT_TRUE(connected) << "the loaded module carries the connection";
}
