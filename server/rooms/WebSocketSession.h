#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <array>
#include <cstddef>
#include <vector>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "server/rooms/AddressBook.h"
#include "server/rooms/LoopTurn.h"
#include "server/rooms/OrderedWriteSocket.h"
#include "server/rooms/RateLimiter.h"
#include "server/rooms/RoomHost.h"
#include "server/rooms/ServerConfig.h"
#include "server/rooms/ServerLog.h"
#include "server/rooms/ServerMetrics.h"
#include "server/rooms/SessionBase.h"

// One client's WebSocket connection, plain or over TLS: it reads frames into the room logic
// at a limited rate, writes the frames the room logic queues, pings a client that has gone
// quiet, and closes the connection on garbage, on silence and when the client cannot keep up.
// A connection the server will not take is answered HTTP 503 with the reason instead of the
// upgrade, and closed. When its player joins a room of another server thread, the connection
// moves there (moveTo), its queued frames with it, in order.
//
// The socket is used bare (no per-operation timers): the server's idle sweep (IdleSweep) calls
// checkIdle() about eight times per idle time-out instead, which keeps a busy server from
// re-arming a timer for every message.
template <class Stream>
struct IsTlsStream : std::false_type {};
template <class NextLayer>
struct IsTlsStream<boost::asio::ssl::stream<NextLayer>> : std::true_type {};

template <class WsStream>
class WebSocketSession : public SessionBase, public std::enable_shared_from_this<WebSocketSession<WsStream>> {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr bool kTls = IsTlsStream<typename WsStream::next_layer_type>::value;
    // Plain connections write all the frames waiting for one client in one system call.
    static constexpr bool kGathers = std::is_same_v<typename WsStream::next_layer_type, OrderedWriteSocket>;
    static constexpr std::size_t kKeptReadBuffer = 4096;

    // Everything a session needs from the server that accepted it.
    struct Context {
        const ServerConfig& config;
        const ServerLog& log;
        SessionOwner& owner;  // the thread it starts on
    };

    // A non-empty refusal is the reason this connection is answered 503 and closed.
    template <class... StreamArgs>
    WebSocketSession(std::uint64_t id, std::string remote, const Context& context, AddressEntry& address,
                     std::string refusal, StreamArgs&&... streamArgs)
        : m_ws(std::forward<StreamArgs>(streamArgs)...), m_id(id), m_remote(std::move(remote)),
          m_host(&context.owner.host()), m_config(context.config), m_log(context.log), m_owner(&context.owner),
          m_metrics(&context.owner.metrics()), m_address(address), m_refusal(std::move(refusal)),
          m_limiter(context.config.messagesPerSecond, context.config.messageBurst),
          m_bytes(context.config.bytesInPerSecond, 2 * context.config.bytesInPerSecond), m_lastHeard(Clock::now())
    {
        m_helloTimer.emplace(m_ws.get_executor());
        m_pauseTimer.emplace(m_ws.get_executor());
    }

    void start() override
    {
        // One deadline covers TLS, the WebSocket upgrade and the hello; a refusal gets less.
        m_helloTimer->expires_after(m_refusal.empty() ? m_config.handshakeTimeout
                                                      : std::min<std::chrono::milliseconds>(m_config.handshakeTimeout,
                                                                                            std::chrono::seconds(2)));
        // Weak: a cancelled wait may complete after the connection moved to another thread.
        m_helloTimer->async_wait([weak = this->weak_from_this()](boost::beast::error_code ec) {
            if (ec) return;
            const auto self = weak.lock();
            if (!self || self->m_finished || (self->m_player && self->m_player->helloDone)) return;
            if (self->m_player)
                self->closeWithError(ReturnCode::HelloRequired, "no hello in time");
            else
                self->abort("no handshake in time");
        });
        if constexpr (kTls) {
            m_ws.next_layer().async_handshake(boost::asio::ssl::stream_base::server,
                                              [self = this->shared_from_this()](boost::beast::error_code ec) {
                                                  if (self->m_finished) return;
                                                  if (ec) return self->finish("TLS handshake failed: " + ec.message());
                                                  self->readUpgrade();
                                              });
        } else {
            readUpgrade();
        }
    }

    void shutdown() override
    {
        if (m_finished) return;
        if (!m_player || !m_refusal.empty()) return abort("server stopping");
        if (m_closing) return;
        m_closeCode = boost::beast::websocket::close_code::going_away;
        m_closeReason = "server stopping";
        beginClose(ServerMessage::Error{ReturnCode::ServerShuttingDown, "the server is stopping", true});
    }

    void drop() override
    {
        m_closing = true;
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).close(ignored);
    }

    void checkIdle(Clock::time_point now) override
    {
        if (m_finished || !m_player || m_moving) return;
        const auto silent = now - m_lastHeard;
        if (silent > m_config.idleTimeout) return abort("timed out (no answer to pings)");
        if (silent > m_config.idleTimeout / 2 && !m_pingQueued && !m_closing) {
            m_pingQueued = true;
            enqueue(nullptr);
        }
    }

    void send(const SharedFrame& frame) override
    {
        if (m_closing || m_finished) return;
        enqueue(frame);
    }

    void closeWithError(ReturnCode code, const std::string& reason) override
    {
        if (m_closing || m_finished) return;
        m_log.info(name() + ": " + reason + "; closing");
        m_closeReason = reason;
        beginClose(ServerMessage::Error{code, reason, true});
    }

    std::uint64_t connectionId() const override { return m_id; }

    void moveTo(std::size_t thread, PlayerTransfer transfer) override
    {
        m_transfer = std::move(transfer);
        m_moveTarget = thread;
        m_moving = true;
        m_player = nullptr;
        m_readPaused = false;
        // No read is pending now (the player's request was read last, or reading waits for
        // the directory's answer); the move goes on once the handler on the stack returned.
        boost::asio::post(m_ws.get_executor(), [self = this->shared_from_this()] { self->continueMove(); });
        m_heldWhilePaused.reset();  // the move's handler holds it now
    }

    void resumeReading() override
    {
        if (!m_readPaused || m_moving || m_finished) return;
        m_readPaused = false;
        const auto self = std::move(m_heldWhilePaused);
        read();
    }

private:
    std::string name() const { return "conn " + std::to_string(m_id); }

    // Reads the HTTP upgrade request, then either upgrades or refuses.
    void readUpgrade()
    {
        m_upgrade.emplace();
        m_upgrade->header_limit(8 * 1024);
        m_upgrade->body_limit(0);
        boost::beast::http::async_read(m_ws.next_layer(), m_in, *m_upgrade,
                                       [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
                                           if (self->m_finished) return;
                                           if (ec) return self->finish("no upgrade request: " + ec.message());
                                           if (!self->m_refusal.empty()) return self->refuse();
                                           self->acceptWebSocket();
                                       });
    }

    void refuse()
    {
        namespace http = boost::beast::http;
        m_log.debug("refusing a connection from " + m_remote + ": " + m_refusal);
        auto response = std::make_shared<http::response<http::string_body>>(http::status::service_unavailable, 11);
        response->set(http::field::server, "tavo-rooms");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->set(http::field::retry_after, "10");
        response->set(http::field::connection, "close");
        response->body() = m_refusal;
        response->prepare_payload();
        http::async_write(m_ws.next_layer(), *response,
                          [self = this->shared_from_this(), response](boost::beast::error_code, std::size_t) {
                              self->finish("refused: " + self->m_refusal);
                          });
    }

    void acceptWebSocket()
    {
        namespace websocket = boost::beast::websocket;
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = m_config.handshakeTimeout;  // also bounds the closing handshake
        timeout.idle_timeout = websocket::stream_base::none();
        timeout.keep_alive_pings = false;
        m_ws.set_option(timeout);
        m_ws.read_message_max(ProtocolLimits::kMaxClientMessageBytes);
        m_ws.binary(true);
        m_ws.control_callback([this](websocket::frame_type, boost::beast::string_view) { m_lastHeard = Clock::now(); });
        m_ws.async_accept(m_upgrade->get(), [self = this->shared_from_this()](boost::beast::error_code ec) {
            if (self->m_finished) return;
            if (ec) return self->finish("WebSocket handshake failed: " + ec.message());
            self->opened();
        });
    }

    void opened()
    {
        m_upgrade.reset();
        m_player = &m_host->join(*this, m_address);
        m_lastHeard = Clock::now();
        m_log.info(name() + " open from " + m_remote + (kTls ? " (TLS)" : ""));
        read();
    }

    void read()
    {
        if (m_finished) return;
        m_ws.async_read(m_in, [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
            self->onRead(ec);
        });
    }

    void onRead(boost::beast::error_code ec)
    {
        if (m_finished) return;
        if (ec) return finish(m_closeReason.empty() ? describe(ec) : m_closeReason);
        const Clock::time_point now = Clock::now();  // one reading serves every limit of the message
        m_lastHeard = now;
        if (m_closing) {
            m_in.consume(m_in.size());
            return read();
        }
        if (!m_ws.got_binary()) {
            m_in.consume(m_in.size());
            closeWithError(ReturnCode::MalformedMessage, "text frames are not part of the protocol");
            return read();
        }
        const auto data = m_in.cdata();
        const std::size_t size = data.size();
        m_metrics->messagesIn.fetch_add(1, std::memory_order_relaxed);
        m_host->receive(*m_player, std::string_view(static_cast<const char*>(data.data()), data.size()));
        m_in.consume(m_in.size());
        // A buffer that grew for one big message is not kept for the connection's life.
        if (m_in.capacity() > kKeptReadBuffer) m_in.shrink_to_fit();
        if (m_finished || m_moving) return;
        if (!m_greeted && m_player->helloDone) {
            m_greeted = true;
            m_helloTimer->cancel();
            m_owner->sessionGreeted(m_id);
        }
        m_limiter.take(now);
        const double byteRate = m_host->byteRate(*m_player);
        m_bytes.setRate(now, byteRate, std::max(2 * byteRate, 1024.0));
        m_bytes.take(now, static_cast<double>(size));
        // A request that waits for the directory: the next messages wait in the socket.
        if (m_player->waiting) return pauseReading();
        const auto pause = std::max(m_limiter.pause(now), m_bytes.pause(now));
        if (pause.count() == 0) return read();
        m_pauseTimer->expires_after(pause);
        m_pauseTimer->async_wait([self = this->shared_from_this()](boost::beast::error_code) { self->read(); });
    }

    // With no read pending nothing else may hold the session: it holds itself until
    // resumeReading() or finish().
    void pauseReading()
    {
        m_readPaused = true;
        m_heldWhilePaused = this->shared_from_this();
    }

    OrderedWriteSocket& orderedSocket()
    {
        if constexpr (kTls)
            return m_ws.next_layer().next_layer();
        else
            return m_ws.next_layer();
    }

    // Runs once nothing is pending on the socket: no read (none was started since the request
    // that moves it) and no write (onWrite comes back here). The frames still queued go along.
    void continueMove()
    {
        if (m_finished || m_writing) return;
        SessionOwner& target = m_owner->thread(m_moveTarget);
        boost::beast::error_code ec;
        if (!orderedSocket().rehome(target.io(), ec)) return finish("cannot move to another thread: " + ec.message());
        m_owner->sessionLeft(m_id);
        m_helloTimer.reset();  // timers belong to the thread they were made on
        m_pauseTimer.reset();
        boost::asio::post(target.io(), [self = this->shared_from_this(), &target] { self->arrive(target); });
    }

    void arrive(SessionOwner& target)
    {
        m_owner = &target;
        m_host = &target.host();
        m_metrics = &target.metrics();
        m_helloTimer.emplace(m_ws.get_executor());
        m_pauseTimer.emplace(m_ws.get_executor());
        target.sessionArrived(m_id, this->shared_from_this(), m_address);
        m_moving = false;
        if (m_log.enabled(ServerLog::Level::Debug)) m_log.debug(name() + " moved to another thread");
        ServerPlayer& adopted = m_host->adopt(*this, std::move(m_transfer));
        if (m_moving || m_finished) return;  // on to yet another thread, or closed
        m_player = &adopted;
        if (!m_writing && !m_queue.empty()) write();
        if (target.stopping()) return shutdown();
        if (m_player->waiting) return pauseReading();
        read();
    }

    // Queues a frame, or a ping when frame is null.
    void enqueue(const SharedFrame& frame)
    {
        const bool wasEmpty = m_queue.empty();
        m_queue.push_back(frame);
        if (frame) m_queuedBytes += frame->size();
        if (m_queuedBytes > m_config.maxQueuedBytes && !wasEmpty) {
            m_metrics->queueDrops.fetch_add(1, std::memory_order_relaxed);
            m_log.info(name() + ": outgoing queue over " + std::to_string(m_config.maxQueuedBytes) +
                       " bytes, the client is not keeping up");
            return abort("slow client");
        }
        if (m_writing || m_moving) return;
        if constexpr (kGathers) {
            // Already written to in this turn of the loop: what else comes for this client in
            // the turn goes out with it in one write, once the turn's other messages are in.
            if (m_directTurn == loopTurn()) {
                m_writing = true;
                boost::asio::post(m_ws.get_executor(), [self = this->shared_from_this()] {
                    self->m_writing = false;
                    if (self->m_finished) return;
                    if (!self->m_queue.empty()) return self->write();
                    if (self->m_moving) self->continueMove();
                });
                return;
            }
        }
        write();
    }

    void write()
    {
        m_writing = true;
        if (!m_queue.front()) {
            m_ws.async_ping({}, [self = this->shared_from_this()](boost::beast::error_code ec) { self->onWrite(ec, 0); });
            return;
        }
        if constexpr (kGathers) {
            writeGathered();
        } else {
            m_ws.async_write(boost::asio::buffer(*m_queue.front()),
                             [self = this->shared_from_this()](boost::beast::error_code ec, std::size_t) {
                                 self->onWrite(ec, 1);
                             });
        }
    }

    // Writes the frames at the front of the queue (up to the next ping) as unmasked binary
    // WebSocket frames in one write: a client that fell behind catches up in one system call.
    void writeGathered()
    {
        constexpr std::size_t kMaxFrames = 128;
        m_headers.clear();
        for (auto it = m_queue.begin(); it != m_queue.end() && *it && m_headers.size() < kMaxFrames; ++it)
            m_headers.push_back(frameHeader((*it)->size()));
        m_buffers.clear();
        for (std::size_t i = 0; i < m_headers.size(); ++i) {
            m_buffers.emplace_back(m_headers[i].bytes.data(), m_headers[i].size);
            m_buffers.emplace_back(m_queue[i]->data(), m_queue[i]->size());
        }
        const std::size_t frames = m_headers.size();
        // A client that keeps up takes the frames at once: they are done without an
        // asynchronous write. What the socket does not take now goes by the asynchronous one.
        std::size_t total = 0;
        for (const auto& b : m_buffers) total += b.size();
        std::size_t written = m_ws.next_layer().writeNow(m_buffers);
        if (written == total) {
            m_directTurn = loopTurn();
            return onWrite({}, frames);
        }
        auto first = m_buffers.begin();
        while (written >= first->size()) written -= (first++)->size();
        *first += written;
        m_buffers.erase(m_buffers.begin(), first);
        m_ws.next_layer().async_write_some(m_buffers, [self = this->shared_from_this(), frames](
                                                          boost::beast::error_code ec, std::size_t) {
            self->onWrite(ec, frames);
        });
    }

    struct FrameHeader {
        std::array<unsigned char, 10> bytes{};
        std::size_t size = 0;
    };

    // The header of a final, unmasked binary frame (a server's frames are never masked).
    static FrameHeader frameHeader(std::size_t payload)
    {
        FrameHeader h;
        h.bytes[0] = 0x82;
        if (payload < 126) {
            h.bytes[1] = static_cast<unsigned char>(payload);
            h.size = 2;
        } else if (payload <= 0xFFFF) {
            h.bytes[1] = 126;
            h.bytes[2] = static_cast<unsigned char>(payload >> 8);
            h.bytes[3] = static_cast<unsigned char>(payload);
            h.size = 4;
        } else {
            h.bytes[1] = 127;
            for (int i = 0; i < 8; ++i) h.bytes[2 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(payload) >> (56 - 8 * i));
            h.size = 10;
        }
        return h;
    }

    // frames: how many queued frames the write took; 0 for a ping.
    void onWrite(boost::beast::error_code ec, std::size_t frames)
    {
        m_writing = false;
        if (m_finished) return;
        if (ec) return finish(describe(ec));
        if (frames == 0) {
            m_pingQueued = false;
            m_queue.pop_front();
        }
        for (std::size_t i = 0; i < frames; ++i) {
            m_queuedBytes -= m_queue.front()->size();
            m_queue.pop_front();
        }
        m_metrics->messagesOut.fetch_add(frames, std::memory_order_relaxed);
        if (m_moving) return continueMove();
        if (!m_queue.empty()) return write();
        if (m_closeAfterWrites) closeWebSocket();
    }

    void beginClose(ServerMessage::Error goodbye)
    {
        m_closing = true;
        m_closeAfterWrites = true;
        enqueue(std::make_shared<const std::string>(MessageCodec::encode(ServerMessage{std::move(goodbye)})));
    }

    void closeWebSocket()
    {
        m_closeAfterWrites = false;
        m_ws.async_close(m_closeCode, [self = this->shared_from_this()](boost::beast::error_code ec) {
            if (ec) self->finish(describe(ec));
            // Otherwise the pending read ends once the client answers the close.
        });
    }

    // Drops the connection without goodbyes. It may be called while the room logic walks a
    // room's members, so the player leaves the room later, from the executor.
    void abort(const std::string& reason)
    {
        if (m_finished || m_aborting) return;
        m_aborting = true;
        m_closing = true;
        m_abortReason = reason;
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).close(ignored);
        boost::asio::post(m_ws.get_executor(), [self = this->shared_from_this()] { self->finish(self->m_abortReason); });
    }

    void finish(std::string reason)
    {
        if (m_finished) return;
        m_finished = true;
        if (m_aborting) reason = m_abortReason;
        if (m_helloTimer) m_helloTimer->cancel();
        if (m_pauseTimer) m_pauseTimer->cancel();
        if (m_player) {
            m_host->leave(*m_player);
            m_player = nullptr;
            m_log.info(name() + " closed: " + reason);
        } else if (m_refusal.empty()) {
            m_log.debug("connection from " + m_remote + " dropped before it opened: " + reason);
        }
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(m_ws).close(ignored);
        m_queue.clear();
        m_transfer = {};
        const auto self = std::move(m_heldWhilePaused);
        m_owner->sessionFinished(m_id);
    }

    static std::string describe(boost::beast::error_code ec)
    {
        namespace websocket = boost::beast::websocket;
        if (ec == websocket::error::closed) return "closed";
        if (ec == websocket::error::message_too_big) return "a message over the size cap";
        if (ec == boost::beast::error::timeout) return "timed out";
        if (ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset) return "connection dropped";
        return ec.message();
    }

    WsStream m_ws;
    std::uint64_t m_id;
    std::string m_remote;
    RoomHost* m_host;  // of the thread it lives on, as are the owner and the metrics
    const ServerConfig& m_config;
    const ServerLog& m_log;
    SessionOwner* m_owner;
    ServerMetrics* m_metrics;
    AddressEntry& m_address;
    std::string m_refusal;
    std::optional<boost::beast::http::request_parser<boost::beast::http::empty_body>> m_upgrade;
    RateLimiter m_limiter;  // messages
    RateLimiter m_bytes;    // bytes, at the rate RoomHost::byteRate gives
    std::optional<boost::asio::steady_timer> m_helloTimer;  // made again on each thread it moves to
    std::optional<boost::asio::steady_timer> m_pauseTimer;
    Clock::time_point m_lastHeard;
    boost::beast::flat_buffer m_in;
    std::deque<SharedFrame> m_queue;  // a null entry is a ping
    std::vector<FrameHeader> m_headers;                 // of the frames being written
    std::vector<boost::asio::const_buffer> m_buffers;   // their headers and payloads
    std::size_t m_queuedBytes = 0;
    std::uint64_t m_directTurn = 0;  // the loop turn of the last write made at once
    ServerPlayer* m_player = nullptr;
    boost::beast::websocket::close_reason m_closeCode{boost::beast::websocket::close_code::policy_error};
    bool m_writing = false;
    bool m_pingQueued = false;
    bool m_closing = false;
    bool m_closeAfterWrites = false;
    bool m_aborting = false;
    bool m_finished = false;
    bool m_greeted = false;
    bool m_readPaused = false;  // no read pending until resumeReading()
    std::shared_ptr<WebSocketSession> m_heldWhilePaused;
    bool m_moving = false;      // on its way to thread m_moveTarget
    std::size_t m_moveTarget = 0;
    PlayerTransfer m_transfer;
    std::string m_abortReason;
    std::string m_closeReason;  // why this side began to close, for the last log line
};
