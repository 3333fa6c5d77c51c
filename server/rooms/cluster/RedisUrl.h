#pragma once
#include <string>

// Where the shared directory lives: redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]. The password,
// when there is one, never appears in log lines: describe() leaves it out.
struct RedisUrl {
    std::string host;
    int port = 6379;
    std::string user;
    std::string password;
    int database = 0;

    // False when the text is not such an address.
    static bool parse(const std::string& text, RedisUrl& out);
    // host:port/db, for log lines.
    std::string describe() const;
};
