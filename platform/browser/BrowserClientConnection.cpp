// The room connection in the browser: the page's WebSocket, polled from the game loop.
// Frames go both ways whole and binary; the page keeps arrived frames until pump() takes
// them. A page served over https connects with wss, as browsers allow nothing else there.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/rooms/ClientConnection.h"

// clang-format off
EM_JS(double, tavo_js_ws_open, (const char* url), {
    var id = TavoWeb.nextId++;
    var c = { ws: null, state: 0, incoming: [], code: 0, message: "", opened: false };
    TavoWeb.sockets.set(id, c);
    try {
        c.ws = new WebSocket(UTF8ToString(url));
    } catch (e) {
        // An address the browser rejects makes the constructor throw. The entry then starts out in
        // state 3 with its reason, so the C++ side learns of it by the same polling as for a
        // connection that ends later.
        c.state = 3; c.code = 20; c.message = 'cannot open a WebSocket: ' + e.message;
        return id;
    }
    c.ws.binaryType = 'arraybuffer';
    c.ws.onopen = function () { c.state = 1; c.opened = true; TavoWeb.wake(); };
    c.ws.onmessage = function (e) {
        // Text is turned into UTF-8 bytes, so the queue holds byte arrays whatever the server
        // sent, and their length is the size the C++ side must allocate.
        if (typeof e.data === 'string') c.incoming.push(new TextEncoder().encode(e.data));
        else c.incoming.push(new Uint8Array(e.data));
        TavoWeb.wake();
    };
    c.ws.onerror = function () { if (!c.message) c.message = c.opened ? 'connection lost' : 'cannot reach the room service'; };
    c.ws.onclose = function (e) {
        // Set by tavo_js_ws_close or tavo_js_ws_forget before they close the socket. It tells an
        // end asked for here (code 0) from an attempt that never opened (20) and an open
        // connection that ended (21).
        var polite = c.closing;
        c.state = 3;
        if (polite) { c.code = 0; c.message = 'closed'; }
        else if (!c.opened) { c.code = 20; c.message = 'cannot reach the room service' + (e.reason ? ': ' + e.reason : ""); }
        else { c.code = 21; c.message = e.code === 1000 ? 'the server closed the connection' : 'connection lost' + (e.reason ? ': ' + e.reason : ""); }
        TavoWeb.wake();
    };
    return id;
});
EM_JS(int, tavo_js_ws_state, (double id), { var c = TavoWeb.sockets.get(id); return c ? c.state : 3; });
// The slice copies the bytes out of the program's memory, so the caller's string may go once this
// returns.
EM_JS(int, tavo_js_ws_send, (double id, const char* data, int size), {
    var c = TavoWeb.sockets.get(id);
    if (!c || c.state !== 1) return 0;
    try { c.ws.send(HEAPU8.slice(data, data + size)); return 1; } catch (e) { return 0; }
});
// -1 means nothing waits; 0 is a frame without bytes, which still has to be taken.
EM_JS(int, tavo_js_ws_next_size, (double id), {
    var c = TavoWeb.sockets.get(id);
    return c && c.incoming.length ? c.incoming[0].length : -1;
});
// Needs a waiting frame and room at out for the size tavo_js_ws_next_size has just given.
EM_JS(void, tavo_js_ws_take, (double id, char* out), {
    var c = TavoWeb.sockets.get(id);
    HEAPU8.set(c.incoming.shift(), out);
});
EM_JS(void, tavo_js_ws_close, (double id), {
    var c = TavoWeb.sockets.get(id);
    if (!c || !c.ws) return;
    c.closing = true;
    if (c.state < 2) c.state = 2;
    try { c.ws.close(1000); } catch (e) {}
});
EM_JS(int, tavo_js_ws_code, (double id), { var c = TavoWeb.sockets.get(id); return c ? c.code : 21; });
// The text is allocated with room for its terminator and belongs to the caller, who must free it.
EM_JS(char*, tavo_js_ws_message, (double id), {
    var c = TavoWeb.sockets.get(id);
    var s = c ? c.message : 'closed';
    var n = lengthBytesUTF8(s) + 1, buf = _malloc(n);
    stringToUTF8(s, buf, n);
    return buf;
});
EM_JS(void, tavo_js_ws_forget, (double id), {
    var c = TavoWeb.sockets.get(id);
    if (c && c.ws && c.state < 3) { c.closing = true; try { c.ws.close(1000); } catch (e) {} }
    TavoWeb.sockets.delete(id);
});
EM_JS(int, tavo_js_page_https, (), { return location.protocol === 'https:' ? 1 : 0; });
// clang-format on

namespace {

// An id of 0 means the socket was not opened yet, so ids from the page must not be 0.
class BrowserClientConnection : public ClientConnection {
public:
    explicit BrowserClientConnection(ServiceUrl url) : m_url(std::move(url)) {}
    ~BrowserClientConnection() override
    {
        if (m_id != 0) tavo_js_ws_forget(m_id);
    }

    void start() override
    {
        if (m_id != 0 || m_state == State::Closed) return;
        const bool tls = m_url.tls || tavo_js_page_https();
        const std::string text = std::string(tls ? "wss://" : "ws://") + m_url.hostHeader() + m_url.path;
        m_id = tavo_js_ws_open(text.c_str());
        m_state = State::Connecting;
        // Pumping at once means an address the browser refused is already reported as Closed when
        // start() returns.
        pump();
    }

    void pump() override
    {
        if (m_id == 0 || m_state == State::Closed) return;
        const int js = tavo_js_ws_state(m_id);
        if (js == 1 && m_state == State::Connecting) {
            m_state = State::Open;
            // Frames given to send() while connecting go out here in their order. Since send()
            // queues until the state is Open, no later frame can overtake them.
            for (auto& f : m_queued) tavo_js_ws_send(m_id, f.data(), static_cast<int>(f.size()));
            m_queued.clear();
        }
        // Arrived frames, a bounded number a pump while many wait.
        for (int i = 0; i < kMaxFramesPerPump && m_incoming.size() < kMaxWaitingFrames; ++i) {
            const int size = tavo_js_ws_next_size(m_id);
            if (size < 0) break;
            std::string frame(static_cast<std::size_t>(size), '\0');
            tavo_js_ws_take(m_id, frame.data());
            m_incoming.push_back(std::move(frame));
        }
        // The end is reported after the last arrived frame is taken. If 300 frames wait when the
        // socket closes, the first pump takes 256 and stays in its state; the second takes 44 and
        // then reports Closed.
        if (js == 3 && tavo_js_ws_next_size(m_id) < 0) {
            m_state = State::Closed;
            m_endCode = static_cast<ReturnCode>(tavo_js_ws_code(m_id));
            char* msg = tavo_js_ws_message(m_id);
            m_endMessage = msg ? msg : "";
            std::free(msg);
            m_queued.clear();
        }
    }

    bool send(std::string frame) override
    {
        if (m_state == State::Closing || m_state == State::Closed) return false;
        if (m_state == State::Connecting || m_id == 0) {
            // True here means accepted, not sent: the frame is lost if the connection ends before
            // it opens.
            m_queued.push_back(std::move(frame));
            return true;
        }
        return tavo_js_ws_send(m_id, frame.data(), static_cast<int>(frame.size())) != 0;
    }

    void close() override
    {
        if (m_state == State::Closed) return;
        if (m_id == 0 || m_state == State::Connecting) {
            // Nothing was said yet: the attempt is simply dropped.
            if (m_id != 0) tavo_js_ws_close(m_id);
            // Closed is set directly, with its code and message, because pump() returns early from
            // here on and would not fill them in.
            m_state = State::Closed;
            m_endCode = ReturnCode::Ok;
            m_endMessage = "closed";
            return;
        }
        // The browser sends what was queued before the close frame.
        m_state = State::Closing;
        // The state moves on to Closed in a later pump(), once the page has seen the socket end;
        // frames already waiting in the page are still handed over until then.
        tavo_js_ws_close(m_id);
    }

    State state() const override { return m_state; }
    std::deque<std::string>& incoming() override { return m_incoming; }
    ReturnCode endCode() const override { return m_endCode; }
    const std::string& endMessage() const override { return m_endMessage; }

private:
    static constexpr int kMaxFramesPerPump = 256;
    // At this many unread frames pump() stops taking more, and the rest wait in the page until the
    // game has read some.
    static constexpr std::size_t kMaxWaitingFrames = 4096;
    ServiceUrl m_url;
    double m_id = 0;
    State m_state = State::Connecting;
    std::deque<std::string> m_incoming;
    std::deque<std::string> m_queued;
    ReturnCode m_endCode = ReturnCode::Ok;
    std::string m_endMessage;
};

}  // namespace

std::unique_ptr<ClientConnection> ClientConnection::open(ServiceUrl url, std::string /*caFile*/)
{
    // The browser checks certificates itself, against the system's authorities.
    return std::make_unique<BrowserClientConnection>(std::move(url));
}
