/*
 * Drives the offline match screen on the headless host, mostly by tapping line controls, and
 * checks how a line becomes board values, taken boxes, scores, sounds, pictures and the next turn.
 * A tap requests a line, the drawing pass draws it and takes the boxes it closes, the score
 * follows after about 0.8 s and the turn is settled at 3 s, with isClick set until then. The
 * record tavo outlives a scene load, and start() clears a used one, so boards laid out by hand go
 * in after start(). A table covers scoring; separate tests cover refused input, special boxes and
 * what the screen shows.
 */
#include <gtest/gtest.h>

#include "core/MatchTestSupport.h"
#include "platform/ui/Effect.h"

namespace {

// Turns seconds into frames at 60 a second. The cast cuts off fractions, so 0.5 is added first;
// without it a product that lands just under 42 would give 41.
int frames(double s)
{
    return static_cast<int>(s * 60 + 0.5);
}

// An image may have no picture, and the empty name then makes a comparison fail with a readable
// message instead of crashing the run.
std::string pictureOf(Image& i)
{
    return i.picture() ? i.picture()->name : "";
}

// The picture tells both who took the box and what kind it was, so comparing its name checks the
// two together.
struct TakenBox {
    Cell box;
    const char* picture;
};

// One line of the player's that closes some boxes, and what it must score.
struct ClosingCase {
    const char* name;
    std::vector<Cell> specials;         // row-major order decides: the first is the bomb
    std::vector<std::pair<Cell, std::vector<std::string>>> openSides;  // boxes drawn but for these sides
    const char* tap;
    int score;
    std::vector<TakenBox> taken;
    int pointSounds;
    int powerSounds;
    PlayerTurn turnAfter;
    std::vector<int> hiddenMarkers;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ClosingCase& c, std::ostream* os)
{
    *os << c.name;
}

// All in the bottom row, so the boxes closed in rows 0 to 2 are plain and score 1 each.
const std::vector<Cell> kSpecialsOutOfTheWay{{4, 0}, {4, 1}, {4, 3}, {4, 4}};

// A plain box scores 1, a power box 2 and the bomb -1, and one line adds up what it closes: power
// and plain give 2 + 1 = 3, bomb and power give -1 + 2 = 1. The bomb counts among the point
// sounds, the power box among the power sounds. A line that closes any box keeps the turn, even
// when the score falls.
const ClosingCase kClosingCases[] = {
    {"BorderLineClosesOnePlainBox", kSpecialsOutOfTheWay, {{{0, 0}, {"top"}}}, "LineH_0_0", 1,
     {{{0, 0}, "match/box_p1"}}, 1, 0, PlayerTurn::player1, {}},
    {"InnerLineClosesTwoPlainBoxes", kSpecialsOutOfTheWay, {{{1, 1}, {"right"}}, {{1, 2}, {"left"}}}, "LineV_1_2", 2,
     {{{1, 1}, "match/box_p1"}, {{1, 2}, "match/box_p1"}}, 2, 0, PlayerTurn::player1, {}},
    {"BombBoxAloneTakesTheScoreBelowZero", {{0, 0}, {4, 1}, {4, 3}, {4, 4}}, {{{0, 0}, {"top"}}}, "LineH_0_0", -1,
     {{{0, 0}, "match/box_p1_bomb"}}, 1, 0, PlayerTurn::player1, {0}},
    {"PowerBoxGivesTwoAndNoPlainPoint", {{0, 4}, {1, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"top"}}}, "LineH_1_1", 2,
     {{{1, 1}, "match/box_p1_power"}}, 0, 1, PlayerTurn::player1, {1}},
    {"PowerAndPlainBoxByOneLine", {{0, 4}, {1, 1}, {4, 3}, {4, 4}}, {{{1, 1}, {"right"}}, {{1, 2}, {"left"}}},
     "LineV_1_2", 3, {{{1, 1}, "match/box_p1_power"}, {{1, 2}, "match/box_p1"}}, 1, 1, PlayerTurn::player1, {1}},
    {"BombAndPowerCancelOut", {{2, 2}, {2, 3}, {4, 3}, {4, 4}}, {{{2, 2}, {"right"}}, {{2, 3}, {"left"}}}, "LineV_2_3", 1,
     {{{2, 2}, "match/box_p1_bomb"}, {{2, 3}, "match/box_p1_power"}}, 1, 1, PlayerTurn::player1, {0, 1}},
    {"LineClosingNoBoxPassesTheTurn", kSpecialsOutOfTheWay, {}, "LineH_2_2", 0, {}, 0, 0, PlayerTurn::player2, {}},
};

// MatchScreen already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PlayerLine : public MatchScreen, public ::testing::WithParamInterface<ClosingCase> {};

}  // namespace

TEST_P(PlayerLine, ScoresTheBoxesItClosesAfterPointEightSecondsAndDecidesTheTurnAtThree)
{
    const ClosingCase& k = GetParam();
    start();
    // Has to follow start(), which places special boxes of its own that this layout replaces.
    placeSpecials(k.specials);
    // The sides go straight into the record rather than through taps, so they use up no turn and
    // the tapped line is the only one that plays sounds.
    for (auto& [b, missing] : k.openSides) drawSidesExcept(tavo, b.first, b.second, missing);

    ASSERT_TRUE(host.tap(k.tap));
    // The drawing pass ran in the tap's frame: the boxes are taken, the score not yet.
    EXPECT_EQ(takenBoxes(tavo), static_cast<int>(k.taken.size()));
    // One crack per box, already in the tap's frame; the blast is counted only after the score has
    // come.
    EXPECT_EQ(plays("sfx/crack"), static_cast<int>(k.taken.size()));
    for (int m : k.hiddenMarkers) EXPECT_FALSE(image("Power_" + std::to_string(m)).active()) << "marker " << m;
    // The checks fall at 0.7, 0.9, 2.8 and 3.0 s after the tap, on either side of the score at 0.8
    // s and at the turn's decision. A change to either delay has to move these steps too.
    host.frames(frames(0.7));
    EXPECT_EQ(tavo.score1, 0);

    host.frames(frames(0.2));
    EXPECT_EQ(tavo.score1, k.score);
    EXPECT_EQ(tavo.score2, 0);
    EXPECT_EQ(plays("sfx/point_up"), k.pointSounds);
    EXPECT_EQ(plays("sfx/power_up"), k.powerSounds);
    EXPECT_EQ(plays("sfx/blast"), static_cast<int>(k.taken.size()));
    for (auto& t : k.taken)
        EXPECT_EQ(pictureOf(box(t.box.first, t.box.second)), t.picture) << "box " << t.box.first << "," << t.box.second;
    EXPECT_EQ(text("ScoreP1"), std::to_string(k.score));

    host.frames(frames(1.9));
    EXPECT_EQ(tavo.mTurn, PlayerTurn::player1) << "the turn is decided only at 3 s";
    // Still set at 2.8 s, well after the score, so no second line can be started before the turn
    // is decided.
    EXPECT_TRUE(tavo.isClick);
    host.frames(frames(0.2));
    EXPECT_EQ(tavo.mTurn, k.turnAfter);
    EXPECT_FALSE(tavo.isClick);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(Closing, PlayerLine, ::testing::ValuesIn(kClosingCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MatchScreen, ABombBoxHolding3IsStillTheBombBecauseItsMarkerComesFirst)
{
    start();
    placeSpecials({{0, 0}, {1, 1}, {4, 3}, {4, 4}});
    // The bomb is the box under the first marker whatever code it holds.
    tavo.Box[0][0] = 3;
    // Swaps the two codes that placeSpecials wrote: it had given 2 to (0,0) as the first box and 3
    // to (1,1).
    tavo.Box[1][1] = 2;
    drawSidesExcept(tavo, 0, 0, {"top"});
    ASSERT_TRUE(host.tap("LineH_0_0"));
    host.frames(frames(0.9));
    EXPECT_EQ(tavo.score1, -1);
    EXPECT_EQ(pictureOf(box(0, 0)), "match/box_p1_bomb");
}

TEST_F(MatchScreen, TwoBoxesClosedAtOnceLeaveTheCrackOnTheLaterOneAndOneBadgeOfAKind)
{
    start();
    specialsOutOfTheWay();
    drawSidesExcept(tavo, 1, 1, {"right"});
    drawSidesExcept(tavo, 1, 2, {"left"});
    ASSERT_TRUE(host.tap("LineV_1_2"));
    auto& crack = image("CrackAnim");
    EXPECT_TRUE(crack.active());
    // Both boxes share the single crack image, and (1,2) is handled after (1,1), so it ends there.
    EXPECT_EQ(crack.worldPosition(), box(1, 2).worldPosition());
    // Both scoring sequences resume in one frame; the one +1 badge ends on one of the boxes.
    host.frames(48);
    while (tavo.score1 == 0) host.frames(1);
    // The loop stops in the first frame with a score. Finding 2 there and not 1 shows that both
    // boxes scored in the same frame.
    EXPECT_EQ(tavo.score1, 2);
    auto& badge = image("Point_plus1");
    EXPECT_TRUE(badge.active());
    EXPECT_TRUE(badge.worldPosition() == box(1, 1).worldPosition() || badge.worldPosition() == box(1, 2).worldPosition());
    EXPECT_FALSE(image("Point_plus2").active());
}

TEST_F(MatchScreen, ATappedLineIsDrawnAtOnceAndGetsThePlayersPictureAndTheFireAfterOneSecond)
{
    start();
    specialsOutOfTheWay();
    ASSERT_TRUE(host.tap("LineH_2_2"));
    // 2 means the drawing pass has already run on the request, and the cleared drawLineH shows
    // that the request was used up.
    EXPECT_EQ(tavo.LineH[2][2], 2);
    EXPECT_FALSE(tavo.drawLineH);
    EXPECT_TRUE(tavo.isClick);
    EXPECT_EQ(plays("sfx/draw_line"), 1);
    EXPECT_TRUE(image("LeafH_2_2").active());
    EXPECT_FALSE(image("LeafH_2_1").active());
    auto& line = image("LineImgH_2_2");
    EXPECT_EQ(pictureOf(line), "match/line_h_free");

    host.frames(frames(1.1));
    EXPECT_EQ(pictureOf(line), "match/line_h_p1");
    // The image has to take on the size of its new picture, not keep the one set for the free
    // line.
    EXPECT_EQ(line.size, line.naturalSize());
    EXPECT_TRUE(image("FireH").active());
    EXPECT_FALSE(image("FireV").active());
    EXPECT_EQ(image("FireH").worldPosition(), line.worldPosition());
}

TEST_F(MatchScreen, TapsThatDoNotApplyChangeNothingAndPlayNothing)
{
    start();
    specialsOutOfTheWay();

    // A second tap while the first line is still being drawn, even on a free line.
    ASSERT_TRUE(host.tap("LineV_0_0"));
    // The tap itself succeeds because the control is hit; that it was refused shows only in the
    // board, the sound count and isClick.
    ASSERT_TRUE(host.tap("LineV_3_3"));
    EXPECT_EQ(tavo.LineV[3][3], 0);
    EXPECT_EQ(plays("sfx/draw_line"), 1);
    EXPECT_EQ(drawnLines(tavo), 1);

    // A tap on a line that is already drawn, once the player may move again.
    host.frames(frames(3.1));
    // LineV_0_0 closed no box, so the turn went to the computer at 3 s. It is handed back here so
    // that the drawn line is the only reason left for a refusal.
    tavo.mTurn = PlayerTurn::player1;
    ASSERT_TRUE(host.tap("LineV_0_0"));
    EXPECT_FALSE(tavo.isClick);
    EXPECT_EQ(plays("sfx/draw_line"), 1);

    // A tap during the computer's turn.
    tavo.mTurn = PlayerTurn::player2;
    ASSERT_TRUE(host.tap("LineH_4_4"));
    EXPECT_EQ(tavo.LineH[4][4], 0);
    EXPECT_FALSE(tavo.isClick);
    EXPECT_EQ(plays("sfx/draw_line"), 1);
}

TEST_F(MatchScreen, LineControlsWithABadGridAddressAreIgnoredAndLogged)
{
    start();
    // Each entry is bad for both grids, so each pair of calls must log two errors. Besides
    // malformed text there are values just outside, such as column 6 and row 6, and a number too
    // large for a 32-bit int.
    const char* bad[] = {"", "2", "a,b", "2,", ",3", "2,3,4", " 2,3", "2;3", "-1,2", "0,6", "6,0", "99999999999,1"};
    for (const char* rc : bad) {
        // Emptied every time so that the count of 2 belongs to this address alone.
        host.log.clear();
        touch().LineV(rc);
        touch().LineH(rc);
        EXPECT_FALSE(tavo.isClick) << "'" << rc << "'";
        EXPECT_EQ(host.log.count(LogLevel::Error, "bad grid address"), 2) << "'" << rc << "'";
    }
    // Each grid has its own shape: row 5 exists only for horizontal lines, column 5 only
    // for vertical ones.
    host.log.clear();
    // Each address would be valid in the other grid: H 5,0 is the bottom border and V 0,5 the
    // right one.
    touch().LineV("5,0");
    touch().LineH("0,5");
    EXPECT_FALSE(tavo.isClick);
    EXPECT_EQ(host.log.count(LogLevel::Error, "bad grid address"), 2);
    EXPECT_EQ(drawnLines(tavo), 0);
    EXPECT_EQ(plays("sfx/draw_line"), 0);
    // The edges of the grid are real lines: vertical rows 0-4, columns 0-5; horizontal the other way.
    touch().LineV("4,5");
    // Still 1, requested, because no frame has run since the call; the drawing pass would make it
    // 2.
    EXPECT_EQ(tavo.LineV[4][5], 1);
}

TEST_F(MatchScreen, EveryLineControlCanBeTappedAtItsCentreAndCarriesItsOwnAddress)
{
    start();
    // 5 x 6 vertical and 6 x 5 horizontal controls, 60 in all.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            Vec2 where;
            EXPECT_EQ(host.engine.scene().ui().tapTarget(cellName("LineV", r, c), where), "");
        }
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            Vec2 where;
            EXPECT_EQ(host.engine.scene().ui().tapTarget(cellName("LineH", r, c), where), "");
        }
    // Each control requests exactly its own cell.
    ASSERT_TRUE(host.tap("LineV_3_5"));
    // Together with the count of 1 below, this shows that the control wrote its own cell and no
    // other.
    EXPECT_EQ(tavo.LineV[3][5], 2);
    EXPECT_EQ(drawnLines(tavo), 1);
}

TEST_F(MatchScreen, TheScreenStartsWithFourDifferentSpecialBoxesAndTheBombMarkerOnTheFirst)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        // A new record each round, so that no layout carries over from the previous seed. It is
        // assigned in place, which keeps the fixture's reference tavo valid.
        host.world.records = MatchRecords{};
        // Seeded before start(), because the boxes are placed while the screen starts.
        host.engine.random().seed(seed);
        start();
        std::vector<Cell> specials;
        int twos = 0;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                int v = tavo.Box[r][c];
                if (v == 2 || v == 3) specials.push_back({r, c});
                twos += v == 2;
                EXPECT_TRUE(v == 0 || v == 2 || v == 3);
            }
        // Has to be an ASSERT: the loop below indexes four entries.
        ASSERT_EQ(specials.size(), 4u) << "seed " << seed;
        EXPECT_EQ(twos, 1);
        EXPECT_EQ(tavo.pCount, 4);
        // Markers follow row-major order: marker 0 (the bomb) on the first special box.
        for (int i = 0; i < 4; ++i) {
            auto [r, c] = specials[static_cast<std::size_t>(i)];
            EXPECT_EQ(image("Power_" + std::to_string(i)).worldPosition(), box(r, c).worldPosition()) << "seed " << seed;
            EXPECT_TRUE(image("Power_" + std::to_string(i)).active());
        }
        EXPECT_EQ(pictureOf(image("Power_0")), "match/marker_bomb");
    }
}

TEST_F(MatchScreen, AMissingMarkerLeavesItsBoxWithoutOneAndTheOthersOnTheirOwnBoxes)
{
    // Marker i belongs to the i-th special box whatever else the screen lacks, and the marker
    // count is the number of special boxes, so both phones and the computer read one layout.
    start();
    // start() has already placed four boxes; they are removed so that SetPower() can place a new
    // set on an empty board.
    clearMatch(tavo);
    // Hidden first, so a marker found active later was switched on by SetPower() and not left over
    // from start().
    for (Image* m : game().mPower) m->setActive(false);
    // Kept aside because the slot is about to be emptied, while the image itself still has to be
    // checked at the end.
    Image* missing = game().mPower[1];
    const Vec2 missingWasAt = missing->worldPosition();
    game().mPower[1] = nullptr;
    game().SetPower();
    std::vector<Cell> specials;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (tavo.Box[r][c] == 2 || tavo.Box[r][c] == 3) specials.push_back({r, c});
    ASSERT_EQ(specials.size(), 4u);
    EXPECT_EQ(tavo.pCount, 4);
    // Marker 1 is left out. Markers 2 and 3 must stay on the third and fourth boxes and not move
    // up to fill the gap.
    for (int i : {0, 2, 3}) {
        auto [r, c] = specials[static_cast<std::size_t>(i)];
        EXPECT_EQ(image("Power_" + std::to_string(i)).worldPosition(), box(r, c).worldPosition()) << "marker " << i;
        EXPECT_TRUE(image("Power_" + std::to_string(i)).active()) << "marker " << i;
    }
    EXPECT_FALSE(missing->active());
    EXPECT_EQ(missing->worldPosition(), missingWasAt);
}

TEST_F(MatchScreen, AStaleBoardIsClearedAtTheStartInsteadOfHangingThePlacement)
{
    // A full board left behind: placement would find no free box for the specials.
    for (auto& row : tavo.Box)
        for (auto& v : row) v = 1;
    for (auto& row : tavo.LineV)
        for (auto& v : row) v = 2;
    for (auto& row : tavo.LineH)
        for (auto& v : row) v = 2;
    tavo.score1 = 9;
    tavo.score2 = 17;
    start();
    EXPECT_EQ(drawnLines(tavo), 0);
    EXPECT_EQ(takenBoxes(tavo), 0);
    EXPECT_EQ(tavo.pCount, 4);
    EXPECT_EQ(tavo.score1, 0);
    EXPECT_EQ(tavo.score2, 0);
    // Clearing leaves one line in the log, which the test of an early tap also relies on.
    EXPECT_EQ(host.log.count(LogLevel::Info, "still held the last match"), 1);
}

TEST_F(MatchScreen, ScoreTextsFollowTheRecordWithAMinusSignBelowZero)
{
    start();
    tavo.score1 = -1;
    tavo.score2 = 12;
    // The texts are refreshed by a frame, not by writing the score.
    host.frames(1);
    EXPECT_EQ(text("ScoreP1"), "-1");
    EXPECT_EQ(text("ScoreP2"), "12");
}

TEST_F(MatchScreen, TheTurnHighlightsFollowTheTurn)
{
    start();
    EXPECT_TRUE(image("SelBgP1").active());
    EXPECT_FALSE(image("SelBgP2").active());
    tavo.mTurn = PlayerTurn::player2;
    host.frames(1);
    EXPECT_FALSE(image("SelBgP1").active());
    EXPECT_TRUE(image("SelBgP2").active());
}

TEST_F(MatchScreen, TheComputerPassesForAGuestOnlyWhenThePlayerAskedForAnOnlineMatch)
{
    struct Case {
        int multi;
        bool guestName;
    };
    for (Case k : {Case{1, true}, Case{2, false}, Case{0, false}, Case{7, false}}) {
        // Guest names are random, so one seed would prove little about their form.
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            host.world.records = MatchRecords{};
            host.engine.random().seed(seed);
            if (k.multi == 0) host.settings.deleteKey("Multi");
            start(k.multi == 0 ? 0 : k.multi);
            if (k.multi == 0) host.settings.deleteKey("Multi");
            std::string name = text("OppName");
            if (!k.guestName) {
                EXPECT_EQ(name, "Comp") << "Multi " << k.multi;
                continue;
            }
            // Makes sure that something follows the G; std::stoi throws on an empty string.
            ASSERT_GE(name.size(), 2u);
            EXPECT_EQ(name[0], 'G');
            std::string digits = name.substr(1);
            EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), ::isdigit)) << name;
            // No leading zeros: G0 and G4821 pass, G007 does not.
            EXPECT_TRUE(digits == "0" || digits[0] != '0') << name;
            EXPECT_LT(std::stoi(digits), 10000);
        }
    }
}

TEST_F(MatchScreen, ThePlayerIsShownUnderTheRoomServiceNickname)
{
    // Set before start(), so the name is there when the screen first shows it.
    host.rooms.setNickName("G4821");
    start();
    EXPECT_EQ(text("PlayerName"), "G4821");
}

TEST_F(MatchScreen, ATapInTheScreensFirstFrameWaitsForTheMatchToStart)
{
    host.settings.setInt("Multi", 2);
    // Loads the scene directly because start() would also run the first frame, and the tap has to
    // arrive before that.
    ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
    // Input comes first in a frame, before the new screen's components have started.
    Vec2 where;
    ASSERT_EQ(host.engine.scene().ui().tapTarget("LineH_0_0", where), "");
    host.engine.pointerDown(where);
    host.engine.pointerUp(where);
    host.frames(1);
    EXPECT_EQ(drawnLines(tavo), 0);
    // Had the early tap reached the record, the starting match would have found a used board,
    // cleared it and logged this; an empty board alone would not tell the two apart.
    EXPECT_EQ(host.log.count(LogLevel::Info, "still held the last match"), 0);
    // The same tap works one frame later, so the early one was dropped without leaving the input
    // blocked.
    ASSERT_TRUE(host.tap("LineH_0_0"));
    EXPECT_EQ(tavo.LineH[0][0], 2);
}
