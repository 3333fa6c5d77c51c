/*
 * Drops lines above the configured level before they reach the sink, so a filtered line costs no
 * clock read or formatting.
 */
#include "server/rooms/ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
void writeToStderr(ServerLog::Level level, const std::string& line)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // Fills the caller's own tm: gmtime would return a shared static buffer that threads logging
    // at once could overwrite.
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::fprintf(stderr, "%s tavo-rooms %s %s\n", stamp, level == ServerLog::Level::Error ? "error" : "info",
                 line.c_str());
}
}  // namespace

ServerLog::ServerLog(Level level) : m_level(level), m_sink(writeToStderr) {}

ServerLog::ServerLog(Level level, Sink sink) : m_level(level), m_sink(std::move(sink)) {}

void ServerLog::write(Level level, const std::string& line) const
{
    if (enabled(level) && m_sink) m_sink(level, line);
}
