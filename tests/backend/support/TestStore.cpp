/*
 * Gives one test its own store and removes it again. The constructor either fills m_spec, which is
 * what available() looks at, or leaves it empty and puts the reason in m_skip. For PostgreSQL it
 * creates a randomly named database through the server's admin address, and the destructor drops
 * it through the same address. m_dir and m_database stay empty until a branch sets them, so they
 * tell the destructor what to remove.
 */
#include "support/TestStore.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

const char* TestStore::kPostgresVariable = "TAVO_TEST_POSTGRES_URL";

namespace {

// The same server address with another database: postgresql://user@host:port/DB?options
std::string withDatabase(const std::string& url, const std::string& database)
{
    const auto scheme = url.find("://");
    // The search starts behind the scheme, whose own two slashes would otherwise be taken for the
    // start of the path.
    const auto pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    const auto query = url.find('?');
    std::string base = url.substr(0, pathStart == std::string::npos ? (query == std::string::npos ? url.size() : query)
                                                                      : pathStart);
    // For a URL ending in host/main?x=1 and the database t7, base stops before /main, rest is
    // ?x=1, and the result ends in host/t7?x=1.
    std::string rest = query == std::string::npos ? "" : url.substr(query);
    return base + "/" + database + rest;
}

bool runAdmin(const std::string& url, const std::string& sql, std::string& error)
{
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
        // libpq wants PQfinish for a failed connection too. The message is copied first because it
        // belongs to the connection.
        PQfinish(c);
        return false;
    }
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) error = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    return ok;
}

}  // namespace

TestStore::TestStore(const std::string& kind) : m_kind(kind)
{
    if (kind == "sqlite") {
        char pattern[] = "/tmp/tavo-store-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        m_dir = pattern;
        m_spec = "sqlite:" + m_dir + "/backend.db";
        return;
    }
    const char* url = std::getenv(kPostgresVariable);
    if (!url || !*url) {
        m_skip = std::string("no PostgreSQL server for the tests: set ") + kPostgresVariable +
                 " (bash scripts/with-postgres.sh COMMAND does)";
        return;
    }
    m_adminUrl = url;
    std::random_device rd;
    m_database = "tavo_test_" + std::to_string(rd()) + std::to_string(rd() % 100000);
    std::string error;
    if (!runAdmin(m_adminUrl, "CREATE DATABASE " + m_database, error))
        throw std::runtime_error("cannot make a test database on the PostgreSQL server: " + error);
    m_spec = withDatabase(m_adminUrl, m_database);
}

TestStore::~TestStore()
{
    if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
    if (!m_database.empty()) {
        std::string error;
        runAdmin(m_adminUrl, "DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)", error);
    }
}
