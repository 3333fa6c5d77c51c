/*
 * Passes a match's ending through the settings store as the enum's number and turns it into
 * display text.
 */
#include "core/result/MatchEndReason.h"

#include "common/SettingKeys.h"
#include "platform/settings/SettingsStore.h"

void recordMatchEnd(SettingsStore& settings, MatchEndReason reason)
{
    settings.setInt(SettingKeys::EndReason, static_cast<int>(reason));
}

MatchEndReason takeMatchEnd(SettingsStore& settings)
{
    const int stored = settings.getInt(SettingKeys::EndReason);
    // Cleared before the range check, so an unknown number such as 9 is reset too.
    if (stored != 0) settings.setInt(SettingKeys::EndReason, 0);
    // The check relies on ConnectionLost being the highest value; a reason numbered 6 would read
    // as LastBox.
    if (stored < 0 || stored > static_cast<int>(MatchEndReason::ConnectionLost)) return MatchEndReason::LastBox;
    return static_cast<MatchEndReason>(stored);
}

const char* matchEndLine(MatchEndReason reason)
{
    switch (reason) {
    case MatchEndReason::LastBox: return "";
    case MatchEndReason::YourTimeRanOut: return "Your time ran out.";
    case MatchEndReason::OpponentTimeRanOut: return "Your opponent's time ran out.";
    case MatchEndReason::OpponentLeft: return "Your opponent left the match.";
    case MatchEndReason::YouLeft: return "You left the match.";
    case MatchEndReason::ConnectionLost: return "The connection to the match was lost.";
    }
    return "";
}
