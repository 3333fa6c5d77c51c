#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "matchmaking/random/DelayStartLobbyController.h"
#include "matchmaking/random/DelayStartWaitingRoomController.h"
#include "platform/engine/Random.h"
#include "platform/ui/Text.h"
#include "Phone.h"
#include "support/Polling.h"
#include "support/TestClient.h"

namespace {

using Controller = DelayStartWaitingRoomController;

class RandomMatchmaking : public ::testing::Test {
protected:
    // Taps Random on the mode selection and runs until the phone waits in a room.
    void searchUntilWaiting(Phone& phone, std::initializer_list<Phone*> all)
    {
        phone.openModeSelection();
        ASSERT_TRUE(phone.host.tap("Random"));
        ASSERT_TRUE(runUntil(all, [&] { return phone.scene() == "DelayStartWaitingRoomDemo"; })) << dump(phone);
    }
    static std::string dump(Phone& p)
    {
        std::string out;
        for (const auto& l : p.host.log.lines()) out += l + "\n";
        for (const auto& l : p.roomLog.lines()) out += "rooms| " + l + "\n";
        return out;
    }
    Controller* waitingRoom(Phone& phone) { return phone.host.engine.scene().findComponent<Controller>(); }
    // Each phone plays through its own world's sound player, though two live in one process.
    bool searchingSoundOn(Phone& p) { return p.host.world.sound.mSerchingPlayer->isPlaying(); }

    TestServer server;
    Phone a{server, 11, "Ann"};
    Phone b{server, 22, "Bob"};
};

TEST_F(RandomMatchmaking, TwoStrangersMeetAndBothStartTheOnlineMatch)
{
    searchUntilWaiting(a, {&a});
    EXPECT_TRUE(a.rooms.isMasterClient());
    EXPECT_EQ(a.host.findAs<Text>("PlayerCount")->text, "1:2");
    searchUntilWaiting(b, {&a, &b});
    EXPECT_EQ(b.rooms.currentRoom().name, a.rooms.currentRoom().name);

    ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.scene() == "Multiplayer" && b.scene() == "Multiplayer"; }));
    for (Phone* p : {&a, &b}) {
        EXPECT_EQ(p->host.settings.getInt(SettingKeys::Multi), 1);
        EXPECT_TRUE(p->visited("DelayStartMenuDemo"));
        EXPECT_FALSE(p->visited("SampleScene"));
    }
    // The master closed the room before the match: nobody else walks in. (The server's
    // word on it may come a few frames after the screens have changed.)
    EXPECT_TRUE(runUntil({&a, &b}, [&] { return !a.rooms.currentRoom().open && !b.rooms.currentRoom().open; }, 600));
    // Both networked players exist on both phones.
    EXPECT_TRUE(runUntil({&a, &b}, [&] { return a.rooms.networkObjects().size() == 2 && b.rooms.networkObjects().size() == 2; }));
}

TEST_F(RandomMatchmaking, ALonePlayerPlaysTheComputerAfterAboutNineteenSeconds)
{
    searchUntilWaiting(a, {&a});
    const double entered = a.host.engine.time().time;
    Controller* room = waitingRoom(a);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(runUntil({&a}, [&] { return a.host.sceneName() == "DelayStartWaitingRoomDemo" && a.host.engine.time().time - entered > 5; }));
    // Alone, the countdown stands at its start value and the searching sound plays.
    EXPECT_EQ(a.host.findAs<Text>("Countdown")->text, "10");
    EXPECT_TRUE(searchingSoundOn(a));

    ASSERT_TRUE(runUntil({&a}, [&] { return a.scene() == "SampleScene"; }, 2400));
    const double waited = a.host.engine.time().time - entered;
    EXPECT_NEAR(waited, 19.0, 0.1);
    EXPECT_FALSE(searchingSoundOn(a));
    EXPECT_EQ(a.host.settings.getInt(SettingKeys::Multi), 1);
    a.host.frames(1);  // the match screen's first frame names the opponent
    // The computer plays under a guest-style name, not as the computer, and the match keeps
    // the chat of an online one.
    EXPECT_NE(a.host.findAs<Text>("OppName")->text, "Comp");
    ASSERT_NE(a.host.find("Chat"), nullptr);
    EXPECT_TRUE(a.host.find("Chat")->activeInHierarchy());
    // The room went with the fall-back: a stranger searching now gets a room of their own.
    ASSERT_TRUE(runUntil({&a}, [&] { return !a.rooms.isInRoom(); }, 200));
    searchUntilWaiting(b, {&a, &b});
    EXPECT_EQ(b.rooms.currentRoom().playerCount(), 1);
}

TEST_F(RandomMatchmaking, TheMasterSendsItsCountdownToANewcomer)
{
    searchUntilWaiting(a, {&a});
    // A hand-played stranger joins the game's room and listens on the waiting room's view.
    struct Listener : NetworkViewHandler {
        void onRemoteCall(const RemoteCall& call) override { calls.push_back(call); }
        std::vector<RemoteCall> calls;
    } listener;
    TestClient stranger("Stranger");
    ASSERT_TRUE(stranger.connect(server));
    ASSERT_TRUE(stranger.join(a.rooms.currentRoom().name));
    Subscription view = stranger.rooms.attachView(Controller::kViewId, listener);
    ASSERT_TRUE(runUntil({&a}, [&] { return !listener.calls.empty(); }, 600, [&] { stranger.rooms.poll(); }))
        << dump(a) << [&] { std::string o; for (auto& l : stranger.log.lines()) o += "stranger| " + l + "\n"; for (auto& e : stranger.events.events) o += "ev| " + e + "\n"; return o; }();
    ASSERT_EQ(listener.calls[0].method, "RPC_SyncTimer");
    ASSERT_TRUE(listener.calls[0].isFloat(0));
    // Alone until then, the master's countdown stood at its start value.
    EXPECT_FLOAT_EQ(listener.calls[0].floatArg(0), 10.0f);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(RandomMatchmaking, ANewcomerTakesTheMastersCountdownAndOnlyWaitsAtZero)
{
    // The stranger made the room first and is its master; the game joins it at random.
    TestClient master("Master");
    ASSERT_TRUE(master.connect(server));
    ASSERT_TRUE(master.create("Room77", RoomOptions{true, true, 2}));
    auto poll = [&] { master.rooms.poll(); };
    a.openModeSelection();
    ASSERT_TRUE(a.host.tap("Random"));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.scene() == "DelayStartWaitingRoomDemo"; }, 3000, poll));
    EXPECT_FALSE(a.rooms.isMasterClient());
    Controller* room = waitingRoom(a);
    ASSERT_NE(room, nullptr);
    ASSERT_TRUE(runUntil({&a}, [&] { return room->readyToStart; }, 600, poll));

    ASSERT_TRUE(master.rooms.callOthers(Controller::kViewId, "RPC_SyncTimer", {2.5f}));
    ASSERT_TRUE(runUntil({&a}, [&] { return room->notFullRoomTimer == 2.5f; }, 600, poll));
    // Full room: the shown countdown follows the full-room countdown, lowered to 2.5.
    EXPECT_LE(room->fullRoomTimer, 2.5f);
    EXPECT_NEAR(room->timerToStartGame, room->fullRoomTimer, 1e-6);

    // A larger time than its own full-room countdown leaves that countdown alone.
    const float before = room->fullRoomTimer;
    ASSERT_TRUE(master.rooms.callOthers(Controller::kViewId, "RPC_SyncTimer", {9.0f}));
    ASSERT_TRUE(runUntil({&a}, [&] { return room->notFullRoomTimer == 9.0f; }, 600, poll));
    EXPECT_LT(room->fullRoomTimer, before);

    // At zero the newcomer stops its sound and waits for the master, who never starts.
    ASSERT_TRUE(runUntil({&a}, [&] { return room->startingGame; }, 1200, poll));
    EXPECT_FALSE(searchingSoundOn(a));
    runUntil({&a}, [] { return false; }, 120, poll);
    EXPECT_EQ(a.scene(), "DelayStartWaitingRoomDemo");
    EXPECT_TRUE(master.rooms.currentRoom().open);
}

TEST_F(RandomMatchmaking, CancelInTheWaitingRoomEndsOnTheMainMenuDisconnected)
{
    searchUntilWaiting(a, {&a});
    ASSERT_TRUE(a.host.tap("DelayCancel"));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.scene() == "MainMenu"; }));
    EXPECT_TRUE(runUntil({&a}, [&] { return !a.rooms.isConnected(); }, 300));
    EXPECT_FALSE(searchingSoundOn(a));
}

TEST_F(RandomMatchmaking, TheBackKeyInTheWaitingRoomCancelsToo)
{
    searchUntilWaiting(a, {&a});
    a.host.device.setBackKeyHeld(true);
    a.host.frames(2);
    a.host.device.setBackKeyHeld(false);
    ASSERT_TRUE(runUntil({&a}, [&] { return a.scene() == "MainMenu"; }));
    EXPECT_FALSE(a.rooms.isConnected());
}

TEST_F(RandomMatchmaking, CancelWhileSearchingStopsAndStartSearchesAgain)
{
    a.openModeSelection();
    ASSERT_TRUE(a.host.tap("Random"));
    // Cancel at once, before any room has been found or made.
    ASSERT_TRUE(runUntil({&a}, [&] { return a.host.find("DelayCancel") && a.host.find("DelayCancel")->activeInHierarchy(); }));
    ASSERT_TRUE(a.host.tap("DelayCancel"));
    runUntil({&a}, [] { return false; }, 120);
    EXPECT_EQ(a.scene(), "DelayStartMenuDemo");
    EXPECT_FALSE(a.rooms.isInRoom());
    EXPECT_TRUE(a.host.find("DelayStart")->activeInHierarchy());
    ASSERT_TRUE(a.host.tap("DelayStart"));
    EXPECT_TRUE(runUntil({&a}, [&] { return a.scene() == "DelayStartWaitingRoomDemo"; }));
}

TEST_F(RandomMatchmaking, ATakenRoomNameIsRetriedWithNewNamesAfterGrowingPauses)
{
    a.openModeSelection();
    ASSERT_TRUE(a.host.tap("Random"));
    ASSERT_EQ(a.scene(), "DelayStartMenuDemo");
    // The same generator draws the same numbers: take the first three names beforehand.
    Random copy = a.host.engine.random();
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) names.push_back("Room" + std::to_string(copy.range(0, 10000)));
    TestClient t1("T1"), t2("T2"), t3("T3");
    for (auto [client, name] : {std::pair{&t1, names[0]}, {&t2, names[1]}, {&t3, names[2]}}) {
        ASSERT_TRUE(client->connect(server));
        ASSERT_TRUE(client->create(name, RoomOptions{true, false, 2}));  // closed: only the name is taken
    }
    auto* lobby = a.host.engine.scene().findComponent<DelayStartLobbyController>();
    ASSERT_NE(lobby, nullptr);
    std::vector<double> failedAt;
    int seen = 0;
    ASSERT_TRUE(runUntil({&a}, [&] {
        if (a.scene() != "DelayStartMenuDemo") return true;
        if (lobby->createFailures() > seen) {
            seen = lobby->createFailures();
            failedAt.push_back(a.host.engine.time().time);
        }
        return false;
    }, 3000, [&] { pollRounds({&t1.rooms, &t2.rooms, &t3.rooms}, 1); }));
    EXPECT_EQ(a.rooms.currentRoom().name, names[3]);
    EXPECT_EQ(a.host.log.count(LogLevel::Info, "Failed to create room... trying again"), 3);
    ASSERT_EQ(failedAt.size(), 3u);
    // Pauses of 0.1 s, then 0.2 s, at least, between the tries: never a tight loop.
    EXPECT_GE(failedAt[1] - failedAt[0], 0.1 - 1e-9);
    EXPECT_GE(failedAt[2] - failedAt[1], 0.2 - 1e-9);
}

}  // namespace
