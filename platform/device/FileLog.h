#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/device/Log.h"

// The app's log: every line goes to stderr and is appended to tavo.log in the data directory.
class FileLog : public Log {
public:
    // Opens (creating it and the directory if needed) dataDir/tavo.log. When the file cannot
    // be opened the log says so once on stderr and keeps writing to stderr alone.
    explicit FileLog(const std::filesystem::path& dataDir);
    ~FileLog() override;
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    void info(const std::string& line) override;
    void error(const std::string& line) override;

    const std::filesystem::path& path() const { return m_path; }
    bool hasFile() const { return m_file != nullptr; }

    // A log file larger than this is moved to tavo.log.1 when the app starts.
    static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;

private:
    void write(const char* level, const std::string& line);

    std::filesystem::path m_path;
    std::FILE* m_file = nullptr;
    std::mutex m_mutex;
};
