#pragma once
#include <atomic>
#include <string>

#include "server/backend/SqlDatabase.h"

struct sqlite3;

// The embedded store: one SQLite file, in write-ahead mode, waiting on a busy file
// instead of failing at once.
class SqliteDatabase : public SqlDatabase {
public:
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    std::vector<Row> query(const std::string& sql, const std::vector<SqlValue>& params) override;
    std::string kind() const override { return "sqlite"; }
    bool damaged() const override { return m_damaged.load(); }

private:
    // Throws the database's last error, noting a damaged file.
    [[noreturn]] void fail(bool unique = false);

    sqlite3* m_db = nullptr;
    std::atomic<bool> m_damaged{false};
};
