#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for tests of web clients: it listens on 127.0.0.1 on a port the
// system picks, in its own threads, and answers each path with what the test configured.
// Unknown paths get 404. Every connection is closed after one answer.
class LoopbackHttpServer {
public:
    // One configured answer.
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "text/plain";
        // Seconds to wait before answering; stop() cuts the wait short.
        double delaySeconds = 0;
        // Without a Content-Length the body ends when the connection closes.
        bool sendLength = true;
        std::vector<std::pair<std::string, std::string>> headers;
    };

    // Starts listening; throws std::runtime_error when no socket can be had.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Sets the answer for a path (the part before any "?").
    void serve(const std::string& path, Reply reply);
    void serve(const std::string& path, const std::string& body) { serve(path, Reply{200, body}); }
    // The full address of path on this server.
    std::string url(const std::string& path) const;
    int port() const { return m_port; }
    // Requests received so far for path.
    int hits(const std::string& path) const;
    // Stops listening, cuts delays short, closes every connection and joins the threads.
    void stop();

private:
    void acceptLoop();
    void handle(int fd);
    bool waitOrStop(double seconds);

    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    bool m_stopped = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::string, Reply> m_replies;
    std::map<std::string, int> m_hits;
    std::set<int> m_open;
    std::vector<std::thread> m_workers;
    std::thread m_acceptor;
};
