#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

// Where tavo-backend writes what happens, one structured line per event:
//   2026-01-02T03:04:05Z tavo-backend info event=login player=0123ABCD new=true
// Fields are key=value, values with spaces or quotes quoted. Lines name players by id and
// requests by method and path; they never carry a request body, an access token, a session
// ticket or a device code.
class BackendLog {
public:
    enum class Level { Quiet = 0, Error = 1, Info = 2 };
    using Field = std::pair<std::string, std::string>;
    using Sink = std::function<void(const std::string&)>;

    // A log to standard error.
    explicit BackendLog(Level level = Level::Info);
    BackendLog(Level level, Sink sink);

    void info(const std::string& event, std::initializer_list<Field> fields = {}) const;
    void error(const std::string& event, std::initializer_list<Field> fields = {}) const;

    // One field value as it appears in a line: quoted when it holds spaces, quotes or '=',
    // control characters replaced, cut at 200 characters.
    static std::string quote(const std::string& value);

private:
    void write(Level level, const std::string& event, std::initializer_list<Field> fields) const;
    Level m_level;
    Sink m_sink;
    std::shared_ptr<std::mutex> m_mutex = std::make_shared<std::mutex>();
};
