#include <gtest/gtest.h>

#include "ai/opponent/Opponent.h"
#include "common/Constant.h"
#include "common/SoundManager.h"
#include "core/MatchTestSupport.h"
#include "core/match/MatchEnding.h"
#include "platform/audio/NullAudioPlayer.h"
#include "platform/engine/Random.h"

namespace {

// The computer's board queries on a record of its own, without any screen (and a silent
// sound player of its own, which they never play).
struct BoardAnalysis : ::testing::Test {
    Tavo_Array tavo;
    MatchEnding ending;
    NullAudioPlayer audio;
    Constant switches;
    Random random;
    SoundManager sound{audio, switches, random};
    Opponent o{tavo, ending, sound};
    void freshBoard() { tavo = Tavo_Array{}; }
};

void takeEveryBox(Tavo_Array& tavo)
{
    for (auto& row : tavo.LineV)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.LineH)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.Box)
        for (auto& v : row) v = 1;
}

}  // namespace

TEST_F(BoardAnalysis, OnAnEmptyBoardEveryBoxIsEmptyAndTheTopSideWinsTheTie)
{
    EXPECT_EQ(o.boxCreateCheck(), "null");
    ASSERT_EQ(o.getEmptyBoxCount(), 25);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(o.value[static_cast<std::size_t>(r * 5 + c)], std::to_string(r) + "," + std::to_string(c));
    EXPECT_EQ(o.minimumLineOnBox(), "0,0,0");
    EXPECT_EQ(o.minimumLineOnBoxOnPos(2, 2), 0);
    EXPECT_EQ(o.getFillCountHori(), 0);
    EXPECT_EQ(o.getFillCountVer(), 0);
}

TEST_F(BoardAnalysis, ALineRequestCountsAsDrawnAndADrawnEdgeWeighsFour)
{
    tavo.LineH[0][0] = 1;
    EXPECT_EQ(o.numberOfLineInBox(0, 0), 1);
    EXPECT_EQ(o.minimumLineOnBoxOnPos(0, 0), 1);
    EXPECT_EQ(o.getFillCountHori(), 1);
}

TEST_F(BoardAnalysis, ADrawnSideIsNeverChosenEvenWhenEveryNeighbourCountsTheSame)
{
    // Box (2, 2) has its top drawn; each of its four neighbours has exactly one side.
    tavo.LineH[2][2] = 2;  // top of (2,2), bottom of (1,2)
    tavo.LineV[2][1] = 2;  // left of (2,1)
    tavo.LineH[4][2] = 2;  // bottom of (3,2)
    tavo.LineV[2][4] = 2;  // right of (2,3)
    EXPECT_EQ(o.minimumLineOnBoxOnPos(2, 2), 1);
}

TEST_F(BoardAnalysis, TheEmptiestNeighbourDecidesAndOnlyAStrictlySmallerCountDisplacesAnEarlierSide)
{
    struct Case {
        const char* name;
        std::vector<std::pair<char, Cell>> lines;  // 'H' or 'V' and the cell
        int side;
    };
    const Case cases[] = {
        {"RightNeighbourEmptiest", {{'H', {1, 2}}, {'V', {2, 1}}, {'H', {4, 2}}}, 3},
        {"BottomBeatsRightOnATie", {{'H', {1, 2}}, {'V', {2, 1}}}, 2},
        {"LeftWhenOthersFuller", {{'H', {1, 2}}, {'V', {3, 2}}, {'V', {2, 4}}}, 1},
    };
    for (const auto& k : cases) {
        freshBoard();
        for (auto [kind, cell] : k.lines) lineCell(tavo, kind, cell.first, cell.second) = 2;
        // Box (2, 2) itself stays without sides in these boards.
        ASSERT_EQ(o.numberOfLineInBox(2, 2), 0) << k.name;
        EXPECT_EQ(o.minimumLineOnBoxOnPos(2, 2), k.side) << k.name;
    }
}

TEST_F(BoardAnalysis, AFreeEdgeBelowABottomRowBoxWeighsLessThanAnyNeighbourWithASide)
{
    // Box (4, 2): its top is drawn, its left and right neighbours have one side each and
    // the edge below it is free, so the edge is the emptiest side.
    tavo.LineH[4][2] = 2;
    tavo.LineH[5][1] = 2;
    tavo.LineH[5][3] = 2;
    EXPECT_EQ(o.minimumLineOnBoxOnPos(4, 2), 2);
    // Once the edge is drawn it is out, and the first free side in order, the left, is left.
    tavo.LineH[5][2] = 2;
    EXPECT_EQ(o.minimumLineOnBoxOnPos(4, 2), 1);
}

TEST_F(BoardAnalysis, TheFirstOpenThreeSidedBoxInScanOrderIsFoundSpecialBoxesIncluded)
{
    drawSidesExcept(tavo, 3, 3, {"left"});
    drawSidesExcept(tavo, 1, 4, {"bottom"});
    tavo.Box[1][4] = 3;
    EXPECT_EQ(o.boxCreateCheck(), "1,4");
    EXPECT_TRUE(o.CheckThreeLineInBox(3, 3));
    // A taken box is never offered again, and counts four.
    drawSidesExcept(tavo, 1, 4, {});
    tavo.Box[1][4] = 1;
    EXPECT_EQ(o.numberOfLineInBox(1, 4), 4);
    EXPECT_EQ(o.boxCreateCheck(), "3,3");
}

TEST_F(BoardAnalysis, TheSmallestCountNamesTheFirstBoxThatHasIt)
{
    // Every box gets a side except (3, 1) and (3, 4), which get none.
    for (int c = 0; c < 5; ++c) {
        tavo.LineH[0][c] = 2;
        tavo.LineH[2][c] = 2;
        tavo.LineH[5][c] = 2;
    }
    tavo.LineV[3][0] = 2;
    tavo.LineV[3][3] = 2;
    EXPECT_EQ(o.numberOfLineInBox(3, 1), 0);
    EXPECT_EQ(o.minimumLineOnBox(), "0,3,1");
}

TEST_F(BoardAnalysis, WithEveryBoxTakenTheSmallestCountQueryGivesItsPreviousAnswer)
{
    takeEveryBox(tavo);
    EXPECT_EQ(o.minimumLineOnBox(), "null") << "a fresh object has nothing to repeat";

    freshBoard();
    for (int c = 0; c < 5; ++c) {
        tavo.LineH[0][c] = 2;
        tavo.LineH[2][c] = 2;
        tavo.LineH[4][c] = 2;
    }
    tavo.LineV[0][0] = 2;
    ASSERT_EQ(o.minimumLineOnBox(), "1,0,1");
    takeEveryBox(tavo);
    EXPECT_EQ(o.minimumLineOnBox(), "1,0,1");
}

TEST_F(BoardAnalysis, WithoutEmptyBoxesTheEmptyListKeepsItsOlderTexts)
{
    ASSERT_EQ(o.getEmptyBoxCount(), 25);
    for (int c = 0; c < 5; ++c) {
        tavo.LineH[0][c] = 2;
        tavo.LineH[2][c] = 2;
        tavo.LineH[4][c] = 2;
    }
    EXPECT_EQ(o.getEmptyBoxCount(), 0);
    EXPECT_EQ(o.value[0], "0,0");
    EXPECT_EQ(o.value[24], "4,4");
    EXPECT_EQ(o.value.size(), 36u);
}

TEST_F(BoardAnalysis, TheCompletionTestNeedsAllFourSides)
{
    for (const char* missing : {"top", "left", "bottom", "right"}) {
        freshBoard();
        drawSidesExcept(tavo, 2, 3, {missing});
        EXPECT_FALSE(o.CheckValue(2, 3)) << missing;
    }
    drawSidesExcept(tavo, 2, 3, {});
    EXPECT_TRUE(o.CheckValue(2, 3));
    EXPECT_EQ(o.getFillCountHori(), 2);
    EXPECT_EQ(o.getFillCountVer(), 2);
}
