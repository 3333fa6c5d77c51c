#pragma once
#include <string>

// Where every subsystem writes what it did and what went wrong.
class Log {
public:
    virtual ~Log() = default;
    // A normal line: progress worth keeping.
    virtual void info(const std::string& line) = 0;
    // An error line: a service or an input failed.
    virtual void error(const std::string& line) = 0;
};
