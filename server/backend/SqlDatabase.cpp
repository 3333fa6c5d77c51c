/*
 * Picks the database class by the prefix of spec, so that callers deal only with the interface; an
 * unknown prefix or an empty SQLite path throws before anything is opened.
 */
#include "server/backend/SqlDatabase.h"

#include <algorithm>

#include "server/backend/PostgresDatabase.h"
#include "server/backend/SqliteDatabase.h"

std::unique_ptr<SqlDatabase> openSqlDatabase(const std::string& spec)
{
    // rfind from position 0 can match only at the start, which makes it a prefix test.
    if (spec.rfind("sqlite:", 0) == 0) {
        const std::string path = spec.substr(7);
        if (path.empty()) throw SqlError("--store sqlite: needs a file path, as in sqlite:tavo-backend.db");
        return std::make_unique<SqliteDatabase>(path);
    }
    if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresDatabase>(spec);
    // Only the scheme is repeated: the rest may hold a password.
    throw SqlError("--store wants sqlite:PATH or postgresql://..., got a store of kind '" +
                   spec.substr(0, std::min<std::size_t>(spec.find(':'), 20)) + "'");
}
