/*
 * Drives UIhandler's create, join and leave actions through a real WebSocketRoomClient against a
 * TestServer, and checks which screen the app ends on. SetUp registers two screens, loads the
 * first and waits for the connection. From then on nothing moves by itself: each wait goes through
 * run(), which steps the host's frames and polls the second player's client until its condition
 * holds.
 */
#include <gtest/gtest.h>

#include "matchmaking/common/RoomSceneFollower.h"
#include "matchmaking/private/UIhandler.h"
#include "platform/engine/Scene.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/ui/InputField.h"
#include "support/HeadlessHost.h"
#include "support/Polling.h"
#include "support/TestClient.h"

namespace {

// The plain room panel on an app of two screens of its own: the first with the panel's
// fields, the second the one a room leads to.
class UIhandlerPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.services.rooms = &rooms;
        // run() polls only the other player's client, so this poller is what lets the host's
        // frames carry the panel's own room traffic.
        host.engine.addPoller([this] { rooms.poll(); });
        auto screen = [](Scene& s) {
            auto& ui = s.add<UIhandler>();
            ui.createRoomTF = &s.ui().root().add<InputField>("CreateRoomTF");
            ui.joinRoomTF = &s.ui().root().add<InputField>("JoinRoomTF");
            s.add<RoomSceneFollower>();
        };
        host.engine.registerScene("Rooms", screen);
        host.engine.registerScene("InRoom", screen);
        ASSERT_TRUE(host.engine.loadSceneNow("Rooms"));
        rooms.setGameVersion("1");
        rooms.connect(RoomServiceConfig{server.url(), "", "", ""});
        ASSERT_TRUE(run([&] { return rooms.isConnected(); }));
    }
    bool run(const std::function<bool()>& done)
    {
        return pollUntil({&other.rooms}, [&] {
            host.frames(1);
            return done();
        });
    }
    // Looked up again on each call, because a change of screen brings another scene with its own
    // UIhandler.
    UIhandler& panel() { return *host.engine.scene().findComponent<UIhandler>(); }

    TestServer server;
    RecordingLog roomLog;
    // Declared before host, so it is destroyed after it: host keeps a pointer to this client and a
    // poller that calls it.
    WebSocketRoomClient rooms{roomLog};
    HeadlessHost host{1, false};
    TestClient other{"Other"};
};

TEST_F(UIhandlerPanel, ARoomByTypedNameLeadsToTheSecondScreenAndLeavingBackToTheFirst)
{
    host.findAs<InputField>("CreateRoomTF")->setText("Den");
    panel().OnClick_CreateRoom();
    ASSERT_TRUE(run([&] { return host.sceneName() == "InRoom"; }));
    EXPECT_EQ(rooms.currentRoom().name, "Den");
    EXPECT_EQ(rooms.currentRoom().maxPlayers, 2);

    ASSERT_TRUE(other.connect(server));
    ASSERT_TRUE(other.join("Den"));
    // Two players are in the room but the list holds one entry, so the local player is not in it.
    ASSERT_TRUE(run([&] { return panel().playerInfo.size() == 1; }));
    EXPECT_EQ(panel().playerInfo[0].nickName, "Other");

    panel().LeaveRoom();
    ASSERT_TRUE(run([&] { return host.sceneName() == "Rooms"; }));
    EXPECT_FALSE(rooms.isInRoom());
}

TEST_F(UIhandlerPanel, AFailedJoinIsLoggedWithItsCodeAndMessage)
{
    host.findAs<InputField>("JoinRoomTF")->setText("Nowhere");
    panel().OnClick_JoinRoom();
    ASSERT_TRUE(run([&] { return host.log.count(LogLevel::Info, "RoomFailed ") == 1; }));
    EXPECT_EQ(host.log.count(LogLevel::Info, "RoomFailed " + std::to_string(static_cast<int>(ReturnCode::RoomNotFound)) +
                                                 " Message "),
              1);
    EXPECT_EQ(host.sceneName(), "Rooms");
}

}  // namespace
