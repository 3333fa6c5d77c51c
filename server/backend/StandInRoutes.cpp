/*
 * Turns HTTP requests into calls on the shared SocialStandIn and its answers into JSON, HTML
 * pages, redirects or PNG pictures. A login starts with a device asking for a code pair; a person
 * then approves the user code by form or API, both going through decide, while the device polls
 * until it gets an access token. The graph routes take that token: caller resolves it to an
 * identity or writes the 401 itself. Picture requests are checked first and then sent on to a
 * plain picture address. Login state lives in SocialStandIn, not here; the handlers pass it the
 * current time.
 */
#include "server/backend/StandInRoutes.h"

#include "server/backend/HttpRouter.h"
#include <nlohmann/json.hpp>

#include <cctype>

#include "server/backend/StandInPicture.h"

namespace {

using nlohmann::json;

// Sub-codes of the device-login answers, as social graph APIs send them; reason carries the
// same in the words of the OAuth device flow.
constexpr int kPendingSubcode = 1349174;
constexpr int kSlowDownSubcode = 1349172;
constexpr int kExpiredSubcode = 1349152;

// Writes the whole error answer, status and body. A subcode of 0 means there is none, and the
// error_subcode field is then left out.
void graphError(HttpResponse& res, int status, int code, const std::string& message, const std::string& reason,
                int subcode = 0)
{
    json error = {{"message", message}, {"type", "OAuthException"}, {"code", code}, {"reason", reason}};
    if (subcode) error["error_subcode"] = subcode;
    res.status = status;
    res.set_content(json{{"error", error}}.dump(), "application/json");
}

void replyJson(HttpResponse& res, const json& body)
{
    res.status = 200;
    // With the replace handler, bytes that are not valid UTF-8 come out as the replacement
    // character; the default handler would throw on them and the request would get no proper
    // answer. The -1 keeps the JSON on one line.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Works in one pass over the input, so the & of an entity just written is not escaped again: a<b
// becomes a&lt;b. Quotes are covered too, because approvePage puts the result inside an attribute
// value.
std::string htmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Escapes the title but inserts body as it is, since body carries markup. Callers must run
// htmlEscape over any request text they put into body.
std::string page(const std::string& title, const std::string& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>" +
           htmlEscape(title) +
           "</title><style>body{font-family:sans-serif;max-width:32em;margin:2em auto;padding:0 1em}"
           "input[type=text]{font-size:1.2em;width:100%}button{font-size:1.1em;margin:.5em .5em 0 0}</style>"
           "</head><body><h1>" +
           htmlEscape(title) + "</h1>" + body + "</body></html>";
}

// Splits at commas and spaces. Empty items vanish, so "public_profile, user_friends" gives two
// names although two separators stand together. Other characters are dropped without splitting:
// "user-friends" becomes "userfriends". Names over 40 characters are left out, and so is
// everything after the twentieth name kept.
std::vector<std::string> splitScopes(const std::string& text)
{
    std::vector<std::string> out;
    std::string item;
    // The added comma closes the last item, which would otherwise never be pushed.
    for (char c : text + ",") {
        if (c == ',' || c == ' ') {
            if (!item.empty() && item.size() <= 40 && out.size() < 20) out.push_back(item);
            item.clear();
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            item += c;
        }
    }
    return out;
}

// Returns false for a text that is not a usable size. An empty text yields the fallback, which is
// not range-checked. "512" passes; "0", "513" and "-5" do not.
bool parseSize(const std::string& text, int fallback, int& out)
{
    if (text.empty()) {
        out = fallback;
        return true;
    }
    // At most four digits reach std::stoi, so it cannot overflow, and the digit check below means
    // it has a number to read.
    if (text.size() > 4) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stoi(text);
    return out >= 1 && out <= StandInRoutes::kMaxPictureSize;
}

}  // namespace

// Keeps references to standIn and log, so both must outlive this object.
StandInRoutes::StandInRoutes(SocialStandIn& standIn, const BackendLog& log, bool tls)
    : m_standIn(standIn), m_log(log), m_tls(tls)
{
}

// The handlers capture this, so the object must stay alive as long as the router can call them.
// The bracketed groups in the patterns are what userById, picture and pictureFile read from
// req.matches, counted from 1; changing a group means changing its handler too.
void StandInRoutes::addRoutes(HttpRouter& s)
{
    using Req = const HttpRequest&;
    using Res = HttpResponse&;
    s.Post("/device/login", [this](Req q, Res r) { deviceLogin(q, r); });
    s.Post("/device/login_status", [this](Req q, Res r) { deviceStatus(q, r); });
    s.Get("/device", [this](Req q, Res r) { approvePage(q, r); });
    s.Post("/device", [this](Req q, Res r) { approveForm(q, r); });
    s.Post("/device/approve", [this](Req q, Res r) { approveApi(q, r); });
    s.Get("/me", [this](Req q, Res r) { me(q, r); });
    s.Get("/me/permissions", [this](Req q, Res r) { permissions(q, r); });
    s.Get("/me/friends", [this](Req q, Res r) { friends(q, r); });
    s.Get(R"(/(\d{1,20}))", [this](Req q, Res r) { userById(q, r); });
    s.Get(R"(/(me|\d{1,20})/picture)", [this](Req q, Res r) { picture(q, r); });
    s.Get(R"(/pictures/(\d{1,20})/(\d{1,4})x(\d{1,4})\.png)", [this](Req q, Res r) { pictureFile(q, r); });
    s.Get("/dialog/share", [this](Req q, Res r) { shareDialog(q, r); });
}

std::string StandInRoutes::origin(const HttpRequest& req) const
{
    // The Host header is echoed only when it looks like a host name or address.
    std::string host = req.get_header_value("Host");
    // One character outside the set below, an empty header or more than 255 characters rejects the
    // whole host. Colon and square brackets are allowed for ports and IPv6 addresses, as in
    // [::1]:8080.
    bool plain = !host.empty() && host.size() <= 255;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
            plain = false;
    if (!plain) host = req.local_addr + ":" + std::to_string(req.local_port);
    return std::string(m_tls ? "https://" : "http://") + host;
}

// Gives the device two codes: code, which it sends back to deviceStatus when polling, and
// user_code, which the person types on the page at verification_uri. An empty result from
// startDeviceLogin becomes a 503.
void StandInRoutes::deviceLogin(const HttpRequest& req, HttpResponse& res)
{
    auto code = m_standIn.startDeviceLogin(splitScopes(req.get_param_value("scope")), SocialStandIn::Clock::now());
    if (!code) {
        graphError(res, 503, 2, "Too many logins are waiting; try again later", "temporarily_unavailable");
        return;
    }
    // Logs the lifetime alone; neither code is written to the log.
    m_log.info("device_login_started", {{"expires_in", std::to_string(code->expiresIn)}});
    replyJson(res, {{"code", code->code},
                    {"user_code", code->userCode},
                    {"verification_uri", origin(req) + "/device"},
                    {"expires_in", code->expiresIn},
                    {"interval", code->interval}});
}

// Translates each poll state into an answer. Approved is the one state with status 200; waiting,
// polling too fast and every final refusal are 400, so a device must tell them apart by reason or
// subcode.
void StandInRoutes::deviceStatus(const HttpRequest& req, HttpResponse& res)
{
    const std::string code = req.get_param_value("code");
    if (code.empty() || code.size() > 128) {
        graphError(res, 400, 100, "The code parameter is required", "invalid_request");
        return;
    }
    const auto answer = m_standIn.poll(code, SocialStandIn::Clock::now());
    using S = SocialStandIn::PollState;
    switch (answer.state) {
    case S::Approved:
        m_log.info("device_login_approved");
        replyJson(res, {{"access_token", answer.accessToken}, {"token_type", "bearer"}, {"expires_in", answer.expiresIn}});
        return;
    case S::Pending:
        graphError(res, 400, 31, "The person has not approved this login yet", "authorization_pending", kPendingSubcode);
        return;
    case S::SlowDown: {
        graphError(res, 400, 31, "This device asks too often; wait the interval between polls", "slow_down",
                   kSlowDownSubcode);
        // graphError has already turned the error into text, so it is parsed again to add the
        // interval the device must now keep. Only the content is replaced; the 400 status stays.
        json body = json::parse(res.body);
        body["error"]["interval"] = answer.interval;
        res.set_content(body.dump(), "application/json");
        return;
    }
    case S::Declined:
        m_log.info("device_login_declined");
        graphError(res, 400, 31, "The person declined this login", "access_denied");
        return;
    case S::Expired:
        graphError(res, 400, 31, "This login code has expired; start again", "expired_token", kExpiredSubcode);
        return;
    // Leaves the switch for the shared answer below, which also covers a state without a case of
    // its own.
    case S::Unknown: break;
    }
    graphError(res, 400, 100, "Unknown or finished login code", "invalid_grant");
}

void StandInRoutes::approvePage(const HttpRequest& req, HttpResponse& res)
{
    // The code from the address is cut to 16 characters before it is normalised, and escaped below
    // because it lands in the value attribute of the form. Without a user_code the field starts
    // empty.
    const std::string code = SocialStandIn::normaliseUserCode(req.get_param_value("user_code").substr(0, 16));
    res.set_content(
        page("Log in to Tavo",
             "<p>This is the development stand-in for the social network. Type the code the game shows, "
             "and the name to play under.</p>"
             "<form method=\"post\" action=\"/device\">"
             "<p><label>Code<br><input type=\"text\" name=\"user_code\" autocomplete=\"off\" value=\"" +
                 htmlEscape(code) +
                 "\"></label></p>"
                 "<p><label>Your name<br><input type=\"text\" name=\"name\" maxlength=\"40\"></label></p>"
                 "<p><label>Password<br><input type=\"password\" name=\"password\" maxlength=\"128\" "
                 "autocomplete=\"current-password\"></label><br><small>A new name is made with this password "
                 "(8 characters or more); a name already here needs its own.</small></p>"
                 "<p><label><input type=\"checkbox\" name=\"friends\" value=\"granted\" checked> Let the game see "
                 "my friends</label></p>"
                 "<p><label><input type=\"checkbox\" name=\"befriend\" value=\"*\" checked> Be friends with "
                 "everyone here</label></p>"
                 "<button name=\"decision\" value=\"approve\">Continue</button>"
                 "<button name=\"decision\" value=\"decline\">Cancel</button></form>"),
        "text/html; charset=utf-8");
}

// Shared by approveForm and approveApi, so the form and the scripts follow the same rules and log
// the same events. It sets name to the text as sent, whatever the outcome; userId is for
// SocialStandIn to fill and is used only after Approved.
SocialStandIn::Decision StandInRoutes::decide(const HttpRequest& req, std::string& userId, std::string& name)
{
    SocialStandIn::Approval approval;
    // Anything but "decline" counts as approval, so a script may leave the field out.
    approval.approve = req.get_param_value("decision") != "decline";
    name = req.get_param_value("name");
    approval.name = name;
    approval.password = req.get_param_value("password");
    approval.address = req.remote_addr;
    // Browsers do not send an unticked checkbox, so a missing friends field means the permission
    // is refused.
    approval.grantFriends = req.get_param_value("friends") == "granted";
    approval.befriend = req.get_param_value("befriend");
    const auto decision =
        m_standIn.decide(req.get_param_value("user_code").substr(0, 16), approval, SocialStandIn::Clock::now(), userId);
    if (decision == SocialStandIn::Decision::Approved)
        m_log.info("device_code_approved", {{"user", userId}, {"friends", approval.grantFriends ? "granted" : "refused"}});
    if (decision == SocialStandIn::Decision::Declined) m_log.info("device_code_declined");
    // Failed passwords are logged with the sender's address, without the name or the password
    // tried.
    if (decision == SocialStandIn::Decision::WrongPassword)
        m_log.info("device_code_wrong_password", {{"peer", req.remote_addr}});
    if (decision == SocialStandIn::Decision::TooManyTries)
        m_log.info("device_code_too_many_tries", {{"peer", req.remote_addr}});
    return decision;
}

// Answers a browser, so every outcome is a page, and the failures carry a matching HTTP status.
void StandInRoutes::approveForm(const HttpRequest& req, HttpResponse& res)
{
    std::string userId, name;
    using D = SocialStandIn::Decision;
    switch (decide(req, userId, name)) {
    case D::Approved:
        // The name is the person's own input and page does not escape its body, hence htmlEscape
        // here.
        res.set_content(page("You are logged in", "<p>Welcome, " + htmlEscape(name) +
                                                      ". Go back to the game: it logs you in within a few seconds.</p>"),
                        "text/html; charset=utf-8");
        return;
    case D::Declined:
        res.set_content(page("Login cancelled", "<p>The game will not be logged in.</p>"), "text/html; charset=utf-8");
        return;
    case D::BadName:
        res.status = 400;
        res.set_content(page("Name needed", "<p>Type a name of 1 to 40 characters. <a href=\"/device\">Back</a></p>"),
                        "text/html; charset=utf-8");
        return;
    case D::BadPassword:
        res.status = 400;
        res.set_content(page("Password needed", "<p>A new name needs a password of 8 to 128 characters. "
                                                "<a href=\"/device\">Back</a></p>"),
                        "text/html; charset=utf-8");
        return;
    case D::WrongPassword:
        res.status = 403;
        res.set_content(page("Wrong password", "<p>That name is taken, and this is not its password. "
                                               "<a href=\"/device\">Back</a></p>"),
                        "text/html; charset=utf-8");
        return;
    case D::TooManyTries:
        res.status = 429;
        // Retry-After counts in seconds: 900 is the 15 minutes named on the page.
        res.set_header("Retry-After", "900");
        res.set_content(page("Too many tries", "<p>Too many wrong passwords lately; try again in 15 minutes.</p>"),
                        "text/html; charset=utf-8");
        return;
    // Both cases get the same page, since the person's next step is the same: start the login
    // again.
    case D::Expired:
    case D::Unknown: break;
    }
    res.status = 400;
    res.set_content(page("Unknown code", "<p>That code is unknown or has expired. Start the login again in the game. "
                                         "<a href=\"/device\">Back</a></p>"),
                    "text/html; charset=utf-8");
}

// Gives the outcomes of decide as JSON. Unlike the form, it keeps an expired code (400,
// expired_token) apart from an unknown one (404, invalid_grant), so a script can tell which it
// met.
void StandInRoutes::approveApi(const HttpRequest& req, HttpResponse& res)
{
    std::string userId, name;
    using D = SocialStandIn::Decision;
    switch (decide(req, userId, name)) {
    case D::Approved: replyJson(res, {{"user_id", userId}, {"name", name}}); return;
    case D::Declined: replyJson(res, {{"declined", true}}); return;
    case D::BadName: graphError(res, 400, 100, "The name must be 1 to 40 characters", "invalid_request"); return;
    case D::BadPassword:
        graphError(res, 400, 100, "A new name needs a password of 8 to 128 characters", "invalid_request");
        return;
    case D::WrongPassword:
        graphError(res, 403, 190, "That name exists and the password is not its own", "invalid_password");
        return;
    case D::TooManyTries:
        res.set_header("Retry-After", "900");
        graphError(res, 429, 4, "Too many wrong passwords lately; try again later", "rate_limited");
        return;
    case D::Expired: graphError(res, 400, 100, "The code has expired", "expired_token"); return;
    case D::Unknown: break;
    }
    graphError(res, 404, 100, "Unknown user code", "invalid_grant");
}

// Finds who is asking. When it returns nothing, the 401 is already in res and the handler must
// simply return without writing another answer.
std::optional<SocialIdentity> StandInRoutes::caller(const HttpRequest& req, HttpResponse& res)
{
    std::string token;
    const std::string auth = req.get_header_value("Authorization");
    // The prefix has to stand at the very start and is 7 characters long, space included. A
    // missing header or another scheme falls through to the access_token parameter, so the header
    // wins when both are sent.
    if (auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
    else token = req.get_param_value("access_token");
    // An empty token, or one longer than 512 characters, is refused without a lookup.
    auto who = token.empty() || token.size() > 512 ? std::nullopt
                                                   : m_standIn.identify(token, SocialStandIn::Clock::now());
    if (!who) graphError(res, 401, 190, "The access token is missing, not valid or expired", "invalid_token");
    return who;
}

void StandInRoutes::me(const HttpRequest& req, HttpResponse& res)
{
    if (auto who = caller(req, res)) replyJson(res, {{"id", who->id}, {"name", who->name}});
}

void StandInRoutes::permissions(const HttpRequest& req, HttpResponse& res)
{
    std::string token;
    const std::string auth = req.get_header_value("Authorization");
    if (auth.rfind("Bearer ", 0) == 0) token = auth.substr(7);
    std::vector<std::string> granted, declined;
    // The call both checks the token and fills the two lists; false leads to the 401.
    if (token.empty() || !m_standIn.permissions(token, SocialStandIn::Clock::now(), granted, declined)) {
        graphError(res, 401, 190, "The access token is missing, not valid or expired", "invalid_token");
        return;
    }
    // Granted and declined permissions go into one list, granted first, told apart by status.
    json data = json::array();
    for (const auto& p : granted) data.push_back({{"permission", p}, {"status", "granted"}});
    for (const auto& p : declined) data.push_back({{"permission", p}, {"status", "declined"}});
    replyJson(res, {{"data", data}});
}

void StandInRoutes::friends(const HttpRequest& req, HttpResponse& res)
{
    auto who = caller(req, res);
    if (!who) return;
    // The token is good here but lacks the permission, so the answer is 403 and not the 401 of
    // caller.
    if (!who->friendsGranted) {
        graphError(res, 403, 200, "The user_friends permission was not granted", "permission_denied");
        return;
    }
    // Ids for which no user is found are skipped, and total_count counts the entries listed: three
    // friend ids with one unknown give 2.
    json data = json::array();
    for (const auto& id : who->friendIds)
        if (auto u = m_standIn.user(id)) data.push_back({{"id", u->id}, {"name", u->name}});
    replyJson(res, {{"data", data}, {"summary", {{"total_count", data.size()}}}});
}

void StandInRoutes::userById(const HttpRequest& req, HttpResponse& res)
{
    // Any accepted token will do; whose it is plays no part in the answer.
    if (!caller(req, res)) return;
    auto u = m_standIn.user(req.matches[1]);
    if (!u) {
        graphError(res, 404, 803, "No user has that id", "not_found");
        return;
    }
    replyJson(res, {{"id", u->id}, {"name", u->name}});
}

// Checks the caller, the user and the size, then points to the address served by pictureFile
// instead of sending the image itself.
void StandInRoutes::picture(const HttpRequest& req, HttpResponse& res)
{
    auto who = caller(req, res);
    if (!who) return;
    std::string id = req.matches[1];
    // Replaced by the real id, because the /pictures route takes digits only.
    if (id == "me") id = who->id;
    if (!m_standIn.user(id)) {
        graphError(res, 404, 803, "No user has that id", "not_found");
        return;
    }
    int width = 0, height = 0;
    // A missing side counts as 50. With type=square, width=100 and no height, the sides are 100
    // and 50 at first and 100 by 100 after the next step.
    if (!parseSize(req.get_param_value("width"), 50, width) || !parseSize(req.get_param_value("height"), 50, height)) {
        graphError(res, 400, 100, "width and height must be 1 to " + std::to_string(kMaxPictureSize), "invalid_request");
        return;
    }
    // A square picture is as large as the larger side asked for.
    if (req.get_param_value("type") == "square") width = height = std::max(width, height);
    // Must keep matching the /pictures pattern in addRoutes. Both sides are at most 512 here, so
    // they fit its four digits.
    const std::string path = "/pictures/" + id + "/" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    // With redirect=false or 0 the client gets the address as JSON, in full with origin; otherwise
    // the redirect below sends the path alone, which the client resolves against the address it
    // asked.
    if (req.get_param_value("redirect") == "false" || req.get_param_value("redirect") == "0") {
        replyJson(res, {{"data",
                         {{"url", origin(req) + path}, {"width", width}, {"height", height}, {"is_silhouette", false}}}});
        return;
    }
    res.set_redirect(path, 302);
}

// Asks for no token, so the address handed out by picture works by itself.
void StandInRoutes::pictureFile(const HttpRequest& req, HttpResponse& res)
{
    int width = 0, height = 0;
    // The pattern lets through up to four digits, so 600x600 arrives here and is refused by
    // parseSize with a 404. It also demands at least one digit, so the fallback of 0 is not
    // reached.
    if (!m_standIn.user(req.matches[1]) || !parseSize(req.matches[2], 0, width) || !parseSize(req.matches[3], 0, height)) {
        graphError(res, 404, 803, "No such picture", "not_found");
        return;
    }
    // Lets clients and shared caches keep the picture for 86400 seconds, one day. Set after the
    // checks, so the 404 does not carry it.
    res.set_header("Cache-Control", "public, max-age=86400");
    res.set_content(standInPicturePng(req.matches[1], width, height), "image/png");
}

void StandInRoutes::shareDialog(const HttpRequest& req, HttpResponse& res)
{
    // Both texts are cut to 2048 bytes before htmlEscape runs, so the cut cannot split an entity.
    // The address is shown as text, not as a link.
    const std::string href = req.get_param_value("href").substr(0, 2048);
    const std::string quote = req.get_param_value("quote").substr(0, 2048);
    m_log.info("share_dialog");
    res.set_content(page("Share", "<p>On the real social network, this page would post:</p><blockquote><p>" +
                                      htmlEscape(quote) + "</p><p>" + htmlEscape(href) +
                                      "</p></blockquote><p>Nothing is posted by the stand-in.</p>"),
                    "text/html; charset=utf-8");
}
