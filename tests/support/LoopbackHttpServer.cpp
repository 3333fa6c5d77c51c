/*
 * Answers HTTP requests from tests with one acceptor thread and one worker thread per connection.
 * The constructor gets a port and a wake pipe before it starts the acceptor; a worker reads the
 * request head, counts the hit, copies the configured reply, waits out its delay and sends it. One
 * mutex guards the replies, hit counts, open sockets and worker list, so a test may call serve()
 * and hits() while requests run. stop() wakes the threads out of their blocking calls first and
 * then joins them.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr std::size_t kSendChunk = 64 * 1024;

const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Sends in pieces so that stopping is looked at between them. A body of 900 KiB takes at least 15
// calls; a partial send moves the pointer on by what went out.
bool sendAll(int fd, const char* data, std::size_t size, const std::atomic<bool>& stopping)
{
    while (size > 0 && !stopping) {
        // MSG_NOSIGNAL turns a client that has hung up into an error return; SIGPIPE would end the
        // test process.
        ssize_t n = ::send(fd, data, std::min(size, kSendChunk), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return size == 0;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) throw std::runtime_error("LoopbackHttpServer: no socket");
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 32) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("LoopbackHttpServer: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ::close(m_listenFd);
        throw std::runtime_error("LoopbackHttpServer: no pipe");
    }
    m_wakeRead = pipeFds[0];
    m_wakeWrite = pipeFds[1];
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

void LoopbackHttpServer::serve(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies[path] = std::move(reply);
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int LoopbackHttpServer::hits(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

void LoopbackHttpServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopped) return;
        m_stopped = true;
        // Set under the mutex, so a worker in waitOrStop() cannot miss it between testing the flag
        // and going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    char byte = 1;
    // The acceptor sleeps in poll without a timeout; this byte is what wakes it.
    [[maybe_unused]] ssize_t ignored = ::write(m_wakeWrite, &byte, 1);
    // Joined before the lists are read, so no new connection or worker can appear afterwards.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
        // Moved out so that the joins run without the mutex, which each worker needs to remove its
        // socket before it ends.
        workers = std::move(m_workers);
    }
    for (auto& w : workers) w.join();
    ::close(m_listenFd);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

void LoopbackHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        // The lock is held until the worker is stored, so handle() cannot erase the socket before
        // both lists are complete.
        std::lock_guard lock(m_mutex);
        m_open.insert(fd);
        m_workers.emplace_back([this, fd] { handle(fd); });
    }
}

bool LoopbackHttpServer::waitOrStop(double seconds)
{
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_stopping.load(); });
}

void LoopbackHttpServer::handle(int fd)
{
    std::string request;
    char buffer[4096];
    // Reads only until the blank line after the head. The size is checked before a read, so the
    // text can pass 16 KiB by up to 4095 bytes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }

    Reply reply{404, "not found"};
    bool answer = false;
    if (request.find("\r\n\r\n") != std::string::npos) {
        // "GET /path?query HTTP/1.1"
        std::size_t start = request.find(' ');
        std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        if (end != std::string::npos) {
            // For "GET /file?v=1 HTTP/1.1" the target is /file?v=1 and the path /file, so a query
            // changes neither the reply nor the count.
            std::string target = request.substr(start + 1, end - start - 1);
            std::string path = target.substr(0, target.find('?'));
            std::lock_guard lock(m_mutex);
            ++m_hits[path];
            if (auto it = m_replies.find(path); it != m_replies.end()) reply = it->second;
            answer = true;
        }
    }

    if (answer && (reply.delaySeconds <= 0 || waitOrStop(reply.delaySeconds))) {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        head += "Content-Type: " + reply.contentType + "\r\n";
        if (reply.sendLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        for (auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (sendAll(fd, head.data(), head.size(), m_stopping))
            sendAll(fd, reply.body.data(), reply.body.size(), m_stopping);
        ::shutdown(fd, SHUT_WR);
        // Let the client read to the end before the socket goes.
        while (!m_stopping && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }

    // Taken out of the set and closed under one lock, so stop() never shuts down a descriptor
    // number that has been reused.
    std::lock_guard lock(m_mutex);
    m_open.erase(fd);
    ::close(fd);
}
