#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "support/CuttableRelay.h"
#include "support/HeadlessHost.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

// The other phone, played by hand: its networked player writes whatever update the test
// puts in next, and records what the game's player writes.
class HandPlayer : public NetworkViewHandler {
public:
    void onSerializeView(StateStream& stream, std::int32_t) override;
    void onRemoteCall(const RemoteCall& call) override { calls.push_back(call); }
    std::vector<StreamValue> next;
    std::vector<RemoteCall> calls;  // the game's remote calls, in order
    int writes = 0;
    std::vector<std::vector<StreamValue>> received;
};

// One update as the hand-played phone writes it: score, user id "null", no chat, the line
// message, the event code, half the turn time left and the pause flag (not paused unless
// asked); the room master's 25 boxes come after.
std::vector<StreamValue> handUpdate(const std::string& line, std::int32_t code = 0, std::int32_t score = 0,
                                    bool paused = false);
// The same with the room master's 25 box values.
std::vector<StreamValue> handUpdateWithBoxes(const std::string& line, const std::vector<std::int32_t>& boxes,
                                             std::int32_t code = 0, std::int32_t score = 0);

// The game on the headless host on the "Multiplayer" screen, in room "Duel" of a real
// tavo-rooms on loopback with a hand-played other phone.
class OnlinePhones : public ::testing::Test {
protected:
    // The game is the room master when gameIsMaster, else the hand-played phone is. With
    // throughRelay the game reaches the server through a relay the test can cut.
    void enter(bool gameIsMaster, bool throughRelay = false);

    std::int32_t handObject();
    // Frames of the game and polls of the hand-played phone until done() or the frames run out.
    bool runUntil(const std::function<bool()>& done, int frames = 600);
    void run(int frames) { runUntil([] { return false; }, frames); }
    // Sends one update from the hand-played phone, waits until it has gone, then runs frames.
    void sendFor(std::vector<StreamValue> u, int frames);
    // Whether the game has written an update with this event code.
    bool gameSent(std::int32_t code) const;
    // The hand-played phone's connection ends without a word, as when the phone dies.
    void killHand();

    struct Hand : TestClient {
        Hand() : TestClient("Guest") {}
        HandPlayer hand;
    };

    // The server keeps a dropped player's place as the deployed one does.
    static ServerConfig serverConfig()
    {
        ServerConfig c = TestServer::quickConfig();
        c.rejoinWindow = std::chrono::seconds(22);
        return c;
    }
    TestServer server{serverConfig()};
    std::unique_ptr<CuttableRelay> relay;
    // The room client outlives the screens, as in the app, whose screens end first.
    TestClient game{"Master"};
    HeadlessHost host;
    std::unique_ptr<Hand> other = std::make_unique<Hand>();
    Subscription view;
    Subscription gameView;
    GameHandler_Multiplayer* handler = nullptr;
    Tavo_Array_Multiplayer& online() { return host.world.records.online; }
};
