#include <gtest/gtest.h>

#include <string>

#include "ai/opponent/MatchUndo.h"
#include "ai/search/SearchBoard.h"
#include "core/MatchTestSupport.h"
#include "common/SettingKeys.h"
#include "core/board/MatchHistory.h"

namespace {

// Replays a record by the rules alone and gives the scores it ends on.
std::array<int, 2> replayedScores(const PlayedMatch& m)
{
    BoxValues values;
    for (int i = 0; i < 25; ++i) values.points[i / 5][i % 5] = m.values[static_cast<std::size_t>(i)];
    SearchBoard board(Board{}, values, m.firstMover);
    for (const Line& l : m.lines) board.play(SearchBoard::lineIndex(l));
    return {board.score(PlayerTurn::player1), board.score(PlayerTurn::player2)};
}

// Taps the first free line in reading order.
bool tapFirstFree(HeadlessHost& host, const Board& board)
{
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            if (board.LineH[r][c] == 0) return host.tap(cellName("LineH", r, c));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
            if (board.LineV[r][c] == 0) return host.tap(cellName("LineV", r, c));
    return false;
}

}  // namespace

// A whole match against the computer goes on the list, and its lines, replayed by the
// rules from the side that opened, give exactly the scores the match ended on.
TEST_F(MatchScreen, AWholeMatchIsKeptAndItsReplayGivesTheSameScores)
{
    for (std::uint64_t seed : {2u, 9u}) {
        host.world.records = MatchRecords{};
        host.settings.deleteKey(SettingKeys::MatchHistory);
        host.engine.random().seed(seed);
        start();
        for (int i = 0; i < 60 * 60 * 20 && host.sceneName() == "SampleScene"; ++i) {
            if (tavo.mTurn == PlayerTurn::player1 && !tavo.isClick) tapFirstFree(host, tavo);
            host.frames(1);
        }
        ASSERT_EQ(host.sceneName(), "GameOver");
        host.frames(1);
        const MatchHistory& history = host.world.records.history;
        ASSERT_EQ(history.matches().size(), 1u);
        const PlayedMatch& m = history.matches().front();
        EXPECT_EQ(m.mode, PlayedMatch::Mode::Computer);
        EXPECT_EQ(m.lines.size(), 60u);
        EXPECT_EQ(m.names[1], "Comp (Normal)");
        EXPECT_EQ(m.scores[0], tavo.score1);
        EXPECT_EQ(m.scores[1], tavo.score2);
        EXPECT_EQ(m.scores[0] + m.scores[1], 26);
        EXPECT_EQ(replayedScores(m), m.scores) << "seed " << seed;
        EXPECT_EQ(m.winner, tavo.score1 > tavo.score2 ? 0 : 1);
        EXPECT_TRUE(host.find("Review")->activeInHierarchy());
    }
}

// A line taken back by the undo leaves the record too.
TEST_F(MatchScreen, AnUndoneLineLeavesTheRecord)
{
    start();
    ASSERT_TRUE(host.tap("LineH_0_0"));
    auto* undo = host.engine.scene().findComponent<MatchUndo>();
    ASSERT_NE(undo, nullptr);
    for (int i = 0; i < 20 * 60 && !undo->canUndo(); ++i) host.frames(1);
    ASSERT_TRUE(undo->canUndo());
    const MatchHistory& history = host.world.records.history;
    const std::size_t before = history.current.lines.size();
    ASSERT_GE(before, 2u) << "the player's line and the computer's answer";
    ASSERT_TRUE(undo->undo());
    host.frames(1);
    EXPECT_TRUE(history.current.lines.empty());
    ASSERT_TRUE(host.tap("LineV_2_2"));
    host.frames(1);
    ASSERT_EQ(history.current.lines.size(), 1u);
    EXPECT_EQ(history.current.lines[0].kind, LineKind::Vertical);
}

// A match left before any line is drawn is not kept, and its result offers no review.
TEST_F(MatchScreen, AMatchWithoutLinesIsNotKept)
{
    start();
    game().LeaveRoom();
    host.frames(2);
    ASSERT_EQ(host.sceneName(), "GameOver");
    EXPECT_TRUE(host.world.records.history.matches().empty());
    EXPECT_FALSE(host.find("Review")->activeInHierarchy());
}
