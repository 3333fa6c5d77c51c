/*
 * Reads, writes and deletes the one file that carries a login from one launch to the next. Loading
 * passes through a chain of checks, from file mode to JSON shape to expiry, and a file that fails
 * one is deleted so the next launch does not meet it again. Saving builds the complete new file
 * beside the old one and swaps it in at the end.
 */
#include "platform/social/SavedLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

// Reads errno, so call it straight after the failed system call, before another one can overwrite
// it.
std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

}  // namespace

std::optional<SavedLogin> SavedLoginFile::load(std::int64_t now, std::string& problem) const
{
    problem.clear();
    struct stat st {};
    // A missing file is the ordinary logged-out case, so problem stays empty and the caller has
    // nothing to log.
    if (::stat(m_path.c_str(), &st) != 0) return std::nullopt;  // never saved, or logged out
    std::string ignored;
    // The mask picks out the group and other bits: mode 0600 gives 0 and passes, 0640 gives 040
    // and fails.
    if ((st.st_mode & 077) != 0) {
        // Someone else could have read it: it is not trusted, and goes.
        problem = "the saved login " + m_path.string() + " could be read by other users; it was removed";
        remove(ignored);
        return std::nullopt;
    }
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, bad JSON gives a discarded value whose is_object() is false, so
    // it ends in the "not readable" branch below.
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    SavedLogin login;
    // Each contains() must come before its lookup, because [] on a const object requires the key
    // to exist.
    const bool wellFormed = j.is_object() && j.contains("token") && j["token"].is_string() && j.contains("user_id") &&
                            j["user_id"].is_string() && j.contains("expires_at") && j["expires_at"].is_number_integer();
    if (wellFormed) {
        login.token = j["token"].get<std::string>();
        login.userId = j["user_id"].get<std::string>();
        login.expiresAt = j["expires_at"].get<std::int64_t>();
        if (j.contains("granted") && j["granted"].is_array())
            for (const auto& g : j["granted"])
                if (g.is_string()) login.granted.push_back(g.get<std::string>());
    }
    if (!wellFormed || login.token.empty() || login.userId.empty()) {
        problem = "the saved login " + m_path.string() + " is not readable; it was removed";
        remove(ignored);
        return std::nullopt;
    }
    // A token expiring exactly now counts as expired: with expiresAt 1000 it loads at 999 but not
    // at 1000.
    if (login.expiresAt <= now) {
        problem = "the saved login has expired; it was removed";
        remove(ignored);
        return std::nullopt;
    }
    return login;
}

bool SavedLoginFile::save(const SavedLogin& login, std::string& error) const
{
    const nlohmann::json j = {{"token", login.token},
                              {"user_id", login.userId},
                              {"granted", login.granted},
                              {"expires_at", login.expiresAt}};
    const std::string text = j.dump();
    std::error_code ec;
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), ec);
    const std::filesystem::path tmp = m_path.string() + ".tmp";
    ::unlink(tmp.c_str());
    // O_EXCL refuses a name that exists, which is why a leftover temporary file is unlinked first.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errnoText("cannot write " + tmp.string());
        return false;
    }
    // The mode asked for at creation may be narrowed by the umask, never widened; make it exact.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    // write() may take only part of the text or be interrupted by a signal, so the loop goes on
    // from the bytes written so far.
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    if (!ok) error = errnoText("cannot write " + tmp.string());
    ::close(fd);
    if (ok && ::rename(tmp.c_str(), m_path.c_str()) != 0) {
        error = errnoText("cannot rename " + tmp.string());
        ok = false;
    }
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool SavedLoginFile::remove(std::string& error) const
{
    if (::unlink(m_path.c_str()) == 0 || errno == ENOENT) return true;
    error = errnoText("cannot remove " + m_path.string());
    return false;
}
