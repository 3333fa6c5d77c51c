/*
 * Answers the game client's POST calls under /Client/ with JSON. A request passes the wrapper that
 * route() registers: the body is parsed, the session ticket is turned into a player id where the
 * call needs one, and a handler checks its fields, asks the store and replies. Login is the call
 * without a ticket: it trades a social network token for a new ticket, which later calls send in
 * X-Authorization. Handlers gather field problems in a Fields object and stop at refuse(), so past
 * that point the required values are present.
 */
#include "server/backend/ClientApi.h"

#include "server/backend/HttpRouter.h"
#include "server/names/PlayerName.h"

#include <ctime>

#include "server/backend/Secrets.h"

namespace {

using nlohmann::json;

// Wall-clock time, because session expiry is stored and must keep its meaning across restarts.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whole seconds in UTC: 1500 gives 1970-01-01T00:00:01Z. gmtime_r fills the caller's own tm, so
// threads do not share a buffer.
std::string isoTime(std::int64_t ms)
{
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// Code points in a UTF-8 text, or -1 when it is not valid UTF-8.
long utf8Length(const std::string& s)
{
    long n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the length: 0xC3 >> 5 is 6, so two bytes. A byte that
        // cannot start a character, such as 0xA9, gives 0.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Checked before the following bytes are read, so a text cut off inside a character does
        // not lead past its end.
        if (len == 0 || i + len > s.size()) return -1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
        i += len;
    }
    return n;
}

bool hasControl(const std::string& s)
{
    // The cast keeps bytes of multi-byte characters, which are negative where char is signed, from
    // passing as control codes.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    return false;
}

// Checks the fields of one request body, collecting what is wrong with each.
class Fields {
public:
    // Holds a reference to the body, and list() returns pointers into it, so the body must outlive
    // both.
    explicit Fields(const json& body) : m_body(body) {}

    // Lengths are in code points. An absent optional field returns nothing and records no problem;
    // an optional field that is there but empty returns an empty text, so callers test for both.
    std::optional<std::string> text(const std::string& name, bool required, long maxLength)
    {
        auto it = m_body.find(name);
        if (it == m_body.end() || it->is_null()) {
            if (required) fail(name, "The " + name + " field is required.");
            return std::nullopt;
        }
        if (!it->is_string()) {
            fail(name, "The " + name + " field must be a text.");
            return std::nullopt;
        }
        const std::string& s = it->get_ref<const std::string&>();
        const long length = utf8Length(s);
        if (length < 0 || hasControl(s)) {
            fail(name, "The " + name + " field holds characters that are not allowed.");
            return std::nullopt;
        }
        if ((required && length == 0) || length > maxLength) {
            fail(name, "The " + name + " field must be 1 to " + std::to_string(maxLength) + " characters long.");
            return std::nullopt;
        }
        return s;
    }

    // The fallback is returned for an absent optional field, and also after a failure, so that the
    // caller can go on collecting problems; refuse() then ends the call before it is used.
    long long integer(const std::string& name, bool required, long long min, long long max, long long fallback)
    {
        auto it = m_body.find(name);
        if (it == m_body.end() || it->is_null()) {
            if (required) fail(name, "The " + name + " field is required.");
            return fallback;
        }
        if (!it->is_number_integer()) {
            fail(name, "The " + name + " field must be a whole number.");
            return fallback;
        }
        long long v = 0;
        if (it->is_number_unsigned()) {
            const auto u = it->get<unsigned long long>();
            // The compare is done unsigned: casting 18446744073709551615 straight to signed would
            // give -1, which could pass as in range. max + 1 makes the range check below fail
            // instead, so max must be less than the largest long long.
            v = u > static_cast<unsigned long long>(max) ? max + 1 : static_cast<long long>(u);
        } else {
            v = it->get<long long>();
        }
        if (v < min || v > max) {
            fail(name, "The " + name + " field must be from " + std::to_string(min) + " to " + std::to_string(max) + ".");
            return fallback;
        }
        return v;
    }

    bool flag(const std::string& name, bool fallback)
    {
        auto it = m_body.find(name);
        if (it == m_body.end() || it->is_null()) return fallback;
        if (!it->is_boolean()) {
            fail(name, "The " + name + " field must be true or false.");
            return fallback;
        }
        return it->get<bool>();
    }

    // The list under name, or nothing (and a failure when it is there but not a list).
    const json* list(const std::string& name, bool required)
    {
        auto it = m_body.find(name);
        if (it == m_body.end() || it->is_null()) {
            if (required) fail(name, "The " + name + " field is required.");
            return nullptr;
        }
        if (!it->is_array()) {
            fail(name, "The " + name + " field must be a list.");
            return nullptr;
        }
        return &*it;
    }

    void fail(const std::string& field, const std::string& message)
    {
        // Problems of one field share an entry; entries keep the order in which the fields first
        // failed.
        for (auto& [f, texts] : m_details)
            if (f == field) {
                texts.push_back(message);
                return;
            }
        m_details.push_back({field, {message}});
    }
    bool ok() const { return m_details.empty(); }
    // Answers with the collected problems; true when there were any.
    bool refuse(HttpResponse& res) const
    {
        // Leaves res untouched when there are no problems, so a handler can call it once after
        // reading its fields and go on.
        if (ok()) return false;
        replyError(res, ApiError::InvalidParams, "Invalid input parameters", m_details);
        return true;
    }

private:
    const json& m_body;
    ErrorDetails m_details;
};

// Statistic names as the game and the hosted back-end use them.
bool validStatisticName(const std::string& name)
{
    if (name.empty() || name.size() > 50) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.' && c != ' ') return false;
    return true;
}

// Limit for statistic values and start positions: what passes it fits an int, so the casts in the
// board handlers lose nothing. The lowest value is written -kInt32Max - 1, which is -2147483648.
constexpr long long kInt32Max = 2147483647LL;

}  // namespace

ClientApi::ClientApi(const BackendConfig& config, BackendStore& store, const BackendLog& log, Identify identify)
    : m_config(config), m_store(store), m_log(log), m_identify(std::move(identify))
{
}

// login() and authenticate() both go through here and must hash alike, or no ticket would be
// found. The line break keeps the parts apart: title AB with ticket C and title A with ticket BC
// give different texts.
std::string ClientApi::ticketKey(const std::string& ticket) const
{
    // The title is part of what is hashed: a ticket of another title that shares the store
    // finds no session here.
    return hashSecret(m_config.titleId + "\n" + ticket);
}

// When it returns nothing, the error reply is already written, so the caller just returns.
std::optional<std::string> ClientApi::authenticate(const HttpRequest& req, HttpResponse& res)
{
    const std::string ticket = req.get_header_value("X-Authorization");
    if (ticket.empty() || ticket.size() > 512) {
        replyError(res, ApiError::NotAuthenticated, "This call needs a session ticket in the X-Authorization header");
        return std::nullopt;
    }
    auto player = m_store.sessionPlayer(ticketKey(ticket), nowMs());
    if (!player) {
        replyError(res, ApiError::NotAuthenticated, "The session ticket is not valid or has expired; log in again");
        return std::nullopt;
    }
    return player;
}

// A null handler stands for login(), which gets no player id because none is known yet. The
// registered lambda keeps this, so the ClientApi must stay alive as long as the router can call
// it.
void ClientApi::route(HttpRouter& server, const std::string& name, Handler handler, bool needsTicket)
{
    server.Post("/Client/" + name, [this, name, handler, needsTicket](const HttpRequest& req, HttpResponse& res) {
        // An empty body counts as an empty object. The false argument makes parse return a
        // discarded value on bad JSON instead of throwing.
        json body = req.body.empty() ? json::object() : json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            replyError(res, ApiError::InvalidParams, "The request body is not a JSON object");
            return;
        }
        std::string playerId;
        if (needsTicket) {
            auto player = authenticate(req, res);
            if (!player) return;
            playerId = *player;
        }
        try {
            if (handler)
                (this->*handler)(playerId, body, res);
            else
                login(body, res);
        } catch (const SqlError& e) {
            m_log.error("store_failed", {{"call", name}, {"reason", std::string(e.what())}});
            replyError(res, ApiError::ServiceUnavailable, "The back-end's store is not available; try again later");
        }
    });
}

void ClientApi::addRoutes(HttpRouter& server)
{
    route(server, "LoginWithFacebook", nullptr, false);
    route(server, "UpdateUserTitleDisplayName", &ClientApi::updateDisplayName, true);
    route(server, "GetAccountInfo", &ClientApi::accountInfo, true);
    route(server, "GetPlayerProfile", &ClientApi::playerProfile, true);
    route(server, "UpdatePlayerStatistics", &ClientApi::updateStatistics, true);
    route(server, "GetPlayerStatistics", &ClientApi::playerStatistics, true);
    route(server, "GetLeaderboard", &ClientApi::leaderboard, true);
    route(server, "GetFriendLeaderboard", &ClientApi::friendLeaderboard, true);
    route(server, "GetLeaderboardAroundPlayer", &ClientApi::leaderboardAroundPlayer, true);
    route(server, "GetFriendLeaderboardAroundPlayer", &ClientApi::friendLeaderboardAroundPlayer, true);
}

// Checks the token, finds or makes the player, renews their friends and then issues a ticket. The
// session is stored before the reply is written, so the client is not handed a ticket the store
// does not know.
void ClientApi::login(const json& body, HttpResponse& res)
{
    Fields f(body);
    auto title = f.text("TitleId", true, 32);
    auto token = f.text("AccessToken", true, 4096);
    const bool create = f.flag("CreateAccount", false);
    if (f.refuse(res)) return;
    if (*title != m_config.titleId) {
        replyError(res, ApiError::InvalidTitleId, "This back-end serves another title");
        return;
    }
    // Without an identify function each login is refused as if the token were bad.
    auto identity = m_identify ? m_identify(*token) : std::nullopt;
    if (!identity) {
        m_log.info("login_refused", {{"reason", "access token not valid"}});
        replyError(res, ApiError::InvalidFacebookToken, "The social network access token is not valid or has expired");
        return;
    }
    bool created = false;
    const std::int64_t now = nowMs();
    // The player comes back with the previous login time, which is what LastLoginTime reports; a
    // new player gets the present time.
    auto player = m_store.loginPlayer(identity->id, create, now, created);
    if (!player) {
        replyError(res, ApiError::AccountNotFound, "No player is linked to this social network account");
        return;
    }
    // A player who refused the friends permission gets an empty list, which also wipes friends
    // stored at an earlier login.
    m_store.replaceFriends(player->playerId, identity->friendsGranted ? identity->friendIds : std::vector<std::string>{});
    // A login that gets this far also clears out expired sessions, so old ones do not pile up.
    m_store.purgeSessions(now);
    // The plain ticket goes into the reply; the store gets its hash, and the log line leaves it
    // out.
    const std::string ticket = randomHex(32);
    const std::int64_t expires = now + std::chrono::duration_cast<std::chrono::milliseconds>(m_config.ticketLifetime).count();
    m_store.putSession(ticketKey(ticket), player->playerId, expires);
    m_log.info("login", {{"player", player->playerId},
                         {"new", created ? "true" : "false"},
                         {"friends", identity->friendsGranted ? "granted" : "refused"}});
    replyData(res, {{"SessionTicket", ticket},
                    {"PlayFabId", player->playerId},
                    {"NewlyCreated", created},
                    {"LastLoginTime", isoTime(player->lastLoginAtMs)},
                    {"SessionTicketExpires", isoTime(expires)}});
}

// Two stages: text() settles presence, valid UTF-8 and the upper limit, then the rules special to
// names follow, where the first failure ends the chain.
void ClientApi::updateDisplayName(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto name = f.text("DisplayName", true, 25);
    // front() and back() need a text that is not empty; the length test before them in the chain
    // sees to that.
    if (name) {
        // Counted in code points: né1 is 3 long, though it takes 4 bytes.
        const long length = utf8Length(*name);
        const NameFault fault = checkPlayerName(*name);
        if (fault != NameFault::None)
            f.fail("DisplayName", std::string("The DisplayName field ") + nameFaultText(fault) + ".");
        else if (length < 3) f.fail("DisplayName", "The DisplayName field must be 3 to 25 characters long.");
        else if (name->front() == ' ' || name->back() == ' ')
            f.fail("DisplayName", "The DisplayName field must not begin or end with a space.");
    }
    if (f.refuse(res)) return;
    switch (m_store.setDisplayName(playerId, *name)) {
    case BackendStore::NameResult::Taken:
        replyError(res, ApiError::NameNotAvailable, "This display name is already taken");
        return;
    case BackendStore::NameResult::NoSuchPlayer:
        replyError(res, ApiError::AccountNotFound, "The player of this session no longer exists");
        return;
    case BackendStore::NameResult::Set: break;
    }
    m_log.info("display_name", {{"player", playerId}});
    replyData(res, {{"DisplayName", *name}});
}

void ClientApi::accountInfo(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto asked = f.text("PlayFabId", false, 32);
    if (f.refuse(res)) return;
    // An absent or empty PlayFabId means the caller.
    auto player = m_store.findPlayer(asked && !asked->empty() ? *asked : playerId);
    if (!player) {
        replyError(res, ApiError::AccountNotFound, "No such player");
        return;
    }
    json titleInfo = {{"Created", isoTime(player->createdAtMs)},
                      {"LastLogin", isoTime(player->lastLoginAtMs)},
                      {"Origination", "Facebook"}};
    // The key is left out, not sent empty, for a player without a name.
    if (!player->displayName.empty()) titleInfo["DisplayName"] = player->displayName;
    replyData(res, {{"AccountInfo",
                     {{"PlayFabId", player->playerId},
                      {"Created", isoTime(player->createdAtMs)},
                      {"TitleInfo", titleInfo},
                      {"FacebookInfo", {{"FacebookId", player->socialId}}}}}});
}

// Picks the player as accountInfo() does, but replies with just the id and the display name.
void ClientApi::playerProfile(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto asked = f.text("PlayFabId", false, 32);
    if (f.refuse(res)) return;
    auto player = m_store.findPlayer(asked && !asked->empty() ? *asked : playerId);
    if (!player) {
        replyError(res, ApiError::AccountNotFound, "No such player");
        return;
    }
    json profile = {{"PlayerId", player->playerId}};
    if (!player->displayName.empty()) profile["DisplayName"] = player->displayName;
    replyData(res, {{"PlayerProfile", profile}});
}

// One bad entry refuses the whole call before the store is touched. A value below the stored best
// is no error: updateBest() skips it and the reply is the same empty object.
void ClientApi::updateStatistics(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto target = f.text("PlayFabId", false, 32);
    const json* list = f.list("Statistics", true);
    std::vector<BackendStore::Statistic> stats;
    if (list) {
        if (list->empty() || list->size() > kMaxStatisticsPerCall)
            f.fail("Statistics", "The Statistics field must hold 1 to " + std::to_string(kMaxStatisticsPerCall) + " entries.");
        // The bound holds even after the size check failed, so an oversized list costs at most
        // kMaxStatisticsPerCall entry checks and messages.
        for (std::size_t i = 0; i < list->size() && i < kMaxStatisticsPerCall; ++i) {
            const std::string at = "Statistics[" + std::to_string(i) + "]";
            const json& entry = (*list)[i];
            if (!entry.is_object()) {
                f.fail(at, "Each statistic must be an object with StatisticName and Value.");
                continue;
            }
            // A separate Fields for each entry: its own messages are dropped, and one message
            // under a name such as Statistics[2] takes their place.
            Fields e(entry);
            auto name = e.text("StatisticName", true, 50);
            const long long value = e.integer("Value", true, -kInt32Max - 1, kInt32Max, 0);
            if (name && !validStatisticName(*name))
                e.fail("StatisticName", "Statistic names use letters, digits, spaces and _ - . only.");
            if (!e.ok() || !name) {
                f.fail(at, "The statistic needs a StatisticName of 1 to 50 letters, digits, spaces, _ - . and a "
                           "whole-number Value from -2147483648 to 2147483647.");
                continue;
            }
            stats.push_back({*name, value});
        }
    }
    if (f.refuse(res)) return;
    // Naming a player is allowed as long as it is the ticket's own.
    if (target && !target->empty() && *target != playerId) {
        m_log.info("write_refused", {{"player", playerId}, {"target", *target}});
        replyError(res, ApiError::NotAuthorized, "A session ticket writes only its own player's statistics");
        return;
    }
    m_store.updateBest(playerId, stats, nowMs());
    m_log.info("statistics", {{"player", playerId}, {"count", std::to_string(stats.size())}});
    replyData(res, json::object());
}

void ClientApi::playerStatistics(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    std::vector<std::string> names;
    // Absent, null and empty lists all leave names empty, and the store then returns every
    // statistic the player has.
    if (const json* list = f.list("StatisticNames", false)) {
        for (const json& n : *list) {
            // The count is tested before the push, so the entry after the last one allowed fails.
            // The loop stops at the first bad entry, giving one message at most.
            if (!n.is_string() || !validStatisticName(n.get<std::string>()) || names.size() >= kMaxStatisticsPerCall) {
                f.fail("StatisticNames", "Each entry must be a statistic name; at most " +
                                             std::to_string(kMaxStatisticsPerCall) + ".");
                break;
            }
            names.push_back(n.get<std::string>());
        }
    }
    if (f.refuse(res)) return;
    json out = json::array();
    for (const auto& s : m_store.statistics(playerId, names))
        out.push_back({{"StatisticName", s.name}, {"Value", s.value}, {"Version", 0}});
    replyData(res, {{"Statistics", out}});
}

// Shared by the four board calls. Position is sent as the store counted it, from 0 within the
// board asked for, and a board without entries is a normal answer.
void ClientApi::sendBoard(const std::vector<BackendStore::BoardEntry>& entries, HttpResponse& res)
{
    json board = json::array();
    for (const auto& e : entries) {
        json row = {{"PlayFabId", e.playerId}, {"StatValue", e.value}, {"Position", e.position}};
        if (!e.displayName.empty()) row["DisplayName"] = e.displayName;
        board.push_back(row);
    }
    replyData(res, {{"Leaderboard", board}, {"Version", 0}});
}

void ClientApi::leaderboard(const std::string&, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto name = f.text("StatisticName", true, 50);
    // The fallback 0 is not a default here: a missing StartPosition is a failure, and refuse()
    // ends the call.
    const long long start = f.integer("StartPosition", true, 0, kInt32Max, 0);
    const long long count = f.integer("MaxResultsCount", false, 1, kMaxPageSize, kDefaultPageSize);
    if (name && !validStatisticName(*name)) f.fail("StatisticName", "Not a statistic name.");
    if (f.refuse(res)) return;
    sendBoard(m_store.board(*name, static_cast<int>(start), static_cast<int>(count)), res);
}

void ClientApi::friendLeaderboard(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto name = f.text("StatisticName", true, 50);
    const long long start = f.integer("StartPosition", true, 0, kInt32Max, 0);
    const long long count = f.integer("MaxResultsCount", false, 1, kMaxPageSize, kDefaultPageSize);
    const bool socialFriends = f.flag("IncludeFacebookFriends", true);
    // The result is dropped; the call is made so that a value that is not true or false is still
    // refused.
    f.flag("IncludeSteamFriends", false);
    if (name && !validStatisticName(*name)) f.fail("StatisticName", "Not a statistic name.");
    if (f.refuse(res)) return;
    // Social network friends are the only friends this back-end knows; without them the
    // board holds the player alone.
    sendBoard(m_store.friendsBoard(playerId, *name, static_cast<int>(start), static_cast<int>(count), socialFriends),
              res);
}

void ClientApi::leaderboardAroundPlayer(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto name = f.text("StatisticName", true, 50);
    auto asked = f.text("PlayFabId", false, 32);
    const long long count = f.integer("MaxResultsCount", false, 1, kMaxPageSize, kDefaultPageSize);
    if (name && !validStatisticName(*name)) f.fail("StatisticName", "Not a statistic name.");
    if (f.refuse(res)) return;
    const std::string who = asked && !asked->empty() ? *asked : playerId;
    // The global board has no owner, so that argument stays empty. A player with no value of the
    // statistic gets an empty list.
    sendBoard(m_store.aroundPlayer(*name, BackendStore::BoardScope::Everyone, {}, who, static_cast<int>(count)), res);
}

void ClientApi::friendLeaderboardAroundPlayer(const std::string& playerId, const json& body, HttpResponse& res)
{
    Fields f(body);
    auto name = f.text("StatisticName", true, 50);
    auto asked = f.text("PlayFabId", false, 32);
    const long long count = f.integer("MaxResultsCount", false, 1, kMaxPageSize, kDefaultPageSize);
    const bool socialFriends = f.flag("IncludeFacebookFriends", true);
    f.flag("IncludeSteamFriends", false);
    if (name && !validStatisticName(*name)) f.fail("StatisticName", "Not a statistic name.");
    if (f.refuse(res)) return;
    // The caller's friends board, around the player asked for (the caller when none is named);
    // someone not on that board gets an empty one.
    const std::string who = asked && !asked->empty() ? *asked : playerId;
    const auto scope = socialFriends ? BackendStore::BoardScope::Friends : BackendStore::BoardScope::PlayerAlone;
    // playerId owns the board, while who is the player searched for on it. Without social friends
    // the board holds the caller alone, so naming someone else gives an empty list.
    sendBoard(m_store.aroundPlayer(*name, scope, playerId, who, static_cast<int>(count)), res);
}
