/*
 * Runs the store's SQL on one PostgreSQL connection through libpq. query() reconnects if the
 * connection is known to be down, rewrites the parameter marks, sends the values as text and
 * copies the result into rows of strings. Failures come out as SqlError. Nothing here locks, so
 * callers must take turns.
 */
#include "server/backend/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstring>

namespace {

// The store's statements number their parameters ?1, ?2, ...; PostgreSQL wants $1, $2, ...
std::string toPostgresParameters(const std::string& sql)
{
    std::string out = sql;
    // Only a question mark followed by a digit changes: "a = ?1 AND b = ?12" becomes "a = $1 AND b
    // = $12".
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '?' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '$';
    return out;
}

std::string trimmed(const char* text)
{
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

PostgresDatabase::PostgresDatabase(const std::string& url) : m_url(url)
{
    // Throws when the database cannot be reached. The destructor does not run then, so connect()
    // closes the failed connection itself.
    connect();
}

PostgresDatabase::~PostgresDatabase()
{
    if (m_conn) PQfinish(m_conn);
}

void PostgresDatabase::connect()
{
    if (m_conn) PQfinish(m_conn);
    m_conn = PQconnectdb(m_url.c_str());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message names the host and the database, never the password.
        const std::string why = trimmed(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw SqlError("cannot connect to the PostgreSQL store: " + why);
    }
    // Silences notices, such as those for tables that already exist.
    PQclear(PQexec(m_conn, "SET client_min_messages TO warning"));
}

std::vector<SqlDatabase::Row> PostgresDatabase::query(const std::string& sql, const std::vector<SqlValue>& params)
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) connect();

    // Sized up front and never grown, because values holds pointers into these strings until the
    // statement has run.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (std::holds_alternative<std::int64_t>(params[i])) {
            texts[i] = std::to_string(std::get<std::int64_t>(params[i]));
            values[i] = texts[i].c_str();
        } else if (std::holds_alternative<std::string>(params[i])) {
            // Any other alternative leaves the pointer null, which libpq sends as SQL NULL.
            values[i] = std::get<std::string>(params[i]).c_str();
        }
    }
    const std::string text = toPostgresParameters(sql);
    auto run = [&] {
        return PQexecParams(m_conn, text.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                            nullptr, 0);
    };
    // A connection lost here fails this statement (and so its transaction); the next
    // statement opens a fresh connection above.
    PGresult* result = run();
    if (!result) throw SqlError("PostgreSQL: " + trimmed(PQerrorMessage(m_conn)));
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        // SQLSTATE 23505 is a unique violation; the flag lets callers tell a duplicate from other
        // failures.
        const bool unique = state && std::strcmp(state, "23505") == 0;
        // Copied before PQclear, which frees the message.
        const std::string why = trimmed(PQresultErrorMessage(result));
        PQclear(result);
        throw SqlError("PostgreSQL: " + why, unique);
    }
    std::vector<Row> rows;
    const int n = PQntuples(result);
    const int columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        Row row;
        // SQL NULL and an empty text both become an empty string.
        for (int c = 0; c < columns; ++c) row.emplace_back(PQgetisnull(result, r, c) ? "" : PQgetvalue(result, r, c));
        rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
}
