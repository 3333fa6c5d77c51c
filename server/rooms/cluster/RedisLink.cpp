/*
 * Carries batches of Redis commands from the loop thread to a worker thread and brings the answers
 * back. submit() queues a batch under m_mutex; run() takes batches in order, has execute() send
 * each over the one connection, and posts the result to m_io, so no callback runs on the worker. A
 * lost or refused connection fails batches instead of retrying them, and announce() reports the
 * change. finish() raises m_stopping and joins the thread, which still sends what is queued while
 * the connection holds.
 */
#include "server/rooms/cluster/RedisLink.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <boost/asio/post.hpp>
#include <cstring>

namespace {
constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{1, 0};

// Copies a hiredis reply, recursing into arrays, so the original can be freed before the result
// goes to the loop thread. Types not listed, nil among them, stay Nil, which keeps array positions
// intact.
RedisLink::Reply convert(const redisReply* r)
{
    RedisLink::Reply out;
    switch (r->type) {
    case REDIS_REPLY_INTEGER:
        out.type = RedisLink::Reply::Type::Integer;
        out.integer = r->integer;
        break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
        out.type = RedisLink::Reply::Type::String;
        out.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ERROR:
        out.type = RedisLink::Reply::Type::Error;
        out.text.assign(r->str, r->len);
        break;
    case REDIS_REPLY_ARRAY:
        out.type = RedisLink::Reply::Type::Array;
        out.elements.reserve(r->elements);
        for (std::size_t i = 0; i < r->elements; ++i) out.elements.push_back(convert(r->element[i]));
        break;
    default:
        break;
    }
    return out;
}
}  // namespace

RedisLink::RedisLink(RedisUrl url, boost::asio::io_context& io, const ServerLog& log, std::function<void(bool)> onState)
    : m_url(std::move(url)), m_io(io), m_log(log), m_onState(std::move(onState))
{
}

RedisLink::~RedisLink()
{
    finish();
}

void RedisLink::start()
{
    if (m_thread.joinable()) return;
    m_thread = std::thread([this] { run(); });
}

// When the queue is full or the link is stopping, done is still posted rather than called here, so
// the caller never sees its callback run inside submit().
void RedisLink::submit(std::vector<Command> commands, Done done)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping && m_queue.size() < kMaxQueued) {
            m_queue.push_back({std::move(commands), std::move(done)});
            m_wake.notify_one();
            return;
        }
    }
    if (done) boost::asio::post(m_io, [done = std::move(done)] { done(false, {}); });
}

void RedisLink::finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_wake.notify_one();
    }
    if (m_thread.joinable()) m_thread.join();
}

// Reports changes only, so repeated failed attempts log one line. m_announcedOnce lets a first
// failure through, although m_announcedUp already starts out false.
void RedisLink::announce(bool up)
{
    if (m_announcedOnce && m_announcedUp == up) return;
    m_announcedOnce = true;
    m_announcedUp = up;
    if (up)
        m_log.info("directory: connected to Redis at " + m_url.describe());
    else
        m_log.error("directory: Redis at " + m_url.describe() + " is unreachable; cross-node joins wait for it");
    boost::asio::post(m_io, [this, up] { m_onState(up); });
}

bool RedisLink::connect()
{
    redisContext* c = redisConnectWithTimeout(m_url.host.c_str(), m_url.port, kConnectTimeout);
    if (!c || c->err) {
        if (c) redisFree(c);
        return false;
    }
    // Bounds each wait on the socket, so a silent server makes a command fail instead of holding
    // the thread, and finish() with it.
    redisSetTimeout(c, kCommandTimeout);
    auto check = [](redisReply* r) {
        const bool ok = r && r->type != REDIS_REPLY_ERROR;
        if (r) freeReplyObject(r);
        return ok;
    };
    if (!m_url.password.empty()) {
        // Passing separate arguments keeps a password with spaces in one piece.
        std::vector<const char*> argv{"AUTH"};
        if (!m_url.user.empty()) argv.push_back(m_url.user.c_str());
        argv.push_back(m_url.password.c_str());
        std::vector<std::size_t> lengths;
        for (const char* part : argv) lengths.push_back(std::strlen(part));
        if (!check(static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())))) {
            m_log.error("directory: Redis refused the credentials");
            redisFree(c);
            return false;
        }
    }
    if (m_url.database != 0 &&
        !check(static_cast<redisReply*>(redisCommand(c, "SELECT %d", m_url.database)))) {
        redisFree(c);
        return false;
    }
    // Set only after login and database selection succeed, because run() takes a non-null
    // m_context as ready for commands.
    m_context = c;
    return true;
}

void RedisLink::disconnect()
{
    if (m_context) redisFree(m_context);
    m_context = nullptr;
}

// Appends every command first, then reads one reply for each in the same order. An error reply
// counts as an answer and does not fail the batch. After false the connection must be dropped: if
// the second of three replies is missing, the leftovers would be read as answers to the next
// batch. Some commands may have taken effect even so.
bool RedisLink::execute(Batch& batch, std::vector<Reply>& replies)
{
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const Command& command : batch.commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& part : command) {
            argv.push_back(part.data());
            lengths.push_back(part.size());
        }
        if (redisAppendCommandArgv(m_context, static_cast<int>(argv.size()), argv.data(), lengths.data()) != REDIS_OK)
            return false;
    }
    replies.reserve(batch.commands.size());
    for (std::size_t i = 0; i < batch.commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(m_context, &raw) != REDIS_OK || !raw) return false;
        auto* reply = static_cast<redisReply*>(raw);
        replies.push_back(convert(reply));
        freeReplyObject(reply);
    }
    return true;
}

// Only posts, so run() may call it while holding m_mutex; a done that submits again runs later, on
// the loop.
void RedisLink::fail(Batch& batch)
{
    if (batch.done) boost::asio::post(m_io, [done = std::move(batch.done)] { done(false, {}); });
}

void RedisLink::run()
{
    std::chrono::milliseconds retry = kFirstRetry;
    for (;;) {
        if (!m_context) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) break;
            }
            if (connect()) {
                retry = kFirstRetry;
                announce(true);
            } else {
                announce(false);
                std::unique_lock lock(m_mutex);
                // Nothing waits for Redis while it is away: queued batches fail now.
                while (!m_queue.empty()) {
                    fail(m_queue.front());
                    m_queue.pop_front();
                }
                // Only stopping cuts the pause short; a batch submitted meanwhile stays queued
                // until the next attempt succeeds or fails. Pauses run 200, 400, 800, 1600, then
                // 3000 ms.
                m_wake.wait_for(lock, retry, [this] { return m_stopping; });
                retry = std::min(retry * 2, kLastRetry);
                continue;
            }
        }
        Batch batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) break;  // stopping with nothing left to send
            batch = std::move(m_queue.front());
            m_queue.pop_front();
        }
        std::vector<Reply> replies;
        if (execute(batch, replies)) {
            if (batch.done)
                boost::asio::post(m_io, [done = std::move(batch.done), replies = std::move(replies)]() mutable {
                    done(true, std::move(replies));
                });
            continue;
        }
        // The error text belongs to the context, so it is read before disconnect() frees it.
        m_log.error(std::string("directory: lost Redis: ") + (m_context->errstr[0] ? m_context->errstr : "no answer"));
        fail(batch);
        disconnect();
        announce(false);
    }
    disconnect();
    // Batches remain here only if stopping was noticed without a connection. submit() accepts no
    // more by now, so each leftover callback gets its failure.
    std::lock_guard lock(m_mutex);
    while (!m_queue.empty()) {
        fail(m_queue.front());
        m_queue.pop_front();
    }
}
