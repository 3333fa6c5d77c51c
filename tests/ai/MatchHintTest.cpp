#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "ai/opponent/MatchHint.h"
#include "ai/opponent/MatchUndo.h"
#include "ai/opponent/Opponent.h"
#include "common/SettingKeys.h"
#include "ai/search/ExactSolver.h"
#include "core/MatchTestSupport.h"
#include "platform/ui/Image.h"
#include "support/HeadlessHost.h"

namespace {

class Hint : public ::testing::Test {
protected:
    HeadlessHost host;
    Tavo_Array& tavo = host.world.records.offline;

    void SetUp() override
    {
        host.engine.loadSceneNow("SampleScene");
        host.frames(1);
    }
    MatchHint& hint() { return *host.engine.scene().findComponent<MatchHint>(); }
};

TEST_F(Hint, MarksAFreeLineOnThePlayersTurnAndGoesWhenALineIsDrawn)
{
    Node* button = host.find("ShowHint");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->activeInHierarchy());
    ASSERT_TRUE(host.tap("ShowHint"));
    const int line = hint().shownLine();
    ASSERT_GE(line, 0);
    EXPECT_TRUE(lineFree(tavo, SearchBoard::lineAt(line)));
    EXPECT_TRUE(host.find("HintMark")->activeInHierarchy());
    EXPECT_TRUE(tavo.assisted);
    const Line l = SearchBoard::lineAt(line);
    ASSERT_TRUE(host.tap(cellName(l.kind == LineKind::Horizontal ? "LineH" : "LineV", l.row, l.col)));
    host.frames(1);
    EXPECT_EQ(hint().shownLine(), -1);
    EXPECT_FALSE(host.find("HintMark")->activeInHierarchy());
    // Out of turn it shows nothing.
    host.seconds(3.5);
    ASSERT_EQ(tavo.mTurn, PlayerTurn::player2);
    hint().showHint();
    EXPECT_EQ(hint().shownLine(), -1);
}

// In an endgame the hinted line keeps the best result the exact solver finds.
TEST_F(Hint, NamesAnExactlyBestLineInTheEndgame)
{
    for (int i = 0; i < SearchBoard::kLines - 8; ++i) {
        const Line l = SearchBoard::lineAt(i);
        lineValue(tavo, l) = 2;
    }
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (boxClosed(tavo, r, c)) tavo.Box[r][c] = 1;
    hint().showHint();
    const int line = hint().shownLine();
    ASSERT_GE(line, 0);
    SearchBoard board(tavo, boxValuesOf(Board{}), PlayerTurn::player1);
    ExactSolver solver;
    const int best = solver.solve(board).value;
    const PlayerTurn mover = board.toMove();
    const int points = board.play(line);
    const int rest = board.over() ? 0 : solver.solve(board).value;
    EXPECT_EQ(board.toMove() == mover ? points + rest : points - rest, best);
}

// Safe lines drawn at random on the match's board until `left` are free: a middle game,
// where the hint's line takes several frames of work.
void drawSafeLinesUntil(Tavo_Array& tavo, int left, unsigned seed)
{
    std::mt19937 rng(seed);
    SearchBoard s(tavo, boxValuesOf(Board{}), PlayerTurn::player1);
    while (s.freeLines() > left) {
        std::vector<int> safe;
        for (int l = 0; l < SearchBoard::kLines; ++l)
            if (!s.drawn(l) && s.closes(l) == 0 && !s.givesBox(l)) safe.push_back(l);
        if (safe.empty()) break;
        const int l = safe[std::uniform_int_distribution<std::size_t>(0, safe.size() - 1)(rng)];
        s.play(l);
        lineValue(tavo, SearchBoard::lineAt(l)) = 2;
    }
}

// In the middle game the line is worked out over a few frames, with no mark meanwhile,
// and it is the line Expert picks there.
TEST_F(Hint, WorkedOutOverFramesInTheMiddleGame)
{
    drawSafeLinesUntil(tavo, 36, 3);
    auto* computer = host.engine.scene().findComponent<Opponent>();
    ASSERT_NE(computer, nullptr);
    const SearchBoard board(tavo, computer->boxValues(), PlayerTurn::player1, tavo.score1, tavo.score2);
    ASSERT_LE(board.freeLines(), MoveChooser::kExactLines);
    MoveChooser expert(Level::Expert, [](int) { return 0; });
    const int expected = expert.choose(board);

    hint().showHint();
    EXPECT_EQ(hint().shownLine(), -1);
    EXPECT_TRUE(hint().working());
    EXPECT_FALSE(host.find("HintMark")->activeInHierarchy());
    int frames = 0;
    while (hint().working() && frames < MoveChooser::kMostSteps + 5) {
        host.frames(1);
        ++frames;
    }
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, MoveChooser::kMostSteps);
    EXPECT_EQ(hint().shownLine(), expected);
    EXPECT_TRUE(host.find("HintMark")->activeInHierarchy());
    EXPECT_TRUE(tavo.assisted);
}

// A line drawn while the hint is being worked out ends it: no mark comes afterwards.
TEST_F(Hint, ALineDrawnMeanwhileEndsIt)
{
    drawSafeLinesUntil(tavo, 36, 3);
    hint().showHint();
    ASSERT_TRUE(hint().working());
    int free = -1;
    for (int l = 0; l < SearchBoard::kLines && free < 0; ++l)
        if (lineFree(tavo, SearchBoard::lineAt(l))) free = l;
    const Line l = SearchBoard::lineAt(free);
    ASSERT_TRUE(host.tap(cellName(l.kind == LineKind::Horizontal ? "LineH" : "LineV", l.row, l.col)));
    host.frames(MoveChooser::kMostSteps + 5);
    EXPECT_FALSE(hint().working());
    EXPECT_EQ(hint().shownLine(), -1);
    EXPECT_FALSE(host.find("HintMark")->activeInHierarchy());
    EXPECT_FALSE(tavo.assisted);
}

TEST_F(Hint, NotWhilePaused)
{
    ASSERT_TRUE(host.tap("Pause"));
    host.frames(1);
    EXPECT_TRUE(hint().mPauseScreen && hint().mPauseScreen->active());
    EXPECT_FALSE(host.find("ShowHint")->activeInHierarchy());
    hint().showHint();
    EXPECT_EQ(hint().shownLine(), -1);
    EXPECT_FALSE(tavo.assisted);
}

}  // namespace

namespace {

// A match won with a hint in it keeps no best score; the same win without one does.
TEST(HintedMatch, PostsNoBestScore)
{
    for (bool assisted : {true, false}) {
        HeadlessHost host;
        Tavo_Array& tavo = host.world.records.offline;
        host.settings.setInt("Version", 2);
        host.settings.setInt("LeaveRoom", 0);
        tavo.score1 = 20;
        tavo.score2 = 6;
        tavo.assisted = assisted;
        host.engine.loadSceneNow("GameOver");
        host.frames(1);
        EXPECT_EQ(host.settings.getInt("HScore"), assisted ? 0 : 20) << assisted;
        EXPECT_TRUE(host.find("WinBanner")->active());
    }
}

// The hint and undo controls by the mode the player chose: the computer match that follows a
// random search that found nobody ("Multi" 1) passes for an online one and offers neither; the
// offline match (2, or nothing stored) offers both.
struct AidCase {
    const char* name;
    int multi;  // 0: not stored
    bool aids;
};

void PrintTo(const AidCase& c, std::ostream* out)
{
    *out << c.name;
}

class MatchAids : public ::testing::TestWithParam<AidCase> {};

TEST_P(MatchAids, ShowOnlyWhereTheComputerIsNotPassedOffAsAGuest)
{
    HeadlessHost host;
    if (GetParam().multi != 0) host.settings.setInt(SettingKeys::Multi, GetParam().multi);
    // The previous match took a hint.
    host.world.records.offline.assisted = true;
    host.engine.loadSceneNow("SampleScene");
    host.frames(1);
    const bool aids = GetParam().aids;
    for (const char* name : {"ShowHint", "Undo"}) {
        Node* control = host.find(name);
        EXPECT_EQ(control != nullptr && control->activeInHierarchy(), aids) << name;
    }
    // The opponent's card shows the computer only where it plays as the computer.
    const Image* avatar = host.findAs<Image>("OppAvatar");
    ASSERT_TRUE(avatar && avatar->picture());
    EXPECT_EQ(avatar->picture()->name.find("avatar_comp") != std::string::npos, aids) << avatar->picture()->name;
    EXPECT_EQ(host.tap("ShowHint"), aids);
    EXPECT_EQ(host.engine.scene().findComponent<MatchHint>() != nullptr, aids);
    EXPECT_EQ(host.engine.scene().findComponent<MatchUndo>() != nullptr, aids);
    // A tap on the hint marks this match as helped; without the controls it starts unhelped.
    EXPECT_EQ(host.world.records.offline.assisted, aids);
    // Either way the player draws lines against the computer.
    ASSERT_TRUE(host.tap("LineH_0_0"));
    host.frames(1);
    EXPECT_FALSE(lineFree(host.world.records.offline, Line{LineKind::Horizontal, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Modes, MatchAids,
                         ::testing::Values(AidCase{"AfterAFailedRandomSearch", 1, false}, AidCase{"Offline", 2, true},
                                           AidCase{"NothingStored", 0, true}),
                         [](const ::testing::TestParamInfo<AidCase>& c) { return std::string(c.param.name); });

}  // namespace
