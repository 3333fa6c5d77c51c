#pragma once
#include <string>

#include "core/board/PlayerTurn.h"
#include "core/result/MatchEndReason.h"

class SettingsStore;
class Ui;
struct MatchRecord;

// Two people on one phone: the mode number the mode selection writes to "Multi", the names
// the players typed, and what the result screen says of their match.
namespace twoPlayers {

inline constexpr int kMode = 3;
// Longest name, in characters.
inline constexpr std::size_t kNameLimit = 16;

// A typed name made safe to show: controls dropped, spaces at either end trimmed, at most
// kNameLimit characters (whole UTF-8 characters). Empty when nothing is left.
std::string cleanName(const std::string& typed);
// The stored name of a side, or "Player 1" / "Player 2" when none was typed.
std::string nameOf(const SettingsStore& settings, PlayerTurn side);
std::string defaultName(PlayerTurn side);

// How a match of two ended, as the result screen tells it.
struct Outcome {
    bool tie = false;
    bool noWinner = false;  // stopped from the pause screen: nobody won
    PlayerTurn winner = PlayerTurn::player1;
    std::string headline;   // "Anna wins!", "It's a tie!", "Match stopped"
    std::string reason;     // one line under the scores, or empty
};
Outcome outcomeOf(const MatchRecord& record, MatchEndReason reason, const std::string& name1,
                  const std::string& name2);

// Fills the result screen for a match of two: both names over their scores, the winner by
// name (or the tie), no best score kept.
void showResult(Ui& ui, const SettingsStore& settings, const MatchRecord& record, MatchEndReason reason);

}  // namespace twoPlayers
