#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/rematch/RematchCall.h"
#include "online/rematch/RematchOffer.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/RemoteCall.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "support/OnlinePhones.h"

namespace {

using rematch::Word;

// What the hand-played phone hears on the rematch view.
class CallLog : public NetworkViewHandler {
public:
    void onRemoteCall(const RemoteCall& call) override { calls.push_back(call); }
    bool heard(std::int32_t round, Word word) const
    {
        for (const RemoteCall& c : calls) {
            auto w = rematch::readCall(c);
            if (w && w->round == round && w->word == word) return true;
        }
        return false;
    }
    std::vector<RemoteCall> calls;
};

// The game on its result screen after a whole online match, still in the room with the
// hand-played phone, which speaks the offer's words by hand.
class RematchOfferTest : public OnlinePhones {
protected:
    void toResult(bool gameIsMaster, bool throughRelay = false)
    {
        enter(gameIsMaster, throughRelay);
        if (HasFatalFailure()) return;
        calls = other->rooms.attachView(rematch::kView, callLog);
        online().score1 = 14;
        online().score2 = 12;
        online().ending = Tavo_Array_Multiplayer::Ending::boardFull;
        host.settings.setInt("Version", 1);
        host.settings.setInt("LeaveRoom", 0);
        ASSERT_TRUE(host.engine.loadSceneNow("GameOver"));
        host.frames(1);
        offer = host.engine.scene().findComponent<RematchOffer>();
        ASSERT_NE(offer, nullptr);
        ASSERT_EQ(offer->state(), RematchOffer::State::open);
    }
    void say(std::vector<StreamValue> args, const std::string& method = rematch::kMethod)
    {
        ASSERT_TRUE(other->rooms.callOthers(rematch::kView, method, args));
        other->rooms.sendOutgoingCommands();
        run(20);
    }
    void say(std::int32_t round, Word word) { say(rematch::argsOf({round, word})); }
    std::string status() { return host.findAs<Text>("RematchStatus")->text; }
    int heardTimes(Word word) const
    {
        int n = 0;
        for (const RemoteCall& c : callLog.calls) {
            auto w = rematch::readCall(c);
            n += w && w->word == word;
        }
        return n;
    }

    CallLog callLog;
    Subscription calls;
    RematchOffer* offer = nullptr;
};

TEST_F(RematchOfferTest, BothAskAndTheMasterStartsTheNextMatchInTheSameRoomWithTheOtherSideFirst)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    const std::int32_t objectsBefore = static_cast<std::int32_t>(game.rooms.networkObjects().size());
    ASSERT_TRUE(host.find("Rematch")->activeInHierarchy());
    EXPECT_EQ(status(), "Play again? 20 s");

    say(1, Word::ask);
    EXPECT_EQ(status().rfind("Your opponent wants a rematch!", 0), 0u) << status();
    ASSERT_TRUE(host.tap("Rematch"));
    // The master says go and waits for the other phone to say it starts.
    ASSERT_TRUE(runUntil([&] { return callLog.heard(1, Word::go); }, 120));
    EXPECT_TRUE(callLog.heard(1, Word::ask));
    EXPECT_EQ(offer->state(), RematchOffer::State::agreed);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(status(), "Starting the rematch...");
    say(1, Word::go);
    ASSERT_TRUE(runUntil([&] { return host.sceneName() == "Multiplayer"; }, 60));

    run(10);
    EXPECT_TRUE(game.rooms.isInRoom());
    EXPECT_EQ(game.rooms.currentRoom().name, "Duel");
    // The match plays on with the player objects it had; nothing new is made.
    EXPECT_EQ(static_cast<std::int32_t>(game.rooms.networkObjects().size()), objectsBefore);
    EXPECT_EQ(online().matchesInRoom, 1);
    EXPECT_EQ(online().firstTurn, PlayerTurn::player2);
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    EXPECT_EQ(online().score1, 0);
    EXPECT_EQ(online().score2, 0);
    // New special boxes, placed by this phone, the room master, on an empty board.
    int special = 0, taken = 0;
    for (auto& row : online().Box)
        for (int v : row) {
            special += v == 2 || v == 3;
            taken += v == 1;
        }
    EXPECT_EQ(special, 4);
    EXPECT_EQ(taken, 0);
}

TEST_F(RematchOfferTest, TheOtherPhoneStartsOnTheMastersGoOnlyOnceItHasAsked)
{
    toResult(false);
    ASSERT_FALSE(HasFatalFailure());
    // A go before this phone asked is out of turn.
    say(1, Word::go);
    EXPECT_EQ(offer->state(), RematchOffer::State::open);
    EXPECT_EQ(offer->refusedCalls(), 1);

    ASSERT_TRUE(host.tap("Rematch"));
    ASSERT_TRUE(runUntil([&] { return callLog.heard(1, Word::ask); }, 120));
    EXPECT_EQ(status().rfind("Waiting for your opponent...", 0), 0u) << status();
    say(1, Word::ask);
    say(1, Word::go);
    ASSERT_TRUE(runUntil([&] { return host.sceneName() == "Multiplayer"; }, 60));
    // It says go back as it starts, and again for the first seconds of the match, for a
    // master that may have been away when it was first said.
    for (int i = 0; i < 4 * 60; ++i) run(1);
    EXPECT_GE(heardTimes(Word::go), 3);
    EXPECT_FALSE(callLog.heard(2, Word::go));
    // The room master started the first match; the other side starts this one.
    EXPECT_EQ(online().mTurn, PlayerTurn::player2);
    auto* handler = host.engine.scene().findComponent<GameHandler_Multiplayer>();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->ownTurn(), PlayerTurn::player2);
}

// Words that are refused whole: the offer stands as it was.
struct Refused {
    const char* what;
    std::string method;
    std::vector<StreamValue> args;
};

TEST_F(RematchOfferTest, MalformedWordsAndWordsOfAnotherRoundAreRefusedAndChangeNothing)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<Refused> cases = {
        {"no arguments", rematch::kMethod, {}},
        {"one argument", rematch::kMethod, {std::int32_t{1}}},
        {"three arguments", rematch::kMethod, {std::int32_t{1}, std::int32_t{1}, std::int32_t{1}}},
        {"a text round", rematch::kMethod, {std::string("1"), std::int32_t{1}}},
        {"a float word", rematch::kMethod, {std::int32_t{1}, 1.0f}},
        {"round 0", rematch::kMethod, {std::int32_t{0}, std::int32_t{1}}},
        {"a negative round", rematch::kMethod, {std::int32_t{-5}, std::int32_t{1}}},
        {"word 0", rematch::kMethod, {std::int32_t{1}, std::int32_t{0}}},
        {"word 9", rematch::kMethod, {std::int32_t{1}, std::int32_t{9}}},
        {"an earlier or later round", rematch::kMethod, {std::int32_t{2}, std::int32_t{1}}},
        {"another method", "RematchPlease", {std::int32_t{1}, std::int32_t{1}}},
        // Only the room master says go, and the game is the master here.
        {"go from the other phone", rematch::kMethod, {std::int32_t{1}, std::int32_t{2}}},
    };
    int refusedBefore = offer->refusedCalls();
    for (const Refused& c : cases) {
        say(c.args, c.method);
        EXPECT_EQ(offer->state(), RematchOffer::State::open) << c.what;
        EXPECT_FALSE(offer->otherAsked()) << c.what;
        EXPECT_EQ(host.sceneName(), "GameOver") << c.what;
        EXPECT_EQ(offer->refusedCalls(), refusedBefore + 1) << c.what;
        refusedBefore = offer->refusedCalls();
    }
    EXPECT_TRUE(game.rooms.isInRoom());
    // A well-formed ask from an actor who is not the other player of the match (the room
    // service lets no stranger's call through; the offer does not rely on it).
    RemoteCall stranger{rematch::kView, 99, rematch::kMethod, rematch::argsOf({1, Word::ask})};
    offer->onRemoteCall(stranger);
    EXPECT_FALSE(offer->otherAsked());
    EXPECT_EQ(offer->refusedCalls(), refusedBefore + 1);
    // A proper ask is still taken after all that.
    say(1, Word::ask);
    EXPECT_TRUE(offer->otherAsked());
}

TEST_F(RematchOfferTest, AnAskThatComesAfterTheTwentySecondsFindsTheOfferClosedOnBothPhones)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    host.seconds(20.2);
    run(5);
    EXPECT_EQ(offer->state(), RematchOffer::State::closed);
    EXPECT_EQ(status(), "Time's up: no rematch.");
    EXPECT_FALSE(host.find("Rematch")->activeInHierarchy());
    ASSERT_TRUE(runUntil([&] { return callLog.heard(1, Word::over); }, 120));
    // The other phone's late yes: this phone has left the room and hears nothing.
    EXPECT_FALSE(game.rooms.isInRoom());
    other->rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({1, Word::ask}));
    run(30);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(status(), "Time's up: no rematch.");
    // The menu is the way on, as after every match.
    ASSERT_TRUE(host.tap("Menu"));
    run(2);
    EXPECT_EQ(host.sceneName(), "MainMenu");
}

TEST_F(RematchOfferTest, AnAskAtTheMomentTheOtherLeavesEndsTheOfferWithTheReason)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    // The other phone asks and leaves in the same breath; this phone asks in the same frame.
    other->rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({1, Word::ask}));
    other->rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({1, Word::left}));
    other->rooms.leaveRoom(false);
    other->rooms.sendOutgoingCommands();
    ASSERT_TRUE(host.tap("Rematch"));
    ASSERT_TRUE(runUntil([&] { return offer->state() != RematchOffer::State::open; }, 300));
    run(10);
    EXPECT_EQ(offer->state(), RematchOffer::State::closed);
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_EQ(status(), "Your opponent left.");
    EXPECT_FALSE(game.rooms.isInRoom());
}

TEST_F(RematchOfferTest, TheOtherPhoneThatAskedGivesUpWhenTheMasterNeverAnswers)
{
    toResult(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host.tap("Rematch"));
    // Its own 20 s are over, but the master's may have begun later: it waits a little more.
    host.seconds(20.5);
    EXPECT_EQ(offer->state(), RematchOffer::State::open);
    EXPECT_EQ(status(), "Waiting for your opponent...");
    host.seconds(RematchOffer::kAnswerGrace);
    run(2);
    EXPECT_EQ(offer->state(), RematchOffer::State::closed);
    EXPECT_EQ(status(), "No answer from your opponent.");
    // The ask was said again and again while it waited, for a phone that was away.
    int asks = 0;
    run(30);
    for (const RemoteCall& c : callLog.calls) {
        auto w = rematch::readCall(c);
        asks += w && w->word == Word::ask;
    }
    EXPECT_GE(asks, 3);
}

TEST_F(RematchOfferTest, TheMasterSaysGoAgainUntilTheOtherPhoneStartsAndGivesUpWithoutAnAnswer)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    say(1, Word::ask);
    ASSERT_TRUE(host.tap("Rematch"));
    // Two seconds: the go comes twice a second, each with the round of the offer it answers.
    for (int i = 0; i < 2 * 60; ++i) run(1);
    EXPECT_GE(heardTimes(Word::go), 3);
    EXPECT_FALSE(callLog.heard(2, Word::go));
    EXPECT_EQ(host.sceneName(), "GameOver");
    // The other phone never says it starts (it asked and went away): no match begins alone.
    host.seconds(RematchOffer::kStartWait);
    run(2);
    EXPECT_EQ(offer->state(), RematchOffer::State::closed);
    EXPECT_EQ(status(), "No answer from your opponent.");
    EXPECT_EQ(host.sceneName(), "GameOver");
    EXPECT_FALSE(game.rooms.isInRoom());
}

TEST_F(RematchOfferTest, ADropDuringTheOfferIsWaitedOutAndTheRematchStillStarts)
{
    toResult(false, true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host.tap("Rematch"));
    ASSERT_TRUE(runUntil([&] { return callLog.heard(1, Word::ask); }, 120));
    // This phone's network goes for a moment; the master's ask meanwhile finds nobody.
    relay->setOffline(true);
    relay->cut();
    ASSERT_TRUE(runUntil([&] { return !game.rooms.isInRoom(); }, 300));
    EXPECT_EQ(offer->state(), RematchOffer::State::open);
    EXPECT_EQ(status(), "Reconnecting...");
    other->rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({1, Word::ask}));
    run(30);
    relay->setOffline(false);
    ASSERT_TRUE(runUntil([&] { return game.rooms.isInRoom(); }, 600));
    // Back in the room, this phone says its ask again; the master, hearing it, asks too.
    const int asksBefore = heardTimes(Word::ask);
    ASSERT_TRUE(runUntil([&] { return heardTimes(Word::ask) > asksBefore; }, 120));
    EXPECT_EQ(offer->state(), RematchOffer::State::open);
    // The master's ask comes after what the room kept of its stream while this phone was
    // away, which the client hands over a bounded amount a frame.
    ASSERT_TRUE(other->rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({1, Word::ask})));
    ASSERT_TRUE(runUntil([&] { return offer->otherAsked(); }, 600));
    say(1, Word::go);
    ASSERT_TRUE(runUntil([&] { return host.sceneName() == "Multiplayer"; }, 60));
    EXPECT_TRUE(game.rooms.isInRoom());
}

TEST_F(RematchOfferTest, TheMasterHoldsItsGoWhileTheOtherPhoneIsAway)
{
    toResult(true);
    ASSERT_FALSE(HasFatalFailure());
    say(1, Word::ask);
    // The other phone's connection dies without a word: its place is kept for a rejoin.
    killHand();
    const auto away = [&] {
        for (const RoomPlayer& p : game.rooms.currentRoom().players)
            if (!p.isLocal && p.isInactive) return true;
        return false;
    };
    ASSERT_TRUE(runUntil(away, 600));
    ASSERT_TRUE(host.tap("Rematch"));
    run(120);
    EXPECT_EQ(offer->state(), RematchOffer::State::open);
    EXPECT_EQ(host.sceneName(), "GameOver");
    // Nobody came back within the 20 s.
    host.seconds(20);
    run(2);
    EXPECT_EQ(offer->state(), RematchOffer::State::closed);
    EXPECT_EQ(status(), "Time's up: no rematch.");
}

TEST_F(RematchOfferTest, LeavingTheResultScreenTellsTheOtherPhoneAndLeavesTheRoom)
{
    toResult(false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host.tap("Menu"));
    run(2);
    EXPECT_EQ(host.sceneName(), "MainMenu");
    ASSERT_TRUE(runUntil([&] { return callLog.heard(1, Word::left); }, 120));
    EXPECT_FALSE(game.rooms.isInRoom());
    EXPECT_EQ(online().matchesInRoom, 0);
}

TEST_F(RematchOfferTest, NoOfferWhenTheMatchEndedBecauseAPlayerLeft)
{
    enter(true);
    ASSERT_FALSE(HasFatalFailure());
    online().ending = Tavo_Array_Multiplayer::Ending::opponentLeft;
    host.settings.setInt("Version", 1);
    ASSERT_TRUE(host.engine.loadSceneNow("GameOver"));
    run(5);
    auto* offer = host.engine.scene().findComponent<RematchOffer>();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->state(), RematchOffer::State::none);
    EXPECT_FALSE(host.find("Rematch")->activeInHierarchy());
    EXPECT_FALSE(game.rooms.isInRoom());
}

}  // namespace
