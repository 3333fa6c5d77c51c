#pragma once
#include <filesystem>
#include <string>

#include "platform/settings/SettingValue.h"
#include "platform/settings/SettingsStore.h"

class Log;

// The player's settings on disk: one JSON object (ints and texts) in settings.json of the
// data directory, rewritten durably on every change so a crash or a kill never loses or
// mangles it. A file that does not parse is kept aside and the game starts from defaults.
class FileSettingsStore : public SettingsStore {
public:
    // Loads dataDir/settings.json, creating dataDir if needed. Problems are logged; the store
    // then keeps working in memory.
    FileSettingsStore(std::filesystem::path dataDir, Log* log);

    int getInt(const std::string& key) const override;
    std::string getString(const std::string& key) const override;
    bool hasKey(const std::string& key) const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    void deleteKey(const std::string& key) override;

    const std::filesystem::path& path() const { return m_path; }
    // False once the file could not be read or set aside; writes then stay in memory so
    // that a file we failed to read is never replaced.
    bool persists() const { return m_persist; }

    static constexpr const char* kFileName = "settings.json";
    // A settings file larger than this is not ours; it is treated as corrupt.
    static constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

private:
    void load();
    void setAside(const std::string& reason);
    void save();
    bool writeDurably(const std::string& text, std::string& error);

    std::filesystem::path m_dir;
    std::filesystem::path m_path;
    Log* m_log;
    SettingsMap m_values;
    bool m_persist = true;
    bool m_failing = false;  // the last write failed; logged once until one succeeds
};
