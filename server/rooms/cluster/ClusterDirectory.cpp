/*
 * Publishes this node's rooms in Redis and finds or lists the rooms of other nodes there. Room
 * changes land in m_published, and their names in m_dirty; a timer sends them in batches, while a
 * heartbeat keeps the node's keys from expiring. Searches run as Lua scripts whose answer becomes
 * a Route; one that leads to another node also stores a ticket under that node's id, which
 * redeem() there uses up. Remote rooms of watched versions are polled, and only the differences go
 * to the lobby sink. Traffic waits for m_up: when the link comes up, republish() sends the full
 * state, and searches fail as Unavailable until then.
 */
#include "server/rooms/cluster/ClusterDirectory.h"

#include <openssl/rand.h>

#include <boost/asio/post.hpp>

#include <charconv>
#include <random>
#include <sstream>

#include "protocol/TextRules.h"

namespace {
using Reply = RedisLink::Reply;

// Every script takes the key prefix as ARGV[1] and this node's id as ARGV[2], and counts as
// live the nodes whose expiry time in PREFIX nodes lies ahead (the server's clock decides).
constexpr const char* kLiveNodes = R"(
local p, self = ARGV[1], ARGV[2]
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local live = redis.call('ZRANGEBYSCORE', p .. 'nodes', now, '+inf')
)";

// ARGV[3] url, [4] rooms, [5] players, [6] ttl ms, [7] 1 on the node's first beat, [8..]
// versions with rooms here. 0 when the node's entries had gone (expired while its heartbeats
// could not get through). On its first beat, a node takes out at once any other node of its
// own address: the process it replaces, which went down without a word (killed, or its machine
// restarted) and whose rooms went with it; their entries would otherwise send players to rooms
// that are gone until they expired.
constexpr const char* kBeat = R"(
local ttl = tonumber(ARGV[6])
redis.call('ZREMRANGEBYSCORE', p .. 'nodes', '-inf', now - 1)
if ARGV[7] == '1' then
  for _, id in ipairs(live) do
    if id ~= self and redis.call('HGET', p .. 'node:' .. id, 'url') == ARGV[3] then
      redis.call('ZREM', p .. 'nodes', id)
      redis.call('DEL', p .. 'node:' .. id)
      for _, kind in ipairs({'rooms:', 'joinable:'}) do
        for _, k in ipairs(redis.call('KEYS', p .. kind .. id .. ':*')) do redis.call('DEL', k) end
      end
    end
  end
end
redis.call('ZADD', p .. 'nodes', now + ttl, self)
redis.call('PEXPIRE', p .. 'nodes', ttl * 2)
local node = p .. 'node:' .. self
local known = redis.call('EXISTS', node)
redis.call('HSET', node, 'url', ARGV[3], 'rooms', ARGV[4], 'players', ARGV[5])
redis.call('PEXPIRE', node, ttl)
for i = 8, #ARGV do
  redis.call('PEXPIRE', p .. 'rooms:' .. self .. ':' .. ARGV[i], ttl)
  redis.call('PEXPIRE', p .. 'joinable:' .. self .. ':' .. ARGV[i], ttl)
end
return known
)";

// ARGV[3] version, [4] name, [5] entry, [6] ttl ms. 1 when the name was free and is now ours.
constexpr const char* kClaim = R"(
for _, id in ipairs(live) do
  if id ~= self and redis.call('HEXISTS', p .. 'rooms:' .. id .. ':' .. ARGV[3], ARGV[4]) == 1 then return 0 end
end
local rooms = p .. 'rooms:' .. self .. ':' .. ARGV[3]
redis.call('HSET', rooms, ARGV[4], ARGV[5])
redis.call('PEXPIRE', rooms, ARGV[6])
return 1
)";

// ARGV[3] version, [4] name, [5] ticket token, [6] ticket ttl ms, [7] hops.
// {'here'}, {'there', url} with the ticket stored for that node, or {'none'}.
constexpr const char* kFindByName = R"(
for _, id in ipairs(live) do
  if redis.call('HEXISTS', p .. 'rooms:' .. id .. ':' .. ARGV[3], ARGV[4]) == 1 then
    if id == self then return {'here'} end
    local url = redis.call('HGET', p .. 'node:' .. id, 'url')
    if not url then return {'none'} end
    redis.call('SET', p .. 'ticket:' .. id .. ':' .. ARGV[5], '2\n' .. ARGV[3] .. '\n' .. ARGV[4] .. '\n' .. ARGV[7], 'PX', ARGV[6])
    return {'there', url}
  end
end
return {'none'}
)";

// ARGV[3] version, [4] ticket token, [5] ticket ttl ms, [6] hops, [7] a random number.
// A joinable room of another live node: the node first, uniformly, then one of its rooms.
constexpr const char* kFindRandom = R"(
local candidates = {}
for _, id in ipairs(live) do
  if id ~= self and redis.call('SCARD', p .. 'joinable:' .. id .. ':' .. ARGV[3]) > 0 then
    table.insert(candidates, id)
  end
end
if #candidates == 0 then return {'none'} end
local id = candidates[(tonumber(ARGV[7]) % #candidates) + 1]
local room = redis.call('SRANDMEMBER', p .. 'joinable:' .. id .. ':' .. ARGV[3])
local url = redis.call('HGET', p .. 'node:' .. id, 'url')
if not room or not url then return {'none'} end
redis.call('SET', p .. 'ticket:' .. id .. ':' .. ARGV[4], '3\n' .. ARGV[3] .. '\n' .. room .. '\n' .. ARGV[6], 'PX', ARGV[5])
return {'there', url}
)";

// ARGV[3] version, [4] name, [5] placeholder entry, [6] node ttl ms, [7] seat ttl ms,
// [8] ticket token, [9] ticket ttl ms. The seat of a version (PREFIX seat:VERSION, "node\nroom")
// is the room of the last random search that found nobody, on any node. If it is still there
// and has space, it goes to this search and is offered to nobody else: {'here', room} on this
// node, {'there', url, room} with a random join's ticket for its node. Else the name is
// claimed as kClaim does and becomes the seat ({'mine'}), or it is taken ({'taken'}).
constexpr const char* kPairSearch = R"(
local seatKey = p .. 'seat:' .. ARGV[3]
local seat = redis.call('GET', seatKey)
if seat then
  local id, room = string.match(seat, '^([^\n]+)\n(.+)$')
  local isLive = false
  for _, l in ipairs(live) do if l == id then isLive = true end end
  if isLive and not (id == self and room == ARGV[4]) then
    local entry = redis.call('HGET', p .. 'rooms:' .. id .. ':' .. ARGV[3], room)
    local placeholder = entry and string.match(entry, '^0 0 0 ') ~= nil
    local joinable = redis.call('SISMEMBER', p .. 'joinable:' .. id .. ':' .. ARGV[3], room) == 1
    if entry and (placeholder or joinable) then
      if id == self then
        redis.call('DEL', seatKey)
        return {'here', room}
      end
      local url = redis.call('HGET', p .. 'node:' .. id, 'url')
      if url then
        redis.call('DEL', seatKey)
        redis.call('SET', p .. 'ticket:' .. id .. ':' .. ARGV[8], '3\n' .. ARGV[3] .. '\n' .. room .. '\n1', 'PX', ARGV[9])
        return {'there', url, room}
      end
    end
  end
end
for _, id in ipairs(live) do
  if id ~= self and redis.call('HEXISTS', p .. 'rooms:' .. id .. ':' .. ARGV[3], ARGV[4]) == 1 then return {'taken'} end
end
local rooms = p .. 'rooms:' .. self .. ':' .. ARGV[3]
redis.call('HSET', rooms, ARGV[4], ARGV[5])
redis.call('PEXPIRE', rooms, ARGV[6])
redis.call('SET', seatKey, self .. '\n' .. ARGV[4], 'PX', ARGV[7])
return {'mine'}
)";

// ARGV[3] version, [4] most rooms. {id, {name, entry, ...}, ...} of the other live nodes.
constexpr const char* kLobby = R"(
local out, left = {}, tonumber(ARGV[4])
for _, id in ipairs(live) do
  if id ~= self and left > 0 then
    local rooms = redis.call('HGETALL', p .. 'rooms:' .. id .. ':' .. ARGV[3])
    if #rooms / 2 > left then
      local cut = {}
      for i = 1, left * 2 do cut[i] = rooms[i] end
      rooms = cut
    end
    left = left - #rooms / 2
    table.insert(out, id)
    table.insert(out, rooms)
  end
end
return out
)";

// The prelude goes in front of the body in one chunk, so the body can use its locals p, self, now
// and live. Callers pass "0" as the key count, which puts every argument in ARGV, with the prefix
// and the node id first.
std::string script(const char* body)
{
    return std::string(kLiveNodes) + body;
}

// Order: open, visible, players, most players. An open, visible room with 2 of 8 players becomes
// "1 1 2 8". kPairSearch knows a placeholder by its leading "0 0 0 ", so a change of order or
// separator here must be made there and in decodeEntry() too.
std::string encodeEntry(const RoomListEntry& e)
{
    return std::to_string(e.open ? 1 : 0) + " " + std::to_string(e.visible ? 1 : 0) + " " +
           std::to_string(e.playerCount) + " " + std::to_string(e.maxPlayers);
}

// Reads back what encodeEntry() wrote, perhaps on another node, so the values are checked before
// use. On false, out is left as it was. "1 1 2 8" passes; "1 1 2" fails for lack of a fourth
// number, and "1 1 2 0" because a room must have at least one place.
bool decodeEntry(const std::string& name, const std::string& text, RoomListEntry& out)
{
    std::istringstream in(text);
    int open = 0, visible = 0, players = 0, maxPlayers = 0;
    if (!(in >> open >> visible >> players >> maxPlayers)) return false;
    if (players < 0 || players > 255 || maxPlayers < 1 || maxPlayers > 255 || !TextRules::isValidName(name)) return false;
    out = RoomListEntry{name, open != 0, visible != 0, players, maxPlayers, false};
    return true;
}

// Gives 32 lowercase hex digits, a form that isToken() accepts. Serves for tickets and, cut to 16
// digits, for a node id that was not configured.
std::string randomToken()
{
    unsigned char bytes[16];
    // RAND_bytes reports success with 1 only; on anything else the whole array is filled again
    // from the system's random device, one call for each byte.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        // High half first: the byte 0xA7 gives "a7".
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// redeem() puts the ticket text into a Redis key, so only 1 to 64 lowercase hex digits pass; a
// colon or line break could otherwise lead to a different key.
bool isToken(const std::string& text)
{
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}
}  // namespace

// m_settings and m_alive must be declared before m_link in the class: members are built in
// declaration order, and m_link's arguments read both.
ClusterDirectory::ClusterDirectory(ClusterSettings settings, boost::asio::io_context& io, const ServerLog& log)
    : m_settings(std::move(settings)), m_log(log), m_io(io),
      m_link(m_settings.redis, io, log,
             [this, alive = std::weak_ptr<bool>(m_alive)](bool up) {
                 // A link change that arrives after the directory is gone finds the flag expired
                 // or false and is dropped.
                 if (const auto token = alive.lock(); token && *token) linkChanged(up);
             }),
      m_beatTimer(io), m_flushTimer(io),
      m_lobbyTimer(io)
{
    // Such an id differs from run to run, so the keys of an earlier run belong to another id. The
    // first heartbeat recognises them by the node's address instead.
    if (m_settings.nodeId.empty()) m_settings.nodeId = randomToken().substr(0, 16);
}

ClusterDirectory::~ClusterDirectory()
{
    *m_alive = false;
    // Must follow the clearing of the flag: callbacks that run from here on then return before
    // they touch the object.
    m_link.finish();
}

// Wraps a reply handler so that it runs only while the directory exists. A handler dropped here
// never calls its done callback. stop() does not clear the flag, so replies that arrive between
// stop() and destruction still get through.
template <class F>
RedisLink::Done ClusterDirectory::guarded(F f)
{
    return [alive = std::weak_ptr<bool>(m_alive), f = std::move(f)](bool ok, std::vector<Reply> replies) mutable {
        // The lock keeps the flag alive, not the directory, so the destructor must not run on
        // another thread while f is at work.
        const auto token = alive.lock();
        if (!token || !*token) return;
        f(ok, replies);
    };
}

// Builds the same keys as the scripts do by hand, so both must change together. With prefix "x:"
// and node "n1", key("rooms", "1.2") is "x:rooms:n1:1.2", and key("node", "") is "x:node:n1".
std::string ClusterDirectory::key(const std::string& kind, const std::string& gameVersion) const
{
    return m_settings.prefix + kind + ":" + m_settings.nodeId + (gameVersion.empty() ? "" : ":" + gameVersion);
}

// Publishes nothing itself: the first entries go out when the link reports up and linkChanged()
// calls republish(). Until then the timers run, but their ticks send nothing. A second call has no
// effect.
void ClusterDirectory::start()
{
    if (m_started) return;
    m_started = true;
    m_log.info("directory: node " + m_settings.nodeId + " at " + m_settings.publicUrl);
    m_link.start();
    scheduleBeat();
    scheduleLobbyPoll();
}

void ClusterDirectory::stop()
{
    if (m_stopped) return;
    m_stopped = true;
    m_beatTimer.cancel();
    m_flushTimer.cancel();
    m_lobbyTimer.cancel();
    // Removing the entries lets other nodes stop finding these rooms at once instead of after the
    // node's ttl. A seat this node holds may stay behind; kPairSearch passes over it because its
    // node is no longer live.
    if (m_up) {
        std::vector<Command> batch;
        for (const auto& [version, rooms] : m_published) {
            batch.push_back({"DEL", key("rooms", version), key("joinable", version)});
        }
        batch.push_back({"DEL", key("node", "")});
        batch.push_back({"ZREM", m_settings.prefix + "nodes", m_settings.nodeId});
        m_link.submit(std::move(batch));
    }
    // Comes after the farewell batch has been submitted, since that batch needs the link.
    m_link.finish();
    m_up = false;
    m_log.info("directory: node " + m_settings.nodeId + " left the directory");
}

void ClusterDirectory::linkChanged(bool up)
{
    // A repeated report of the same state is ignored, so one connection leads to one full
    // publication.
    if (m_stopped || up == m_up) return;
    m_up = up;
    if (up) {
        // A flush would not do: roomChanged() schedules none while the link is down, and flush()
        // drops the waiting names then.
        republish();
        return;
    }
    // Without the directory, the lobby shows only this node's rooms.
    for (auto& [version, watched] : m_watched) replaceRemote(version, {});
}

// The arguments must stay in the order kBeat reads them: the url is ARGV[3] and the first-beat
// flag ARGV[7].
ClusterDirectory::Command ClusterDirectory::heartbeatCommand() const
{
    Command c{"EVAL", script(kBeat), "0", m_settings.prefix, m_settings.nodeId, m_settings.publicUrl,
              std::to_string(m_rooms), std::to_string(m_players), std::to_string(m_settings.nodeTtl.count()),
              m_beaten ? "0" : "1"};
    // Versions start at ARGV[8], so with two of them the script's loop runs for 8 and 9. A version
    // whose last room has gone is still listed; PEXPIRE on a missing key does nothing.
    for (const auto& [version, rooms] : m_published) c.push_back(version);
    return c;
}

void ClusterDirectory::scheduleBeat()
{
    // nodeTtl must be longer than this interval, with room for a lost beat or two, or the node
    // drops out of the live list between beats.
    m_beatTimer.expires_after(m_settings.heartbeat);
    m_beatTimer.async_wait([this](boost::system::error_code ec) {
        // cancel() cannot call back a handler that is already queued with success, so m_stopped is
        // checked as well as ec.
        if (ec || m_stopped) return;
        beat();
        scheduleBeat();
    });
}

void ClusterDirectory::beat()
{
    if (!m_up) return;
    m_link.submit({heartbeatCommand()}, guarded([this](bool ok, const std::vector<Reply>& replies) {
        // A beat that got no answer is not repeated here; the next tick sends another.
        if (!ok || replies.empty()) return;
        if (replies[0].type == Reply::Type::Error) {
            m_log.error("directory: heartbeat refused: " + replies[0].text);
        } else if (replies[0].integer == 0 && m_up && !m_stopped) {
            // m_up and m_stopped are read again above because they may have changed while the beat
            // was under way. The beat inside republish() also returns 0 when the node's key was
            // missing, but its handler doesn't act on that, so this cannot loop.
            m_log.error("directory: this node's entries had expired; publishing them again");
            republish();
        }
    }));
}

// Everything again, from a clean slate: after Redis restarted it holds nothing of this node,
// and after a cut it may hold what changed meanwhile.
void ClusterDirectory::republish()
{
    // The waiting names are covered by the full state below. A flush timer still running then
    // finds nothing to send, or only newer changes.
    m_dirty.clear();
    std::vector<Command> batch;
    std::size_t count = 0;
    for (const auto& [version, rooms] : m_published) {
        const std::string roomsKey = key("rooms", version), joinableKey = key("joinable", version);
        // HSET only adds or overwrites, so without this DEL, rooms that closed during a cut would
        // stay listed.
        batch.push_back({"DEL", roomsKey, joinableKey});
        Command hset{"HSET", roomsKey}, sadd{"SADD", joinableKey};
        for (const auto& [name, published] : rooms) {
            hset.push_back(name);
            hset.push_back(encodeEntry(published.entry));
            if (published.joinable) sadd.push_back(name);
            ++count;
        }
        // Two elements are just the command and its key. Redis refuses HSET and SADD without
        // values, so a version with no rooms, or none joinable, leaves that command out.
        if (hset.size() > 2) batch.push_back(std::move(hset));
        if (sadd.size() > 2) batch.push_back(std::move(sadd));
    }
    // Must come last. The keys made above have no expiry until kBeat sets it on them, and the
    // handler below takes the last reply for the heartbeat's.
    batch.push_back(heartbeatCommand());
    m_link.submit(std::move(batch), guarded([this, count](bool ok, const std::vector<Reply>& replies) {
        if (!ok) return;
        // Set only once a heartbeat was accepted. Until then each beat carries the first-beat
        // flag, so the removal of a replaced process is tried again.
        if (!replies.empty() && replies.back().type != Reply::Type::Error) m_beaten = true;
        m_log.info("directory: published " + std::to_string(count) + " rooms of this node");
    }));
}

// Records the change even while the link is down, when only m_published matters: republish() sends
// it later. A removed room leaves its version in the map, so that flush(), heartbeats and stop()
// still cover that version's keys.
void ClusterDirectory::roomChanged(const std::string& gameVersion, const RoomListEntry& entry, bool joinable)
{
    if (m_stopped) return;
    auto& rooms = m_published[gameVersion];
    if (entry.removed)
        rooms.erase(entry.name);
    else
        rooms[entry.name] = Published{entry, joinable};
    // Only the name is noted; flush() looks up the state at sending time. A room that goes from 1
    // to 2 to 3 players within one interval is written once, with 3.
    m_dirty[gameVersion].insert(entry.name);
    scheduleFlush();
}

void ClusterDirectory::scheduleFlush()
{
    // The first change starts the wait and later ones join it. Restarting the timer for each
    // change could put off sending for as long as changes keep coming.
    if (m_flushScheduled || !m_up) return;
    m_flushScheduled = true;
    m_flushTimer.expires_after(m_settings.publishInterval);
    m_flushTimer.async_wait([this](boost::system::error_code ec) {
        m_flushScheduled = false;
        if (ec || m_stopped) return;
        flush();
    });
}

// Sends the present state of each room named in m_dirty. Besides the timer, claimName() and
// pairSearch() call it directly, so it may run with nothing to do.
void ClusterDirectory::flush()
{
    if (!m_up || m_dirty.empty()) {
        if (!m_up) m_dirty.clear();  // sent in full once Redis is back
        return;
    }
    std::vector<Command> batch;
    const std::string ttl = std::to_string(m_settings.nodeTtl.count());
    for (const auto& [version, names] : m_dirty) {
        // The version is already in the map, since roomChanged() adds it there before it marks a
        // name.
        const auto& rooms = m_published[version];
        const std::string roomsKey = key("rooms", version), joinableKey = key("joinable", version);
        Command hset{"HSET", roomsKey}, hdel{"HDEL", roomsKey}, sadd{"SADD", joinableKey}, srem{"SREM", joinableKey};
        for (const std::string& name : names) {
            const auto it = rooms.find(name);
            // A marked name that is no longer in m_published means the room was removed, so it
            // leaves both the hash and the joinable set.
            if (it == rooms.end()) {
                hdel.push_back(name);
                srem.push_back(name);
                continue;
            }
            hset.push_back(name);
            hset.push_back(encodeEntry(it->second.entry));
            (it->second.joinable ? sadd : srem).push_back(name);
        }
        // Commands that got no names are left out. With room A removed and room B joinable, the
        // batch is HDEL A, SREM A, HSET B, SADD B and the two PEXPIREs.
        for (Command* c : {&hdel, &srem, &hset, &sadd})
            if (c->size() > 2) batch.push_back(std::move(*c));
        // Keys made by this batch expire with the node even if no heartbeat follows.
        batch.push_back({"PEXPIRE", roomsKey, ttl});
        batch.push_back({"PEXPIRE", joinableKey, ttl});
    }
    // Cleared without waiting for an answer: if the link breaks and the batch is lost, republish()
    // sends everything on return.
    m_dirty.clear();
    m_link.submit(std::move(batch));
}

// Redis runs a script as one step, so two nodes that claim the same name at once cannot both get
// it. The script passes over this node's own rooms, so a clash with one of them is not reported as
// Taken.
void ClusterDirectory::claimName(const std::string& gameVersion, const std::string& name, std::function<void(Claim)> done)
{
    if (!m_up || m_stopped) {
        // Posted rather than called, so done does not run inside this call and the caller needn't
        // be ready for an answer before it returns.
        boost::asio::post(m_io, [done = std::move(done)] { done(Claim::Unavailable); });
        return;
    }
    // Say room A has closed and its removal still waits. Sent after the claim, that flush would
    // not find A in m_published and its HDEL would delete the new placeholder.
    flush();  // earlier changes first: a removal of the same name must not come after the claim
    // Encodes as "0 0 0 1": closed, hidden and empty. The 1 is needed because decodeEntry()
    // refuses a room without places. roomChanged() later overwrites it with the real entry.
    const RoomListEntry placeholder{name, false, false, 0, 1, false};
    m_link.submit({{"EVAL", script(kClaim), "0", m_settings.prefix, m_settings.nodeId, gameVersion, name,
                    encodeEntry(placeholder), std::to_string(m_settings.nodeTtl.count())}},
                  guarded([done = std::move(done)](bool ok, const std::vector<Reply>& replies) {
                      // A script error has another reply type and so counts as Unavailable, not as
                      // Taken.
                      if (!ok || replies.empty() || replies[0].type != Reply::Type::Integer) return done(Claim::Unavailable);
                      done(replies[0].integer == 1 ? Claim::Free : Claim::Taken);
                  }));
}

// Turns the answers of kFindByName and kFindRandom into a Route. {'none'} leaves the kind that a
// new Route starts with. The token is passed in because the script's answer holds only the url,
// while the ticket was stored under the token this node made.
RoomDirectory::Route ClusterDirectory::route(bool ok, const std::vector<Reply>& replies, const std::string& token) const
{
    Route r;
    if (!ok || replies.empty() || replies[0].type != Reply::Type::Array || replies[0].elements.empty()) {
        r.kind = Route::Kind::Unavailable;
        return r;
    }
    const auto& e = replies[0].elements;
    if (e[0].text == "here") {
        r.kind = Route::Kind::Here;
    } else if (e[0].text == "there" && e.size() == 2 && !e[1].text.empty()) {
        r.kind = Route::Kind::Elsewhere;
        r.url = e[1].text;
        r.ticket = token;
    }
    return r;
}

void ClusterDirectory::findByName(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done)
{
    if (!m_up || m_stopped) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Route{Route::Kind::Unavailable, {}, {}}); });
        return;
    }
    // Made before the outcome is known, so that the script can find the room and store its ticket
    // in one step. If the room is here or nowhere, the token is simply not used.
    const std::string token = randomToken();
    m_link.submit({{"EVAL", script(kFindByName), "0", m_settings.prefix, m_settings.nodeId, gameVersion, name, token,
                    std::to_string(m_settings.ticketTtl.count()), "1"}},
                  guarded([this, token, done = std::move(done)](bool ok, const std::vector<Reply>& replies) {
                      done(route(ok, replies, token));
                  }));
}

// kFindRandom leaves out this node, so it does not answer {'here'}; rooms on this node are for the
// caller to try. The ticket carries hops + 1, so a player already sent on once takes a 2 along.
void ClusterDirectory::findRandom(const std::string& gameVersion, int hops, std::function<void(Route)> done)
{
    if (!m_up || m_stopped) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Route{Route::Kind::Unavailable, {}, {}}); });
        return;
    }
    const std::string token = randomToken();
    // Six digits give 0 to 16777215, which Lua's numbers hold exactly. "00000a" is 10; with three
    // candidate nodes the script takes 10 % 3 + 1 = 2, the second one.
    const std::string pick = token.substr(0, 6);  // hex digits: a random number for the script
    m_link.submit({{"EVAL", script(kFindRandom), "0", m_settings.prefix, m_settings.nodeId, gameVersion, token,
                    std::to_string(m_settings.ticketTtl.count()), std::to_string(hops + 1),
                    std::to_string(std::stoul(pick, nullptr, 16))}},
                  guarded([this, token, done = std::move(done)](bool ok, const std::vector<Reply>& replies) {
                      done(route(ok, replies, token));
                  }));
}

// Brings together two searches that would each open a room of their own. The first finds no seat,
// claims its name and leaves "n1\nA" as the seat; a second, on node n2, gets n1's url with room A
// and deletes the seat. A third search starts over with a new seat.
void ClusterDirectory::pairSearch(const std::string& gameVersion, const std::string& name, std::function<void(Route)> done)
{
    if (!m_up || m_stopped) {
        boost::asio::post(m_io, [done = std::move(done)] { done(Route{Route::Kind::Unavailable, {}, {}}); });
        return;
    }
    flush();  // as for a claim: this node's earlier changes first
    const RoomListEntry placeholder{name, false, false, 0, 1, false};
    const std::string token = randomToken();
    m_link.submit({{"EVAL", script(kPairSearch), "0", m_settings.prefix, m_settings.nodeId, gameVersion, name,
                    encodeEntry(placeholder), std::to_string(m_settings.nodeTtl.count()),
                    std::to_string(m_settings.searchSeatTtl.count()), token,
                    std::to_string(m_settings.ticketTtl.count())}},
                  guarded([token, done = std::move(done)](bool ok, const std::vector<Reply>& replies) {
                      // route() does not fit here: these answers also carry the room, so {'there',
                      // ...} has three elements instead of two.
                      Route r;
                      r.kind = Route::Kind::Unavailable;
                      if (ok && !replies.empty() && replies[0].type == Reply::Type::Array && !replies[0].elements.empty()) {
                          const auto& e = replies[0].elements;
                          if (e[0].text == "mine") {
                              // Nobody is waiting. The name is already claimed and offered as the
                              // seat, so the caller is expected to open the room under it.
                              r.kind = Route::Kind::Nowhere;
                          } else if (e[0].text == "here" && e.size() == 2 && TextRules::isValidName(e[1].text)) {
                              r.kind = Route::Kind::Here;
                              r.room = e[1].text;
                          } else if (e[0].text == "there" && e.size() == 3 && !e[1].text.empty()) {
                              r.kind = Route::Kind::Elsewhere;
                              r.url = e[1].text;
                              r.ticket = token;
                              r.room = e[2].text;
                          }
                          // "taken": Unavailable, and the ordinary create says so.
                      }
                      done(std::move(r));
                  }));
}

// Hands over what the sending node's script stored, or nullopt if the ticket is malformed,
// expired, used or meant for another node, whose id would be in the key.
void ClusterDirectory::redeem(const std::string& ticket, std::function<void(std::optional<Ticket>)> done)
{
    if (!m_up || m_stopped || !isToken(ticket)) {
        boost::asio::post(m_io, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    // GETDEL reads and deletes in one step, so a ticket works once even if it is presented twice
    // at the same moment.
    m_link.submit({{"GETDEL", key("ticket", "") + ":" + ticket}},
                  guarded([done = std::move(done)](bool ok, const std::vector<Reply>& replies) {
                      if (!ok || replies.empty() || replies[0].type != Reply::Type::String) return done(std::nullopt);
                      // Four lines: "3\n1.2\nlobby\n2" is a random join of room "lobby" in version
                      // 1.2 after two hops. The text is split at line breaks, so neither a version
                      // nor a room name may contain one.
                      std::istringstream in(replies[0].text);
                      std::string request, version, room, hops;
                      if (!std::getline(in, request) || !std::getline(in, version) || !std::getline(in, room) ||
                          !std::getline(in, hops))
                          return done(std::nullopt);
                      Ticket t;
                      t.request = request == "3" ? ServerMessage::Request::JoinRandomRoom : ServerMessage::Request::JoinRoom;
                      t.gameVersion = version;
                      t.room = room;
                      int n = 0;
                      // If the text does not start with a number, from_chars leaves n at 0.
                      std::from_chars(hops.data(), hops.data() + hops.size(), n);
                      t.hops = n;
                      done(std::move(t));
                  }));
}

void ClusterDirectory::watchLobby(const std::string& gameVersion, bool watching)
{
    const auto it = m_watched.find(gameVersion);
    if (watching) {
        if (it == m_watched.end()) {
            m_watched.emplace(gameVersion, Watched{});
            // Fills the lobby now instead of at the next tick. Watching a version again that is
            // already watched changes nothing.
            if (m_up) pollLobby(gameVersion);
        }
        return;
    }
    if (it == m_watched.end()) return;
    // Reports the remote rooms as removed, and must come before the erase: replaceRemote() would
    // otherwise find no old rooms to report and would add the version to m_watched again.
    replaceRemote(gameVersion, {});
    m_watched.erase(gameVersion);
}

void ClusterDirectory::scheduleLobbyPoll()
{
    m_lobbyTimer.expires_after(m_settings.lobbyPoll);
    m_lobbyTimer.async_wait([this](boost::system::error_code ec) {
        if (ec || m_stopped) return;
        // The timer keeps running while the link is down, so lobbies fill again at the first tick
        // after it returns.
        if (m_up)
            for (auto& [version, watched] : m_watched) pollLobby(version);
        scheduleLobbyPoll();
    });
}

void ClusterDirectory::pollLobby(const std::string& gameVersion)
{
    Watched& watched = m_watched[gameVersion];
    // One question at a time for each version, so polls don't pile up when Redis answers more
    // slowly than lobbyPoll. The handler clears the flag on failure too, before anything else can
    // return.
    if (watched.polling) return;
    watched.polling = true;
    m_link.submit({{"EVAL", script(kLobby), "0", m_settings.prefix, m_settings.nodeId, gameVersion,
                    std::to_string(m_settings.maxRemoteLobbyRooms)}},
                  guarded([this, gameVersion](bool ok, const std::vector<Reply>& replies) {
                      // The version may have been given up while the poll was under way. find() is
                      // used because operator[] would start watching it again.
                      const auto it = m_watched.find(gameVersion);
                      if (it == m_watched.end()) return;
                      it->second.polling = false;
                      if (!ok || replies.empty() || replies[0].type != Reply::Type::Array) {
                          // A failed poll empties the remote part of the lobby, as a lost link
                          // does; the next good poll brings the rooms back.
                          replaceRemote(gameVersion, {});
                          return;
                      }
                      std::map<std::string, RoomListEntry> rooms;
                      const auto& nodes = replies[0].elements;
                      // The answer alternates node id and room list, and each list alternates name
                      // and entry: n1, {A, "1 1 2 8"}, n2, {...}. The i + 1 bound skips a last
                      // element without a partner.
                      for (std::size_t i = 0; i + 1 < nodes.size(); i += 2) {
                          const auto& fields = nodes[i + 1].elements;
                          for (std::size_t f = 0; f + 1 < fields.size(); f += 2) {
                              RoomListEntry entry;
                              // When two nodes list the same name, emplace keeps the one that came
                              // first.
                              if (decodeEntry(fields[f].text, fields[f + 1].text, entry) && entry.listable())
                                  rooms.emplace(entry.name, std::move(entry));
                          }
                      }
                      replaceRemote(gameVersion, std::move(rooms));
                  }));
}

// Tells the lobby what differs between the rooms it was given last and these.
void ClusterDirectory::replaceRemote(const std::string& gameVersion, std::map<std::string, RoomListEntry> rooms)
{
    // Say the lobby had A and B with 2 players, and the poll brings B with 3 and C. The changes
    // are then A as removed, B and C; an unchanged room is not sent.
    Watched& watched = m_watched[gameVersion];
    std::vector<RoomListEntry> changes;
    for (const auto& [name, old] : watched.rooms) {
        if (rooms.count(name)) continue;
        RoomListEntry gone = old;
        gone.playerCount = 0;
        gone.removed = true;
        changes.push_back(std::move(gone));
    }
    for (const auto& [name, entry] : rooms) {
        const auto old = watched.rooms.find(name);
        if (old == watched.rooms.end() || !(old->second == entry)) changes.push_back(entry);
    }
    // Stored before the sink is called, so a sink that calls back into the directory meets the new
    // state, and watched is not used after it.
    watched.rooms = std::move(rooms);
    if (!changes.empty() && m_lobbySink) m_lobbySink(gameVersion, changes);
}
