/*
 * Keeps the back-end's records in SQL tables and works out places on leaderboards. Calls that
 * reach the database borrow one pooled connection at a time through a Lease, wait while none is
 * free, and open a Transaction where several rows must change together. Statistic writes keep
 * board_counts in step with the statistics table, and board reads use those counts to jump deep
 * into a board or rank a player without walking it. prepare() has to run before the other calls,
 * since it makes the tables and fills the counts.
 */
#include "server/backend/BackendStore.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "server/backend/Secrets.h"
#include "server/names/PlayerName.h"

namespace {

// Database cells arrive as text. An empty text, one that does not start with a number, or one too
// large for 64 bits counts as 0.
std::int64_t toInt(const std::string& text)
{
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// Display names are unique under Unicode normalisation and full case folding.
std::string nameKey(const std::string& name)
{
    return playerNameKey(name).value_or(name);
}

// prepare() runs these in order at each start, so each must be harmless when repeated, and a table
// must come before those that reference it. IF NOT EXISTS leaves an existing table as it is: a
// column added here does not reach stores already made. The statistics_board index follows the
// sort order of boardPage().
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS players ("
    " player_id TEXT PRIMARY KEY,"
    " social_id TEXT NOT NULL UNIQUE,"
    " display_name TEXT,"
    " display_name_key TEXT UNIQUE,"
    " created_at BIGINT NOT NULL,"
    " last_login_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS statistics ("
    " player_id TEXT NOT NULL REFERENCES players(player_id),"
    " name TEXT NOT NULL,"
    " value BIGINT NOT NULL,"
    " updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (player_id, name))",
    "CREATE INDEX IF NOT EXISTS statistics_board ON statistics (name, value DESC, updated_at, player_id)",
    "CREATE TABLE IF NOT EXISTS friends ("
    " player_id TEXT NOT NULL REFERENCES players(player_id),"
    " friend_social_id TEXT NOT NULL,"
    " PRIMARY KEY (player_id, friend_social_id))",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " ticket_hash TEXT PRIMARY KEY,"
    " player_id TEXT NOT NULL REFERENCES players(player_id),"
    " expires_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions (expires_at)",
    // The social network stand-in's accounts: the self-hosted identity provider's records.
    "CREATE TABLE IF NOT EXISTS standin_accounts ("
    " user_id TEXT PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " password_hash TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS standin_friends ("
    " user_id TEXT NOT NULL REFERENCES standin_accounts(user_id),"
    " friend_id TEXT NOT NULL REFERENCES standin_accounts(user_id),"
    " PRIMARY KEY (user_id, friend_id))",
    // How many players hold each value of a statistic, at three grains (value >> 16, value >> 8,
    // value): the place of a value on a board is a sum of a few hundred counts, not a count of
    // every row ahead of it.
    "CREATE TABLE IF NOT EXISTS board_counts ("
    " name TEXT NOT NULL,"
    " grain INTEGER NOT NULL,"
    " bucket BIGINT NOT NULL,"
    " n BIGINT NOT NULL,"
    " PRIMARY KEY (name, grain, bucket))",
};

// The bucket of a value at a grain (16, 8 or 0 bits dropped).
std::int64_t bucketOf(std::int64_t value, int shift)
{
    // The shift rounds down for negative values too, so buckets stay in value order: 70000 gives
    // 1, 273 and 70000 at the three grains, and -1 gives -1 at each.
    return value >> shift;
}

// Coarse to fine, 8 bits a step: bucket b splits into b * 256 to b * 256 + 255 at the next grain.
// seekPlace() and positionOf() both rely on that.
const int kGrains[] = {16, 8, 0};

// Adds delta to the value's bucket at each grain. Call it in the transaction that changes the
// statistics row, or counts and rows drift apart. A count that falls to 0 stays as a row.
void bumpCounts(SqlDatabase& db, const std::string& statistic, std::int64_t value, std::int64_t delta)
{
    for (int shift : kGrains)
        db.query("INSERT INTO board_counts (name, grain, bucket, n) VALUES (?1, ?2, ?3, ?4)"
                 " ON CONFLICT (name, grain, bucket) DO UPDATE SET n = board_counts.n + excluded.n",
                 {statistic, static_cast<std::int64_t>(shift), bucketOf(value, shift), delta});
}


}  // namespace

// All statements of one call, or none of them.
class Transaction {
public:
    // Declare it after the Lease whose connection it uses: destructors run in reverse order, so a
    // rollback happens before the connection returns to the pool.
    explicit Transaction(SqlDatabase& db) : m_db(db)
    {
        // IMMEDIATE takes SQLite's write lock at once; a plain BEGIN starts as a reader, and the
        // later step up to writing can fail.
        m_db.query(db.kind() == "sqlite" ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    ~Transaction()
    {
        if (m_done) return;
        try {
            m_db.query("ROLLBACK");
        } catch (const SqlError&) {
            // The connection is gone; the database drops the transaction itself.
        }
    }
    void commit()
    {
        // m_done is set after COMMIT succeeds: if COMMIT throws, the destructor still tries a
        // rollback.
        m_db.query("COMMIT");
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    SqlDatabase& m_db;
    bool m_done = false;
};

BackendStore::BackendStore(std::unique_ptr<SqlDatabase> db) : BackendStore(std::vector<std::unique_ptr<SqlDatabase>>{})
{
    m_kind = db->kind();
    m_free.push_back(db.get());
    m_pool.push_back(std::move(db));
}

// m_pool owns the connections; m_free holds plain pointers to those not lent out at the moment.
BackendStore::BackendStore(std::vector<std::unique_ptr<SqlDatabase>> pool) : m_pool(std::move(pool))
{
    for (auto& c : m_pool) m_free.push_back(c.get());
    if (!m_pool.empty()) m_kind = m_pool.front()->kind();
}

// Waits without a time limit, then takes the connection returned last. A thread that holds a Lease
// must not ask for another: with one connection in the pool it would wait for itself.
BackendStore::Lease::Lease(BackendStore& store) : m_store(store)
{
    std::unique_lock lock(store.m_mutex);
    store.m_freed.wait(lock, [&] { return !store.m_free.empty(); });
    m_db = store.m_free.back();
    store.m_free.pop_back();
}

BackendStore::Lease::~Lease()
{
    {
        std::lock_guard lock(m_store.m_mutex);
        m_store.m_free.push_back(m_db);
    }
    m_store.m_freed.notify_one();
}

bool BackendStore::anyDamaged() const
{
    for (const auto& c : m_pool)
        if (c->damaged()) return true;
    return false;
}

// Order matters: looking for the players table after the CREATE statements would find it each
// time, and refuseEmpty would have no effect.
void BackendStore::prepare(bool refuseEmpty)
{
    Lease db(*this);
    const bool sqlite = db->kind() == "sqlite";
    if (sqlite) {
        const auto check = db->query("PRAGMA quick_check");
        if (check.empty() || check[0].empty() || check[0][0] != "ok")
            throw SqlError("the SQLite store is damaged (quick_check: " +
                           (check.empty() || check[0].empty() ? std::string("no answer") : check[0][0].substr(0, 200)) +
                           "); restore it from a backup");
    }
    const auto tables =
        sqlite ? db->query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'players'")
               : db->query("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"
                             " AND table_name = 'players'");
    const bool hasSchema = !tables.empty() && !tables[0].empty() && tables[0][0] != "0";
    if (!hasSchema && refuseEmpty)
        throw SqlError("the store file exists but holds no players table: not starting on it (a wrong path, or an "
                       "emptied store?); pass --create-store to make a new store in it");
    for (const char* statement : kSchema) db->query(statement);
    // The counts follow every change of a best value; a store from before them (or seeded
    // from outside) gets them made here.
    const auto counted = db->query("SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE grain = 0");
    // Each statistics row is counted once at grain 0, so the sum there must equal the number of
    // rows: values 5, 5 and 9 give counts of 2 and 1, a sum of 3.
    const auto rows = db->query("SELECT count(*) FROM statistics");
    if (counted.empty() || rows.empty() || counted[0][0] != rows[0][0]) {
        // Emptying and refilling share one transaction, so a failure leaves the old counts. The
        // SQL shift groups rows the same way as bucketOf().
        Transaction tx(*db);
        db->query("DELETE FROM board_counts");
        for (int shift : kGrains)
            db->query("INSERT INTO board_counts (name, grain, bucket, n) SELECT name, " + std::to_string(shift) +
                      ", value >> " + std::to_string(shift) + ", count(*) FROM statistics GROUP BY name, value >> " +
                      std::to_string(shift));
        tx.commit();
    }
}

bool BackendStore::healthy()
{
    Lease db(*this);
    if (anyDamaged()) return false;
    try {
        // A read of every table: a store whose pages are damaged fails here, not only later.
        db->query("SELECT (SELECT count(*) FROM (SELECT 1 FROM players LIMIT 1) a),"
                    " (SELECT count(*) FROM (SELECT 1 FROM statistics LIMIT 1) b),"
                    " (SELECT count(*) FROM (SELECT 1 FROM sessions LIMIT 1) c),"
                    " (SELECT count(*) FROM (SELECT 1 FROM friends LIMIT 1) d)");
        // Asked again after the reads, so that damage they bring to light counts even when no
        // query threw.
        return !anyDamaged();
    } catch (const SqlError&) {
        return false;
    }
}

// Expects the five columns in the order that loginPlayer() and findPlayer() select them; change
// the three together.
BackendStore::Player BackendStore::playerFrom(const SqlDatabase::Row& row) const
{
    return Player{row[0], row[1], row[2], toInt(row[3]), toInt(row[4])};
}

// The returned player is built from the row read before the UPDATE, so lastLoginAtMs is the time
// of the previous login; for a player made in this call it equals nowMs.
std::optional<BackendStore::Player> BackendStore::loginPlayer(const std::string& socialId, bool create,
                                                              std::int64_t nowMs, bool& created)
{
    Lease db(*this);
    created = false;
    const char* select =
        "SELECT player_id, social_id, COALESCE(display_name, ''), created_at, last_login_at FROM players"
        " WHERE social_id = ?1";
    auto rows = db->query(select, {socialId});
    if (rows.empty()) {
        if (!create) return std::nullopt;
        // Player ids are 16 hex digits, as the hosted back-end's are; a clash is retried.
        for (int attempt = 0; attempt < 5 && rows.empty(); ++attempt) {
            // DO NOTHING covers two clashes. If another login has just made a player for this
            // social id, the SELECT finds that row and created is false. If the new player id is
            // in use, the SELECT finds nothing and the loop tries again.
            const std::string id = newPlayerId();
            auto made = db->query(
                "INSERT INTO players (player_id, social_id, created_at, last_login_at) VALUES (?1, ?2, ?3, ?3)"
                " ON CONFLICT DO NOTHING RETURNING player_id",
                {id, socialId, nowMs});
            created = !made.empty();
            rows = db->query(select, {socialId});
        }
        if (rows.empty()) throw SqlError("cannot make a new player");
    }
    db->query("UPDATE players SET last_login_at = ?2 WHERE player_id = ?1", {rows[0][0], nowMs});
    return playerFrom(rows[0]);
}

std::optional<BackendStore::Player> BackendStore::findPlayer(const std::string& playerId)
{
    Lease db(*this);
    auto rows = db->query(
        "SELECT player_id, social_id, COALESCE(display_name, ''), created_at, last_login_at FROM players"
        " WHERE player_id = ?1",
        {playerId});
    if (rows.empty()) return std::nullopt;
    return playerFrom(rows[0]);
}

// A failure midway keeps the old list, and an id listed twice is stored once. Friends need not be
// players yet: boardRows() matches social ids to players when a board is read.
void BackendStore::replaceFriends(const std::string& playerId, const std::vector<std::string>& friendSocialIds)
{
    Lease db(*this);
    Transaction tx(*db);
    db->query("DELETE FROM friends WHERE player_id = ?1", {playerId});
    for (const std::string& id : friendSocialIds)
        db->query("INSERT INTO friends (player_id, friend_social_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING",
                    {playerId, id});
    tx.commit();
}

// The UNIQUE key settles who gets a name when two players ask at once, so no lookup comes first. A
// player may respell their own name, as a row does not clash with itself.
BackendStore::NameResult BackendStore::setDisplayName(const std::string& playerId, const std::string& name)
{
    Lease db(*this);
    try {
        auto rows = db->query(
            "UPDATE players SET display_name = ?2, display_name_key = ?3 WHERE player_id = ?1 RETURNING player_id",
            {playerId, name, nameKey(name)});
        return rows.empty() ? NameResult::NoSuchPlayer : NameResult::Set;
    } catch (const SqlError& e) {
        if (e.uniqueViolation()) return NameResult::Taken;
        throw;
    }
}

// With 500 stored and 700 given, the row becomes 700, the counts for 500 drop by one and those for
// 700 rise by one. A name listed twice works too: the second entry is compared with what the first
// one wrote.
void BackendStore::updateBest(const std::string& playerId, const std::vector<Statistic>& stats, std::int64_t nowMs)
{
    Lease db(*this);
    Transaction tx(*db);
    for (const Statistic& s : stats) {
        const auto old = db->query("SELECT value FROM statistics WHERE player_id = ?1 AND name = ?2", {playerId, s.name});
        // An equal value is skipped as well: writing it would move updated_at forward and cost the
        // player their place among those tied at that value.
        if (!old.empty() && toInt(old[0][0]) >= s.value) continue;  // not a new best
        db->query(
            "INSERT INTO statistics (player_id, name, value, updated_at) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (player_id, name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at",
            {playerId, s.name, s.value, nowMs});
        if (!old.empty()) bumpCounts(*db, s.name, toInt(old[0][0]), -1);
        bumpCounts(*db, s.name, s.value, 1);
    }
    tx.commit();
}

std::vector<BackendStore::Statistic> BackendStore::statistics(const std::string& playerId,
                                                              const std::vector<std::string>& names)
{
    Lease db(*this);
    std::vector<Statistic> out;
    auto rows = db->query("SELECT name, value FROM statistics WHERE player_id = ?1 ORDER BY name", {playerId});
    for (const auto& row : rows) {
        // An empty names list asks for every statistic. Names the player has no value for are left
        // out of the answer.
        bool wanted = names.empty();
        for (const auto& n : names) wanted = wanted || n == row[0];
        if (wanted) out.push_back({row[0], toInt(row[1])});
    }
    return out;
}

// The players a friends board holds: the player and those of their friends who play.
std::string BackendStore::boardRows(BoardScope scope, const std::string& owner)
{
    // A friends board is read friend by friend (the statistics' key), never along the whole
    // board: the player and their friends who play are at most a few thousand rows.
    switch (scope) {
    // The three texts end in an open WHERE, so callers append conditions with AND. owner is the
    // text of a placeholder such as ?2, not the player id itself.
    case BoardScope::Everyone: return "statistics s WHERE s.name = ?1";
    case BoardScope::PlayerAlone: return "statistics s WHERE s.name = ?1 AND s.player_id = " + owner;
    case BoardScope::Friends:
        // UNION drops duplicates, so a player listed among their own friends appears once. CROSS
        // JOIN makes SQLite keep the written order: the ids outside, then a key lookup for each.
        return "(SELECT " + owner +
               " AS id UNION SELECT p.player_id FROM friends f JOIN players p ON p.social_id = f.friend_social_id"
               " WHERE f.player_id = " + owner +
               ") ids CROSS JOIN statistics s WHERE s.player_id = ids.id AND s.name = ?1";
    }
    return "";
}

// Walks the counts from the highest bucket down, taking each off start until the place falls
// inside a bucket, then repeats within it at the next finer grain. With start 5, a top bucket of 3
// leaves 2, and if the next holds 10, the place is the third row in it. At grain 0 the bucket is
// the value itself, and left is the number of its rows to skip.
std::optional<std::pair<std::int64_t, std::int64_t>> BackendStore::seekPlace(SqlDatabase& db,
                                                                               const std::string& statistic,
                                                                               std::int64_t start)
{
    std::int64_t left = start;
    std::int64_t bucket = 0;
    bool first = true;
    for (int shift : kGrains) {
        std::vector<SqlValue> params{statistic, static_cast<std::int64_t>(shift)};
        std::string sql = "SELECT bucket, n FROM board_counts WHERE name = ?1 AND grain = ?2 AND n > 0";
        if (!first) {
            // Within the bucket found at the coarser grain.
            sql += " AND bucket >= ?3 AND bucket <= ?4";
            // Bucket 1 at grain 16 covers 256 to 511 at grain 8, and bucket 273 there covers the
            // values 69888 to 70143.
            params.emplace_back(bucket * 256);
            params.emplace_back(bucket * 256 + 255);
        }
        first = false;
        bool found = false;
        for (const auto& row : db.query(sql + " ORDER BY bucket DESC", params)) {
            const std::int64_t n = toInt(row[1]);
            if (left < n) {
                bucket = toInt(row[0]);
                found = true;
                break;
            }
            left -= n;
        }
        if (!found) return std::nullopt;
    }
    return std::make_pair(bucket, left);
}

// Placeholders are numbered in the order the parameters are added: a global page from 0 ends in
// LIMIT ?2 OFFSET ?3, while one with an owner or a first value ends in LIMIT ?3 OFFSET ?4.
std::vector<BackendStore::BoardEntry> BackendStore::boardPage(const std::string& statistic, BoardScope scope,
                                                              const std::string& playerId, int start, int count)
{
    // The page is found on the board's index alone (name, value DESC, updated_at, player_id);
    // only its rows are joined with their players.
    Lease db(*this);
    std::vector<SqlValue> params{statistic};
    std::string rowsOf = boardRows(scope, "?2");
    std::int64_t skip = start;
    if (scope != BoardScope::Everyone) {
        params.emplace_back(playerId);
    } else if (start > 0) {
        // A page deep in the board: its first value from the counts, then the index from
        // that value on, skipping only the rows of that value before the page.
        const auto place = seekPlace(*db, statistic, start);
        if (!place) return {};
        params.emplace_back(place->first);
        rowsOf += " AND s.value <= ?2";
        // If 40 rows lie above the value 900, three hold it and start is 42, the query begins at
        // 900 and skips 2 rows, not 42.
        skip = place->second;
    }
    params.emplace_back(static_cast<std::int64_t>(count));
    params.emplace_back(skip);
    // The outer ORDER BY repeats the inner one because a join does not promise to keep the order
    // of its input.
    const std::string sql =
        "SELECT b.player_id, COALESCE(p.display_name, ''), b.value FROM"
        " (SELECT s.player_id, s.value, s.updated_at FROM " +
        rowsOf + " ORDER BY s.value DESC, s.updated_at ASC, s.player_id ASC LIMIT ?" +
        std::to_string(params.size() - 1) + " OFFSET ?" + std::to_string(params.size()) +
        ") b JOIN players p ON p.player_id = b.player_id ORDER BY b.value DESC, b.updated_at ASC, b.player_id ASC";
    auto rows = db->query(sql, params);
    std::vector<BoardEntry> out;
    int position = start;
    for (const auto& row : rows) out.push_back({position++, row[0], row[1], toInt(row[2])});
    return out;
}

std::vector<BackendStore::BoardEntry> BackendStore::board(const std::string& statistic, int start, int count)
{
    return boardPage(statistic, BoardScope::Everyone, {}, start, count);
}

std::vector<BackendStore::BoardEntry> BackendStore::friendsBoard(const std::string& playerId,
                                                                 const std::string& statistic, int start, int count,
                                                                 bool withFriends)
{
    return boardPage(statistic, withFriends ? BoardScope::Friends : BoardScope::PlayerAlone, playerId, start, count);
}

std::optional<int> BackendStore::positionOf(const std::string& statistic, const std::string& playerId,
                                            BoardScope scope, const std::string& boardOwner)
{
    Lease db(*this);
    // The player's own row, when it is on that board at all.
    std::vector<SqlValue> own{statistic, playerId};
    if (scope != BoardScope::Everyone) own.emplace_back(boardOwner);
    auto mine = db->query("SELECT s.value, s.updated_at FROM " + boardRows(scope, "?3") + " AND s.player_id = ?2", own);
    if (mine.empty()) return std::nullopt;
    const std::int64_t value = toInt(mine[0][0]), at = toInt(mine[0][1]);
    // Rows ahead: a higher value, the same value reached earlier, or the same at the same time
    // with a lower id. Three ranges of the board's index, counted.
    if (scope == BoardScope::Everyone) {
        // Rows ahead: the counts of higher values at three grains, then the rows of the same
        // value reached earlier (or at the same time with a lower id).
        const std::int64_t b16 = bucketOf(value, 16), b8 = bucketOf(value, 8);
        // For the value 70000, b16 is 1 and b8 is 273. The first sum takes grain 16 buckets above
        // 1, the second grain 8 buckets 274 to 511, the third the values 70001 to 70143. Together
        // they cover each higher value once.
        auto rows = db->query(
            "SELECT (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE name = ?1 AND grain = 16 AND bucket > ?5)"
            " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE name = ?1 AND grain = 8 AND bucket > ?6"
            " AND bucket <= ?7)"
            " + (SELECT COALESCE(SUM(n), 0) FROM board_counts WHERE name = ?1 AND grain = 0 AND bucket > ?2"
            " AND bucket <= ?8)"
            " + (SELECT count(*) FROM statistics WHERE name = ?1 AND value = ?2 AND updated_at < ?3)"
            " + (SELECT count(*) FROM statistics WHERE name = ?1 AND value = ?2 AND updated_at = ?3"
            " AND player_id < ?4)",
            {statistic, value, at, playerId, b16, b8, b16 * 256 + 255, b8 * 256 + 255});
        if (rows.empty() || rows[0].empty()) return std::nullopt;
        return static_cast<int>(toInt(rows[0][0]));
    }
    const std::string rowsOf = boardRows(scope, "?5");
    std::vector<SqlValue> params{statistic, value, at, playerId};
    if (scope != BoardScope::Everyone) params.emplace_back(boardOwner);
    const std::string sql = "SELECT (SELECT count(*) FROM " + rowsOf + " AND s.value > ?2) + (SELECT count(*) FROM " +
                            rowsOf + " AND s.value = ?2 AND s.updated_at < ?3) + (SELECT count(*) FROM " + rowsOf +
                            " AND s.value = ?2 AND s.updated_at = ?3 AND s.player_id < ?4)";
    auto rows = db->query(sql, params);
    if (rows.empty() || rows[0].empty()) return std::nullopt;
    return static_cast<int>(toInt(rows[0][0]));
}

// At place 10 with count 5 the page runs from 8 to 12. No Lease is held here, as positionOf() and
// boardPage() each take their own.
std::vector<BackendStore::BoardEntry> BackendStore::aroundPlayer(const std::string& statistic, BoardScope scope,
                                                                 const std::string& boardOwner,
                                                                 const std::string& playerId, int count)
{
    const auto position = positionOf(statistic, playerId, scope, boardOwner);
    if (!position) return {};
    int start = std::max(0, *position - count / 2);
    auto rows = boardPage(statistic, scope, boardOwner, start, count);
    // Near the end of the board: the page moves up so that it is full.
    if (static_cast<int>(rows.size()) < count && start > 0) {
        // On a board of 12, place 11 with count 5 starts at 9 and finds 3 rows; the start moves
        // back by the missing 2, and the second read gives places 7 to 11.
        start = std::max(0, start - (count - static_cast<int>(rows.size())));
        rows = boardPage(statistic, scope, boardOwner, start, count);
    }
    return rows;
}

std::vector<BackendStore::StandInAccount> BackendStore::standInAccounts()
{
    Lease db(*this);
    std::vector<StandInAccount> out;
    std::map<std::string, std::size_t> index;
    for (const auto& row : db->query("SELECT user_id, name, password_hash FROM standin_accounts ORDER BY created_at")) {
        index[row[0]] = out.size();
        out.push_back({row[0], row[1], row[2], {}});
    }
    for (const auto& row : db->query("SELECT user_id, friend_id FROM standin_friends")) {
        auto it = index.find(row[0]);
        if (it != index.end()) out[it->second].friends.push_back(row[1]);
    }
    return out;
}

// A plain INSERT: an id already in use fails with SqlError and leaves the old account untouched.
void BackendStore::saveStandInAccount(const std::string& id, const std::string& name, const std::string& passwordHash,
                                      std::int64_t nowMs)
{
    Lease db(*this);
    db->query("INSERT INTO standin_accounts (user_id, name, password_hash, created_at) VALUES (?1, ?2, ?3, ?4)",
              {id, name, passwordHash, nowMs});
}

void BackendStore::saveStandInFriends(const std::string& id, const std::vector<std::string>& friendIds)
{
    Lease db(*this);
    Transaction tx(*db);
    for (const auto& other : friendIds) {
        db->query("INSERT INTO standin_friends (user_id, friend_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING", {id, other});
        db->query("INSERT INTO standin_friends (user_id, friend_id) VALUES (?1, ?2) ON CONFLICT DO NOTHING", {other, id});
    }
    tx.commit();
}

void BackendStore::putSession(const std::string& ticketHash, const std::string& playerId, std::int64_t expiresAtMs)
{
    Lease db(*this);
    db->query("INSERT INTO sessions (ticket_hash, player_id, expires_at) VALUES (?1, ?2, ?3)",
                {ticketHash, playerId, expiresAtMs});
}

std::optional<std::string> BackendStore::sessionPlayer(const std::string& ticketHash, std::int64_t nowMs)
{
    Lease db(*this);
    // With 1000 stored, a session is live at 999 and over at 1000. purgeSessions() uses the
    // opposite test, so it does not delete a live one.
    auto rows = db->query("SELECT player_id FROM sessions WHERE ticket_hash = ?1 AND expires_at > ?2",
                            {ticketHash, nowMs});
    if (rows.empty()) return std::nullopt;
    return rows[0][0];
}

void BackendStore::purgeSessions(std::int64_t nowMs)
{
    Lease db(*this);
    db->query("DELETE FROM sessions WHERE expires_at <= ?1", {nowMs});
}
