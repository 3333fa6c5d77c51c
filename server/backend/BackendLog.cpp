/*
 * Formats an event and its fields as one line with a UTC time and hands it to a sink, standard
 * error by default. info() and error() differ only in the level they pass to write(), which
 * filters, formats and then calls the sink under a mutex.
 */
#include "server/backend/BackendLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>

BackendLog::BackendLog(Level level)
    : BackendLog(level, [](const std::string& line) {
          std::fputs(line.c_str(), stderr);
          std::fflush(stderr);
      })
{
}

BackendLog::BackendLog(Level level, Sink sink) : m_level(level), m_sink(std::move(sink)) {}

void BackendLog::info(const std::string& event, std::initializer_list<Field> fields) const
{
    write(Level::Info, event, fields);
}

void BackendLog::error(const std::string& event, std::initializer_list<Field> fields) const
{
    write(Level::Error, event, fields);
}

std::string BackendLog::quote(const std::string& value)
{
    // Cut before escaping, so the quoted result can be longer than 200 bytes.
    std::string v = value.substr(0, 200);
    bool needsQuotes = v.empty();
    for (char& c : v) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) c = '?';
        if (c == ' ' || c == '"' || c == '=') needsQuotes = true;
    }
    if (!needsQuotes) return v;
    std::string out = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void BackendLog::write(Level level, const std::string& event, std::initializer_list<Field> fields) const
{
    // A higher level is more talkative: at Error (1), an Info (2) event stops here and an Error
    // one passes; at Quiet (0) both stop.
    if (level > m_level || !m_sink) return;
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = std::string(stamp) + " tavo-backend " + (level == Level::Error ? "error" : "info") +
                       " event=" + quote(event);
    for (const auto& [key, value] : fields) line += " " + key + "=" + quote(value);
    line += "\n";
    // Copies of a log share this mutex through the shared pointer, so their lines do not mix in
    // the sink.
    std::lock_guard lock(*m_mutex);
    m_sink(line);
}
