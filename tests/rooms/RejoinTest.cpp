#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/CuttableRelay.h"
#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using SM = ServerMessage;
using CM = ClientMessage;

ServerConfig withRejoinWindow(std::chrono::milliseconds window)
{
    ServerConfig c = TestServer::quickConfig();
    c.rejoinWindow = window;
    return c;
}

// Scores as the views read them: each writer counts its score up by one per update.
std::vector<std::int32_t> scores(const MatchStreamView& view)
{
    std::vector<std::int32_t> out;
    for (const MatchUpdate& u : view.received) out.push_back(u.score);
    return out;
}

// Every update read once, in order, none missing: 0, 1, 2, ...
bool unbroken(const std::vector<std::int32_t>& s)
{
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != static_cast<std::int32_t>(i)) return false;
    return true;
}

// Two players in room "Duel" streaming to each other; the traveller reaches the server
// through a relay that the test cuts, the stayer directly.
class TwoPlayers : public ::testing::Test {
protected:
    explicit TwoPlayers(std::chrono::milliseconds window = std::chrono::seconds(20)) : server(withRejoinWindow(window)) {}

    void SetUp() override
    {
        relay = std::make_unique<CuttableRelay>(server.port());
        traveller.rooms.setRejoinTime(10);
        traveller.rooms.setSerializationRate(60);
        stayer.rooms.setSerializationRate(60);
        ASSERT_TRUE(traveller.connectTo(relay->url()));
        ASSERT_TRUE(stayer.connect(server));
        ASSERT_TRUE(traveller.create("Duel", RoomOptions{true, true, 2}));
        ASSERT_TRUE(stayer.join("Duel"));
        for (TestClient* c : {&traveller, &stayer})
            ASSERT_TRUE(c->rooms.createObject("Player", Vec3{}, Rotation{}, 0, {}));
        ASSERT_TRUE(poll([&] {
            return traveller.rooms.networkObjects().size() == 2 && stayer.rooms.networkObjects().size() == 2;
        }));
        // Actor 1 is the traveller, actor 2 the stayer; each writes its own and reads the other's.
        travellerObject = objectOf(traveller, 1);
        subs.push_back(traveller.rooms.attachView(travellerObject, travellerWrites));
        subs.push_back(traveller.rooms.attachView(objectOf(traveller, 2), travellerReads));
        subs.push_back(stayer.rooms.attachView(objectOf(stayer, 2), stayerWrites));
        subs.push_back(stayer.rooms.attachView(objectOf(stayer, 1), stayerReads));
        ASSERT_TRUE(poll([&] { return travellerReads.received.size() > 5 && stayerReads.received.size() > 5; }));
    }

    static std::int32_t objectOf(TestClient& c, std::int32_t owner)
    {
        for (const NetworkObject& o : c.rooms.networkObjects())
            if (o.ownerActor == owner) return o.id;
        return 0;
    }
    bool poll(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        return pollUntil({&traveller.rooms, &stayer.rooms}, done, deadline);
    }
    // Both streams go on for a while more, with every update read once, in order, none missing.
    void expectStreamsGoOnUnbroken()
    {
        const std::size_t travellerHad = travellerReads.received.size();
        const std::size_t stayerHad = stayerReads.received.size();
        ASSERT_TRUE(poll([&] {
            return travellerReads.received.size() > travellerHad + 20 && stayerReads.received.size() > stayerHad + 20;
        }));
        EXPECT_TRUE(unbroken(scores(travellerReads))) << ::testing::PrintToString(scores(travellerReads));
        EXPECT_TRUE(unbroken(scores(stayerReads))) << ::testing::PrintToString(scores(stayerReads));
    }
    // The traveller's network goes away: every connection through the relay ends and new
    // ones are refused until back().
    void dropTraveller()
    {
        relay->setOffline(true);
        relay->cut();
    }

    TestServer server;
    std::unique_ptr<CuttableRelay> relay;
    TestClient traveller{"Traveller"};
    TestClient stayer{"Stayer"};
    MatchStreamView travellerWrites{false}, travellerReads{false}, stayerWrites{false}, stayerReads{false};
    std::vector<Subscription> subs;
    std::int32_t travellerObject = 0;
};

TEST_F(TwoPlayers, ADroppedPlayerStaysInactiveThenRejoinsWithItsPlaceObjectsAndEveryUpdate)
{
    dropTraveller();
    ASSERT_TRUE(poll([&] { return stayer.events.has("playerInactive:1"); }));
    ASSERT_TRUE(traveller.events.has("reconnecting"));
    EXPECT_FALSE(traveller.rooms.isInRoom());
    EXPECT_TRUE(traveller.rooms.isRejoining());
    EXPECT_FALSE(traveller.events.has("lost:21"));
    // The others no longer count the inactive player, but its place and objects stay.
    EXPECT_EQ(stayer.rooms.currentRoom().playerCount(), 1);
    EXPECT_EQ(stayer.rooms.currentRoom().seatCount(), 2);
    EXPECT_EQ(stayer.rooms.networkObjects().size(), 2u);
    EXPECT_EQ(stayer.rooms.currentRoom().masterActor, 1);
    EXPECT_FALSE(stayer.events.has("playerLeft:1"));

    // The stayer goes on writing while the traveller is away.
    const int writtenBefore = stayerWrites.writes;
    ASSERT_TRUE(poll([&] { return stayerWrites.writes > writtenBefore + 30; }));
    relay->setOffline(false);
    ASSERT_TRUE(poll([&] { return traveller.events.has("rejoined"); }));
    ASSERT_TRUE(poll([&] { return stayer.events.has("playerReturned:1"); }));
    EXPECT_TRUE(traveller.rooms.isInRoom());
    EXPECT_EQ(traveller.rooms.currentRoom().localActor, 1);
    EXPECT_EQ(traveller.rooms.currentRoom().playerCount(), 2);
    EXPECT_EQ(stayer.rooms.currentRoom().playerCount(), 2);
    EXPECT_TRUE(traveller.rooms.isMasterClient());
    // The objects were kept, not made again.
    EXPECT_EQ(traveller.events.count("objectCreated:" + std::to_string(objectOf(traveller, 2)) + ":2:Player"), 1);
    EXPECT_FALSE(stayer.events.has("objectRemoved:" + std::to_string(objectOf(stayer, 1))));

    // Both streams go on with nothing lost and nothing twice, across the drop.
    expectStreamsGoOnUnbroken();
    EXPECT_GE(relay->accepted(), 2);
    // The server hands connections to its four threads in turn: the stayer moved to the room's
    // thread to join, and the traveller's new connection, on yet another thread, to rejoin.
    std::size_t moves = 0;
    for (const std::string& line : server.logLines()) moves += line.find("its room is on thread") != std::string::npos;
    EXPECT_EQ(moves, 2u);
}

TEST_F(TwoPlayers, ADropOfAConnectionTheServerStillThinksAliveIsTakenOverByTheNewOne)
{
    // The phone changed networks: it comes back before the server noticed the old connection
    // end, so the rejoin arrives while the server still counts the old connection in the room.
    relay->cutClientSide();
    ASSERT_TRUE(poll([&] { return traveller.events.has("rejoined"); }));
    EXPECT_TRUE(stayer.events.has("playerInactive:1"));
    EXPECT_TRUE(stayer.events.has("playerReturned:1"));
    ASSERT_TRUE(poll([&] { return stayerReads.received.size() > 40; }));
    EXPECT_EQ(stayer.rooms.currentRoom().playerCount(), 2);
    EXPECT_FALSE(stayer.events.has("playerLeft:1"));
    EXPECT_TRUE(unbroken(scores(stayerReads)));
    EXPECT_TRUE(unbroken(scores(travellerReads)));
}

TEST_F(TwoPlayers, ANetworkThatGoesSilentIsNoticedWithinSecondsAndThePlayerRejoins)
{
    // Nothing arrives any more and nothing says so: the client's own pings go unanswered,
    // and it must give the connection up well inside the other phone's wait for it. Both
    // write at the game's own rate, and what either wrote meanwhile still arrives.
    traveller.rooms.setSerializationRate(10);
    stayer.rooms.setSerializationRate(10);
    relay->silence();
    ASSERT_TRUE(poll([&] { return traveller.events.has("reconnecting"); }, std::chrono::seconds(14)));
    ASSERT_TRUE(poll([&] { return traveller.events.has("rejoined"); }));
    EXPECT_EQ(traveller.rooms.currentRoom().localActor, 1);
    EXPECT_FALSE(stayer.events.has("playerLeft:1"));
    expectStreamsGoOnUnbroken();
}

class ShortWindow : public TwoPlayers {
protected:
    ShortWindow() : TwoPlayers(std::chrono::milliseconds(800)) {}
};

TEST_F(ShortWindow, APlaceNotTakenBackInTimeGoesAsALeaveAndTheMasterPasses)
{
    dropTraveller();
    ASSERT_TRUE(poll([&] { return stayer.events.has("playerInactive:1"); }));
    EXPECT_FALSE(stayer.rooms.isMasterClient());
    // After the window the place goes as any leave: objects, then the player, then the master.
    ASSERT_TRUE(poll([&] { return stayer.events.has("playerLeft:1"); }, std::chrono::seconds(5)));
    EXPECT_TRUE(stayer.events.has("objectRemoved:" + std::to_string(travellerObject)));
    EXPECT_TRUE(stayer.events.has("master:2"));
    EXPECT_TRUE(stayer.rooms.isMasterClient());
    EXPECT_EQ(stayer.rooms.currentRoom().seatCount(), 1);

    relay->setOffline(false);
    ASSERT_TRUE(poll([&] { return traveller.events.find("rejoinFailed:") != ""; }));
    EXPECT_EQ(traveller.events.find("rejoinFailed:"), "rejoinFailed:29");
    EXPECT_FALSE(traveller.rooms.isInRoom());
    EXPECT_FALSE(traveller.rooms.isRejoining());
    EXPECT_TRUE(traveller.rooms.isConnected());
    EXPECT_EQ(stayer.rooms.currentRoom().playerCount(), 1);
}

TEST(RejoinRefusal, WrongProofsAreRefusedAlikeAndChangeNothingAndNoSecretIsLogged)
{
    TestServer server(withRejoinWindow(std::chrono::seconds(20)));
    std::string secret;
    {
        RawSocket owner(server.port());
        ASSERT_TRUE(owner.hello());
        owner.send(CM{CM::CreateRoom{"Duel", true, true, 2}});
        ASSERT_TRUE(owner.waitFor(SM::Op::JoinedRoom));
        for (const SM& m : owner.received)
            if (const auto* j = std::get_if<SM::JoinedRoom>(&m.body)) secret = j->rejoinSecret;
    }  // the owner's connection ends without a leave: its place waits
    ASSERT_EQ(secret.size(), 64u);

    RawSocket other(server.port());
    ASSERT_TRUE(other.hello());
    std::string wrong = secret;
    wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
    const std::vector<CM::RejoinRoom> tries = {
        {"Duel", wrong, {}},
        {"Duel", "", {}},
        {"Duel", secret.substr(0, 63), {}},
        {"Nowhere", secret, {}},
    };
    for (const CM::RejoinRoom& t : tries) {
        other.received.clear();
        other.send(CM{t});
        ASSERT_TRUE(other.waitFor(SM::Op::RequestFailed));
        const auto& failed = std::get<SM::RequestFailed>(other.received.back().body);
        EXPECT_EQ(failed.request, SM::Request::RejoinRoom);
        EXPECT_EQ(failed.code, ReturnCode::RejoinRefused);
        EXPECT_EQ(failed.message.find("Duel"), std::string::npos);
    }
    // The kept place is still there for the right proof; while its only player is away
    // nobody else gets in.
    other.received.clear();
    other.send(CM{CM::JoinRoom{"Duel"}});
    ASSERT_TRUE(other.waitFor(SM::Op::RequestFailed));
    EXPECT_EQ(std::get<SM::RequestFailed>(other.received.back().body).code, ReturnCode::RoomClosed);

    RawSocket back(server.port());
    ASSERT_TRUE(back.hello());
    back.send(CM{CM::RejoinRoom{"Duel", secret, {}}});
    ASSERT_TRUE(back.waitFor(SM::Op::JoinedRoom));
    const auto& rejoined = std::get<SM::JoinedRoom>(back.received.back().body);
    EXPECT_EQ(rejoined.localActor, 1);
    EXPECT_EQ(rejoined.masterActor, 1);
    EXPECT_FALSE(rejoined.players[0].inactive);
    EXPECT_NE(rejoined.rejoinSecret, secret);

    // With its player back the room takes others again (a new connection: this one has
    // used up its burst of room requests).
    RawSocket newcomer(server.port());
    ASSERT_TRUE(newcomer.hello());
    newcomer.send(CM{CM::JoinRoom{"Duel"}});
    ASSERT_TRUE(newcomer.waitFor(SM::Op::JoinedRoom));
    const auto& joined = std::get<SM::JoinedRoom>(newcomer.received.back().body);
    ASSERT_EQ(joined.players.size(), 2u);
    EXPECT_FALSE(joined.players[0].inactive);
    EXPECT_NE(joined.rejoinSecret, secret);

    // An old secret is spent once used.
    RawSocket late(server.port());
    ASSERT_TRUE(late.hello());
    late.send(CM{CM::RejoinRoom{"Duel", secret, {}}});
    ASSERT_TRUE(late.waitFor(SM::Op::RequestFailed));

    for (const std::string& line : server.logLines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(line.find(rejoined.rejoinSecret), std::string::npos) << line;
    }
}

}  // namespace
