#include "core/result/MatchTape.h"

#include <algorithm>

#include "common/SettingKeys.h"
#include "core/board/MatchRecords.h"
#include "core/result/MatchEndReason.h"
#include "core/result/TwoPlayerResult.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

MatchTapeRecorder::MatchTapeRecorder(MatchHistory& history, const MatchRecord& record, PlayedMatch::Mode mode,
                                     PlayerTurn you)
    : m_history(history), m_record(record), m_mode(mode), m_you(you)
{
}

void MatchTapeRecorder::start()
{
    m_history.current = PlayedMatch{};
    m_history.current.mode = m_mode;
    m_history.current.you = m_you;
    m_history.current.values.fill(1);
    m_history.recording = true;
    m_drawn = 0;
    m_special = 0;
    m_sawSpecial = false;
    update();
}

void MatchTapeRecorder::update()
{
    PlayedMatch& m = m_history.current;
    // The special boxes are down before any of them can be taken; the first in reading
    // order is the bomb.
    for (int i = 0; i < 25; ++i) {
        const int v = m_record.Box[i / 5][i % 5];
        if (v == 2 || v == 3) m_special |= 1u << i;
    }
    bool bombPlaced = false;
    for (int i = 0; i < 25; ++i) {
        if (!(m_special >> i & 1u)) continue;
        m.values[static_cast<std::size_t>(i)] = static_cast<std::int8_t>(bombPlaced ? 2 : -1);
        bombPlaced = true;
    }

    for (int n = 0; n < 60; ++n) {
        const Line line = *PlayedMatch::lineOfNumber(n);
        const bool drawn = lineValue(m_record, line) != 0;
        const bool known = (m_drawn >> n) & 1u;
        if (drawn == known) continue;
        if (drawn) {
            if (m.lines.empty()) m.firstMover = m_record.mTurn;
            m.lines.push_back(line);
            m_drawn |= std::uint64_t{1} << n;
        } else {
            // Taken back (the offline undo): it leaves the record too.
            auto it = std::find_if(m.lines.begin(), m.lines.end(),
                                   [n](const Line& l) { return PlayedMatch::lineNumber(l) == n; });
            if (it != m.lines.end()) m.lines.erase(it);
            m_drawn &= ~(std::uint64_t{1} << n);
        }
    }

    const int mine = m_you == PlayerTurn::player1 ? 0 : 1;
    m.scores[static_cast<std::size_t>(mine)] = m_record.score1;
    m.scores[static_cast<std::size_t>(1 - mine)] = m_record.score2;
    if (auto* t = ui().findAs<Text>("PlayerName"); t && m.names[static_cast<std::size_t>(mine)] != t->text)
        m.names[static_cast<std::size_t>(mine)] = t->text;
    if (auto* t = ui().findAs<Text>("OppName"); t && m.names[static_cast<std::size_t>(1 - mine)] != t->text)
        m.names[static_cast<std::size_t>(1 - mine)] = t->text;
}

void MatchArchiver::start()
{
    MatchHistory& history = m_records.history;
    // The result screen offers the review only of a match that was kept: one with a line.
    Node* reviewButton = ui().find("Review");
    if (reviewButton) reviewButton->setActive(false);
    if (!history.recording) return;
    history.recording = false;
    PlayedMatch m = history.current;
    if (m.lines.empty()) return;
    if (reviewButton) reviewButton->setActive(true);

    SettingsStore& settings = *services().settings;
    // Peeked, not taken: the result screen reads and clears it right after.
    const int stored = settings.getInt(SettingKeys::EndReason);
    const auto reason = stored >= 0 && stored <= static_cast<int>(MatchEndReason::ConnectionLost)
                            ? static_cast<MatchEndReason>(stored)
                            : MatchEndReason::LastBox;
    m.ending = static_cast<int>(reason);
    const int you = m.you == PlayerTurn::player1 ? 0 : 1;
    switch (m.mode) {
    case PlayedMatch::Mode::TwoPlayers: {
        Tavo_Array board;
        board.score1 = m.scores[0];
        board.score2 = m.scores[1];
        const auto o = twoPlayers::outcomeOf(board, reason, m.names[0], m.names[1]);
        m.winner = o.tie || o.noWinner ? PlayedMatch::kNobody : static_cast<int>(o.winner);
        break;
    }
    case PlayedMatch::Mode::Online:
        if (settings.getInt(SettingKeys::Version) == 1) {
            m.winner = wonOnline(m_records.online) ? you : 1 - you;
            break;
        }
        [[fallthrough]];  // the computer that stood in for a person plays by the offline rules
    case PlayedMatch::Mode::Computer: {
        if (m.mode == PlayedMatch::Mode::Computer) {
            // Which computer it was: the level the match was played at.
            const std::string level = settings.getString(SettingKeys::ComputerLevel);
            const bool known = level == "Easy" || level == "Hard" || level == "Expert";
            m.names[static_cast<std::size_t>(1 - you)] += " (" + (known ? level : std::string("Normal")) + ")";
        }
        // A player who left or ran out of time forfeits the points; a tie counts as a loss.
        const int own = settings.getInt(SettingKeys::LeaveRoom) == 1 ? 0 : m.scores[static_cast<std::size_t>(you)];
        m.winner = own > m.scores[static_cast<std::size_t>(1 - you)] ? you : 1 - you;
        break;
    }
    }
    history.add(settings, *services().log, std::move(m));
}
