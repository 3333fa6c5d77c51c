/*
 * Plays private matches through the real screens and room client against a test server on
 * loopback: one phone creates a room and shows its code, and another types that code to join.
 * Network results arrive only while frames run, so each step taps a control and then runs the
 * phones until the screen or the room client shows the outcome. Other tests cover a wrong code,
 * the limit on new rooms, the back key, a lost connection and the text of the invitation.
 */
#include <gtest/gtest.h>

#include <string>

#include "matchmaking/private/ButtonHandler.h"
#include "matchmaking/private/PhHandler.h"
#include "platform/engine/Random.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "Phone.h"
#include "support/Polling.h"
#include "support/TestClient.h"

namespace {

class PrivateRoom : public ::testing::Test {
protected:
    // Friends on the mode selection, then runs until the create and join choices show.
    void openPrivateRooms(Phone& phone, std::initializer_list<Phone*> all)
    {
        phone.openModeSelection();
        ASSERT_TRUE(phone.host.tap("Friends"));
        // The list must name every phone in play. A phone polls its room client only as its own
        // frames run, so one left out stops answering the server.
        ASSERT_TRUE(runUntil(all, [&] { return shown(phone, "CreateRoom"); }));
    }
    static bool shown(Phone& p, const std::string& name)
    {
        Node* n = p.host.find(name);
        // A node that does not exist counts as not shown. text() has no such check and needs the
        // node to be there.
        return n && n->activeInHierarchy();
    }
    static std::string text(Phone& p, const std::string& name) { return p.host.findAs<Text>(name)->text; }
    // Looked up afresh in the current scene on each call. The reference must not be kept across a
    // scene change, and a scene without a PhHandler would give a null pointer here.
    PhHandler& handler(Phone& p) { return *p.host.engine.scene().findComponent<PhHandler>(); }

    // Declared before the phones because they take its address when built; being destroyed in
    // reverse order, they are also gone before the server is.
    TestServer server;
    Phone a{server, 31, "Ann"};
    Phone b{server, 32, "Bob"};
};

TEST_F(PrivateRoom, AFriendJoinsByTheSharedCodeAndBothStartTheMatch)
{
    openPrivateRooms(a, {&a});
    ASSERT_TRUE(a.host.tap("CreateRoom"));
    ASSERT_TRUE(runUntil({&a}, [&] { return !handler(a).roomname.empty(); }));
    // roomname is filled as soon as the room exists; the text on the screen may need one more
    // frame to follow.
    a.host.frames(1);
    const std::string code = text(a, "RoomCode");
    EXPECT_EQ(code, a.rooms.currentRoom().name);
    EXPECT_GE(code.size(), 1u);
    EXPECT_LE(code.size(), 4u);
    EXPECT_FALSE(a.rooms.currentRoom().visible);
    EXPECT_EQ(a.rooms.currentRoom().maxPlayers, 2);

    openPrivateRooms(b, {&a, &b});
    ASSERT_TRUE(b.host.tap("JoinRoomScene"));
    ASSERT_TRUE(shown(b, "RoomCodeInput"));
    b.host.findAs<InputField>("RoomCodeInput")->setText(code);
    ASSERT_TRUE(b.host.tap("JoinRoom"));
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return a.scene() == "Multiplayer" && b.scene() == "Multiplayer"; }));
    EXPECT_TRUE(runUntil({&a, &b}, [&] { return a.rooms.networkObjects().size() == 2 && b.rooms.networkObjects().size() == 2; }));
}

TEST_F(PrivateRoom, AWrongCodeStaysInTheInputWithAMessage)
{
    openPrivateRooms(b, {&b});
    ASSERT_TRUE(b.host.tap("JoinRoomScene"));
    // The server is new and holds no rooms, so any code is a wrong one here.
    b.host.findAs<InputField>("RoomCodeInput")->setText("9876");
    ASSERT_TRUE(b.host.tap("JoinRoom"));
    ASSERT_TRUE(runUntil({&b}, [&] { return !text(b, "JoinMessage").empty(); }));
    EXPECT_EQ(text(b, "JoinMessage"), "No room with that code");
    // The typed code stays, so the player can correct it instead of typing it again.
    EXPECT_EQ(b.host.findAs<InputField>("RoomCodeInput")->text, "9876");
    EXPECT_EQ(b.scene(), "CustomMatchmakingMenuDemo");
    EXPECT_FALSE(b.rooms.isInRoom());
    // Corrected, the join goes through.
    TestClient host("Host");
    ASSERT_TRUE(host.connect(server, b.host.deployment.roomVersionName));
    ASSERT_TRUE(host.create("1234", RoomOptions{false, true, 2}));
    // Uses the name the server reports, since the "1234" asked for above need not be the code the
    // room was given.
    b.host.findAs<InputField>("RoomCodeInput")->setText(host.rooms.currentRoom().name);
    ASSERT_TRUE(b.host.tap("JoinRoom"));
    // The plain client has no engine to poll it, so it is polled between the frames.
    EXPECT_TRUE(runUntil({&b}, [&] { return b.scene() == "Multiplayer"; }, 3000, [&] { host.rooms.poll(); }));
}

TEST_F(PrivateRoom, TheCodeShownIsTheOneTheServerDrew)
{
    openPrivateRooms(a, {&a});
    TestClient other("Other");
    ASSERT_TRUE(other.connect(server, a.host.deployment.roomVersionName));
    ASSERT_TRUE(other.create("1234", RoomOptions{false, true, 2}));
    const std::string othersCode = other.rooms.currentRoom().name;

    ASSERT_TRUE(a.host.tap("CreateRoom"));
    // Until the room service has made a room, no code is shown and nothing can be shared.
    EXPECT_EQ(text(a, "RoomCode"), "- - - -");
    EXPECT_FALSE(shown(a, "Share"));
    ASSERT_TRUE(runUntil({&a}, [&] { return !handler(a).roomname.empty(); }, 3000, [&] { other.rooms.poll(); }));
    a.host.frames(1);
    const std::string code = a.rooms.currentRoom().name;
    // Two rooms open at once must not share a code, or a friend could end up in the wrong one.
    EXPECT_NE(code, othersCode);
    EXPECT_EQ(handler(a).roomname, code);
    EXPECT_EQ(text(a, "RoomCode"), code);
    // The game's form of a code: 0 to 9999 in decimal.
    ASSERT_FALSE(code.empty());
    // Checked before the conversions below, because std::stoi throws when the text does not start
    // with a number.
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_LT(std::stoi(code), 10000);
    // Going to a number and back rules out leading zeros: "0042" would come back as "42" and fail.
    EXPECT_EQ(std::to_string(std::stoi(code)), code);
    EXPECT_TRUE(a.rooms.isMasterClient());
}

// An address may make a few private rooms in the guess window: past them the screen says when
// to try again, and shows no code.
TEST(PrivateRoomBudget, PastItTheScreenSaysWhenToTryAgain)
{
    ServerConfig config = TestServer::quickConfig();
    // The first room uses up the whole budget, so the second attempt is the one refused.
    config.privateRoomsPerAddress = 1;
    TestServer server(config);
    Phone a{server, 31, "Ann"};
    a.openModeSelection();
    ASSERT_TRUE(a.host.tap("Friends"));
    auto shownNode = [&](const std::string& name) {
        Node* n = a.host.find(name);
        return n && n->activeInHierarchy();
    };
    ASSERT_TRUE(runUntil({&a}, [&] { return shownNode("CreateRoom"); }));
    // Stays valid for the whole test because the phone never leaves this scene.
    auto* handler = a.host.engine.scene().findComponent<PhHandler>();
    ASSERT_TRUE(a.host.tap("CreateRoom"));
    ASSERT_TRUE(runUntil({&a}, [&] { return !handler->roomname.empty(); }));
    // Leaving does not give the budget back: the server counts rooms made, not rooms still open.
    a.rooms.leaveRoom(false);
    ASSERT_TRUE(runUntil({&a}, [&] { return !a.rooms.isInRoom(); }));

    handler->CreateRoom();
    ASSERT_TRUE(runUntil({&a}, [&] { return !handler->problem().empty(); }));
    // The budget refills over the 10-minute window: one room comes back in 10 minutes.
    EXPECT_EQ(handler->problem(), "Too many new rooms from your network. Try again in 10 minutes.");
    // The first room's code was still held here before the second attempt; a refusal must not
    // leave it on offer.
    EXPECT_TRUE(handler->roomname.empty());
    EXPECT_FALSE(a.rooms.isInRoom());
    a.host.frames(1);
    EXPECT_EQ(a.host.findAs<Text>("RoomCode")->text, "- - - -");
}

TEST_F(PrivateRoom, TheInvitationCarriesTheCodeAndGoesToTheShareSheet)
{
    openPrivateRooms(a, {&a});
    ASSERT_TRUE(a.host.tap("CreateRoom"));
    // The share control appears only once the room has a code, so waiting for it also ensures
    // there is something to send.
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "Share"); }));
    ASSERT_TRUE(a.host.tap("Share"));
    ASSERT_EQ(a.host.share.shared.size(), 1u);
    const std::string code = handler(a).roomname;
    // Written out in full so that a change of wording fails here. The Invitation tests build their
    // text from the handler's own parts and would not notice one.
    const std::string expected = "  Join me for a round of TAVO PUZZLE game using the Private Match CODE " + code +
                                 " .\n  Click On the link to download this awesome , fun game TAVO PUZZLE GAME\n" +
                                 a.host.deployment.storeUrl;
    EXPECT_EQ(a.host.share.shared[0].text, expected);
    EXPECT_EQ(a.host.share.shared[0].subject, "");
    // What a phone would send: the plain-text send intent in its chooser.
    const AndroidShareIntent& intent = a.host.share.intents[0];
    EXPECT_EQ(intent.intentClass, "android.content.Intent");
    EXPECT_EQ(intent.action, "ACTION_SEND");
    EXPECT_EQ(intent.type, "text/plain");
    ASSERT_EQ(intent.extras.size(), 2u);
    // The subject goes along even though it is empty, and the order of the two extras is checked
    // too.
    EXPECT_EQ(intent.extras[0], (std::pair<std::string, std::string>{"EXTRA_SUBJECT", ""}));
    EXPECT_EQ(intent.extras[1], (std::pair<std::string, std::string>{"EXTRA_TEXT", expected}));
    EXPECT_EQ(intent.chooserTitle, "Share Via");
    // The desktop-style notice tells the player where the text went.
    EXPECT_EQ(text(a, "ShareNotice"), "Invitation ready to send");
}

TEST_F(PrivateRoom, TheBackKeyDisconnectsAndReturnsToTheModeSelection)
{
    openPrivateRooms(a, {&a});
    a.host.device.setBackKeyHeld(true);
    // One frame with the key held is enough to be noticed; it is released before the next scene so
    // that it is not read there again.
    a.host.frames(1);
    a.host.device.setBackKeyHeld(false);
    ASSERT_TRUE(runUntil({&a}, [&] { return a.scene() == "GameSelection"; }));
    // Checked without further waiting: by the time the mode selection shows, the connection is
    // already closed.
    EXPECT_FALSE(a.rooms.isConnected());
}

TEST_F(PrivateRoom, ALostConnectionShowsTheConnectControl)
{
    openPrivateRooms(a, {&a});
    ASSERT_TRUE(a.host.tap("CreateRoom"));
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "Share"); }));
    // Stops the server under a phone that is in a room, so the loss reaches the client from
    // outside and not through any control.
    server.stop();
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "DisconnectedScreen"); }));
    EXPECT_FALSE(shown(a, "OnlineBadge"));
    // The code named a room that went with the connection: it is no longer offered.
    EXPECT_FALSE(shown(a, "shareCodePanel"));
    EXPECT_TRUE(handler(a).roomname.empty());
    EXPECT_TRUE(shown(a, "Connect"));
}

// The invitation text as it is put together, for codes of one to four digits.
class Invitation : public ::testing::TestWithParam<const char*> {};

TEST_P(Invitation, PutsTheCodeBetweenABlankAndABlankFullStopLineFeed)
{
    HeadlessHost host;
    ASSERT_TRUE(host.engine.loadSceneNow("CustomMatchmakingMenuDemo"));
    auto* buttons = host.engine.scene().findComponent<ButtonHandler>();
    auto* handler = host.engine.scene().findComponent<PhHandler>();
    // No server is involved: the code is put in by hand, and invitationText() reads it from the
    // handler when called.
    handler->roomname = GetParam();
    const std::string text = buttons->invitationText();
    const std::string code = GetParam();
    // Position 0 means the text begins with this; merely containing it further on would not pass.
    EXPECT_EQ(text.find(buttons->subject + " " + code + " .\n" + buttons->subject1 + "\n"), 0u);
    // Compares the end of the text with the store address. The text must be at least as long as
    // the address, or the subtraction wraps round and substr throws.
    EXPECT_EQ(text.substr(text.size() - host.deployment.storeUrl.size()), host.deployment.storeUrl);
    EXPECT_EQ(buttons->subject.substr(0, 2), "  ");
}

// One code for each length, with both ends of the range: 0 and 9999.
INSTANTIATE_TEST_SUITE_P(Codes, Invitation, ::testing::Values("0", "42", "907", "9999"));

}  // namespace
