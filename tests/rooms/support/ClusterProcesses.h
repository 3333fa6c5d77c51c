#pragma once
#include <sys/types.h>

#include <string>
#include <vector>
#include "platform/TempDir.h"

// The real parts of a multi-node test, each a process of its own on loopback.

// A free TCP port on 127.0.0.1 (bound, read and released).
unsigned short freeLoopbackPort();

// Runs program to its end; its exit code (-1 when it could not run or was killed), with what
// it wrote to stdout and stderr in output.
int runProgram(const std::string& program, const std::vector<std::string>& args, std::string& output);

// A throw-away redis-server: its own port, no persistence, its files in a temporary folder.
// stop() and start() again keep the port, as a restarted Redis would.
class RedisProcess {
public:
    // With a password, clients must give it (AUTH) before anything else.
    explicit RedisProcess(std::string password = "");
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    // The redis-server program, or empty when it is not installed.
    static std::string binary();
    // Starts the server and waits until it answers; false with the reason in error().
    bool start();
    void stop();
    bool running() const { return m_pid > 0; }
    const std::string& error() const { return m_error; }
    unsigned short port() const { return m_port; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(m_port); }

    // One command, answered as text lines (an array's elements, or the one value); empty
    // when Redis does not answer.
    std::vector<std::string> query(const std::vector<std::string>& command) const;

private:
    bool launch();

    TempDir m_dir;
    std::string m_password;
    unsigned short m_port;
    pid_t m_pid = -1;
    bool m_started = false;
    std::string m_error;
};

// A tavo-rooms node started from the built program, sharing the directory at redisUrl.
class RoomsNode {
public:
    RoomsNode(std::string redisUrl, int nodeTtlSeconds = 3, std::vector<std::string> moreArgs = {});
    ~RoomsNode();
    RoomsNode(const RoomsNode&) = delete;
    RoomsNode& operator=(const RoomsNode&) = delete;

    // Starts it on a port of its own choosing and waits until it listens.
    bool start();
    // SIGKILL: the node vanishes without a word, as when its machine fails.
    void kill();
    // SIGTERM: the node stops in order.
    void terminate();
    bool running() const { return m_pid > 0; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(m_port) + "/"; }
    unsigned short port() const { return m_port; }
    // What it wrote to its log so far.
    std::string log() const;

private:
    void reap(int signal);

    std::string m_redisUrl;
    int m_nodeTtl;
    std::vector<std::string> m_moreArgs;
    TempDir m_dir;
    unsigned short m_port = 0;
    pid_t m_pid = -1;
};
