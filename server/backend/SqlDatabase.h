#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// One value bound to a statement parameter.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// A failed statement or connection. uniqueViolation tells a clash with a unique key (a display
// name already taken) from every other failure.
class SqlError : public std::runtime_error {
public:
    SqlError(const std::string& what, bool uniqueViolation = false)
        : std::runtime_error(what), m_unique(uniqueViolation)
    {
    }
    bool uniqueViolation() const { return m_unique; }

private:
    bool m_unique;
};

// The little the back-end's store needs from a SQL database: statements with numbered
// parameters (?1, ?2, ... in the text, always bound, never pasted in) and rows of texts back.
// Callers serialise access; one object is one connection.
class SqlDatabase {
public:
    // One row of an answer; a NULL column reads as an empty text.
    using Row = std::vector<std::string>;

    virtual ~SqlDatabase() = default;
    // Called for every statement of the store; throws SqlError when it fails.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // "sqlite" or "postgresql", for the health answer and log lines.
    virtual std::string kind() const = 0;
    // True once a statement found the database's file damaged: it stays so until a restart.
    virtual bool damaged() const { return false; }
};

// Opens the store named on the command line: "sqlite:PATH" or "postgresql://...".
// Throws SqlError with a clear message when it cannot.
std::unique_ptr<SqlDatabase> openSqlDatabase(const std::string& spec);
