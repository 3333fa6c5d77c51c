/*
 * Serves reads from a map and appends each set or delete to a separate list in call order. Initial
 * values never enter that list, and clearing it leaves the values alone.
 */
#include "platform/settings/InMemorySettingsStore.h"

int InMemorySettingsStore::getInt(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string InMemorySettingsStore::getString(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool InMemorySettingsStore::hasKey(const std::string& key) const { return m_values.count(key) > 0; }

void InMemorySettingsStore::setInt(const std::string& key, int value)
{
    m_values[key] = value;
    m_writes.push_back({Write::Kind::Int, key, value, {}});
}

void InMemorySettingsStore::setString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
    // The 0 only fills intValue; kind tells which value field counts.
    m_writes.push_back({Write::Kind::Text, key, 0, value});
}

void InMemorySettingsStore::deleteKey(const std::string& key)
{
    m_values.erase(key);
    // Recorded even when the key was not there.
    m_writes.push_back({Write::Kind::Delete, key, 0, {}});
}

bool InMemorySettingsStore::wasWritten(const std::string& key) const
{
    for (const auto& w : m_writes)
        if (w.key == key) return true;
    return false;
}

std::optional<int> InMemorySettingsStore::lastIntWritten(const std::string& key) const
{
    // Searches from the newest write and skips texts and deletes: after setInt("a", 3) and
    // deleteKey("a") this still gives 3, while getInt("a") gives 0.
    for (auto it = m_writes.rbegin(); it != m_writes.rend(); ++it)
        if (it->key == key && it->kind == Write::Kind::Int) return it->intValue;
    return std::nullopt;
}
