/*
 * Runs web requests over one curl multi handle that moves only when poll() is called. send()
 * builds a Transfer, checks it and puts it in the active list, or in the refused list when it
 * cannot go out. poll() drops unwanted transfers, advances the rest, turns finished ones into
 * responses and runs the callbacks last. The caller's WebRequest and the Transfer share one State,
 * which carries the callback, the owner and the cancelled flag between them.
 */
#include "platform/web/CurlWebClient.h"


#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"
#include "platform/device/UrlPolicy.h"
#include "platform/web/CurlLibrary.h"

namespace {

// Appends curl's own explanation in brackets, without its line ends: "no connection to X" with
// "refused\n" gives "no connection to X (refused)". A null or empty detail leaves the text as it
// is.
std::string withDetail(const std::string& what, const char* detail)
{
    if (!detail || !*detail) return what;
    std::string d = detail;
    while (!d.empty() && (d.back() == '\n' || d.back() == '\r')) d.pop_back();
    return what + " (" + d + ")";
}

}  // namespace

struct CurlWebClient::Impl {
    // One request: its curl handle, what has come so far, and the caller's side.
    struct Transfer {
        // Null before the handle is made and after it is freed; release() relies on this to do its
        // work only once.
        CURL* easy = nullptr;
        std::shared_ptr<WebRequest::State> state;
        WebRequestOptions options;
        // A copy that lives as long as the transfer, because curl reads the POST body straight
        // from it while sending.
        WebMessage message;
        curl_slist* headers = nullptr;
        WebResponse response;
        // Tells a write error caused by the size cap from other write errors.
        bool tooLarge = false;
        // curl writes its message here during the transfer. It starts zeroed, so an empty text
        // means that curl gave no detail.
        char errorBuffer[CURL_ERROR_SIZE] = {};
    };

    Log* log = nullptr;
    Config config;
    const CurlLibrary* api = nullptr;
    CURLM* multi = nullptr;
    // Makes a failed start final: later requests get the same answer without another attempt or
    // another log line.
    bool startTried = false;

    // Loads libcurl and makes the transfer list, at the first request; false if either failed.
    bool start()
    {
        if (startTried) return multi != nullptr;
        startTried = true;
        std::string why;
        api = CurlLibrary::get(why);
        if (api) multi = api->multi_init();
        else log->error("Web: " + why + "; every request will fail");
        if (api && !multi) log->error("Web: cannot start the web client; every request will fail");
        return multi != nullptr;
    }
    // Held by pointer because curl keeps the address of each Transfer for its callbacks; that
    // address must not change when the vector grows or shifts.
    std::vector<std::unique_ptr<Transfer>> active;
    // Requests that failed before reaching the network; answered on the next poll.
    std::vector<std::unique_ptr<Transfer>> refused;

    // curl calls this for each piece of the body. The check comes before the insert, so the body
    // never exceeds the cap: with a cap of 1000 and 900 bytes held, 100 more are taken, while 101
    // end the transfer.
    static std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* userData)
    {
        auto* t = static_cast<Transfer*>(userData);
        const std::size_t bytes = size * count;
        if (t->response.body.size() + bytes > t->options.maxBodyBytes) {
            t->tooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        t->response.body.insert(t->response.body.end(), data, data + bytes);
        return bytes;
    }

    // Frees what curl holds for a transfer. The handle leaves the multi handle before it is
    // cleaned up, and the header list goes last because the handle refers to it until then. A
    // second call does nothing.
    void release(Transfer& t)
    {
        if (!t.easy) return;
        api->multi_remove_handle(multi, t.easy);
        api->easy_cleanup(t.easy);
        t.easy = nullptr;
        if (t.headers) api->slist_free_all(t.headers);
        t.headers = nullptr;
    }

    bool setUp(Transfer& t)
    {
        CURL* e = t.easy;
        const WebRequestOptions& o = t.options;
        // Only these three results are checked: without the address or the protocol limits the
        // request must not go out, so the caller refuses it.
        bool ok = api->easy_setopt(e, CURLOPT_URL, t.response.url.c_str()) == CURLE_OK;
        ok = ok && api->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
        ok = ok && api->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
        if (!ok) return false;
        api->easy_setopt(e, CURLOPT_PRIVATE, &t);
        api->easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        api->easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::writeBody);
        api->easy_setopt(e, CURLOPT_WRITEDATA, &t);
        const bool post = t.message.method == "POST";
        if (post) {
            api->easy_setopt(e, CURLOPT_POST, 1L);
            // curl does not copy this data; it points into t.message, which must stay unchanged
            // until the transfer ends.
            api->easy_setopt(e, CURLOPT_POSTFIELDS, t.message.body.data());
            // The explicit size lets the body contain zero bytes; otherwise curl would measure it
            // with strlen.
            api->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.message.body.size()));
        } else {
            api->easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
        // Each append copies the text, so the temporary string may go, and returns the head of the
        // list to keep.
        for (const auto& [name, value] : t.message.headers) t.headers = api->slist_append(t.headers, (name + ": " + value).c_str());
        if (!t.message.contentType.empty())
            t.headers = api->slist_append(t.headers, ("Content-Type: " + t.message.contentType).c_str());
        // An empty Expect stops curl from waiting a second for "100 Continue" on larger bodies.
        if (post) t.headers = api->slist_append(t.headers, "Expect:");
        if (t.headers) api->easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        // Keeps curl from using signals for its time-outs, which would affect the whole process.
        api->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A service call is answered where it was sent; only plain fetches follow redirects.
        api->easy_setopt(e, CURLOPT_FOLLOWLOCATION, post ? 0L : 1L);
        // A negative value would mean unlimited redirects to curl, so it becomes 0, which allows
        // none.
        api->easy_setopt(e, CURLOPT_MAXREDIRS, std::max(0L, o.maxRedirects));
        // Zero would select curl's default connect time-out, and for the total time below no limit
        // at all; both are therefore at least 1 ms.
        api->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, o.connectTimeoutMs));
        api->easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, o.totalTimeoutMs));
        // Stops a body whose announced length is already over the cap; writeBody() catches those
        // that give no length.
        api->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBodyBytes));
        // With 1, curl itself fails the transfer from status 400 up. With 0 such an answer ends as
        // CURLE_OK with its body, and errorFor() has to look at the status.
        api->easy_setopt(e, CURLOPT_FAILONERROR, o.keepBodyOnHttpError ? 0L : 1L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        api->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        api->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (!config.userAgent.empty()) api->easy_setopt(e, CURLOPT_USERAGENT, config.userAgent.c_str());
        if (!config.caBundle.empty()) api->easy_setopt(e, CURLOPT_CAINFO, config.caBundle.c_str());
        if (config.proxy) api->easy_setopt(e, CURLOPT_PROXY, config.proxy->c_str());
        return true;
    }

    // The caller's error text for a finished transfer, or empty on success.
    std::string errorFor(const Transfer& t, CURLcode code) const
    {
        // Error texts carry the address only in the form urlForLog() gives it.
        const std::string where = urlForLog(t.response.url);
        const long status = t.response.status;
        if (code == CURLE_OK) {
            if (status >= 400) return "HTTP status " + std::to_string(status) + " from " + where;
            return {};
        }
        switch (code) {
        case CURLE_HTTP_RETURNED_ERROR:
            return "HTTP status " + std::to_string(status) + " from " + where;
        case CURLE_WRITE_ERROR:
        case CURLE_FILESIZE_EXCEEDED:
            // A write error without the tooLarge flag has another cause and falls through to the
            // general text at the end.
            if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
                return "body too large from " + where + " (more than " + std::to_string(t.options.maxBodyBytes) +
                       " bytes)";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            return withDetail("timed out fetching " + where, t.errorBuffer);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return withDetail("no connection to " + where, t.errorBuffer);
        case CURLE_TOO_MANY_REDIRECTS:
            return "too many redirects fetching " + where + " (more than " + std::to_string(t.options.maxRedirects) +
                   ")";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "redirected away from http and https while fetching " + where;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            return withDetail("secure connection failed to " + where, t.errorBuffer);
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            return withDetail("connection lost fetching " + where, t.errorBuffer);
        default: break;
        }
        // curl does not fill the buffer for every error, so its fixed text for the code stands in.
        return withDetail("request failed for " + where, t.errorBuffer[0] ? t.errorBuffer : api->easy_strerror(code));
    }

    // The one test for dropping a request, used when polling, delivering and counting.
    static bool unwanted(const Transfer& t) { return t.state->cancelled || t.state->owner.expired(); }

    static void deliver(Transfer& t)
    {
        if (unwanted(t) || !t.state->callback) return;
        // The callback leaves the shared state and delivered is set before it runs, so it runs at
        // most once and already sees the request as answered.
        auto callback = std::move(t.state->callback);
        t.state->callback = nullptr;
        t.state->delivered = true;
        callback(t.response);
    }
};

CurlWebClient::CurlWebClient(Log* log) : CurlWebClient(log, Config{}) {}

CurlWebClient::CurlWebClient(Log* log, Config config) : m(std::make_unique<Impl>())
{
    // A null log is replaced here, so the rest of the code can use the pointer without a check.
    m->log = log ? log : &NullLog::instance();
    m->config = std::move(config);
}

// Each easy handle must leave the multi handle before that is cleaned up. Requests still waiting
// end without a callback.
CurlWebClient::~CurlWebClient()
{
    for (auto& t : m->active) m->release(*t);
    m->active.clear();
    if (m->multi) m->api->multi_cleanup(m->multi);
}

WebRequest CurlWebClient::get(const std::string& url, const Lifetime& owner, Callback done,
                              const WebRequestOptions& options)
{
    WebMessage message;
    message.url = url;
    return send(message, owner, std::move(done), options);
}

// Returns a handle in every case. A refusal also travels as a response with an error, delivered by
// a later poll(), so callers have one path for failures.
WebRequest CurlWebClient::send(const WebMessage& message, const Lifetime& owner, Callback done,
                               const WebRequestOptions& options)
{
    const std::string& url = message.url;
    auto t = std::make_unique<Impl::Transfer>();
    t->state = std::make_shared<WebRequest::State>();
    t->state->callback = std::move(done);
    t->state->owner = owner.watch();
    t->options = options;
    t->message = message;
    t->response.url = url;
    // Made while t still owns its state; t is moved into one of the lists before the return.
    WebRequest handle(t->state);

    // Moves t away, so each use returns at once and nothing may touch t afterwards.
    auto refuse = [&](const std::string& why) {
        t->response.error = why;
        m->refused.push_back(std::move(t));
        return handle;
    };
    // The address and method are checked before start(), so a request that cannot be sent does not
    // load libcurl.
    if (!isOpenableUrl(url)) return refuse("not an http or https address: " + urlForLog(url));
    if (message.method != "GET" && message.method != "POST")
        return refuse("only GET and POST are sent, not '" + message.method.substr(0, 16) + "' (" + urlForLog(url) + ")");
    if (!m->start()) return refuse("the web client could not start (" + urlForLog(url) + ")");
    // The new request is not in a list yet: with a limit of 32 it is accepted while 31 are pending
    // and refused at 32. Refused ones awaiting delivery count too.
    if (pendingCount() >= m->config.maxRequests)
        return refuse("too many web requests at once (" + urlForLog(url) + ")");
    t->easy = m->api->easy_init();
    if (!t->easy) return refuse("cannot start a web request for " + urlForLog(url));
    if (!m->setUp(*t)) {
        m->release(*t);
        return refuse("this build of libcurl cannot limit requests to http and https (" + urlForLog(url) + ")");
    }
    // On failure the handle never joined the multi handle, so it is freed here directly.
    if (m->api->multi_add_handle(m->multi, t->easy) != CURLM_OK) {
        m->api->easy_cleanup(t->easy);
        t->easy = nullptr;
        if (t->headers) m->api->slist_free_all(t->headers);
        t->headers = nullptr;
        return refuse("cannot queue a web request for " + urlForLog(url));
    }
    m->active.push_back(std::move(t));
    return handle;
}

void CurlWebClient::poll()
{
    // Transfers nobody wants any more stop before they use the network again.
    std::erase_if(m->active, [this](std::unique_ptr<Impl::Transfer>& t) {
        if (!Impl::unwanted(*t)) return false;
        // A Transfer does not free its curl handle when destroyed, so this must come before the
        // erase.
        m->release(*t);
        return true;
    });

    // Refusals are delivered ahead of the transfers that finish below. Taking the list over also
    // means that a request refused inside a callback waits for the next poll.
    std::vector<std::unique_ptr<Impl::Transfer>> finished = std::move(m->refused);
    m->refused.clear();

    if (m->multi && !m->active.empty()) {
        int running = 0;
        // Does what can be done without waiting and returns; unfinished transfers continue at the
        // next poll.
        m->api->multi_perform(m->multi, &running);
        int left = 0;
        while (CURLMsg* msg = m->api->multi_info_read(m->multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            // Copied now because the message is no longer valid once its handle is removed.
            const CURLcode code = msg->data.result;
            auto it = std::find_if(m->active.begin(), m->active.end(), [easy](auto& t) { return t->easy == easy; });
            if (it == m->active.end()) continue;
            Impl::Transfer& t = **it;
            // Status and content type are read before release(), since the handle owns the content
            // type text, and before errorFor(), which uses the status.
            m->api->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.response.status);
            char* contentType = nullptr;
            if (m->api->easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType)
                t.response.contentType = contentType;
            t.response.error = m->errorFor(t, code);
            const bool httpError = code == CURLE_OK && t.response.status >= 400;
            // A failed transfer may have left part of a body, which is dropped. Only a complete
            // HTTP error answer keeps its body, and only on request: a 404 can keep it, a time-out
            // cannot.
            if (!t.response.ok() && !(httpError && t.options.keepBodyOnHttpError)) t.response.body.clear();
            m->release(t);
            finished.push_back(std::move(*it));
            m->active.erase(it);
        }
    }

    // Callbacks may start or cancel requests; the lists above are already settled.
    for (auto& t : finished) Impl::deliver(*t);
}

// Cancelled and ownerless requests stay in the lists until the next poll but are not counted, as
// they get no answer.
std::size_t CurlWebClient::pendingCount() const
{
    auto wanted = [](const std::unique_ptr<Impl::Transfer>& t) { return !Impl::unwanted(*t); };
    return static_cast<std::size_t>(std::count_if(m->active.begin(), m->active.end(), wanted) +
                                    std::count_if(m->refused.begin(), m->refused.end(), wanted));
}

// Returns at once when nothing is active, so an answer that only waits in the refused list is not
// held up.
void CurlWebClient::waitForActivity(int ms)
{
    if (!m->multi || m->active.empty() || ms <= 0) return;
    m->api->multi_poll(m->multi, nullptr, 0, ms, nullptr);
}
