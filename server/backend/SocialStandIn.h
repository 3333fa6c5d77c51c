#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Who an access token belongs to, as the back-end's login needs it.
struct SocialIdentity {
    std::string id;
    std::string name;
    // Whether the player let the game see their friends.
    bool friendsGranted = false;
    // Friends who also play, when friendsGranted.
    std::vector<std::string> friendIds;
};

// The development stand-in for the social network: people, friendships, login for devices
// (a device shows a code, a person approves it in a browser) and the access tokens that
// follow. Accounts (with Argon2id password hashes) and friendships are also written to the
// back-end's store (restore()); device codes and tokens live in this process's memory, kept
// only as hashes. Safe to call from many threads.
class SocialStandIn {
public:
    using Clock = std::chrono::steady_clock;
    struct Timing {
        std::chrono::seconds interval{5};
        std::chrono::seconds codeLifetime{420};
        std::chrono::seconds tokenLifetime{60 * 24 * 3600};
    };
    struct User {
        std::string id;
        std::string name;
        std::set<std::string> friends;
        // Argon2id, in libsodium's string form (salt and costs included); never the password.
        std::string passwordHash;
    };
    struct DeviceCode {
        std::string code;      // the device's secret, for polling
        std::string userCode;  // what the person types
        long long expiresIn = 0;
        long long interval = 0;
    };
    enum class PollState { Pending, SlowDown, Declined, Expired, Unknown, Approved };
    struct PollAnswer {
        PollState state = PollState::Unknown;
        std::string accessToken;
        long long expiresIn = 0;
        long long interval = 0;
    };
    // WrongPassword: the name exists and the password is not its own. BadPassword: a new name
    // came with a password too short or too long. TooManyTries: the name, or the address, failed
    // too often lately; nothing was checked.
    enum class Decision { Approved, Declined, Unknown, Expired, BadName, BadPassword, WrongPassword, TooManyTries };
    struct Approval {
        bool approve = true;
        std::string name;
        // Set when the name is made; needed for every later login under it.
        std::string password;
        // The approver's network address, for the cap on failed tries.
        std::string address;
        // Whether the friends permission is given, when the device asked for it.
        bool grantFriends = true;
        // "*" befriends everyone already here; otherwise names separated by commas.
        std::string befriend = "*";
    };

    static constexpr std::size_t kMaxPendingCodes = 10000;
    static constexpr std::size_t kMaxUsers = 100000;
    static constexpr std::size_t kMaxTokens = 200000;
    static constexpr const char* kFriendsPermission = "user_friends";
    static constexpr std::size_t kMinPassword = 8;
    static constexpr std::size_t kMaxPassword = 128;
    // Failed tries within kFailureWindow after which a name, or an address, is refused.
    static constexpr int kFailuresPerName = 5;
    static constexpr int kFailuresPerAddress = 20;
    static constexpr std::chrono::minutes kFailureWindow{15};

    // Where accounts and friendships live beyond this process (the back-end's store). Each
    // call throws on failure; the change is then not made in memory either.
    struct Persistence {
        std::function<void(const User&)> saveUser;
        std::function<void(const std::string& userId, const std::vector<std::string>& friendIds)> saveFriends;
    };

    explicit SocialStandIn(Timing timing);
    // Called once at start: the accounts kept before, and where new ones go.
    void restore(const std::vector<User>& users, Persistence persistence);

    // Called by a device that wants to log in; nothing when too many logins are pending.
    std::optional<DeviceCode> startDeviceLogin(const std::vector<std::string>& permissions, Clock::time_point now);
    // Called by the device at the interval: still waiting, too fast, or done one way or another.
    PollAnswer poll(const std::string& code, Clock::time_point now);
    // Called from the approve page or endpoint. userId is set on approval.
    Decision decide(const std::string& userCode, const Approval& approval, Clock::time_point now, std::string& userId);

    // The person behind a live access token.
    std::optional<SocialIdentity> identify(const std::string& accessToken, Clock::time_point now);
    // Called for graph requests about anyone: the user of that id.
    std::optional<User> user(const std::string& id);
    // The permissions granted with a token, and those declined.
    bool permissions(const std::string& accessToken, Clock::time_point now, std::vector<std::string>& granted,
                     std::vector<std::string>& declined);

    // A password's Argon2id hash in libsodium's string form; empty when hashing failed.
    static std::string hashPassword(const std::string& password);
    static bool verifyPassword(const std::string& hash, const std::string& password);
    // A user code as people type it: upper case, the dash optional.
    static std::string normaliseUserCode(const std::string& text);
    // Names are 1 to 40 characters under the rules of server/names (no control or format
    // characters, something visible).
    static bool validName(const std::string& name);

private:
    struct Pending {
        std::string userCode;
        std::vector<std::string> permissions;
        Clock::time_point expires;
        Clock::time_point lastPoll;
        bool polled = false;
        std::chrono::seconds interval;
        enum class State { Waiting, Approved, Declined } state = State::Waiting;
        std::string userId;
        bool friendsGranted = false;
    };
    struct Token {
        std::string userId;
        std::vector<std::string> granted;
        std::vector<std::string> declined;
        Clock::time_point expires;
    };

    struct Failures {
        int count = 0;
        Clock::time_point since;
    };
    void purge(Clock::time_point now);
    // Whether this key failed too often within the window (an old window starts again).
    bool tooManyFailures(std::map<std::string, Failures>& table, const std::string& key, int cap, Clock::time_point now);
    void noteFailure(std::map<std::string, Failures>& table, const std::string& key, Clock::time_point now);
    std::string userNamed(const std::string& name);

    Timing m_timing;
    std::mutex m_mutex;
    std::map<std::string, Pending> m_pending;            // by hash of the device code
    std::map<std::string, std::string> m_codeByUserCode;  // user code -> hash of the device code
    std::map<std::string, Token> m_tokens;               // by hash of the access token
    std::map<std::string, User> m_users;                 // by id
    std::map<std::string, std::string> m_idByName;       // name key (server/names) -> id
    Persistence m_persistence;
    std::map<std::string, Failures> m_nameFailures;      // by name
    std::map<std::string, Failures> m_addressFailures;   // by address
};
