#pragma once
#include <string>

// The player's choices and results, kept on the device across runs.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Read an int; a missing key (or one holding text) reads as 0.
    virtual int getInt(const std::string& key) const = 0;
    // Read a text; a missing key reads as the empty text.
    virtual std::string getString(const std::string& key) const = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    // Write a value; it is on disk when the call returns.
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void deleteKey(const std::string& key) = 0;
};
