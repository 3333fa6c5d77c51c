/*
 * Turns the game's back-end calls into JSON POSTs and their answers into typed results. The
 * request methods build a body and go through call(), the leaderboard ones by way of board().
 * call() sends it, lets errorFrom() judge the envelope and passes on either the error or the data
 * object, which the operation's own handler checks and unpacks. A successful login stores
 * m_ticket, which the other operations need and logOut() clears. Calls made without it are not
 * sent: their error waits in m_due for poll(), while web answers come through the web client.
 */
#include "platform/backend/WebGameBackend.h"

#include <climits>

#include "platform/device/Log.h"
#include "platform/device/UrlPolicy.h"
#include "platform/web/WebClient.h"

namespace {

using nlohmann::json;

// Brings a JSON integer into the range of int instead of letting it wrap: 3000000000 becomes
// 2147483647. Anything that is not an integer, such as 3.7 or a string, gives 0.
int clampedInt(const json& v)
{
    // Asked first because is_number_integer() is also true for unsigned values, and one above the
    // long long range would turn negative in the branch below.
    if (v.is_number_unsigned()) return static_cast<int>(std::min<unsigned long long>(v.get<unsigned long long>(), INT_MAX));
    if (v.is_number_integer()) return static_cast<int>(std::clamp<long long>(v.get<long long>(), INT_MIN, INT_MAX));
    return 0;
}

// A missing key, a null and a value of another type all read as an empty string, so callers test
// for empty instead of catching exceptions.
std::string textOf(const json& obj, const char* key)
{
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

BackendError invalid(const std::string& why, int httpCode = 0)
{
    BackendError e;
    e.httpCode = httpCode;
    e.error = "InvalidResponse";
    e.errorMessage = why;
    return e;
}

}  // namespace

WebGameBackend::WebGameBackend(WebClient& web, Log& log, Config config)
    : m_web(web), m_log(log), m_config(std::move(config))
{
}

// Decides in order: not a JSON object, then success, then the envelope's own error. call() takes
// an empty error name as success, so every failing path here has to fill it.
BackendError WebGameBackend::errorFrom(const WebResponse& r, const json& body)
{
    if (!body.is_object()) {
        // Status 0 is taken as no HTTP answer at all, and the web client's reason is passed on.
        // With any other status the body was no JSON object, for example an HTML page sent with a
        // 502.
        if (r.status == 0) {
            BackendError e;
            e.error = "ConnectionError";
            e.errorMessage = r.error.empty() ? "no answer from the back-end" : r.error;
            return e;
        }
        return invalid("the back-end's answer (HTTP " + std::to_string(r.status) + ") is not a JSON object",
                       static_cast<int>(r.status));
    }
    const int code = body.contains("code") ? clampedInt(body["code"]) : 0;
    // The data test matters as much as the code: call() hands body["data"] to the handlers, which
    // read it as an object.
    if (code == 200 && body.contains("data") && body["data"].is_object()) return {};
    BackendError e;
    // The envelope's code wins over the HTTP status: code 400 inside an HTTP 200 answer gives 400,
    // while an envelope without a usable code falls back to the status.
    e.httpCode = code ? code : static_cast<int>(r.status);
    e.status = textOf(body, "status");
    e.error = textOf(body, "error");
    if (body.contains("errorCode")) e.errorCode = clampedInt(body["errorCode"]);
    e.errorMessage = textOf(body, "errorMessage");
    if (e.errorMessage.empty()) e.errorMessage = textOf(body, "message");
    if (auto d = body.find("errorDetails"); d != body.end() && d->is_object()) {
        for (auto it = d->begin(); it != d->end(); ++it) {
            std::vector<std::string> texts;
            if (it->is_array())
                for (const json& t : *it)
                    if (t.is_string()) texts.push_back(t.get<std::string>());
            e.errorDetails.push_back({it.key(), texts});
        }
    }
    // An envelope with code 200 but no data often has no error name, yet must not pass for
    // success, so it becomes InvalidResponse; code 500 without a name becomes UnknownError.
    if (e.error.empty()) e.error = code == 200 ? "InvalidResponse" : "UnknownError";
    if (e.errorMessage.empty() && code == 200) e.errorMessage = "the back-end's answer carries no data";
    return e;
}

void WebGameBackend::call(const std::string& operation, const json& request, bool needsTicket, const Lifetime& owner,
                          DataCallback done, ErrorCallback failed)
{
    // Refused without sending anything, and queued rather than reported here so that the callback
    // does not run inside the caller's own call.
    if (needsTicket && m_ticket.empty()) {
        BackendError e;
        e.httpCode = 401;
        e.error = "NotAuthenticated";
        e.errorMessage = "not logged in to the game back-end";
        if (failed) m_due.push_back({owner.watch(), std::move(failed), e});
        return;
    }
    WebMessage m;
    m.method = "POST";
    m.url = m_config.baseUrl + "/Client/" + operation;
    m.contentType = "application/json";
    // Compact JSON. The replace handler swaps invalid UTF-8, say in a display name, for U+FFFD;
    // the default handler would throw.
    m.body = request.dump(-1, ' ', false, json::error_handler_t::replace);
    if (needsTicket) m.headers.push_back({"X-Authorization", m_ticket});
    WebRequestOptions o;
    // A refused call can carry its envelope along with an HTTP error status, and errorFrom() takes
    // the error's name and details from that body.
    o.keepBodyOnHttpError = true;
    o.maxBodyBytes = kMaxAnswerBytes;
    o.totalTimeoutMs = 20000;
    m_web.send(m, owner, [done = std::move(done), failed = std::move(failed)](const WebResponse& r) {
        const json body = json::parse(r.body.begin(), r.body.end(), nullptr, false);
        const BackendError e = errorFrom(r, body.is_discarded() ? json() : body);
        if (!e.error.empty()) {
            if (failed) failed(e);
            return;
        }
        if (done) done(body["data"]);
    }, o);
}

void WebGameBackend::loginWithSocialToken(const std::string& titleId, const std::string& accessToken,
                                          bool createAccount, const Lifetime& owner, Done<BackendLoginResult> done,
                                          ErrorCallback failed)
{
    const json request = {{"TitleId", titleId}, {"AccessToken", accessToken}, {"CreateAccount", createAccount}};
    // Needs no ticket, as this is the call that brings one. failed is copied, not moved, because
    // the handler uses it for an incomplete answer and call() for a failed one.
    call("LoginWithFacebook", request, false, owner, [this, done = std::move(done), failed](const json& data) {
        const std::string ticket = textOf(data, "SessionTicket");
        BackendLoginResult result{textOf(data, "PlayFabId"), data.value("NewlyCreated", false)};
        if (ticket.empty() || result.playFabId.empty()) {
            if (failed) failed(invalid("the login answer has no session ticket or player id", 200));
            return;
        }
        // Stored before done runs, so that done can start calls that need the ticket. A failed
        // login leaves an earlier ticket in place.
        m_ticket = ticket;
        m_log.info("Backend: logged in as player " + result.playFabId + (result.newlyCreated ? " (new)" : ""));
        if (done) done(result);
    }, failed);
}

void WebGameBackend::updateDisplayName(const std::string& name, const Lifetime& owner, Done<std::string> done,
                                       ErrorCallback failed)
{
    call("UpdateUserTitleDisplayName", {{"DisplayName", name}}, true, owner, [done = std::move(done)](const json& data) {
        if (done) done(textOf(data, "DisplayName"));
    }, std::move(failed));
}

void WebGameBackend::getAccountInfo(const std::string& playFabId, const Lifetime& owner, Done<BackendAccountInfo> done,
                                    ErrorCallback failed)
{
    json request = json::object();
    if (!playFabId.empty()) request["PlayFabId"] = playFabId;
    call("GetAccountInfo", request, true, owner, [done = std::move(done), failed](const json& data) {
        // The default covers only a missing key; a null or a list comes back as it is, hence the
        // is_object() test.
        const json info = data.value("AccountInfo", json::object());
        if (!info.is_object() || textOf(info, "PlayFabId").empty()) {
            if (failed) failed(invalid("the account answer has no player id", 200));
            return;
        }
        BackendAccountInfo a;
        a.playFabId = textOf(info, "PlayFabId");
        // This block and the next are optional: without them the account still counts, with the
        // display name or the social id left empty.
        if (auto t = info.find("TitleInfo"); t != info.end() && t->is_object()) a.displayName = textOf(*t, "DisplayName");
        if (auto f = info.find("FacebookInfo"); f != info.end() && f->is_object()) a.socialUserId = textOf(*f, "FacebookId");
        if (done) done(a);
    }, failed);
}

void WebGameBackend::updateStatistics(const std::vector<StatisticUpdate>& stats, const Lifetime& owner,
                                      std::function<void()> done, ErrorCallback failed)
{
    // Made an array from the start, so that an empty set of statistics goes out as [] and not as
    // null.
    json list = json::array();
    for (const auto& s : stats) list.push_back({{"StatisticName", s.statisticName}, {"Value", s.value}});
    call("UpdatePlayerStatistics", {{"Statistics", list}}, true, owner, [done = std::move(done)](const json&) {
        if (done) done();
    }, std::move(failed));
}

void WebGameBackend::getStatistics(const std::vector<std::string>& names, const Lifetime& owner,
                                   Done<std::vector<StatisticValue>> done, ErrorCallback failed)
{
    json request = json::object();
    if (!names.empty()) request["StatisticNames"] = names;
    call("GetPlayerStatistics", request, true, owner, [done = std::move(done), failed](const json& data) {
        std::vector<StatisticValue> out;
        auto list = data.find("Statistics");
        if (list == data.end() || !list->is_array()) {
            if (failed) failed(invalid("the statistics answer has no list", 200));
            return;
        }
        // Entries without a value are skipped and the rest kept, so the result can be shorter than
        // the list; a missing version reads as 0.
        for (const json& s : *list)
            if (s.is_object() && s.contains("Value"))
                out.push_back({textOf(s, "StatisticName"), clampedInt(s["Value"]), clampedInt(s.value("Version", json(0)))});
        if (done) done(out);
    }, failed);
}

void WebGameBackend::board(const std::string& operation, const json& request, const Lifetime& owner,
                           Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed)
{
    call(operation, request, true, owner, [done = std::move(done), failed](const json& data) {
        auto list = data.find("Leaderboard");
        if (list == data.end() || !list->is_array()) {
            if (failed) failed(invalid("the leaderboard answer has no list", 200));
            return;
        }
        std::vector<PlayerLeaderboardEntry> rows;
        for (const json& e : *list) {
            // One incomplete row fails the whole board: the rows read so far are dropped and
            // failed runs once in place of done, so the caller does not get a board with gaps.
            if (!e.is_object() || !e.contains("Position") || !e.contains("StatValue")) {
                if (failed) failed(invalid("a leaderboard row lacks its position or value", 200));
                return;
            }
            rows.push_back({clampedInt(e["Position"]), textOf(e, "PlayFabId"), textOf(e, "DisplayName"),
                            clampedInt(e["StatValue"])});
        }
        if (done) done(rows);
    }, failed);
}

void WebGameBackend::getLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                                    const Lifetime& owner, Done<std::vector<PlayerLeaderboardEntry>> done,
                                    ErrorCallback failed)
{
    board("GetLeaderboard",
          {{"StatisticName", statistic}, {"StartPosition", startPosition}, {"MaxResultsCount", maxResults}}, owner,
          std::move(done), std::move(failed));
}

void WebGameBackend::getFriendLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                                          bool includeSocialFriends, const Lifetime& owner,
                                          Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed)
{
    board("GetFriendLeaderboard",
          {{"StatisticName", statistic},
           {"StartPosition", startPosition},
           {"MaxResultsCount", maxResults},
           {"IncludeFacebookFriends", includeSocialFriends}},
          owner, std::move(done), std::move(failed));
}

void WebGameBackend::getLeaderboardAroundPlayer(const std::string& statistic, int maxResults, const Lifetime& owner,
                                                Done<std::vector<PlayerLeaderboardEntry>> done, ErrorCallback failed)
{
    board("GetLeaderboardAroundPlayer", {{"StatisticName", statistic}, {"MaxResultsCount", maxResults}}, owner,
          std::move(done), std::move(failed));
}

void WebGameBackend::getFriendLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                                      bool includeSocialFriends, const Lifetime& owner,
                                                      Done<std::vector<PlayerLeaderboardEntry>> done,
                                                      ErrorCallback failed)
{
    board("GetFriendLeaderboardAroundPlayer",
          {{"StatisticName", statistic}, {"MaxResultsCount", maxResults}, {"IncludeFacebookFriends", includeSocialFriends}},
          owner, std::move(done), std::move(failed));
}

void WebGameBackend::logOut()
{
    // Local only, no request is sent. From here isLoggedIn() is false and calls that need the
    // ticket are answered with NotAuthenticated until the next login.
    m_ticket.clear();
}

void WebGameBackend::poll()
{
    // Emptied before the loop, since a callback may make another call without a ticket; that error
    // joins the new m_due and waits for the next poll.
    auto due = std::move(m_due);
    m_due.clear();
    for (auto& d : due)
        if (!d.owner.expired()) d.failed(d.error);
}
