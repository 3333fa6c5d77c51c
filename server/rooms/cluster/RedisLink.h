#pragma once
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "server/rooms/ServerLog.h"
#include "server/rooms/cluster/RedisUrl.h"

struct redisContext;

// One connection to Redis, driven by a thread of its own so that no room's loop ever waits
// on the network: the loop hands over batches of commands, the thread sends each batch in
// one go (pipelined) and posts the replies back to the loop's io_context. When Redis cannot
// be reached, batches fail at once and the thread reconnects with growing pauses; the loop
// learns of every change through the state callback.
class RedisLink {
public:
    struct Reply {
        enum class Type { Nil, Integer, String, Array, Error };
        Type type = Type::Nil;
        long long integer = 0;
        std::string text;  // a string, status or error
        std::vector<Reply> elements;
    };
    using Command = std::vector<std::string>;
    // ok false: the batch was not answered (Redis unreachable, or the link is stopping).
    using Done = std::function<void(bool ok, std::vector<Reply> replies)>;

    // The callbacks run on io's thread.
    RedisLink(RedisUrl url, boost::asio::io_context& io, const ServerLog& log, std::function<void(bool up)> onState);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    void start();
    // Queues a batch; done (optional) gets one reply per command, in order.
    void submit(std::vector<Command> commands, Done done = {});
    // Sends what is queued (within the command time-out), then ends the thread; later
    // batches fail. Called on the loop thread when the server stops.
    void finish();

    // Pauses between attempts to reach Redis.
    static constexpr std::chrono::milliseconds kFirstRetry{200};
    static constexpr std::chrono::milliseconds kLastRetry{3000};
    static constexpr std::size_t kMaxQueued = 4096;

private:
    struct Batch {
        std::vector<Command> commands;
        Done done;
    };
    void run();
    bool connect();
    void disconnect();
    bool execute(Batch& batch, std::vector<Reply>& replies);
    void fail(Batch& batch);
    void announce(bool up);

    RedisUrl m_url;
    boost::asio::io_context& m_io;
    const ServerLog& m_log;
    std::function<void(bool)> m_onState;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Batch> m_queue;
    bool m_stopping = false;
    std::thread m_thread;

    // The thread's own.
    redisContext* m_context = nullptr;
    bool m_announcedUp = false;
    bool m_announcedOnce = false;
};
