#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The social network login kept between launches: the access token, whose user it is, the
// permissions granted and when the token expires (seconds since 1970, UTC). It lives in one
// file beside the settings that only this user may read or write (0600); the token in it is
// never written to the log.
struct SavedLogin {
    std::string token;
    std::string userId;
    std::vector<std::string> granted;
    std::int64_t expiresAt = 0;
};

class SavedLoginFile {
public:
    explicit SavedLoginFile(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& path() const { return m_path; }
    // The saved login if there is one that has not expired at now. A file that is expired,
    // unreadable, malformed or readable by others is removed, and problem says why.
    std::optional<SavedLogin> load(std::int64_t now, std::string& problem) const;
    // Writes the login through a temporary file of mode 0600 renamed over the old one.
    bool save(const SavedLogin& login, std::string& error) const;
    // Removes the file; true when there is none afterwards.
    bool remove(std::string& error) const;

private:
    std::filesystem::path m_path;
};
