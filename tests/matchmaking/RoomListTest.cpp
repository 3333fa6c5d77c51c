/*
 * Drives the room list screen in two ways. In one, entries are handed straight to the controller.
 * In the other, phones, protocol clients or bare sockets work through a running room server. Both
 * read back what the player would see: which rows are active, their texts, the count line and the
 * message line. Waits go through runUntil, which drives the phones it is given, so other clients
 * have to be polled alongside. The longer fixtures build on RoomList and change only the server's
 * limits and the number of rooms, to follow the list as it fetches page after page while it is
 * scrolled.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/SettingKeys.h"
#include "matchmaking/lobby/CustomMatchmakingLobbyController.h"
#include "matchmaking/lobby/RoomButton.h"
#include "protocol/ProtocolLimits.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "Phone.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"

namespace {

// Capacity is fixed at 2, so a count of 2 means a full room. The removed flag keeps its default,
// and a test that needs it sets it by hand.
RoomListEntry room(const std::string& name, int players, bool open = true, bool visible = true)
{
    RoomListEntry r;
    r.name = name;
    r.playerCount = players;
    r.maxPlayers = 2;
    r.open = open;
    r.visible = visible;
    return r;
}

// The list on its own, fed by hand: the room list screen with no room service behind it.
class RoomListUpdates : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so tests may use lobby without a null
    // check. The connected callback is called by hand because no service is there to do it.
    void SetUp() override
    {
        ASSERT_TRUE(host.engine.loadSceneNow("CustomMatchmakingLobby"));
        lobby = host.engine.scene().findComponent<CustomMatchmakingLobbyController>();
        ASSERT_NE(lobby, nullptr);
        lobby->onConnectedToMaster("");
    }
    // Runs one frame before reading, so the rows reflect the last update or scroll. Rows without a
    // room stay in rows() but are inactive, and are left out.
    std::vector<std::string> shownNames()
    {
        host.frames(1);
        std::vector<std::string> names;
        for (RoomButton* b : lobby->rows())
            if (b->node->active()) names.push_back(b->nameText->text);
        return names;
    }
    HeadlessHost host;
    // Borrowed from the scene that host loaded, so it is valid only while that scene is.
    CustomMatchmakingLobbyController* lobby = nullptr;
};

TEST_F(RoomListUpdates, EachRoomHasOneRowAndLeavesWhenEmptyClosedOrHidden)
{
    // A comes twice in one update. The later entry takes the place of the earlier one and goes to
    // the end, which gives B, C, A and not A, B, C. C is full at 2 of 2 and still keeps its row.
    lobby->OnRoomListUpdate({room("A", 1), room("B", 1), room("C", 2), room("A", 1)});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(host.findAs<Text>("RoomRow1Size")->text, "2/2");
    // Two rooms go in one update, each taking its own row: one emptied, one closed.
    lobby->OnRoomListUpdate({room("B", 0), room("C", 2, false)});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"A"}));
    lobby->OnRoomListUpdate({room("A", 1, true, false)});
    EXPECT_TRUE(shownNames().empty());
    EXPECT_EQ(host.findAs<Text>("RoomCountText")->text, "No open rooms yet - make one!");
    // Still has a player and is open and visible, so in the second update only the removed flag
    // can take it off the list.
    RoomListEntry gone = room("D", 1);
    lobby->OnRoomListUpdate({gone});
    gone.removed = true;
    lobby->OnRoomListUpdate({gone});
    EXPECT_TRUE(shownNames().empty());
}

TEST_F(RoomListUpdates, ThousandsOfRoomsKeepABoundedListAndAPageOfRows)
{
    std::vector<RoomListEntry> many;
    for (int i = 0; i < 5000; ++i) many.push_back(room("R" + std::to_string(i), 1));
    lobby->OnRoomListUpdate(many);
    EXPECT_EQ(lobby->roomListings.size(), CustomMatchmakingLobbyController::kMaxListings);
    EXPECT_TRUE(lobby->overflowing());
    const std::vector<std::string> first = shownNames();
    // Every row is in use when the list is longer than the view. The row count follows the view
    // and not the list, hence fewer than 12 rows for thousands of rooms.
    ASSERT_EQ(first.size(), lobby->rows().size());
    EXPECT_EQ(first[0], "R0");
    EXPECT_LT(lobby->rows().size(), 12u);
    // Scrolled down, the same rows show later rooms, at their place in the list.
    auto* view = host.findAs<ScrollView>("RoomScroll");
    // Rooms sit one row height apart, so moving down by 500 rows puts the room at index 500, R500,
    // into the first row.
    view->scrollBy(CustomMatchmakingLobbyController::kRowHeight * 500);
    const std::vector<std::string> later = shownNames();
    EXPECT_EQ(later[0], "R500");
    EXPECT_FLOAT_EQ(lobby->rows()[0]->node->position.y, 500 * CustomMatchmakingLobbyController::kRowHeight);
    // A listed room that empties frees a place: a new room can be listed again.
    lobby->OnRoomListUpdate({room("R3", 0), room("Fresh", 1)});
    // Looked up in the listings and not in the rows, because the view is still scrolled far from
    // both rooms.
    EXPECT_NE(lobby->roomListings.find("Fresh"), nullptr);
    EXPECT_EQ(lobby->roomListings.find("R3"), nullptr);
}

TEST_F(RoomListUpdates, TheSizeFieldNeverChangesTheRoomSizeOfANewRoom)
{
    host.findAs<InputField>("RoomSizeInput")->setText("5");
    EXPECT_EQ(lobby->roomSize, 5);
    host.findAs<InputField>("RoomSizeInput")->setText("x");
    EXPECT_EQ(lobby->roomSize, 5);  // not a number: kept, with a log line
    host.findAs<InputField>("RoomNameInput")->setText("Big");
    // Pressing create puts the typed 5 back to 2, whatever the field said.
    lobby->CreateRoomOnClick();
    EXPECT_EQ(lobby->roomSize, 2);
}

// When generated is true the name must fit the made-up pattern; otherwise it must equal stored.
struct NickCase {
    std::string stored;
    bool generated;
};
class LobbyNickName : public ::testing::TestWithParam<NickCase> {};

TEST_P(LobbyNickName, ComesFromTheSettingOrIsMadeUp)
{
    HeadlessHost host;
    // Written before the scene loads, so the name is in place when the screen looks for it. The
    // case without a name leaves the setting unwritten.
    if (!GetParam().stored.empty()) host.settings.setString(SettingKeys::NickName, GetParam().stored);
    ASSERT_TRUE(host.engine.loadSceneNow("CustomMatchmakingLobby"));
    host.engine.scene().findComponent<CustomMatchmakingLobbyController>()->onConnectedToMaster("");
    const std::string shown = host.findAs<InputField>("PlayerNameInput")->text;
    if (GetParam().generated) {
        std::smatch m;
        // The whole text has to match: "Player 7" and "Player 402" pass, "Player 1000" does not.
        ASSERT_TRUE(std::regex_match(shown, m, std::regex("Player ([0-9]{1,3})"))) << shown;
    } else {
        EXPECT_EQ(shown, GetParam().stored);
    }
    // The name in the field and the one given to the room service must not drift apart.
    EXPECT_EQ(host.rooms.nickName(), shown);
    // Typing a name keeps it for the next time.
    host.findAs<InputField>("PlayerNameInput")->setText("Zed");
    EXPECT_EQ(host.settings.getString(SettingKeys::NickName), "Zed");
}

// Test names must be unique within the suite and come from the generated flag alone, so another
// case with the same flag needs a different naming rule.
INSTANTIATE_TEST_SUITE_P(Names, LobbyNickName,
                         ::testing::Values(NickCase{"", true}, NickCase{"Kim", false}),
                         [](const ::testing::TestParamInfo<NickCase>& c) { return c.param.generated ? std::string("Missing") : std::string("Stored"); });

// The room list screen against a real tavo-rooms.
class RoomList : public ::testing::Test {
protected:
    // Takes the config as a parameter so that derived fixtures can start the server with other
    // limits.
    explicit RoomList(ServerConfig config = TestServer::quickConfig()) : server(std::move(config)) {}
    // Goes from mode selection through Friends to the room list. The phone p must itself be in
    // all, or nothing drives it during the waits. A test with other clients passes their polling
    // as between, so that they stay served meanwhile.
    void openList(Phone& p, std::initializer_list<Phone*> all, const std::function<void()>& between = {})
    {
        p.openModeSelection();
        ASSERT_TRUE(p.host.tap("Friends"));
        ASSERT_TRUE(runUntil(all, [&] { return shown(p, "RoomList"); }, 3000, between));
        ASSERT_TRUE(p.host.tap("RoomList"));
        // Waits for both sides: the service has joined the lobby and the screen shows its fields.
        // Either alone could come first.
        ASSERT_TRUE(runUntil(all, [&] { return p.rooms.isInLobby() && shown(p, "PlayerNameInput"); }, 3000, between));
    }
    // A node that does not exist counts as not shown, so this can be polled while a scene is still
    // changing. A node under an inactive parent is not shown either.
    static bool shown(Phone& p, const std::string& name)
    {
        Node* n = p.host.find(name);
        return n && n->activeInHierarchy();
    }
    // Gives an empty string for a missing node, but reads hidden nodes as well. A caller who needs
    // the text to be on screen must also ask shown().
    static std::string text(Phone& p, const std::string& name)
    {
        auto* t = p.host.findAs<Text>(name);
        return t ? t->text : std::string();
    }
    // Declared before the phones because they are built from it; members are destroyed in reverse,
    // so the server also outlives them.
    TestServer server;
    Phone a{server, 41, "Ann"};
    Phone b{server, 42, "Bob"};
};

TEST_F(RoomList, ACreatedRoomShowsAsOneOfTwoAndLeavesWhenItCloses)
{
    TestClient maker("Maker");
    // Connects under the phone's own room version name, so that both look at the same rooms.
    ASSERT_TRUE(maker.connect(server, a.host.deployment.roomVersionName));
    auto poll = [&] { maker.rooms.poll(); };
    openList(a, {&a}, poll);
    // Made after the list is open, so the room has to arrive as an update to a list already on
    // screen.
    ASSERT_TRUE(maker.create("Tavo fans", RoomOptions{true, true, 2}));
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "RoomRow0"); }, 3000, poll));
    EXPECT_EQ(text(a, "RoomRow0Name"), "Tavo fans");
    EXPECT_EQ(text(a, "RoomRow0Size"), "1/2");
    ASSERT_TRUE(maker.rooms.closeRoom());
    ASSERT_TRUE(runUntil({&a}, [&] { return !shown(a, "RoomRow0"); }, 3000, poll));
    EXPECT_EQ(text(a, "RoomCountText"), "No open rooms yet - make one!");
}

TEST_F(RoomList, TheMastersStartTakesBothPhonesToTheMatch)
{
    openList(a, {&a});
    a.host.findAs<InputField>("RoomNameInput")->setText("Duel");
    a.host.findAs<InputField>("RoomSizeInput")->setText("5");
    ASSERT_TRUE(a.host.tap("CreateRoomButton"));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.rooms.isInRoom(); }));
    EXPECT_EQ(a.rooms.currentRoom().maxPlayers, 2);
    // The service can be in the room before the screen has drawn it; this frame lets the panel
    // follow.
    a.host.frames(1);
    EXPECT_TRUE(shown(a, "RoomPanel"));
    EXPECT_FALSE(shown(a, "StartButton"));  // alone: nothing to start yet

    openList(b, {&a, &b});
    // The text alone would also match a hidden row, so the row must be showing too before it is
    // tapped.
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return text(b, "RoomRow0Name") == "Duel" && shown(b, "RoomRow0"); }));
    ASSERT_TRUE(b.host.tap("RoomRow0"));
    ASSERT_TRUE(runUntil({&a, &b}, [&] { return shown(a, "StartButton") && shown(b, "RoomPanel"); }));
    // Both are in the room now, but only the phone that made it gets the start button.
    EXPECT_FALSE(shown(b, "StartButton"));
    EXPECT_EQ(text(a, "PlayerCountText"), "2");
    ASSERT_TRUE(a.host.tap("StartButton"));
    EXPECT_TRUE(runUntil({&a, &b}, [&] { return a.scene() == "Multiplayer" && b.scene() == "Multiplayer"; }));
}

// A refused create leaves the lobby as it is and says why.
TEST_F(RoomList, ARefusedNameLeavesTheLobbyAsItIsWithAMessage)
{
    struct Case {
        const char* typed;
        const char* message;
    };
    TestClient maker("Maker");
    ASSERT_TRUE(maker.connect(server, a.host.deployment.roomVersionName));
    ASSERT_TRUE(maker.create("Duel", RoomOptions{true, false, 2}));  // holds the name, not listed
    auto poll = [&] { maker.rooms.poll(); };
    openList(a, {&a}, poll);
    // The log count runs on across the cases: 1 after the first, 2 after the second. This also
    // proves that each refusal is logged exactly once.
    int refusals = 0;
    for (const Case c : {Case{"Duel", "There is already a room with that name"},
                         // Digits alone are the codes of private rooms.
                         Case{"4821", "Add a letter: numbers are room codes"}}) {
        SCOPED_TRACE(c.typed);
        // Cleared first, or the wait below would end at once on the message of the previous case.
        a.host.findAs<Text>("LobbyMessage")->text.clear();
        a.host.findAs<InputField>("RoomNameInput")->setText(c.typed);
        ASSERT_TRUE(a.host.tap("CreateRoomButton"));
        ASSERT_TRUE(runUntil({&a}, [&] { return !text(a, "LobbyMessage").empty(); }, 3000, poll));
        EXPECT_EQ(text(a, "LobbyMessage"), c.message);
        EXPECT_FALSE(a.rooms.isInRoom());
        EXPECT_EQ(a.host.log.count(LogLevel::Info, "Tried to create a new room but failed"), ++refusals);
    }
}

TEST_F(RoomList, AListedRoomThatFilledUpRefusesTheJoinWithAMessage)
{
    TestClient maker("Maker"), third("Third");
    ASSERT_TRUE(maker.connect(server, a.host.deployment.roomVersionName));
    ASSERT_TRUE(third.connect(server, a.host.deployment.roomVersionName));
    auto poll = [&] { pollRounds({&maker.rooms, &third.rooms}, 1); };
    ASSERT_TRUE(maker.create("Pair", RoomOptions{true, true, 2}));
    openList(a, {&a}, poll);
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "RoomRow0"); }, 3000, poll));
    ASSERT_TRUE(third.join("Pair"));
    // The tap waits until the phone itself shows 2/2. A full room stays in the list and can still
    // be tapped, which is the case tested here.
    ASSERT_TRUE(runUntil({&a}, [&] { return text(a, "RoomRow0Size") == "2/2"; }, 3000, poll));
    ASSERT_TRUE(a.host.tap("RoomRow0"));
    ASSERT_TRUE(runUntil({&a}, [&] { return !text(a, "LobbyMessage").empty(); }, 3000, poll));
    EXPECT_EQ(text(a, "LobbyMessage"), "That room has just filled up");
    EXPECT_FALSE(a.rooms.isInRoom());
    EXPECT_TRUE(shown(a, "LobbyPanel"));
}

TEST_F(RoomList, BackFromARoomReturnsToTheListAndRejoinsTheLobby)
{
    openList(a, {&a});
    a.host.findAs<InputField>("RoomNameInput")->setText("Solo");
    ASSERT_TRUE(a.host.tap("CreateRoomButton"));
    ASSERT_TRUE(runUntil({&a}, [&] { return shown(a, "RoomBack"); }));
    ASSERT_TRUE(a.host.tap("RoomBack"));
    // Checked without a wait: the list is back right after the tap, while rejoining the lobby
    // takes a trip to the server.
    EXPECT_TRUE(shown(a, "PlayerNameInput"));
    ASSERT_TRUE(runUntil({&a}, [&] { return a.rooms.isInLobby(); }));
    EXPECT_FALSE(a.rooms.isInRoom());
}

// A lobby longer than one page of the server's list. The rooms are made by bare protocol
// connections that never read, so the server's idle limit is raised above the test's length.
ServerConfig longListConfig(double pagesPerSecond = 10, double pageBurst = 20)
{
    ServerConfig config = TestServer::quickConfig();
    config.idleTimeout = std::chrono::minutes(5);
    config.pageRequestsPerSecond = pagesPerSecond;
    config.pageRequestBurst = pageBurst;
    return config;
}

class LongRoomList : public RoomList {
protected:
    explicit LongRoomList(ServerConfig config = longListConfig()) : RoomList(std::move(config)) {}

    // The padding makes text order equal number order up to 999: room 3 is "room003" and sorts
    // before "room012". The paging test compares names as strings and depends on this.
    static std::string roomName(int i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "room%03d", i);
        return name;
    }
    // Rooms "room000", "room001", ...: the server lists them in that order.
    void makeRooms(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The last part of the address runs from 1 to 100 and starts over, so connections 0
            // and 100 share one.
            hosts.push_back(std::make_unique<RawSocket>(server.port(), 0, "127.0.2." + std::to_string(1 + i % 100)));
            ASSERT_TRUE(hosts.back()->hello(a.host.deployment.roomVersionName));
            hosts.back()->send(ClientMessage{ClientMessage::CreateRoom{roomName(i), true, true, 2}});
            // Each room is confirmed before the next is asked for. Creating them side by side
            // could mix up the order that the tests count on.
            ASSERT_TRUE(hosts.back()->waitFor(ServerMessage::Op::JoinedRoom)) << roomName(i);
        }
    }
    void openLobby()
    {
        openList(a, {&a});
        // Looked up only now, because the controller and the scroll view belong to the scene that
        // openList has just reached.
        lobby = a.host.engine.scene().findComponent<CustomMatchmakingLobbyController>();
        view = a.host.findAs<ScrollView>("RoomScroll");
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(view, nullptr);
    }
    // The view dragged as far down as the rooms listed so far reach.
    void scrollToEnd()
    {
        // One row more than the whole list, so it reaches the end from wherever the view stands.
        // The frame after it lets the lobby refill its rows and ask for the next page.
        view->scrollBy(CustomMatchmakingLobbyController::kRowHeight * static_cast<float>(lobby->roomListings.size() + 1));
        a.host.frames(1);
    }
    // Runs no frame of its own, unlike the helper of the same name above; callers advance the
    // phone first.
    std::vector<std::string> shownNames()
    {
        std::vector<std::string> names;
        for (RoomButton* b : lobby->rows())
            if (b->node->active()) names.push_back(b->nameText->text);
        return names;
    }
    bool showsRow(const std::string& name)
    {
        for (const std::string& n : shownNames())
            if (n == name) return true;
        return false;
    }
    // Counts the rooms the lobby knows of, most of them without a row on screen.
    std::size_t listed() const { return lobby->roomListings.size(); }

    // Room i was made over hosts[i], and that same connection has to be used to close it.
    std::vector<std::unique_ptr<RawSocket>> hosts;
    CustomMatchmakingLobbyController* lobby = nullptr;
    ScrollView* view = nullptr;
};

TEST_F(LongRoomList, ScrollingToTheEndBringsTheNextPageAndClosedRoomsLeave)
{
    const int page = static_cast<int>(ProtocolLimits::kMaxRoomListEntries);
    // Leaves 12 rooms for the second page, more than the rows in view, so at its end the view can
    // be filled from that page alone.
    const int total = page + 12;
    makeRooms(total);
    openLobby();
    ASSERT_TRUE(runUntil({&a}, [&] { return listed() == static_cast<std::size_t>(page); }));
    // At the top of the list nothing more is asked for, however long the player looks.
    runUntil({&a}, [] { return false; }, 120);
    EXPECT_FALSE(lobby->pagePending());
    EXPECT_TRUE(a.rooms.lobbyHasMoreRooms());
    EXPECT_EQ(listed(), static_cast<std::size_t>(page));
    EXPECT_EQ(text(a, "RoomCountText"), std::to_string(page) + " open rooms so far, more below");
    EXPECT_EQ(shownNames().front(), "room000");

    // Near the end the next page is asked for, once, and the frame goes on while it travels.
    scrollToEnd();
    EXPECT_TRUE(lobby->pagePending());
    // Goes false when the page is asked for, not when it arrives, which keeps later frames from
    // asking again. Here it stays false afterwards, as the second page is the last.
    EXPECT_FALSE(a.rooms.lobbyHasMoreRooms());
    EXPECT_TRUE(showsRow(roomName(page - 1)));
    ASSERT_TRUE(runUntil({&a}, [&] { return listed() == static_cast<std::size_t>(total); }));
    EXPECT_FALSE(lobby->pagePending());
    EXPECT_FALSE(a.rooms.lobbyHasMoreRooms());
    EXPECT_EQ(text(a, "RoomCountText"), std::to_string(total) + " open rooms");

    // The list scrolls on into the second page, down to its last room.
    scrollToEnd();
    const std::vector<std::string> atEnd = shownNames();
    ASSERT_FALSE(atEnd.empty());
    EXPECT_EQ(atEnd.back(), roomName(total - 1));
    EXPECT_GE(atEnd.front(), roomName(page));  // every row in view comes from the second page
    // The first row has been reused for a room of the second page, and its size text must have
    // followed. Each room holds only its maker.
    EXPECT_EQ(text(a, "RoomRow0Size"), "1/2");

    // A room of each page closes: both leave the list, and the rows close up.
    hosts[total - 1]->send(ClientMessage{ClientMessage::CloseRoom{}});
    hosts[3]->send(ClientMessage{ClientMessage::CloseRoom{}});
    ASSERT_TRUE(runUntil({&a}, [&] {
        return !lobby->roomListings.find(roomName(total - 1)) && !lobby->roomListings.find(roomName(3));
    }));
    // The wait above looks at the listings; the rows follow on the next frame.
    a.host.frames(1);
    EXPECT_EQ(listed(), static_cast<std::size_t>(total - 2));
    EXPECT_FALSE(showsRow(roomName(total - 1)));
    EXPECT_EQ(shownNames().back(), roomName(total - 2));
    EXPECT_EQ(a.roomLog.count(LogLevel::Error), 0);
}

// A server that allows one page request now and then: a refused request is asked again a
// moment later, and every page still arrives.
class RationedRoomList : public LongRoomList {
protected:
    // Half a request per second is one every two seconds, and a burst of 1 lets none be saved up.
    RationedRoomList() : LongRoomList(longListConfig(0.5, 1)) {}
};

TEST_F(RationedRoomList, ARefusedPageIsAskedForAgainUntilItComes)
{
    const int page = static_cast<int>(ProtocolLimits::kMaxRoomListEntries);
    // Makes three pages, the last with 4 rooms. The second page uses up the allowance, so the
    // third has to wait.
    const int total = 2 * page + 4;
    makeRooms(total);
    openLobby();
    ASSERT_TRUE(runUntil({&a}, [&] { return listed() == static_cast<std::size_t>(page); }));
    scrollToEnd();
    ASSERT_TRUE(runUntil({&a}, [&] { return listed() == static_cast<std::size_t>(2 * page); }));
    // The third page comes sooner than the server allows: refused at first, then fetched.
    scrollToEnd();
    // Given a longer limit than the other waits, since it spans at least one refusal and the pause
    // before asking again.
    ASSERT_TRUE(runUntil({&a}, [&] { return listed() == static_cast<std::size_t>(total); }, 30000));
    // At least one, because how often the request is refused depends on timing.
    EXPECT_GE(a.roomLog.count(LogLevel::Error, "too many page requests"), 1);
    EXPECT_FALSE(lobby->pagePending());
    scrollToEnd();
    EXPECT_EQ(shownNames().back(), roomName(total - 1));
    EXPECT_EQ(text(a, "RoomCountText"), std::to_string(total) + " open rooms");
}

}  // namespace
