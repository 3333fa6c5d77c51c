/*
 * Keeps the settings in a map and mirrors the whole map to one JSON file. The constructor reads
 * the file once; from then on reads use the map alone, while a set or delete that changes
 * something goes through save() to writeDurably(). Loading can end with m_persist cleared, and
 * save() then does nothing for the rest of the object's life. A failed write is milder: the change
 * stays in the map, and the next save writes the full map again.
 */
#include "platform/settings/FileSettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/device/Log.h"
#include "platform/device/NullLog.h"

namespace {

// Reads errno at the time of the call, so it must run right after the failing call, before a
// clean-up such as close() or unlink() can change it.
std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Parses the file's text into values; returns false, with a reason, when it is not an
// object of ints and texts.
bool parseSettings(const std::string& text, SettingsMap& out, std::string& reason)
{
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reason = "not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    // Entries are gathered here and moved to out only when all have passed, so one bad entry
    // refuses the whole file: {"a": 1, "b": true} fails on "b", and "a" is not kept either.
    SettingsMap values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        if (v.is_string()) {
            values[it.key()] = v.get<std::string>();
        } else if (v.is_number_integer()) {
            // The parser holds non-negative integers as unsigned, so each form is compared in its
            // own type. 2147483648 is refused and -2147483648 fits, and a huge unsigned value
            // cannot wrap into range.
            bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                                               : v.get<std::int64_t>() >= INT_MIN && v.get<std::int64_t>() <= INT_MAX;
            if (!fits) {
                reason = "value of \"" + it.key() + "\" is out of the int range";
                return false;
            }
            values[it.key()] = static_cast<int>(v.get<std::int64_t>());
        } else {
            reason = "value of \"" + it.key() + "\" is " + v.type_name() + ", not an int or a text";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

// write() may take fewer bytes than asked: if it accepts 60 of 100, p moves on by 60 and the loop
// sends the other 40. On failure errno is left for the caller to report.
bool writeAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// An empty dataDir stands for the current directory. Members are initialized in the header's
// order, so m_dir must stay declared before m_path, which is built from it; load() needs them all
// and therefore runs in the body.
FileSettingsStore::FileSettingsStore(std::filesystem::path dataDir, Log* log)
    : m_dir(dataDir.empty() ? std::filesystem::path(".") : std::move(dataDir)),
      m_path(m_dir / kFileName),
      m_log(log ? log : &NullLog::instance())
{
    load();
}

void FileSettingsStore::load()
{
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    if (ec) {
        m_log->error("Settings: cannot create the data directory " + m_dir.string() + ": " + ec.message() +
                     "; settings are kept in memory only");
        m_persist = false;
        return;
    }
    // A temporary file left by a write that was cut off is never the real settings.
    std::filesystem::remove(m_path.string() + ".tmp", ec);

    auto status = std::filesystem::status(m_path, ec);
    // This comes before the ec test because status() may report a missing file through ec as well.
    // A missing file is the normal first run: m_persist stays true and the first save creates it.
    if (status.type() == std::filesystem::file_type::not_found) return;
    if (ec || status.type() != std::filesystem::file_type::regular) {
        m_log->error("Settings: " + m_path.string() + " is not a readable file" + (ec ? ": " + ec.message() : "") +
                     "; settings are kept in memory only");
        m_persist = false;
        return;
    }
    auto size = std::filesystem::file_size(m_path, ec);
    if (!ec && size > kMaxFileBytes) {
        setAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    std::ifstream in(m_path, std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Without this test a file that could not be opened would leave text empty, fail to parse and
    // be set aside as corrupt. A file that opens but is empty does take that path.
    if (!in && !in.eof()) {
        m_log->error("Settings: cannot read " + m_path.string() + ": " + std::strerror(errno) +
                     "; settings are kept in memory only");
        m_persist = false;
        return;
    }
    std::string reason;
    if (!parseSettings(text, m_values, reason)) setAside(reason);
}

// When the move succeeds, m_persist stays true and the next save creates a new file at m_path.
void FileSettingsStore::setAside(const std::string& reason)
{
    m_values.clear();
    std::error_code ec;
    // The first free number is taken: with .corrupt-1 and .corrupt-2 present, the file becomes
    // .corrupt-3.
    for (int n = 1; n < 10000; ++n) {
        std::filesystem::path aside = m_path.string() + ".corrupt-" + std::to_string(n);
        if (std::filesystem::exists(aside, ec) || ec) continue;
        // link + unlink rather than rename, so an aside file that appeared meanwhile is
        // never overwritten; file systems without hard links fall back to a rename.
        if (::link(m_path.c_str(), aside.c_str()) == 0) {
            ::unlink(m_path.c_str());
        } else if (errno == EEXIST) {
            // The name was taken after the exists() check, so the next number is tried.
            continue;
        } else if (::rename(m_path.c_str(), aside.c_str()) != 0) {
            break;
        }
        m_log->error("Settings: " + m_path.string() + " is corrupt (" + reason + "); kept as " + aside.string() +
                     ", starting from default settings");
        return;
    }
    m_log->error("Settings: " + m_path.string() + " is corrupt (" + reason +
                 ") and could not be set aside: " + std::strerror(errno) + "; settings are kept in memory only");
    // The bad file is still at m_path, and a save would replace it.
    m_persist = false;
}

int FileSettingsStore::getInt(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return 0;
    // get_if gives null when the key holds a text, where std::get would throw. Use hasKey() to
    // tell a stored 0 from a missing key.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string FileSettingsStore::getString(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) return {};
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string();
}

bool FileSettingsStore::hasKey(const std::string& key) const { return m_values.count(key) > 0; }

void FileSettingsStore::setInt(const std::string& key, int value)
{
    auto it = m_values.find(key);
    // An equal value costs no disk write. The comparison covers the kind too, so int 5 replaces
    // text "5", and setting 0 on a missing key still stores it.
    if (it != m_values.end() && it->second == SettingValue(value)) return;
    m_values[key] = value;
    save();
}

void FileSettingsStore::setString(const std::string& key, const std::string& value)
{
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second == SettingValue(value)) return;
    m_values[key] = value;
    save();
}

void FileSettingsStore::deleteKey(const std::string& key)
{
    if (m_values.erase(key) == 0) return;
    save();
}

void FileSettingsStore::save()
{
    if (!m_persist) return;
    // Starting from an explicit object makes an empty map come out as {}; a default json value
    // would be written as null, which parseSettings() refuses.
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : m_values) {
        if (const int* i = std::get_if<int>(&value)) doc[key] = *i;
        else doc[key] = std::get<std::string>(value);
    }
    // Texts typed by the player may hold invalid UTF-8; replace it rather than fail.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string error;
    if (writeDurably(text, error)) {
        // m_failing limits the log to changes of state: several failed writes in a row give one
        // error line, and the first success after them gives one info line.
        if (m_failing) m_log->info("Settings: writing " + m_path.string() + " works again");
        m_failing = false;
        return;
    }
    if (!m_failing) m_log->error("Settings: cannot write " + m_path.string() + ": " + error + "; the change is kept in memory");
    m_failing = true;
}

// The order of steps matters: the text is flushed to disk before the rename, so m_path never names
// content that is still unwritten, and the rename swaps old for new in one step. The temporary
// file sits in the same directory because rename() cannot cross file systems.
bool FileSettingsStore::writeDurably(const std::string& text, std::string& error)
{
    std::string tmp = m_path.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errnoText("open " + tmp);
        return false;
    }
    bool ok = writeAll(fd, text);
    if (!ok) error = errnoText("write " + tmp);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errnoText("fsync " + tmp);
    }
    // The descriptor is closed even after an earlier failure, but the first error is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errnoText("close " + tmp);
    }
    if (ok && ::rename(tmp.c_str(), m_path.c_str()) != 0) {
        ok = false;
        error = errnoText("rename to " + m_path.string());
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself is only durable once the directory entry is on disk.
    int dir = ::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new text is already in place under m_path; false here says only that the rename
    // may not survive a power loss.
    if (dir < 0 || ::fsync(dir) != 0) {
        error = errnoText("fsync directory " + m_dir.string());
        if (dir >= 0) ::close(dir);
        return false;
    }
    ::close(dir);
    return true;
}
