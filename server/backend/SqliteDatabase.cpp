/*
 * Runs SQL text against one SQLite connection and hands the rows back as texts. The constructor
 * opens the file and sets the connection up through query, the same path that later statements
 * take: prepare, bind, then step until done. A failure at any of these steps ends in fail, which
 * throws and may set the lasting damage flag.
 */
#include "server/backend/SqliteDatabase.h"

#include <sqlite3.h>

SqliteDatabase::SqliteDatabase(const std::string& path)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        std::string why = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // SQLite can hand back a handle even when opening fails, so the message is copied from it
        // before the close frees it.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqlError("cannot open the SQLite store " + path + ": " + why);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    query("PRAGMA journal_mode=WAL", {});
    query("PRAGMA synchronous=NORMAL", {});
    query("PRAGMA foreign_keys=ON", {});
}

SqliteDatabase::~SqliteDatabase()
{
    if (m_db) sqlite3_close(m_db);
}

std::vector<SqlDatabase::Row> SqliteDatabase::query(const std::string& sql, const std::vector<SqlValue>& params)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) fail();
    // Finalizes the statement on return and on throw alike; fail has already copied the error text
    // when unwinding gets here.
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};

    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite numbers parameters from 1, so params[0] binds to ?1.
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::int64_t>(params[i]))
            rc = sqlite3_bind_int64(stmt, index, std::get<std::int64_t>(params[i]));
        else if (std::holds_alternative<std::string>(params[i])) {
            const std::string& text = std::get<std::string>(params[i]);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
            rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else
            rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK) fail();
    }

    std::vector<Row> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            const int extended = sqlite3_extended_errcode(m_db);
            fail(extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY);
        }
        Row row;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteDatabase::fail(bool unique)
{
    // The low byte is the primary code: 779 (SQLITE_CORRUPT_INDEX) & 0xff gives 11,
    // SQLITE_CORRUPT.
    const int primary = sqlite3_extended_errcode(m_db) & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) m_damaged = true;
    throw SqlError(std::string("SQLite: ") + sqlite3_errmsg(m_db), unique);
}
