#pragma once
#include <string>

// A fresh, empty store for one test: an SQLite file in a temporary folder, or a new database
// on the PostgreSQL server named by TAVO_TEST_POSTGRES_URL (scripts/with-postgres.sh starts a
// throw-away one). The database is dropped at the end.
class TestStore {
public:
    // kind: "sqlite" or "postgresql".
    explicit TestStore(const std::string& kind);
    ~TestStore();
    TestStore(const TestStore&) = delete;
    TestStore& operator=(const TestStore&) = delete;

    // Whether this kind of store can be had here; why not in skipReason().
    bool available() const { return !m_spec.empty(); }
    const std::string& skipReason() const { return m_skip; }
    // What to hand to tavo-backend --store.
    const std::string& spec() const { return m_spec; }

    static const char* kPostgresVariable;

private:
    std::string m_kind;
    std::string m_spec;
    std::string m_skip;
    std::string m_dir;
    std::string m_adminUrl;
    std::string m_database;
};
