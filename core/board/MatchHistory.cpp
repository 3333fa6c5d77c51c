/*
 * Keeps the list of finished matches as one stored text, a header row and then a row per match.
 * The text is read once per run, and add goes through that read before it rewrites the whole text
 * from memory. Rows that fail to decode move to a second key.
 */
#include "core/board/MatchHistory.h"

#include "common/SettingKeys.h"
#include "platform/device/Log.h"
#include "platform/settings/SettingsStore.h"

namespace {

constexpr const char* kHeader = "tavo-matches 1";
// What is kept aside of unreadable lists, at most: the newest text wins.
constexpr std::size_t kAsideLimit = 64 * 1024;

}  // namespace

std::string MatchHistory::encode(const std::vector<PlayedMatch>& matches)
{
    std::string out = kHeader;
    for (const PlayedMatch& m : matches) out += "\n" + m.encode();
    return out;
}

void MatchHistory::load(SettingsStore& settings, Log& log)
{
    if (m_loaded) return;
    m_loaded = true;
    m_matches.clear();
    m_unreadable = 0;
    const std::string text = settings.getString(SettingKeys::MatchHistory);
    if (text.empty()) return;

    std::vector<std::string> rows;
    std::string row;
    for (char c : text) {
        if (c == '\n') {
            rows.push_back(row);
            row.clear();
        } else {
            row += c;
        }
    }
    rows.push_back(row);

    // With a wrong first row no match is read, and the whole text counts as unreadable, that row
    // included.
    if (rows.front() != kHeader) {
        m_unreadable = static_cast<int>(rows.size());
    } else {
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].empty()) continue;
            // Rows run newest first, so readable ones past kKept are the oldest; they are dropped
            // without being counted.
            if (auto m = PlayedMatch::decode(rows[i]); m && m_matches.size() < kKept) m_matches.push_back(*m);
            else if (!m) ++m_unreadable;
        }
    }
    if (m_unreadable == 0) return;

    log.error("MatchHistory: " + std::to_string(m_unreadable) +
              " saved match record(s) could not be read and are left out; the stored text is kept under '" +
              SettingKeys::MatchHistoryAside + "'");
    std::string aside = settings.getString(SettingKeys::MatchHistoryAside);
    aside += (aside.empty() ? "" : "\n") + text;
    if (aside.size() > kAsideLimit) aside.erase(0, aside.size() - kAsideLimit);
    // The old text is set aside before the list is replaced, and the rewritten list spares the
    // next start the same bad rows.
    settings.setString(SettingKeys::MatchHistoryAside, aside);
    settings.setString(SettingKeys::MatchHistory, encode(m_matches));
}

void MatchHistory::add(SettingsStore& settings, Log& log, PlayedMatch match)
{
    // Without this, an add before the first load would overwrite the stored matches with a list of
    // one.
    load(settings, log);
    m_matches.insert(m_matches.begin(), std::move(match));
    if (m_matches.size() > kKept) m_matches.resize(kKept);
    settings.setString(SettingKeys::MatchHistory, encode(m_matches));
}
