/*
 * Checks how the backend treats a store it cannot use, both at start and while running. The
 * StoreFile tests prepare SQLite files in a temporary folder, run the server binary on them and
 * judge it by its exit code and output. StoreHealth keeps one server running, takes a table away
 * behind its back and follows the health endpoint. Files are edited only while no server has them
 * open, whereas the health test changes the live store on purpose.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/BackendFixture.h"
#include "support/BackendProcess.h"
#include "support/Stores.h"

namespace {

// A temporary folder for one test's store files.
struct Folder {
    std::string path;
    Folder()
    {
        // mkdtemp replaces the X's in place, so it needs a writable array and not a string
        // literal.
        char dir[] = "/tmp/tavo-store-XXXXXX";
        path = mkdtemp(dir) ? dir : "";
    }
    ~Folder()
    {
        std::error_code ec;
        // The error_code overload does not throw, which matters in a destructor.
        std::filesystem::remove_all(path, ec);
    }
};

// Opens a connection of its own and closes it again, so the file is free for the next server.
// SQLite creates the file if it is missing.
void sqliteExec(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

TEST(StoreFile, AFileWithoutTheStoresTablesIsRefusedUnlessToldToMakeThem)
{
    Folder dir;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    // SQLite accepts a file of 0 bytes as an empty database, so opening it succeeds and only the
    // missing table gives it away.
    const Case cases[] = {
        {"a file truncated to 0 bytes", [](const std::string& f) { std::ofstream(f).close(); }},
        {"another program's database", [](const std::string& f) { sqliteExec(f, "CREATE TABLE notes (t TEXT)"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.path + "/store" + std::to_string(n++) + ".db";
        c.make(file);
        BackendRun refused = runBackendBinary("--listen 127.0.0.1:0 --store sqlite:" + file);
        EXPECT_EQ(refused.exitCode, 1) << c.what;
        EXPECT_NE(refused.output.find("holds no players table"), std::string::npos) << c.what << refused.output;
        // The same file is used again after the refusal, which shows that only the option makes
        // the difference.
        BackendProcess made("sqlite:" + file, {"--create-store"});
        EXPECT_TRUE(made.ready()) << c.what << ": " << made.failure();
    }
    // A file that is not there is a new store, made without being asked.
    BackendProcess fresh("sqlite:" + dir.path + "/new.db");
    EXPECT_TRUE(fresh.ready()) << fresh.failure();
}

TEST(StoreFile, DamagedPagesAreFoundAtStartAndNothingIsServed)
{
    Folder dir;
    const std::string file = dir.path + "/store.db";
    {
        BackendProcess first("sqlite:" + file);
        ASSERT_TRUE(first.ready()) << first.failure();
        // The server that made the tables has to end before the file is changed from outside.
        ASSERT_EQ(first.stop(), 0);
    }
    // Enough rows for several pages, then two of them overwritten.
    std::string rows = "BEGIN;";
    for (int i = 0; i < 3000; ++i)
        rows += "INSERT INTO players VALUES ('P" + std::to_string(i) + "', 'S" + std::to_string(i) + "', 'Name" +
                std::to_string(i) + "', 'name" + std::to_string(i) + "', 0, 0);";
    sqliteExec(file, rows + "COMMIT;");
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f);
        // Overwrites bytes 12288 to 20479. The start of the file with SQLite's header stays
        // intact, so it still looks like a database. Opening for both in and out keeps the
        // existing content; out alone would truncate it.
        f.seekp(4096 * 3);
        const std::string junk(4096 * 2, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    BackendRun refused = runBackendBinary("--listen 127.0.0.1:0 --store sqlite:" + file);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("damaged"), std::string::npos) << refused.output;
}

class StoreHealth : public BackendTest {};

TEST_P(StoreHealth, HealthSays503WhileTheStoreCannotAnswer)
{
    start();
    // Runs one statement on the store behind the server's back.
    auto exec = [&](const std::string& sql) {
        if (GetParam() == "sqlite") {
            // Drops the 7 characters of "sqlite:", so "sqlite:/tmp/a.db" becomes "/tmp/a.db". The
            // PostgreSQL spec goes to libpq whole.
            sqliteExec(store->spec().substr(7), sql);
        } else {
            PGconn* c = PQconnectdb(store->spec().c_str());
            PGresult* r = PQexec(c, sql.c_str());
            // This status belongs to statements that return no rows, so the helper does not suit a
            // SELECT.
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
            PQclear(r);
            PQfinish(c);
        }
    };
    httplib::Client http("127.0.0.1", server->port());
    auto health = [&] {
        auto r = http.Get("/health");
        // 0 stands for no answer at all and cannot be mistaken for an HTTP status.
        return r ? r->status : 0;
    };
    ASSERT_EQ(health(), 200);
    // Renaming hides the table without losing its rows, so the way back to 200 can be tested on
    // the same running server.
    exec("ALTER TABLE statistics RENAME TO statistics_away");
    EXPECT_EQ(health(), 503);
    exec("ALTER TABLE statistics_away RENAME TO statistics");
    EXPECT_EQ(health(), 200);
}

TAVO_ON_EVERY_STORE(StoreHealth);

}  // namespace
