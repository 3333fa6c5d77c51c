#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/SettingValue.h"
#include "platform/settings/SettingsStore.h"

// A settings store for tests: values live in memory, and every write call is recorded
// (including writes that change nothing) so a screen test can check what it stored.
class InMemorySettingsStore : public SettingsStore {
public:
    struct Write {
        enum class Kind { Int, Text, Delete };
        Kind kind;
        std::string key;
        int intValue = 0;
        std::string textValue;
    };

    InMemorySettingsStore() = default;
    explicit InMemorySettingsStore(SettingsMap initial) : m_values(std::move(initial)) {}

    int getInt(const std::string& key) const override;
    std::string getString(const std::string& key) const override;
    bool hasKey(const std::string& key) const override;
    void setInt(const std::string& key, int value) override;
    void setString(const std::string& key, const std::string& value) override;
    void deleteKey(const std::string& key) override;

    const std::vector<Write>& writes() const { return m_writes; }
    // Whether key was written (set or deleted) since the start or the last clearWrites.
    bool wasWritten(const std::string& key) const;
    // The int last written to key, if an int write to it was recorded.
    std::optional<int> lastIntWritten(const std::string& key) const;
    void clearWrites() { m_writes.clear(); }
    const SettingsMap& values() const { return m_values; }

private:
    SettingsMap m_values;
    std::vector<Write> m_writes;
};
