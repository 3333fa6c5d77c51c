#pragma once
#include <cstdint>

#include "core/board/PlayedMatch.h"
#include "platform/engine/Component.h"

class MatchHistory;
struct MatchRecord;
struct MatchRecords;

// Sits on a match screen and writes down the match as it goes: every line in the order it
// was drawn (a line taken back leaves the record again), the special boxes, both names and
// the scores. It only looks at the board; the match never knows it is there.
class MatchTapeRecorder : public Component {
public:
    // you: the side this phone's player has on that record (player1 offline and for two
    // players on one phone; the phone's own turn value online).
    MatchTapeRecorder(MatchHistory& history, const MatchRecord& record, PlayedMatch::Mode mode, PlayerTurn you);

    void start() override;
    void update() override;
    // It follows what the match changed in frames that run anyway.
    bool needsFrames() const override { return false; }

private:
    MatchHistory& m_history;
    const MatchRecord& m_record;
    PlayedMatch::Mode m_mode;
    PlayerTurn m_you;
    std::uint64_t m_drawn = 0;
    std::uint32_t m_special = 0;
    bool m_sawSpecial = false;
};

// On the result screen, before it shows anything: adds the match just recorded to the list
// of recent matches with how it ended (read before the result screen clears it), and shows
// the screen's Review control only when there was a match to keep.
class MatchArchiver : public Component {
public:
    explicit MatchArchiver(MatchRecords& records) : m_records(records) {}
    void start() override;
    bool needsFrames() const override { return false; }

private:
    MatchRecords& m_records;
};
