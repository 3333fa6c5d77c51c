#pragma once
#include <cstdint>
#include <string>

#include "core/board/MatchRecord.h"

// One online match as this phone sees it: the same grids and codes as the offline record,
// plus the turn time, event code, chat pictures and the opponent's id that ride the state
// stream. The app keeps one for the whole run, so the result screen can read the scores.
struct Tavo_Array_Multiplayer : MatchRecord {
    using PlayerTurn = ::PlayerTurn;

    // What ended the last online match, as this phone saw it; the match writes it as it ends
    // and the result screen reads it.
    enum class Ending : std::int8_t {
        none,              // not ended yet (or no online match since the last reset)
        boardFull,         // all 25 boxes taken: the scores decide
        timeRanOut,        // this phone's turn time ran out: this phone loses
        opponentTimedOut,  // the opponent's turn ran out, as counted here: this phone wins
        opponentLeft,      // the opponent left, or stayed away past the wait: this phone wins
        youLeft,           // this phone left the match (or lost the room for good): it loses
        stalled,           // both phones waited on each other past the turn and the wait (the
                           // stream lost a turn's hand-over): the scores, which both phones
                           // share, decide as on a full board
    };

    // Turn time left (1 all, 0 none) of the phone whose turn it is.
    float time_player1 = 1.0f;
    // Event code for the next stream update: 0 nothing, 3 my time ran out, 4 my turn is over.
    std::int32_t sendAscliData = 0;
    bool isFirst = false;
    std::string Pid;
    // The opponent's social network id as received; "null" for a guest, empty before any.
    std::string oppId;
    std::int32_t chatID = 0;
    std::int32_t oppChatID = 0;
    Ending ending = Ending::none;
    // Matches these two phones have finished one after another in the room they share now
    // (a rematch keeps the room); 0 once they part. Both phones count alike.
    std::int32_t matchesInRoom = 0;
    // The turn value that starts the next match in this room: the room master's (player1)
    // first, then the other side's after each rematch.
    PlayerTurn firstTurn = PlayerTurn::player1;
    // The guest name the computer plays under after a search that found nobody, kept for its
    // rematches; empty outside them.
    std::string standInName;
};

// Whether this phone won the online match that ended as the record says. A player who stays
// wins against one who left or ran out of time, whatever the scores; a player who left or
// ran out of time never wins. On a full board the higher score wins and a tie is a loss.
inline bool wonOnline(const Tavo_Array_Multiplayer& r)
{
    using E = Tavo_Array_Multiplayer::Ending;
    switch (r.ending) {
    case E::opponentTimedOut:
    case E::opponentLeft: return true;
    case E::timeRanOut:
    case E::youLeft: return false;
    case E::none:
    case E::boardFull:
    case E::stalled: break;
    }
    return r.score1 > r.score2;
}
