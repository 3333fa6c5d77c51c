#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/board/BoardRules.h"
#include "platform/ui/Image.h"
#include "support/OnlinePhones.h"

namespace {

// The game under test is the room master.
class MultiplayerStream : public OnlinePhones {
protected:
    void SetUp() override { enter(true); }
    std::vector<StreamValue> update(const std::string& line, std::int32_t code = 0, std::int32_t score = 0)
    {
        return handUpdate(line, code, score);
    }
    // Bound while the fixture is constructed, before SetUp runs, so the base class must have set
    // other by then and must not replace the object later.
    Hand& guest = *other;
};

TEST_F(MultiplayerStream, TheSameLineMessageIsHandledOnce)
{
    online().mTurn = PlayerTurn::player2;
    host.world.constant.Sound = true;
    host.audio.clearEvents();
    sendFor(update("1,0,0,1"), 40);  // about thirty updates of the same message
    EXPECT_EQ(online().LineH[0][0], 2);
    // Only the draw-line sound plays, and once; the opponent's line makes no other sound.
    int draws = 0;
    for (const auto& e : host.audio.events()) draws += e.kind == RecordingAudioPlayer::Event::Kind::Play && e.clip.find("line") != std::string::npos;
    EXPECT_EQ(draws, 1);
}

// The opponent's seat on this board takes the box its line closes in the opponent's pictures,
// with its badge, while the points and the turn stay as the opponent's updates say.
TEST_F(MultiplayerStream, TheOpponentsLineTakesItsSpecialBoxInItsPicturesWithNoPointsOrTurnOfItsOwn)
{
    online().mTurn = PlayerTurn::player2;
    const auto specials = specialBoxes(online());
    ASSERT_EQ(specials.size(), 4u);
    ASSERT_EQ(online().pCount, 4);
    const auto [r, c] = specials[0];  // the bomb
    online().LineV[r][c] = online().LineV[r][c + 1] = online().LineH[r + 1][c] = 2;
    const std::string line = "1," + std::to_string(r) + "," + std::to_string(c) + ",1";
    sendFor(update(line, 0, 6), 5);
    EXPECT_EQ(online().Box[r][c], 1);
    EXPECT_FALSE(handler->mPower[0]->active());
    run(90);
    Image* box = imageAt(handler->mTavo, r, c);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->picture(), host.assets.picture("match/box_p2_bomb"));
    EXPECT_EQ(imageAt(handler->lineHor, r, c)->picture(), handler->lineHorD) << "this phone's line picture";
    EXPECT_TRUE(handler->mPoint[1]->active()) << "the -1 badge";
    EXPECT_EQ(online().score1, 0);
    EXPECT_EQ(online().score2, 6) << "the opponent's score is the one its update carries";
    EXPECT_EQ(online().mTurn, PlayerTurn::player2) << "the turn changes with the opponent's code 4 only";
}

TEST_F(MultiplayerStream, VerticalAndHorizontalMessagesAreDifferentLines)
{
    online().mTurn = PlayerTurn::player2;
    sendFor(update("0,3,2,1"), 10);
    // The first piece picks the array, 0 for LineV and 1 for LineH, and the next two are the
    // indices. Both messages here name cell 3,2, so only the kind tells them apart.
    EXPECT_EQ(online().LineV[3][2], 2);
    EXPECT_EQ(online().LineH[3][2], 0);
    sendFor(update("1,3,2,1"), 10);
    EXPECT_EQ(online().LineH[3][2], 2);
}

TEST_F(MultiplayerStream, CodeFourThenZerosFlipsTheTurnOnce)
{
    online().mTurn = PlayerTurn::player2;
    // Exactly one update carries the 4, as the writer sends it.
    guest.hand.next = update("null", 4);
    // The 4 must have been written before zeros replace it, or the master would never see it. A
    // second flip during the 30 that follow would hand the turn back to player2.
    ASSERT_TRUE(runUntil([&] { return guest.hand.writes > 0; }));
    guest.hand.next = update("null", 0);
    run(30);
    EXPECT_EQ(online().mTurn, PlayerTurn::player1);
}

TEST_F(MultiplayerStream, TheMasterNeverReadsBoxesAndIgnoresMalformedUpdatesWhole)
{
    int before[5][5];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) before[r][c] = online().Box[r][c];
    auto withBoxes = update("null", 0, 7);
    const StreamValue three = std::int32_t{3};
    withBoxes.insert(withBoxes.end(), 25, three);
    sendFor(withBoxes, 10);
    EXPECT_EQ(online().score2, 7);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(online().Box[r][c], before[r][c]);

    online().mTurn = PlayerTurn::player2;
    const std::vector<std::vector<StreamValue>> bad = {
        update("1,9,0,1", 0, 50),   // a cell outside its array
        update("2,0,0,1", 0, 50),   // no such kind
        update("1,0,0", 0, 50),     // three pieces
        update("1,0,0,1,", 0, 50),  // a trailing comma
        {std::int32_t{50}, std::string("null"), std::int32_t{0}},  // short
        {std::string("50"), std::string("null"), std::int32_t{0}, std::string("null"), std::int32_t{0}, 0.5f,
         std::int32_t{0}},
        {std::int32_t{50}, std::string("null"), std::int32_t{-1}, std::string("null"), std::int32_t{0}, 0.5f,
         std::int32_t{0}},
        {std::int32_t{50}, std::string("null"), std::int32_t{0}, std::string("null"), std::int32_t{0}, 0.5f,
         std::int32_t{2}},  // a pause flag that is neither 0 nor 1
    };
    for (const auto& u : bad) {
        sendFor(u, 8);
        EXPECT_EQ(online().score2, 7);
        EXPECT_EQ(online().LineH[0][0], 0);
    }
}

TEST_F(MultiplayerStream, AGuestSendsNullAsItsUserIdAndTheMasterSendsTheBoxes)
{
    ASSERT_TRUE(runUntil([&] { return !guest.hand.received.empty(); }));
    const auto& u = guest.hand.received.back();
    ASSERT_EQ(u.size(), 32u);
    EXPECT_EQ(std::get<std::string>(u[1]), "null");
    int special = 0;
    EXPECT_EQ(std::get<std::int32_t>(u[6]), 0);  // not paused
    for (std::size_t i = 7; i < 32; ++i) special += std::get<std::int32_t>(u[i]) >= 2;
    EXPECT_EQ(special, 4);
}

TEST_F(MultiplayerStream, ATapInTheOthersTurnDoesNothingAndTheTurnPassesOnlyByCodeFour)
{
    online().mTurn = PlayerTurn::player2;
    ASSERT_TRUE(host.tap("LineH_0_0"));
    EXPECT_EQ(online().LineH[0][0], 0);

    online().mTurn = PlayerTurn::player1;
    ASSERT_TRUE(host.tap("LineH_0_0"));
    EXPECT_EQ(online().LineH[0][0], 2);
    EXPECT_EQ(online().mTurn, PlayerTurn::player1);
    bool sawFour = false;
    ASSERT_TRUE(runUntil([&] {
        // The whole history is searched each time, because the single update with the 4 may no
        // longer be the newest.
        for (const auto& u : guest.hand.received)
            if (u.size() > 4 && std::get<std::int32_t>(u[4]) == 4) sawFour = true;
        return sawFour;
    }, 400));
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
}

}  // namespace
