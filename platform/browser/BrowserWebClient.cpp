/*
 * Carries out web requests with the browser's fetch and delivers the answers from poll(). send()
 * starts a fetch, or notes why it can't, and queues a transfer; the browser then fills in a record
 * in TavoWeb.fetches under the transfer's id. poll() must be called regularly: it copies finished
 * records into responses, drops them on the JavaScript side and then runs the callbacks. So no
 * callback runs inside send(), even for a request refused at once. An id of 0 marks a transfer
 * that never reached the browser.
 */
#include "platform/browser/BrowserWebClient.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "platform/device/Log.h"
#include "platform/device/UrlPolicy.h"

// clang-format off
EM_JS(double, tavo_js_fetch, (const char* method, const char* url, const char* headers, const char* body,
                              int bodySize, const char* contentType, double maxBytes, double timeoutMs, int redirects), {
    var id = TavoWeb.nextId++;
    var t = { done: false, status: 0, error: "", type: "", body: null, abort: null };
    TavoWeb.fetches.set(id, t);
    var h = new Headers();
    var lines = UTF8ToString(headers).split('\n');
    for (var i = 0; i + 1 < lines.length; i += 2) { try { h.append(lines[i], lines[i + 1]); } catch (e) {} }
    var ct = UTF8ToString(contentType);
    var m = UTF8ToString(method);
    if (ct && m === 'POST') h.set('Content-Type', ct);
    var init = { method: m, headers: h, redirect: redirects > 0 ? 'follow' : 'error', credentials: 'omit' };
    if (m === 'POST') init.body = HEAPU8.slice(body, body + bodySize);
    var ac = typeof AbortController !== 'undefined' ? new AbortController() : null;
    if (ac) { init.signal = ac.signal; t.abort = function () { ac.abort(); }; }
    var timer = setTimeout(function () { t.timedOut = true; if (t.abort) t.abort(); }, timeoutMs);
    var where = UTF8ToString(url);
    var finish = function () { clearTimeout(timer); t.done = true; TavoWeb.wake(); };
    fetch(where, init).then(function (r) {
        // The status is known as soon as the headers arrive, but the request counts as done only
        // when the whole body has been read.
        t.status = r.status;
        t.type = r.headers.get('Content-Type') || "";
        return r.arrayBuffer().then(function (buf) {
            // The size is checked after the body has arrived, so the limit bounds what is handed
            // to the game, not what is downloaded. A body of exactly maxBytes passes.
            if (buf.byteLength > maxBytes) t.error = 'too large';
            else t.body = new Uint8Array(buf);
            finish();
        });
    }).catch(function (e) {
        // A timeout ends as an abort, which lands here like any other failure; the timedOut mark
        // set before it tells them apart. The words complete the sentence poll() builds, "the
        // request to ... timed out".
        t.error = t.timedOut ? 'timed out' : (navigator.onLine === false ? 'the device is offline' : 'failed: ' + e);
        finish();
    });
    return id;
});
EM_JS(int, tavo_js_fetch_done, (double id), { var t = TavoWeb.fetches.get(id); return t && t.done ? 1 : 0; });
EM_JS(int, tavo_js_fetch_status, (double id), { return TavoWeb.fetches.get(id).status; });
// Returns the error for 0 and the content type otherwise, in a malloc'ed buffer that takeText()
// frees.
EM_JS(char*, tavo_js_fetch_text, (double id, int which), {
    var t = TavoWeb.fetches.get(id);
    var s = which === 0 ? t.error : t.type;
    var n = lengthBytesUTF8(s) + 1, buf = _malloc(n);
    stringToUTF8(s, buf, n);
    return buf;
});
EM_JS(int, tavo_js_fetch_size, (double id), { var t = TavoWeb.fetches.get(id); return t.body ? t.body.length : 0; });
// The caller must have room for tavo_js_fetch_size() bytes at out.
EM_JS(void, tavo_js_fetch_body, (double id, std::uint8_t* out), {
    var t = TavoWeb.fetches.get(id);
    if (t.body) HEAPU8.set(t.body, out);
});
// Aborts a fetch that is still running; for a finished one it just forgets the record and its
// body.
EM_JS(void, tavo_js_fetch_drop, (double id), {
    var t = TavoWeb.fetches.get(id);
    if (t && !t.done && t.abort) t.abort();
    TavoWeb.fetches.delete(id);
});
// clang-format on

namespace {

std::string takeText(char* s)
{
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

}  // namespace

BrowserWebClient::~BrowserWebClient()
{
    // Running fetches are aborted and their callbacks are never called.
    for (auto& t : m_transfers)
        if (t.id != 0) tavo_js_fetch_drop(t.id);
}

WebRequest BrowserWebClient::get(const std::string& url, const Lifetime& owner, Callback done,
                                 const WebRequestOptions& options)
{
    WebMessage m;
    m.url = url;
    return send(m, owner, std::move(done), options);
}

WebRequest BrowserWebClient::send(const WebMessage& message, const Lifetime& owner, Callback done,
                                  const WebRequestOptions& options)
{
    // Errors found here are put into the response instead of being returned, so the caller hears
    // of every failure in the same way, through its callback.
    Transfer t;
    t.state = std::make_shared<WebRequest::State>();
    t.state->callback = std::move(done);
    t.state->owner = owner.watch();
    t.options = options;
    t.response.url = message.url;
    if (message.method != "GET" && message.method != "POST") {
        t.response.error = "method " + message.method + " is not supported";
    } else if (!isOpenableUrl(message.url)) {
        t.response.error = "only http and https addresses are fetched (" + urlForLog(message.url) + ")";
    } else {
        std::string headers;
        for (const auto& [name, value] : message.headers) {
            // Headers cross to JavaScript as alternating name and value lines. A line break inside
            // one would shift all pairs after it, so such a header is left out.
            if (name.find('\n') != std::string::npos || value.find('\n') != std::string::npos) continue;
            headers += name + "\n" + value + "\n";
        }
        // The JavaScript side copies the strings and a POST body before it returns, so the message
        // need not outlive this call.
        t.id = tavo_js_fetch(message.method.c_str(), message.url.c_str(), headers.c_str(), message.body.data(),
                             static_cast<int>(message.body.size()), message.contentType.c_str(),
                             static_cast<double>(options.maxBodyBytes), static_cast<double>(options.totalTimeoutMs),
                             static_cast<int>(options.maxRedirects));
    }
    WebRequest handle(t.state);
    m_transfers.push_back(std::move(t));
    return handle;
}

void BrowserWebClient::poll()
{
    std::vector<Transfer> finished;
    for (auto it = m_transfers.begin(); it != m_transfers.end();) {
        // Nobody wants the answer any more: the request was cancelled, its owner is gone or it has
        // no callback. It is removed without waiting for the browser.
        const bool dropped = it->state->cancelled || it->state->owner.expired() || !it->state->callback;
        if (!dropped && it->id != 0 && !tavo_js_fetch_done(it->id)) {
            ++it;
            continue;
        }
        if (!dropped) {
            Transfer& t = *it;
            if (t.id != 0) {
                t.response.status = tavo_js_fetch_status(t.id);
                t.response.contentType = takeText(tavo_js_fetch_text(t.id, 1));
                std::string error = takeText(tavo_js_fetch_text(t.id, 0));
                const std::string where = urlForLog(t.response.url);
                if (!error.empty()) {
                    t.response.error = error == "too large" ? "the answer from " + where + " is too large"
                                                            : "the request to " + where + " " + error;
                } else {
                    const int size = tavo_js_fetch_size(t.id);
                    // The vector must have its full size before the copy, which writes straight
                    // into its memory.
                    t.response.body.resize(static_cast<std::size_t>(size));
                    if (size > 0) tavo_js_fetch_body(t.id, t.response.body.data());
                    // fetch treats a 404 or 500 as a success, so these are turned into errors
                    // here. The body is kept only if the options ask for it, for instance to read
                    // the server's explanation.
                    if (t.response.status >= 400) {
                        t.response.error = "HTTP status " + std::to_string(t.response.status) + " from " + where;
                        if (!t.options.keepBodyOnHttpError) t.response.body.clear();
                    }
                }
            }
            finished.push_back(std::move(t));
        }
        if (it->id != 0) tavo_js_fetch_drop(it->id);
        it = m_transfers.erase(it);
    }
    // Callbacks run only after the loop over m_transfers has ended, because one may call send(),
    // and the push_back there would invalidate the iterator.
    for (auto& t : finished) {
        // Checked a second time, since a callback earlier in this round may have cancelled this
        // request or destroyed its owner.
        if (t.state->cancelled || t.state->owner.expired() || !t.state->callback) continue;
        if (!t.response.ok() && m_log) m_log->error("Web: " + t.response.error);
        auto callback = std::move(t.state->callback);
        // Set before the call, so code inside the callback already sees the request as delivered.
        t.state->delivered = true;
        callback(t.response);
    }
}

std::size_t BrowserWebClient::pendingCount() const
{
    std::size_t n = 0;
    // Cancelled and ownerless transfers stay in the list until the next poll() but are not
    // counted; finished ones awaiting delivery are.
    for (const auto& t : m_transfers)
        if (!t.state->cancelled && !t.state->owner.expired()) ++n;
    return n;
}
