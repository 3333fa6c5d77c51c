#pragma once
#include <cstdint>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/backend/SqlDatabase.h"

// The back-end's durable records over one SQL database: players (one per social network
// account), their display names, best statistic values, friends as the social network last
// told them, and session tickets (only their hashes). Safe to call from many threads.
class BackendStore {
public:
    struct Player {
        std::string playerId;
        std::string socialId;
        std::string displayName;  // empty until the player sets one
        std::int64_t createdAtMs = 0;
        std::int64_t lastLoginAtMs = 0;
    };
    struct Statistic {
        std::string name;
        std::int64_t value = 0;
    };
    struct BoardEntry {
        int position = 0;  // counted from 0
        std::string playerId;
        std::string displayName;
        std::int64_t value = 0;
    };
    enum class NameResult { Set, Taken, NoSuchPlayer };

    explicit BackendStore(std::unique_ptr<SqlDatabase> db);
    // Several connections to one database (PostgreSQL): calls on different threads run at once.
    explicit BackendStore(std::vector<std::unique_ptr<SqlDatabase>> pool);

    // Called at start-up: checks a SQLite file's pages (quick_check), then makes the tables
    // that are missing. With refuseEmpty, a database without the tables is refused instead
    // (an existing file that holds no store: a wrong path, or a store emptied by accident).
    // Throws SqlError with the reason.
    void prepare(bool refuseEmpty);
    std::string kind() const { return m_kind; }
    // Called by the health endpoint: true when the database answers.
    bool healthy();

    // Called at login: the player of that social account, made when missing and create is
    // true. created tells whether it was made now.
    std::optional<Player> loginPlayer(const std::string& socialId, bool create, std::int64_t nowMs, bool& created);
    std::optional<Player> findPlayer(const std::string& playerId);
    // Called at login: the player's friends as the social network lists them, replacing the
    // list before; an empty list when the player refused the friends permission.
    void replaceFriends(const std::string& playerId, const std::vector<std::string>& friendSocialIds);
    NameResult setDisplayName(const std::string& playerId, const std::string& name);

    // Keeps the higher of the stored and the given value for each statistic, all or none.
    void updateBest(const std::string& playerId, const std::vector<Statistic>& stats, std::int64_t nowMs);
    std::vector<Statistic> statistics(const std::string& playerId, const std::vector<std::string>& names);
    // One page of a board, best first; ties go to whoever reached the value first.
    std::vector<BoardEntry> board(const std::string& statistic, int start, int count);
    // The same among the player and their friends (or the player alone), positions counted
    // within that board.
    std::vector<BoardEntry> friendsBoard(const std::string& playerId, const std::string& statistic, int start,
                                         int count, bool withFriends = true);

    // Whose rows a board holds: everyone's, a player's and their friends', or the player's alone.
    enum class BoardScope { Everyone, Friends, PlayerAlone };
    // The place (from 0) of playerId on that board (boardOwner's friends board for Friends),
    // or nothing when the player has no value of the statistic.
    std::optional<int> positionOf(const std::string& statistic, const std::string& playerId, BoardScope scope,
                                  const std::string& boardOwner = {});

    // The social network stand-in's accounts (with their password hashes) and friendships.
    struct StandInAccount {
        std::string id;
        std::string name;
        std::string passwordHash;
        std::vector<std::string> friends;
    };
    std::vector<StandInAccount> standInAccounts();
    void saveStandInAccount(const std::string& id, const std::string& name, const std::string& passwordHash,
                            std::int64_t nowMs);
    // Both directions of each friendship, all or none.
    void saveStandInFriends(const std::string& id, const std::vector<std::string>& friendIds);

    void putSession(const std::string& ticketHash, const std::string& playerId, std::int64_t expiresAtMs);
    // The player of a live session, or nothing for an unknown or expired one.
    std::optional<std::string> sessionPlayer(const std::string& ticketHash, std::int64_t nowMs);
    // Called now and then: forgets expired sessions.
    void purgeSessions(std::int64_t nowMs);

private:
    // The rows of a board as "FROM ... WHERE ..." text over statistics s; owner names the
    // parameter that holds the board's player.
    static std::string boardRows(BoardScope scope, const std::string& owner);
    // The value of the row at place start of a global board, and how many rows of that value
    // come before it; nothing past the board's end.
    static std::optional<std::pair<std::int64_t, std::int64_t>> seekPlace(SqlDatabase& db, const std::string& statistic,
                                                                          std::int64_t start);
    std::vector<BoardEntry> boardPage(const std::string& statistic, BoardScope scope, const std::string& playerId,
                                      int start, int count);

public:
    // The rows around playerId on a board, the player in the middle where the board allows
    // (count rows when it has them); empty when the player is not on it.
    std::vector<BoardEntry> aroundPlayer(const std::string& statistic, BoardScope scope, const std::string& boardOwner,
                                         const std::string& playerId, int count);

private:
    Player playerFrom(const SqlDatabase::Row& row) const;

    // One connection of the pool, held for one call.
    class Lease {
    public:
        explicit Lease(BackendStore& store);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        SqlDatabase* operator->() const { return m_db; }
        SqlDatabase& operator*() const { return *m_db; }

    private:
        BackendStore& m_store;
        SqlDatabase* m_db;
    };
    bool anyDamaged() const;

    std::vector<std::unique_ptr<SqlDatabase>> m_pool;
    std::string m_kind;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<SqlDatabase*> m_free;
};
