/*
 * Logs a person in with a code they approve in a browser, and sends graph, picture and share
 * requests for them. A login lives in m_login: the first request gets the code, poll() asks for
 * its status at intervals, and after approval two more requests read the profile and the
 * permissions. Only then are the token and user members set and saved. Login and share answers
 * wait in m_due until poll() runs them, while graph and picture answers go to the caller straight
 * from the web client's callback.
 */
#include "platform/social/WebSocialNetwork.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/device/Log.h"
#include "platform/device/UrlPolicy.h"
#include "platform/social/SavedLogin.h"
#include "platform/social/SecretRedaction.h"
#include "platform/web/WebClient.h"

namespace {

using nlohmann::json;

// Works byte by byte, so a space (0x20) becomes %20 and a two-byte UTF-8 letter becomes two
// escapes. The loop variable is unsigned because a negative char would break both isalnum() and
// the index into hex.
std::string formEncode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Gives "a,b" for two items and an empty text for none. logIn() encodes the result afterwards, so
// the commas travel as %2C.
std::string joinList(const std::vector<std::string>& items)
{
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : ",") + i;
    return out;
}

// Returns a null value for anything but a JSON object, so callers need only test is_object()
// before looking up keys.
json parseObject(const WebResponse& r)
{
    json body = json::parse(r.body.begin(), r.body.end(), nullptr, false);
    return body.is_object() ? body : json();
}

// The graph's own explanation of an error, or the web client's.
std::string errorText(const WebResponse& r, const json& body)
{
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        const json& e = body["error"];
        // The message comes from the server and ends up in errors and logs, so its length is
        // capped at 300 bytes.
        if (e.contains("message") && e["message"].is_string()) return e["message"].get<std::string>().substr(0, 300);
    }
    return r.error.empty() ? "the answer from " + urlForLog(r.url) + " is not what was expected" : r.error;
}

// Reduces the two ways an error may be described, a "reason" text or a numeric sub-code, to one
// set of words for onLoginStatus(). An empty text means the reason is unknown, which ends the
// login as failed.
std::string reasonOf(const json& body)
{
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return {};
    const json& e = body["error"];
    if (e.contains("reason") && e["reason"].is_string()) return e["reason"].get<std::string>();
    // Networks that send only the sub-code of the device-login answers.
    const int sub = e.value("error_subcode", 0);
    if (sub == 1349174) return "authorization_pending";
    if (sub == 1349172) return "slow_down";
    if (sub == 1349152) return "expired_token";
    return {};
}

// Decides whether graphGet() treats the answer as bytes or as JSON. "/me/picture?type=square" is
// cut at the "?" to "/me/picture" and matches; with "redirect=false" in the query it is read as
// JSON instead.
bool isPicturePath(const std::string& path)
{
    const auto q = path.find('?');
    const std::string route = path.substr(0, q);
    const bool picture = route.size() >= 8 && route.compare(route.size() - 8, 8, "/picture") == 0;
    return picture && path.find("redirect=false") == std::string::npos;
}

WebMessage formPost(const std::string& url, const std::string& body)
{
    WebMessage m;
    m.method = "POST";
    m.url = url;
    m.body = body;
    m.contentType = "application/x-www-form-urlencoded";
    return m;
}

WebRequestOptions jsonOptions()
{
    WebRequestOptions o;
    o.maxBodyBytes = WebSocialNetwork::kMaxJsonBytes;
    // reasonOf() and errorText() read the error object from the body of a failed answer, so the
    // body must survive an HTTP error status. Without it a pending login would look like a
    // failure.
    o.keepBodyOnHttpError = true;
    o.totalTimeoutMs = 20000;
    return o;
}

}  // namespace

// The state of one login under way; m_login is null when there is none. The token stays here until
// the profile and permissions have been read, so a login that fails late leaves the members of the
// current login untouched.
struct WebSocialNetwork::Login {
    // poll() acts only in Waiting. In the other steps a request is out, and its callback moves the
    // login on.
    enum class Step { Starting, Waiting, Polling, FetchingProfile };
    std::weak_ptr<void> owner;
    PromptCallback prompt;
    AnswerCallback done;
    std::vector<std::string> permissions;
    Step step = Step::Starting;
    std::string code;
    std::string token;
    std::int64_t expiresAt = 0;  // the token's, seconds since 1970
    // The deadline of the code, measured on m_config.now, unlike expiresAt, which is wall time
    // because it must still hold in a later launch.
    Clock::time_point expires;
    Clock::time_point nextPoll;
    std::chrono::seconds interval{5};
    // Limits the connection error to one log line per login, however many polls go unanswered.
    bool reportedConnectionTrouble = false;
    WebRequest request;
};

WebSocialNetwork::WebSocialNetwork(WebClient& web, Device& device, Log& log, Config config)
    : m_web(web), m_device(device), m_log(log), m_config(std::move(config))
{
    // Filling in the default clock here lets the other methods call m_config.now() without a
    // check.
    if (!m_config.now) m_config.now = [] { return Clock::now(); };
    restoreSavedLogin();
}

std::int64_t WebSocialNetwork::wallSeconds() const
{
    if (m_config.wallSeconds) return m_config.wallSeconds();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void WebSocialNetwork::restoreSavedLogin()
{
    // An empty path turns keeping the login off; saveLogin() and logOut() make the same test.
    if (m_config.savedLoginFile.empty()) return;
    std::string problem;
    const std::optional<SavedLogin> saved = SavedLoginFile(m_config.savedLoginFile).load(wallSeconds(), problem);
    if (!problem.empty()) m_log.info("Social: " + problem);
    if (!saved) return;
    m_token = saved->token;
    m_expiresAt = saved->expiresAt;
    m_userId = saved->userId;
    m_granted = saved->granted;
    m_log.info("Social: logged in as user " + m_userId + " with the login saved on this device");
}

// A failed write is only logged: the login goes on working from memory for this run.
void WebSocialNetwork::saveLogin()
{
    if (m_config.savedLoginFile.empty()) return;
    std::string error;
    if (!SavedLoginFile(m_config.savedLoginFile).save(SavedLogin{m_token, m_userId, m_granted, m_expiresAt}, error))
        m_log.error("Social: the login could not be kept for the next launch (" + error + ")");
}

void WebSocialNetwork::forgetLogin(const std::string& why)
{
    // Several requests may be refused for the same token; the first one clears it, and the rest
    // stop here without logging out again.
    if (m_token.empty()) return;
    m_log.info("Social: " + why + "; logged out, the next login asks for a new code");
    logOut();
}

WebSocialNetwork::~WebSocialNetwork()
{
    // The callbacks of a login request capture this, so the request must not outlive the object.
    if (m_login) m_login->request.cancel();
}

// Judges by the leading bytes alone, not by the content type the server claims. The size test
// comes first so that a short body is never read past its end.
bool WebSocialNetwork::looksLikePicture(const std::vector<std::uint8_t>& b)
{
    auto starts = [&](std::initializer_list<std::uint8_t> magic) {
        return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
    };
    return starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) || starts({0xFF, 0xD8, 0xFF}) ||
           starts({'G', 'I', 'F', '8'});
}

// Queues a call for the next poll(), which drops it if the owner has ended by then. This keeps
// done from running inside the method that was given it.
void WebSocialNetwork::later(const Lifetime& owner, std::function<void()> run)
{
    m_due.push_back({true, owner.watch(), std::move(run)});
}

void WebSocialNetwork::initialize(std::function<void()> done)
{
    // Nothing to load on the desktop: the client is ready on the next frame.
    m_due.push_back({false, {}, [this, done = std::move(done)] {
                         // Set before done runs, so that code called from done already finds the
                         // client initialized.
                         m_initialized = true;
                         if (done) done();
                     }});
}

void WebSocialNetwork::activateApp()
{
    // The web graph keeps no app-activation count for desktop players; there is nothing to send.
}

bool WebSocialNetwork::hasPermission(const std::string& permission) const
{
    return std::find(m_granted.begin(), m_granted.end(), permission) != m_granted.end();
}

// Starts a login by asking for a code pair: the user code goes to the prompt, the other stays in
// m_login for the status polls. The request is tied to m_life rather than to the caller's owner,
// so the login goes on if the caller ends, and only the prompt and the answer are dropped.
void WebSocialNetwork::logIn(const std::vector<std::string>& permissions, const Lifetime& owner, PromptCallback prompt,
                             AnswerCallback done)
{
    // A second login is refused through the queue and the first one continues undisturbed.
    if (m_login) {
        SocialAnswer busy;
        busy.kind = SocialAnswer::Kind::Login;
        busy.error = "a login is already waiting for approval";
        if (done) later(owner, [done, busy] { done(busy); });
        return;
    }
    m_login = std::make_unique<Login>();
    m_login->owner = owner.watch();
    m_login->prompt = std::move(prompt);
    m_login->done = std::move(done);
    m_login->permissions = permissions;
    m_log.info("Social: login for this device started");
    const std::string body = "client_id=" + formEncode(m_config.appId) + "&scope=" + formEncode(joinList(permissions));
    m_login->request = m_web.send(formPost(m_config.baseUrl + "/device/login", body), m_life,
                                  [this](const WebResponse& r) {
                                      // The login may have been cancelled before this answer
                                      // arrived. The later callbacks make the same check.
                                      if (!m_login) return;
                                      const json b = parseObject(r);
                                      const bool usable = r.ok() && b.is_object() && b.value("code", "") != "" &&
                                                          b.value("user_code", "") != "" &&
                                                          b.value("verification_uri", "") != "";
                                      if (!usable) {
                                          SocialAnswer a;
                                          a.kind = SocialAnswer::Kind::Login;
                                          a.error = "the login could not start: " + errorText(r, b);
                                          finishLogin(a);
                                          return;
                                      }
                                      const Clock::time_point now = m_config.now();
                                      m_login->code = b["code"].get<std::string>();
                                      // Keeps the server's value within 1 to 60 seconds: 0 becomes
                                      // 1, 500 becomes 60, and a missing one becomes 5. The life
                                      // of the code is bounded in the same way just below.
                                      m_login->interval = std::chrono::seconds(std::clamp(b.value("interval", 5), 1, 60));
                                      const int expiresIn = std::clamp(b.value("expires_in", 300), 1, 3600);
                                      m_login->expires = now + std::chrono::seconds(expiresIn);
                                      // The first status request waits one whole interval, since
                                      // nobody can have approved the code yet.
                                      m_login->nextPoll = now + m_login->interval;
                                      m_login->step = Login::Step::Waiting;
                                      DeviceLoginPrompt p{b["user_code"].get<std::string>(),
                                                          b["verification_uri"].get<std::string>(), expiresIn};
                                      m_log.info("Social: waiting for the login to be approved at " +
                                                 urlForLog(p.verificationUrl));
                                      // The prompt is called directly rather than through m_due,
                                      // so the owner check that poll() makes for queued calls has
                                      // to be made here.
                                      if (m_login->prompt && !m_login->owner.expired()) m_login->prompt(p);
                                  },
                                  jsonOptions());
}

// Needs a login under way. Leaving Waiting keeps poll() from sending a second status request while
// this one is out; onLoginStatus() returns to Waiting when the code is still pending.
void WebSocialNetwork::startLoginPoll()
{
    m_login->step = Login::Step::Polling;
    m_login->request = m_web.send(formPost(m_config.baseUrl + "/device/login_status", "code=" + formEncode(m_login->code)),
                                  m_life, [this](const WebResponse& r) { onLoginStatus(r); }, jsonOptions());
}

// Sorts a status answer three ways: a token leads on to fetchMe(), a pending code or a lost
// connection goes back to Waiting, and the rest ends the login.
void WebSocialNetwork::onLoginStatus(const WebResponse& r)
{
    if (!m_login) return;
    const json b = parseObject(r);
    const Clock::time_point now = m_config.now();
    SocialAnswer a;
    a.kind = SocialAnswer::Kind::Login;
    if (r.ok() && b.is_object() && b.contains("access_token") && b["access_token"].is_string()) {
        m_login->token = b["access_token"].get<std::string>();
        // A missing, non-integer or non-positive lifetime falls back to kDefaultTokenSeconds. With
        // 3600 at wall time 1000000 the token expires at 1003600.
        const std::int64_t lifetime = b.contains("expires_in") && b["expires_in"].is_number_integer()
                                          ? b["expires_in"].get<std::int64_t>()
                                          : 0;
        m_login->expiresAt = wallSeconds() + (lifetime > 0 ? lifetime : kDefaultTokenSeconds);
        m_login->step = Login::Step::FetchingProfile;
        fetchMe();
        return;
    }
    const std::string reason = reasonOf(b);
    // Status 0 with a failed response means no HTTP answer came. It is retried like a pending
    // code, and the code's deadline in poll() puts an end to the retries.
    if (reason == "authorization_pending" || reason == "slow_down" || (r.status == 0 && !r.ok())) {
        if (reason == "slow_down") {
            const int given = b["error"].value("interval", 0);
            // An interval named by the server is used up to 120 seconds, so 300 becomes 120.
            // Without one, 5 seconds are added each time: 5, then 10, then 15.
            m_login->interval = given > 0 ? std::chrono::seconds(std::min(given, 120)) : m_login->interval + std::chrono::seconds(5);
            m_log.info("Social: asked to poll more slowly; every " + std::to_string(m_login->interval.count()) + " s now");
        }
        if (r.status == 0 && !m_login->reportedConnectionTrouble) {
            // No answer at all: the network may come back before the code expires.
            m_login->reportedConnectionTrouble = true;
            m_log.error("Social: cannot reach the social network while waiting for the login (" + r.error + ")");
        }
        m_login->step = Login::Step::Waiting;
        // Counted from the arrival of this answer, not from the sending of the request, so a slow
        // server is not polled faster than the interval.
        m_login->nextPoll = now + m_login->interval;
        return;
    }
    // Declining is a choice and not a fault: the answer is marked cancelled and its error stays
    // empty.
    if (reason == "access_denied") {
        a.cancelled = true;
        a.result = {{"reason", "declined"}};
        m_log.info("Social: the login was declined");
    } else if (reason == "expired_token") {
        a.error = "the login code expired before it was approved";
    } else {
        a.error = "the login failed: " + errorText(r, b);
    }
    finishLogin(a);
}

// Reads /me and then /me/permissions, the second request being sent from the callback of the
// first. The helper lambdas are captured by value because those callbacks run after this function
// has returned.
void WebSocialNetwork::fetchMe()
{
    auto bearer = [this](const std::string& path) {
        WebMessage m;
        m.url = m_config.baseUrl + path;
        // Uses the token of the pending login; m_token is still empty or belongs to an earlier
        // login at this point.
        m.headers.push_back({"Authorization", "Bearer " + m_login->token});
        return m;
    };
    auto fail = [this](const WebResponse& r, const json& b) {
        SocialAnswer a;
        a.kind = SocialAnswer::Kind::Login;
        a.error = "the login was approved but the profile could not be read: " + errorText(r, b);
        finishLogin(a);
    };
    m_login->request = m_web.send(bearer("/me"), m_life, [this, bearer, fail](const WebResponse& r) {
        if (!m_login) return;
        const json me = parseObject(r);
        if (!r.ok() || !me.is_object() || !me.contains("id") || !me["id"].is_string()) return fail(r, me);
        const std::string id = me["id"].get<std::string>();
        // Replaces the finished request in m_login, so that a cancel from now on reaches the one
        // that is running.
        m_login->request = m_web.send(bearer("/me/permissions"), m_life, [this, id, fail](const WebResponse& pr) {
            if (!m_login) return;
            const json perms = parseObject(pr);
            if (!pr.ok() || !perms.is_object() || !perms.contains("data") || !perms["data"].is_array())
                return fail(pr, perms);
            // Only the status "granted" counts as granted; an entry with another status or none is
            // listed as declined.
            std::vector<std::string> granted, declined;
            for (const json& p : perms["data"]) {
                if (!p.is_object() || !p.contains("permission") || !p["permission"].is_string()) continue;
                (p.value("status", "") == "granted" ? granted : declined).push_back(p["permission"].get<std::string>());
            }
            // The four members change together, and only once both answers have proved usable, so
            // the token, user and permissions always belong to one login.
            m_token = m_login->token;
            m_expiresAt = m_login->expiresAt;
            m_userId = id;
            m_granted = granted;
            saveLogin();
            SocialAnswer a;
            a.kind = SocialAnswer::Kind::Login;
            a.result = {{"user_id", id}, {"granted_permissions", granted}, {"declined_permissions", declined}};
            m_log.info("Social: logged in as user " + id + (hasPermission(kFriendsPermission) ? "" : " (friends permission refused)"));
            finishLogin(a);
        }, jsonOptions());
    }, jsonOptions());
}

// Ends the login with the given answer; m_login must not be null. It is emptied at once, so a new
// login can start before this answer is delivered by poll().
void WebSocialNetwork::finishLogin(SocialAnswer answer)
{
    auto login = std::move(m_login);
    m_login.reset();
    login->request.cancel();
    if (!login->done) return;
    m_due.push_back({true, login->owner, [done = std::move(login->done), answer] { done(answer); }});
}

void WebSocialNetwork::cancelLogIn()
{
    if (!m_login) return;
    SocialAnswer a;
    a.kind = SocialAnswer::Kind::Login;
    a.cancelled = true;
    // "closed" tells a popup closed on this device from "declined", the person's refusal on the
    // approval page.
    a.result = {{"reason", "closed"}};
    m_log.info("Social: the login was cancelled on this device");
    finishLogin(a);
}

// Shared by graphGet() and fetchPicture(). A successful status is not enough, since a server can
// send an error page with it, so the bytes are checked before they are passed on.
void WebSocialNetwork::deliverPicture(const WebResponse& r, AnswerCallback& done)
{
    SocialAnswer a;
    a.kind = SocialAnswer::Kind::Graph;
    if (!r.ok()) {
        const json b = parseObject(r);
        a.error = errorText(r, b);
        // The error body is handed to the caller, so values under secret keys are hidden first.
        if (b.is_object()) a.result = withoutSecrets(b);
    } else if (!looksLikePicture(r.body)) {
        a.error = "the picture from " + urlForLog(r.url) + " is not a picture (" +
                  (r.contentType.empty() ? std::string("no type") : r.contentType.substr(0, 60)) + ")";
    } else {
        a.picture = r.body;
    }
    done(a);
}

void WebSocialNetwork::graphGet(const std::string& path, const Lifetime& owner, AnswerCallback done)
{
    WebMessage m;
    // Adds the slash when it is missing: "me" and "/me" both end in "/me".
    m.url = m_config.baseUrl + (path.empty() || path.front() != '/' ? "/" : "") + path;
    // Without a login the request still goes out, just without the header.
    if (!m_token.empty()) m.headers.push_back({"Authorization", "Bearer " + m_token});
    const bool picture = isPicturePath(path);
    WebRequestOptions o = jsonOptions();
    if (picture) o.maxBodyBytes = kMaxPictureBytes;
    // The caller's own lifetime goes to the web client here, because this answer does not pass
    // through m_due and its owner check.
    m_web.send(m, owner, [this, picture, done = std::move(done)](const WebResponse& r) mutable {
        if (!done) return;
        if (picture) return deliverPicture(r, done);
        SocialAnswer a;
        a.kind = SocialAnswer::Kind::Graph;
        const json b = parseObject(r);
        if (!r.ok() || !b.is_object()) {
            a.error = errorText(r, b);
            if (b.is_object()) a.result = withoutSecrets(b);
            // 401, or the graph's code 190: the token is revoked or expired.
            const bool tokenRefused = r.status == 401 || (b.is_object() && b.contains("error") && b["error"].is_object() &&
                                                          b["error"].value("code", 0) == 190);
            // Logs out before done runs, so the callback already sees the logged-out state along
            // with the error.
            if (tokenRefused) forgetLogin("the social network no longer accepts this device's login");
        } else {
            a.result = b;
        }
        done(a);
    }, o);
}

// Sends no Authorization header, so the token does not go to whatever host the picture address
// names.
void WebSocialNetwork::fetchPicture(const std::string& url, const Lifetime& owner, AnswerCallback done)
{
    WebRequestOptions o;
    o.maxBodyBytes = kMaxPictureBytes;
    m_web.get(url, owner, [this, done = std::move(done)](const WebResponse& r) mutable {
        if (done) deliverPicture(r, done);
    }, o);
}

// Sharing happens in the browser, so an answer without error means that the page opened, not that
// the person posted anything.
void WebSocialNetwork::share(const ShareContent& content, const Lifetime& owner, AnswerCallback done)
{
    std::string quote = content.contentTitle;
    // Joins "Title" and "Text" to "Title: Text"; with one of them empty the other stands alone,
    // without the colon.
    if (!content.contentDescription.empty()) quote += (quote.empty() ? "" : ": ") + content.contentDescription;
    const std::string url = m_config.dialogUrl + "/dialog/share?app_id=" + formEncode(m_config.appId) +
                            "&display=page&href=" + formEncode(content.contentUrl) + "&quote=" + formEncode(quote);
    SocialAnswer a;
    a.kind = SocialAnswer::Kind::Share;
    if (!m_device.openUrl(url)) a.error = "the share page could not be opened in the browser";
    else m_log.info("Social: share page opened in the browser");
    if (done) later(owner, [done = std::move(done), a] { done(a); });
}

// Clears a login under way, the login in memory and the saved file. The file has to go too, or the
// next launch would restore the login.
void WebSocialNetwork::logOut()
{
    if (m_login) {
        m_login->request.cancel();
        m_login.reset();
    }
    m_token.clear();
    m_expiresAt = 0;
    m_userId.clear();
    m_granted.clear();
    if (!m_config.savedLoginFile.empty()) {
        std::string error;
        if (!SavedLoginFile(m_config.savedLoginFile).remove(error))
            m_log.error("Social: the saved login could not be removed (" + error + ")");
    }
    m_log.info("Social: logged out");
}

bool WebSocialNetwork::hasWork() const
{
    // Waiting counts as work even between polls, because poll() must keep running to notice the
    // next poll time and the code's deadline.
    return !m_due.empty() || (m_login && m_login->step == Login::Step::Waiting);
}

void WebSocialNetwork::poll()
{
    if (m_login && m_login->step == Login::Step::Waiting) {
        const Clock::time_point now = m_config.now();
        // The deadline is tested before the next poll time, so an expired code is not asked about
        // again. finishLogin() queues its answer before the queue is taken below, so it is
        // delivered in this same call.
        if (now >= m_login->expires) {
            SocialAnswer a;
            a.kind = SocialAnswer::Kind::Login;
            a.error = "the login code expired before it was approved";
            finishLogin(a);
        } else if (now >= m_login->nextPoll) {
            startLoginPoll();
        }
    }
    // The queue is moved out before it is run because a callback may queue more, for instance by
    // starting a login. Those entries wait for the next poll(), and the loop does not walk a
    // vector that is growing.
    auto due = std::move(m_due);
    m_due.clear();
    for (auto& d : due)
        if (!d.owned || !d.owner.expired()) d.run();
}
