#pragma once
#include <string>
#include <vector>

#include "platform/device/Log.h"

enum class LogLevel { Info, Error };

// A log for tests: keeps every line with its level so a test can ask what was said.
class RecordingLog : public Log {
public:
    struct Entry {
        LogLevel level;
        std::string line;
    };

    void info(const std::string& line) override { m_entries.push_back({LogLevel::Info, line}); }
    void error(const std::string& line) override { m_entries.push_back({LogLevel::Error, line}); }

    const std::vector<Entry>& entries() const { return m_entries; }
    // Every line, whatever its level, in order.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& e : m_entries) out.push_back(e.line);
        return out;
    }
    // How many lines of that level contain fragment (every line of the level when it is empty).
    int count(LogLevel level, const std::string& fragment = {}) const
    {
        int n = 0;
        for (const auto& e : m_entries)
            if (e.level == level && e.line.find(fragment) != std::string::npos) ++n;
        return n;
    }
    bool hasError(const std::string& fragment = {}) const { return count(LogLevel::Error, fragment) > 0; }
    int errorCount() const { return count(LogLevel::Error); }
    void clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};
