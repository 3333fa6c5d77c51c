/*
 * Turns each log call into one timestamped line for stderr and, when it could be opened, the log
 * file. The constructor moves an oversized file aside before opening for append, so the size is
 * checked only at construction. Both levels pass through write(), which holds the mutex over both
 * outputs so that lines from several threads do not mix.
 */
#include "platform/device/FileLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

namespace {

// Local wall-clock time with milliseconds, e.g. "2025-03-01 18:04:05.123".
std::string timestamp()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t secs = system_clock::to_time_t(now);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&secs, &local);
    char buf[40];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    // strftime returned 19, the length of the date and time, so the milliseconds start on its
    // terminator.
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

// One entry is one line: line breaks and other control characters become spaces.
std::string flatten(const std::string& line)
{
    std::string out = line;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

}  // namespace

FileLog::FileLog(const std::filesystem::path& dataDir) : m_path(dataDir / "tavo.log")
{
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // On failure, such as no log yet, file_size returns the largest value and would pass the size
    // test; !ec then prevents the rename.
    if (std::filesystem::file_size(m_path, ec) > kRotateBytes && !ec) {
        std::filesystem::rename(m_path, m_path.string() + ".1", ec);
    }
    m_file = std::fopen(m_path.c_str(), "a");
    if (!m_file) {
        std::fprintf(stderr, "%s ERROR FileLog: cannot open %s (%s); logging to stderr only\n",
                     timestamp().c_str(), m_path.c_str(), std::strerror(errno));
    }
}

FileLog::~FileLog()
{
    if (m_file) std::fclose(m_file);
}

void FileLog::info(const std::string& line) { write("INFO ", line); }

void FileLog::error(const std::string& line) { write("ERROR", line); }

void FileLog::write(const char* level, const std::string& line)
{
    std::string entry = timestamp() + " " + level + " " + flatten(line) + "\n";
    std::lock_guard lock(m_mutex);
    std::fputs(entry.c_str(), stderr);
    if (m_file) {
        std::fputs(entry.c_str(), m_file);
        // Flushing each entry hands it to the system at once, so it survives a crash of the app.
        std::fflush(m_file);
    }
}
