#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board/BoardRules.h"
#include "core/board/PlayerTurn.h"

// One finished match as the review replays it: who played, what every box was worth, the
// lines in the order they were drawn, and how it ended. Whose each line was follows from the
// rules: the side that opened drew the first line, and a side that took a box drew again.
struct PlayedMatch {
    enum class Mode : int { Computer = 0, TwoPlayers = 1, Online = 2 };
    static constexpr int kNobody = -1;

    Mode mode = Mode::Computer;
    // By turn value: names[0] drew as player1, names[1] as player2.
    std::array<std::string, 2> names;
    // The side this phone's player had (two players on one phone: player1's).
    PlayerTurn you = PlayerTurn::player1;
    PlayerTurn firstMover = PlayerTurn::player1;
    // What each box was worth (+1, +2 or -1), row-major.
    std::array<std::int8_t, 25> values{};
    std::vector<Line> lines;
    // Final scores by turn value, as the board left them (before a forfeit).
    std::array<int, 2> scores{};
    // The MatchEndReason number, as this phone saw it.
    int ending = 0;
    // The side that won (0 player1, 1 player2), or kNobody for a tie or a stopped match.
    int winner = kNobody;

    // The line's number in the record's text: horizontal (r, c) is r * 5 + c, vertical
    // (r, c) is 30 + r * 6 + c.
    static int lineNumber(Line line);
    static std::optional<Line> lineOfNumber(int number);

    // One line of text; names are escaped, and a check sum closes the line.
    std::string encode() const;
    // Reads a line that encode() wrote; nothing when it is damaged in any way (a wrong
    // check sum, a field out of range, a line drawn twice).
    static std::optional<PlayedMatch> decode(const std::string& text);
};
