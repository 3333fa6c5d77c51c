#pragma once
#include <functional>
#include <string>

// Where tavo-rooms writes what happens. Lines name connections by number, operations by name
// and rooms by name; they never carry message contents, so nothing a player sends is logged.
class ServerLog {
public:
    enum class Level { Quiet = 0, Error = 1, Info = 2, Debug = 3 };
    using Sink = std::function<void(Level, const std::string&)>;

    // A log to standard error with a time stamp on each line.
    explicit ServerLog(Level level = Level::Info);
    ServerLog(Level level, Sink sink);

    void error(const std::string& line) const { write(Level::Error, line); }
    void info(const std::string& line) const { write(Level::Info, line); }
    void debug(const std::string& line) const { write(Level::Debug, line); }
    bool enabled(Level level) const { return level <= m_level; }

private:
    void write(Level level, const std::string& line) const;
    Level m_level;
    Sink m_sink;
};
