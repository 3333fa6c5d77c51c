/*
 * Relays TCP connections on one background thread and parses just enough of the client's traffic
 * to leave out chosen WebSocket frames. An accepted client is paired with a fresh connection to
 * the real server, and from then on two independent read-write loops run, one per direction.
 * Client bytes go through takeWhole, which cuts them into frames, and dropFrame, which unmasks a
 * copy, decodes it with matchUpdate and decides. The remembered lines are shared with the test's
 * thread and guarded by the relay's mutex.
 */
#include "support/HandOverDropRelay.h"
#include "support/LoopbackListener.h"

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <future>
#include <optional>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Just enough of MessagePack to walk a write-stream: integers, floats and strings, each as
// one value; anything else ends the walk.
class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}

    // The first byte is either the value itself or names the width that follows: 0x05 is 5, 0xff
    // is 255 - 256 = -1, and 0xcd 0x01 0x2c is 300. A byte of another type gives nullopt but is
    // already consumed, so the caller has to give up the walk.
    std::optional<std::int64_t> integer()
    {
        const auto b = byte();
        if (!b) return std::nullopt;
        if (*b <= 0x7f) return *b;
        if (*b >= 0xe0) return static_cast<std::int64_t>(*b) - 256;
        switch (*b) {
        case 0xcc: return big(1, false);
        case 0xcd: return big(2, false);
        case 0xce: return big(4, false);
        case 0xcf: return big(8, false);
        case 0xd0: return big(1, true);
        case 0xd1: return big(2, true);
        case 0xd2: return big(4, true);
        case 0xd3: return big(8, true);
        default: return std::nullopt;
        }
    }
    std::optional<std::string> text()
    {
        const auto b = byte();
        if (!b) return std::nullopt;
        std::optional<std::int64_t> n;
        // Short strings carry their length in the low five bits: 0xa4 means that four bytes
        // follow, as for "null".
        if ((*b & 0xe0) == 0xa0) n = *b & 0x1f;
        else if (*b == 0xd9) n = big(1, false);
        else if (*b == 0xda) n = big(2, false);
        else if (*b == 0xdb) n = big(4, false);
        if (!n || m_at + static_cast<std::size_t>(*n) > m_bytes.size()) return std::nullopt;
        std::string out = m_bytes.substr(m_at, static_cast<std::size_t>(*n));
        m_at += static_cast<std::size_t>(*n);
        return out;
    }
    // The length of an array header.
    std::optional<std::int64_t> array()
    {
        const auto b = byte();
        if (!b) return std::nullopt;
        if ((*b & 0xf0) == 0x90) return *b & 0x0f;
        if (*b == 0xdc) return big(2, false);
        if (*b == 0xdd) return big(4, false);
        return std::nullopt;
    }

private:
    std::optional<unsigned> byte()
    {
        if (m_at >= m_bytes.size()) return std::nullopt;
        return static_cast<unsigned char>(m_bytes[m_at++]);
    }
    // Reads n bytes, highest first. For a signed value with its top bit set, subtracting 2^(8n)
    // gives the negative number: the single byte 0xfe is 254 - 256 = -2. Eight bytes skip this
    // step, where a shift by 64 would be undefined, and rely on the final cast.
    std::optional<std::int64_t> big(int n, bool isSigned)
    {
        if (m_at + static_cast<std::size_t>(n) > m_bytes.size()) return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(m_bytes[m_at++]);
        if (isSigned && n < 8 && (v & (std::uint64_t{1} << (8 * n - 1)))) v -= std::uint64_t{1} << (8 * n);
        return static_cast<std::int64_t>(v);
    }

    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// A match update as the phones write it: score, user id, chat picture, line message, event
// code, ... Its line message and event code, when the message is a write-stream of one.
struct Update {
    std::string line;
    std::int64_t code = 0;
};
// Expects an array of three: 12, an integer, and the array of values. The || chain reads left to
// right and stops at the first mismatch, so the order of the calls is the order on the wire.
// Reading ends at the fifth value; the turn time and what follows it are not decoded.
std::optional<Update> matchUpdate(const std::string& message)
{
    Reader r(message);
    constexpr std::int64_t kWriteStream = 12;
    if (r.array() != 3 || r.integer() != kWriteStream || !r.integer()) return std::nullopt;
    const auto count = r.array();
    if (!count || *count < 5) return std::nullopt;
    Update u;
    std::optional<std::string> line;
    std::optional<std::int64_t> code;
    if (!r.integer() || !r.text() || !r.integer() || !(line = r.text()) || !(code = r.integer())) return std::nullopt;
    u.line = *line;
    u.code = *code;
    return u;
}

}  // namespace

// One relayed connection. The client's bytes are held until they make whole frames (after the
// HTTP upgrade, which goes through as it comes); the server's are copied as they are.
struct HandOverDropRelay::Pair : std::enable_shared_from_this<Pair> {
    Pair(HandOverDropRelay& r, asio::io_context& io) : relay(r), client(io), server(io) {}
    HandOverDropRelay& relay;
    tcp::socket client;
    tcp::socket server;
    std::array<char, 16384> up{};
    std::array<char, 16384> down{};
    std::string pending;      // client bytes not yet forwarded
    std::string forwarding;   // being written to the server
    bool upgraded = false;    // the HTTP upgrade went through; frames follow

    // Can run twice, since closing makes the other direction's pending operation fail as well; the
    // error_code overloads keep that from throwing.
    void close()
    {
        boost::system::error_code ec;
        client.close(ec);
        server.close(ec);
    }
    void start()
    {
        readUp();
        copyDown();
    }
    void copyDown()
    {
        // Capturing self keeps the pair alive while an operation is pending, as m_pairs holds only
        // weak pointers. The next read waits for the write to finish because both use the buffer
        // down.
        server.async_read_some(asio::buffer(down), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec) return self->close();
            asio::async_write(self->client, asio::buffer(self->down.data(), n),
                              [self](boost::system::error_code e, std::size_t) {
                                  if (e) return self->close();
                                  self->copyDown();
                              });
        });
    }
    void readUp()
    {
        client.async_read_some(asio::buffer(up), [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
            if (ec) return self->close();
            self->pending.append(self->up.data(), n);
            // forwarding is a member because async_write needs its bytes to stay in place until
            // the handler runs. It is empty when no frame is complete yet or all were dropped;
            // then reading simply goes on.
            self->forwarding = self->takeWhole();
            if (self->forwarding.empty()) return self->readUp();
            asio::async_write(self->server, asio::buffer(self->forwarding), [self](boost::system::error_code e, std::size_t) {
                if (e) return self->close();
                self->readUp();
            });
        });
    }

    // Takes from pending what can go to the server now: the upgrade request, then every whole
    // frame but a dropped one.
    std::string takeWhole()
    {
        std::string out;
        if (!upgraded) {
            const auto end = pending.find("\r\n\r\n");
            if (end == std::string::npos) return out;
            out = pending.substr(0, end + 4);
            pending.erase(0, end + 4);
            upgraded = true;
        }
        for (;;) {
            if (pending.size() < 2) break;
            const auto b0 = static_cast<unsigned char>(pending[0]);
            const auto b1 = static_cast<unsigned char>(pending[1]);
            std::size_t header = 2;
            std::uint64_t length = b1 & 0x7f;
            // 126 and 127 announce a longer length in the next 2 or 8 bytes, highest first. With
            // 0xfe, 0x01, 0x2c the frame is masked, its length is 300 and its header 2 + 2 + 4 =
            // 8, so it takes 308 bytes.
            if (length == 126 || length == 127) {
                const std::size_t bytes = length == 126 ? 2 : 8;
                if (pending.size() < header + bytes) break;
                length = 0;
                for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | static_cast<unsigned char>(pending[header + i]);
                header += bytes;
            }
            const bool masked = (b1 & 0x80) != 0;
            const std::size_t maskAt = header;
            if (masked) header += 4;
            if (pending.size() < header + length) break;
            const std::string frame = pending.substr(0, header + static_cast<std::size_t>(length));
            pending.erase(0, frame.size());
            // Only an unfragmented binary message, with the final bit set and opcode 2, is
            // examined; text, control frames and fragments pass on.
            const bool whole = (b0 & 0x80) != 0 && (b0 & 0x0f) == 0x2;
            if (whole && dropFrame(frame, header, masked ? maskAt : std::string::npos)) continue;
            out += frame;
        }
        return out;
    }

    // Whether a whole binary frame is the hand-over to lose; notes the lines it passes.
    bool dropFrame(const std::string& frame, std::size_t payloadAt, std::size_t maskAt)
    {
        std::string payload = frame.substr(payloadAt);
        if (maskAt != std::string::npos)
            for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ frame[maskAt + i % 4]);
        const auto update = matchUpdate(payload);
        if (!update) return false;
        std::lock_guard lock(relay.m_mutex);
        // Noted even while not armed: a hand-over may come in an update that names no line, and
        // the line it ends was then seen earlier.
        if (update->line != "null") relay.m_lastLine = update->line;
        if (!relay.m_armed) return false;
        if (relay.m_withLine && update->line != "null") {
            // The first line named after arming becomes the target; a frame with a different line
            // is not dropped on account of its line.
            if (relay.m_target.empty()) relay.m_target = update->line;
            if (update->line == relay.m_target) {
                ++relay.m_lineFrames;
                ++relay.m_dropped;
                return true;
            }
        }
        if (update->code != 4) return false;
        // Disarmed after this one, so a repeated code 4 gets through until the test arms the relay
        // again.
        relay.m_armed = false;
        relay.m_droppedLine = relay.m_lastLine;
        ++relay.m_dropped;
        return true;
    }
};

HandOverDropRelay::HandOverDropRelay(unsigned short targetPort)
    : m_server(asio::ip::make_address("127.0.0.1"), targetPort)
{
    // The first accept has to be queued before the thread starts, since run() returns at once when
    // the context has no work.
    m_port = listenOnLoopback(m_acceptor);
    accept();
    m_thread = std::thread([this] { m_io.run(); });
}

HandOverDropRelay::~HandOverDropRelay()
{
    std::promise<void> done;
    // The sockets and m_pairs belong to the relay thread, so closing is posted to it. The wait
    // comes before stop() because a stopped context could leave the posted handler unrun.
    asio::post(m_io, [&] {
        boost::system::error_code ec;
        m_acceptor.close(ec);
        for (auto& weak : m_pairs)
            if (auto pair = weak.lock()) pair->close();
        done.set_value();
    });
    done.get_future().wait();
    m_io.stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string HandOverDropRelay::droppedAfterLine() const
{
    std::lock_guard lock(m_mutex);
    return m_droppedLine;
}

void HandOverDropRelay::accept()
{
    auto pair = std::make_shared<Pair>(*this, m_io);
    // The handler holds the pair until start() passes ownership on to the read handlers. Closing
    // the acceptor delivers an error here, which ends the chain of accepts.
    m_acceptor.async_accept(pair->client, [this, pair](boost::system::error_code ec) {
        if (ec) return;
        accept();
        boost::system::error_code e;
        pair->server.connect(m_server, e);
        if (e) return pair->close();
        pair->server.set_option(tcp::no_delay(true), e);
        pair->client.set_option(tcp::no_delay(true), e);
        ++m_accepted;
        std::erase_if(m_pairs, [](const std::weak_ptr<Pair>& p) { return p.expired(); });
        m_pairs.push_back(pair);
        pair->start();
    });
}
