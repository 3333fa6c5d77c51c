#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/board/PlayedMatch.h"

class Log;
class SettingsStore;

// The last matches played on this phone, newest first, kept in the settings store (which
// writes through a temporary file and a rename), so the review can replay them after a
// restart. It also carries the match being played now, which its match screen records
// line by line and the result screen adds to the list when the match is over.
class MatchHistory {
public:
    static constexpr std::size_t kKept = 20;

    // Reads the stored list once. A record that cannot be read is left out with a log line;
    // the stored text is then kept aside under its own key first, so nothing is lost.
    void load(SettingsStore& settings, Log& log);
    // Puts a finished match first, drops the oldest past kKept, and stores the list.
    void add(SettingsStore& settings, Log& log, PlayedMatch match);

    // Loaded since the app started.
    bool loaded() const { return m_loaded; }
    const std::vector<PlayedMatch>& matches() const { return m_matches; }
    // How many stored records could not be read at the last load.
    int unreadable() const { return m_unreadable; }

    // The match now being played, and whether it still waits to be added.
    PlayedMatch current;
    bool recording = false;

    // Which match the review shows (an index into matches()), and the screen to go back to.
    int reviewIndex = 0;
    std::string reviewBack = "MainMenu";

    // The text of a list, as the store keeps it.
    static std::string encode(const std::vector<PlayedMatch>& matches);

private:
    std::vector<PlayedMatch> m_matches;
    bool m_loaded = false;
    int m_unreadable = 0;
};
