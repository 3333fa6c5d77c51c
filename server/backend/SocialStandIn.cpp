/*
 * Runs a device login from code to token. startDeviceLogin files a waiting entry under the hash of
 * the device's code, with the user code as a second way in; decide finds it by user code and marks
 * it approved or declined; poll, called with the device's code, reports that outcome and removes
 * the entry, and identify and permissions then answer for the issued token. One mutex guards the
 * maps, and decide lets go of it while a password is hashed. Time comes in as an argument, so
 * expiry and waiting follow the caller's clock value.
 */
#include "server/backend/SocialStandIn.h"

#include <sodium.h>

#include <semaphore>

#include <algorithm>
#include <cctype>

#include "server/backend/Secrets.h"
#include "server/names/PlayerName.h"

namespace {

std::vector<std::string> splitList(const std::string& text)
{
    std::vector<std::string> out;
    std::string item;
    // The added comma closes the last item, so no separate step is needed after the loop: "Ann,
    // Bob" gives "Ann" and "Bob", and blank items are dropped.
    for (char c : text + ",") {
        if (c == ',') {
            while (!item.empty() && item.front() == ' ') item.erase(item.begin());
            while (!item.empty() && item.back() == ' ') item.pop_back();
            if (!item.empty()) out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return out;
}

// Whole seconds, rounded down and never negative: 59.9 seconds left gives 59, a moment already
// past gives 0.
long long secondsLeft(SocialStandIn::Clock::time_point until, SocialStandIn::Clock::time_point now)
{
    return std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(until - now).count());
}

}  // namespace

SocialStandIn::SocialStandIn(Timing timing) : m_timing(timing) {}

// The given users go straight into memory and are not written back through persistence. One whose
// name yields no key is still found by id, but not by name.
void SocialStandIn::restore(const std::vector<User>& users, Persistence persistence)
{
    std::lock_guard lock(m_mutex);
    m_persistence = std::move(persistence);
    for (const User& u : users) {
        m_users[u.id] = u;
        if (auto key = playerNameKey(u.name)) m_idByName[*key] = u.id;
    }
}

namespace {

// libsodium's Argon2id at its interactive costs; at most a few hashes at once, so that a burst
// of approvals cannot take all memory.
std::counting_semaphore<4> g_hashSlots(4);

// The static is initialised once even when several threads arrive together. sodium_init returns 1
// when the library was already set up, which also counts as ready.
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

std::string SocialStandIn::hashPassword(const std::string& password)
{
    if (!sodiumReady()) return {};
    char out[crypto_pwhash_STRBYTES];
    // Waits while four hashes are running. The interactive limit is 64 MiB a hash, so they hold
    // about 256 MiB at most. The C call cannot throw, so the release below is reached.
    g_hashSlots.acquire();
    const int rc = crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                         crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    g_hashSlots.release();
    return rc == 0 ? std::string(out) : std::string();
}

// The salt and costs are read from the stored string itself, so hashes made with other costs still
// verify. The same four slots are shared with hashPassword.
bool SocialStandIn::verifyPassword(const std::string& hash, const std::string& password)
{
    if (!sodiumReady()) return false;
    g_hashSlots.acquire();
    const int rc = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
    g_hashSlots.release();
    return rc == 0;
}

// Everything but letters is dropped, so "bcdf ghjk" becomes "BCDF-GHJK". With any other count than
// eight the letters come back without a dash.
std::string SocialStandIn::normaliseUserCode(const std::string& text)
{
    std::string letters;
    for (char c : text)
        if (std::isalpha(static_cast<unsigned char>(c))) letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (letters.size() != 8) return letters;
    return letters.substr(0, 4) + "-" + letters.substr(4);
}

bool SocialStandIn::validName(const std::string& name)
{
    // 160 bytes is 40 characters at UTF-8's longest, four bytes each.
    if (name.empty() || playerNameLength(name) > 40 || name.size() > 160) return false;
    return checkPlayerName(name) == NameFault::None;
}

// The caller must hold m_mutex, which is not recursive. With the default timing a code expires
// after 420 seconds and is dropped once 440 have passed.
void SocialStandIn::purge(Clock::time_point now)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // A finished or expired code is kept a little, so that its device still hears the end.
        if (now > it->second.expires + m_timing.interval * 4) {
            // Goes first, because the user code is read from the entry that the next line erases.
            // The two maps must stay in step: decide uses m_pending.at and would throw on a user
            // code left behind.
            m_codeByUserCode.erase(it->second.userCode);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(m_tokens, [&](const auto& entry) { return entry.second.expires <= now; });
}

std::optional<SocialStandIn::DeviceCode> SocialStandIn::startDeviceLogin(const std::vector<std::string>& permissions,
                                                                         Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    purge(now);
    // Counted after the purge, so codes long over do not use up the room.
    if (m_pending.size() >= kMaxPendingCodes) return std::nullopt;
    DeviceCode out;
    out.code = randomHex(20);
    // Drawn again while taken, since a repeated user code would redirect the earlier device's
    // approval to this one.
    do out.userCode = newUserCode();
    while (m_codeByUserCode.count(out.userCode));
    out.expiresIn = m_timing.codeLifetime.count();
    out.interval = m_timing.interval.count();

    Pending p;
    p.userCode = out.userCode;
    p.permissions = permissions;
    p.expires = now + m_timing.codeLifetime;
    p.interval = m_timing.interval;
    // The clear code leaves only in the answer; poll hashes what the device sends to find the
    // entry again.
    const std::string key = hashSecret(out.code);
    m_pending[key] = p;
    m_codeByUserCode[out.userCode] = key;
    return out;
}

SocialStandIn::PollAnswer SocialStandIn::poll(const std::string& code, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    PollAnswer answer;
    auto it = m_pending.find(hashSecret(code));
    // The untouched answer means Unknown. A device also gets it when it polls again after a final
    // answer, because finish removed the entry.
    if (it == m_pending.end()) return answer;
    Pending& p = it->second;
    answer.interval = p.interval.count();
    // After this p and it dangle, so each caller returns at once.
    auto finish = [&] {
        m_codeByUserCode.erase(p.userCode);
        m_pending.erase(it);
    };
    if (p.state == Pending::State::Declined) {
        answer.state = PollState::Declined;
        finish();
        return answer;
    }
    // Looked at before expiry, so an approval given in time still counts when the device polls a
    // little late.
    if (p.state == Pending::State::Approved) {
        answer.state = PollState::Approved;
        answer.accessToken = randomHex(32);
        answer.expiresIn = m_timing.tokenLifetime.count();
        Token t;
        t.userId = p.userId;
        t.expires = now + m_timing.tokenLifetime;
        // Only the friends permission can be held back. For "public_profile" and "user_friends"
        // without the friends grant, the first is granted and the second declined.
        for (const auto& perm : p.permissions) {
            if (perm == kFriendsPermission && !p.friendsGranted)
                t.declined.push_back(perm);
            else
                t.granted.push_back(perm);
        }
        if (std::find(t.granted.begin(), t.granted.end(), "public_profile") == t.granted.end())
            t.granted.insert(t.granted.begin(), "public_profile");
        if (m_tokens.size() >= kMaxTokens) purge(now);
        if (m_tokens.size() < kMaxTokens) m_tokens[hashSecret(answer.accessToken)] = t;
        else answer = PollAnswer{PollState::Pending, {}, 0, answer.interval};
        finish();
        return answer;
    }
    if (now >= p.expires) {
        answer.state = PollState::Expired;
        finish();
        return answer;
    }
    // A device that asks again before its interval has passed is told to slow down, and
    // its interval grows by the base interval.
    if (p.polled && now < p.lastPoll + p.interval) {
        p.interval += m_timing.interval;
        p.lastPoll = now;
        answer.state = PollState::SlowDown;
        answer.interval = p.interval.count();
        return answer;
    }
    p.polled = true;
    p.lastPoll = now;
    answer.state = PollState::Pending;
    answer.expiresIn = secondsLeft(p.expires, now);
    return answer;
}

std::string SocialStandIn::userNamed(const std::string& name)
{
    // One account per name under the name rules' key: "ANN" is Ann's account, and needs her password.
    const auto key = playerNameKey(name);
    if (!key) return {};
    const auto it = m_idByName.find(*key);
    return it == m_idByName.end() ? std::string() : it->second;
}

// The window is fixed from the first failure and does not slide. With a cap of 5, the fifth
// failure blocks the key until 15 minutes after the first.
bool SocialStandIn::tooManyFailures(std::map<std::string, Failures>& table, const std::string& key, int cap,
                                    Clock::time_point now)
{
    auto it = table.find(key);
    if (it == table.end()) return false;
    if (now - it->second.since >= kFailureWindow) {
        table.erase(it);
        return false;
    }
    return it->second.count >= cap;
}

void SocialStandIn::noteFailure(std::map<std::string, Failures>& table, const std::string& key, Clock::time_point now)
{
    // Old entries are otherwise dropped only when their own key is looked up, so a large table is
    // swept here.
    if (table.size() > 100000)
        std::erase_if(table, [&](const auto& e) { return now - e.second.since >= kFailureWindow; });
    // A new entry starts at 0 and the increment below makes it 1, the same as after a window
    // restarts.
    auto [it, fresh] = table.try_emplace(key, Failures{0, now});
    if (!fresh && now - it->second.since >= kFailureWindow) it->second = Failures{0, now};
    ++it->second.count;
}

// Works in two locked steps with the hashing between them: the first checks the code, the name and
// the failure counts and copies the stored hash, the second looks everything up again and makes
// the change.
SocialStandIn::Decision SocialStandIn::decide(const std::string& userCode, const Approval& approval,
                                              Clock::time_point now, std::string& userId)
{
    std::string storedHash;
    {
        std::lock_guard lock(m_mutex);
        auto code = m_codeByUserCode.find(normaliseUserCode(userCode));
        if (code == m_codeByUserCode.end()) return Decision::Unknown;
        Pending& p = m_pending.at(code->second);
        if (p.state != Pending::State::Waiting) return Decision::Unknown;
        if (now >= p.expires) return Decision::Expired;
        // Declining needs no name or password. The entry stays, so that the device's next poll can
        // report it.
        if (!approval.approve) {
            p.state = Pending::State::Declined;
            return Decision::Declined;
        }
        if (!validName(approval.name)) return Decision::BadName;
        if (tooManyFailures(m_nameFailures, approval.name, kFailuresPerName, now) ||
            tooManyFailures(m_addressFailures, approval.address, kFailuresPerAddress, now))
            return Decision::TooManyTries;
        userId = userNamed(approval.name);
        if (!userId.empty()) storedHash = m_users[userId].passwordHash;
    }

    // The slow, memory-hard hash runs outside the lock, a few at a time.
    std::string newHash;
    bool passwordOk = false;
    if (!storedHash.empty()) {
        // An over-long password is not hashed and counts as a wrong one.
        passwordOk = approval.password.size() <= kMaxPassword && verifyPassword(storedHash, approval.password);
    } else {
        // The limits count bytes, not characters.
        if (approval.password.size() < kMinPassword || approval.password.size() > kMaxPassword)
            return Decision::BadPassword;
        newHash = hashPassword(approval.password);
        if (newHash.empty()) return Decision::BadPassword;
    }

    std::lock_guard lock(m_mutex);
    // Other calls may have decided or removed this code during the hashing, so nothing found under
    // the first lock is reused. Expiry needs no second check, as now has not changed.
    auto code = m_codeByUserCode.find(normaliseUserCode(userCode));
    if (code == m_codeByUserCode.end()) return Decision::Unknown;
    Pending& p = m_pending.at(code->second);
    if (p.state != Pending::State::Waiting) return Decision::Unknown;
    if (!storedHash.empty()) {
        if (!passwordOk) {
            noteFailure(m_nameFailures, approval.name, now);
            noteFailure(m_addressFailures, approval.address, now);
            // The first step had already filled in the account's id, which must not reach the
            // caller on a refusal.
            userId.clear();
            return Decision::WrongPassword;
        }
    } else {
        userId = userNamed(approval.name);
        // Someone made the same name meanwhile: theirs it is, and this password was not checked.
        if (!userId.empty()) {
            userId.clear();
            return Decision::WrongPassword;
        }
        if (m_users.size() >= kMaxUsers) return Decision::BadName;
        do userId = newSocialUserId();
        while (m_users.count(userId));
        User made{userId, approval.name, {}, newHash};
        // Saved before memory changes: if this throws, the maps are untouched and the code is
        // still waiting.
        if (m_persistence.saveUser) m_persistence.saveUser(made);
        m_users[userId] = made;
        if (auto key = playerNameKey(approval.name)) m_idByName[*key] = userId;
    }
    User& me = m_users[userId];
    std::vector<std::string> others;
    if (approval.befriend == "*") {
        for (const auto& [id, u] : m_users)
            if (id != userId) others.push_back(id);
    } else {
        for (const auto& name : splitList(approval.befriend))
            if (std::string id = userNamed(name); !id.empty() && id != userId) others.push_back(id);
    }
    // Leaves only new friendships to be saved, so a repeated login does not write the old ones
    // again.
    std::erase_if(others, [&](const std::string& id) { return me.friends.count(id) > 0; });
    // If this throws, an account made just above stays, and a retry checks the password against
    // it.
    if (!others.empty() && m_persistence.saveFriends) m_persistence.saveFriends(userId, others);
    for (const auto& id : others) {
        me.friends.insert(id);
        // Friendship is kept on both sides, so each one's list shows the other.
        m_users[id].friends.insert(userId);
    }
    // Set only after both saves have succeeded, since from here the next poll can hand out a
    // token.
    p.state = Pending::State::Approved;
    p.userId = userId;
    const bool asked = std::find(p.permissions.begin(), p.permissions.end(), kFriendsPermission) != p.permissions.end();
    p.friendsGranted = asked && approval.grantFriends;
    return Decision::Approved;
}

std::optional<SocialIdentity> SocialStandIn::identify(const std::string& accessToken, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    auto t = m_tokens.find(hashSecret(accessToken));
    // A token is already dead at its exact expiry moment, the same bound purge uses.
    if (t == m_tokens.end() || t->second.expires <= now) return std::nullopt;
    auto u = m_users.find(t->second.userId);
    if (u == m_users.end()) return std::nullopt;
    SocialIdentity id;
    id.id = u->second.id;
    id.name = u->second.name;
    id.friendsGranted =
        std::find(t->second.granted.begin(), t->second.granted.end(), kFriendsPermission) != t->second.granted.end();
    if (id.friendsGranted) id.friendIds.assign(u->second.friends.begin(), u->second.friends.end());
    return id;
}

// Returns a copy, because the entry may change once the lock is released.
std::optional<SocialStandIn::User> SocialStandIn::user(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    auto u = m_users.find(id);
    if (u == m_users.end()) return std::nullopt;
    return u->second;
}

bool SocialStandIn::permissions(const std::string& accessToken, Clock::time_point now, std::vector<std::string>& granted,
                                std::vector<std::string>& declined)
{
    std::lock_guard lock(m_mutex);
    auto t = m_tokens.find(hashSecret(accessToken));
    // On false, granted and declined keep what the caller had in them.
    if (t == m_tokens.end() || t->second.expires <= now) return false;
    granted = t->second.granted;
    declined = t->second.declined;
    return true;
}
