#pragma once
#include <string>

#include "server/backend/SqlDatabase.h"

struct pg_conn;

// The shared store for several tavo-backend processes: one PostgreSQL connection, opened
// again before the next statement when it was lost.
class PostgresDatabase : public SqlDatabase {
public:
    explicit PostgresDatabase(const std::string& url);
    ~PostgresDatabase() override;
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    std::vector<Row> query(const std::string& sql, const std::vector<SqlValue>& params) override;
    std::string kind() const override { return "postgresql"; }

private:
    void connect();
    std::string m_url;
    pg_conn* m_conn = nullptr;
};
