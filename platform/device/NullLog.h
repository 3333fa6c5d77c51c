#pragma once
#include "platform/device/Log.h"

// A log that drops every line; stands in wherever a service was given no log.
class NullLog : public Log {
public:
    void info(const std::string&) override {}
    void error(const std::string&) override {}

    // One shared instance, for services constructed without a log.
    static NullLog& instance()
    {
        static NullLog log;
        return log;
    }
};
