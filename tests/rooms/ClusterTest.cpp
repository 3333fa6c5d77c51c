#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "platform/TempDir.h"
#include "support/ClusterProcesses.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;

// Three tavo-rooms nodes on one redis-server, every part a real process on loopback. Players
// connect to whichever node they like and still meet.
class Cluster : public ::testing::Test {
protected:
    RedisProcess redis;
    std::vector<std::unique_ptr<RoomsNode>> nodes;

    void SetUp() override
    {
        if (RedisProcess::binary().empty()) {
            // CI installs it and says so: there a missing server is a failure, not a skip.
            ASSERT_EQ(std::getenv("TAVO_REQUIRE_REDIS"), nullptr) << "redis-server is not installed";
            GTEST_SKIP() << "redis-server is not installed (bash scripts/install-deps.sh installs it); "
                            "the multi-node tests need it";
        }
        ASSERT_TRUE(redis.start()) << redis.error();
        for (int i = 0; i < 3; ++i) {
            nodes.push_back(std::make_unique<RoomsNode>(redis.url()));
            ASSERT_TRUE(nodes.back()->start()) << nodes.back()->log();
        }
        ASSERT_TRUE(eventually([&] { return liveNodes().size() == 3; })) << everyLog();
    }

    // What the directory and every node say, for a failure message.
    std::string everyLog() const
    {
        std::string out = "live nodes:";
        for (const std::string& id : liveNodes()) out += " " + id;
        for (std::size_t i = 0; i < nodes.size(); ++i) out += "\n--- node " + std::to_string(i) + "\n" + nodes[i]->log();
        return out;
    }

    std::string url(int node) const { return nodes[static_cast<std::size_t>(node)]->url(); }

    std::vector<std::string> liveNodes() const { return redis.query({"ZRANGE", "tavo:nodes", "0", "-1"}); }

    // The id under which the node at url is in the directory, or "".
    std::string idOf(int node) const
    {
        for (const std::string& id : liveNodes()) {
            const auto u = redis.query({"HGET", "tavo:node:" + id, "url"});
            if (!u.empty() && u[0] == url(node)) return id;
        }
        return "";
    }

    // Directory keys that name the node.
    std::vector<std::string> traces(const std::string& id) const
    {
        std::vector<std::string> out = redis.query({"KEYS", "tavo:*" + id + "*"});
        for (const std::string& live : liveNodes())
            if (live == id) out.push_back("tavo:nodes member " + id);
        return out;
    }

    template <class Condition>
    static bool eventually(Condition done, std::chrono::milliseconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // Asks for a random room until one is found (the directory learns of new rooms within a
    // fraction of a second) or the time runs out.
    static bool joinRandom(TestClient& c, std::chrono::milliseconds limit = 5s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const std::size_t mark = c.events.events.size();
            if (!c.rooms.joinRandomRoom()) return false;
            pollUntil({&c.rooms}, [&] { return c.rooms.isInRoom() || c.events.findSince(mark, "randomFailed:") != ""; });
            if (c.rooms.isInRoom()) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Joins by name until it works, for the same reason.
    static bool joinSoon(TestClient& c, const std::string& name, std::chrono::milliseconds limit = 5s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (c.join(name)) return true;
            std::this_thread::sleep_for(200ms);
        }
        return false;
    }
};

TEST_F(Cluster, RandomMatchmakingMeetsPlayersOfDifferentNodes)
{
    TestClient ann("Ann"), bob("Bob");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(bob.connectTo(url(1)));
    // Nobody waits anywhere yet: Ann's random join finds nothing and she opens a room.
    ASSERT_TRUE(ann.rooms.joinRandomRoom());
    ASSERT_TRUE(pollUntil({&ann.rooms}, [&] { return ann.events.has("randomFailed:12"); }));
    ASSERT_TRUE(ann.create("ann-waits", RoomOptions{true, true, 2}));

    ASSERT_TRUE(joinRandom(bob)) << nodes[1]->log();
    EXPECT_EQ(bob.rooms.currentRoom().name, "ann-waits");
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.events.has("playerEntered:2:Bob"); }));
    // The game saw a plain join: no connection events beyond the first.
    EXPECT_EQ(bob.events.count("connected:test"), 1);
    EXPECT_EQ(bob.events.find("lost:"), "");
    EXPECT_EQ(bob.rooms.currentRoom().playerCount(), 2);

    // The room plays across the redirect: a remote call from Bob reaches Ann.
    EXPECT_TRUE(bob.rooms.callOthers(1, "Hello", {std::int32_t{7}}));
    bob.rooms.sendOutgoingCommands();
    EXPECT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.rooms.currentRoom().playerCount() == 2; }));
}

TEST_F(Cluster, TwoPlayersRacingForTheLastSeatNeverMakeThree)
{
    TestClient ann("Ann"), bob("Bob"), cara("Cara");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(bob.connectTo(url(1)));
    ASSERT_TRUE(cara.connectTo(url(2)));
    ASSERT_TRUE(ann.create("one-seat", RoomOptions{true, true, 2}));
    // Once the directory offers the room to random joins, both ask at the same moment.
    ASSERT_TRUE(eventually([&] {
        const std::string id = idOf(0);
        return !id.empty() && !redis.query({"SMEMBERS", "tavo:joinable:" + id + ":1"}).empty();
    }));
    ASSERT_TRUE(bob.rooms.joinRandomRoom());
    ASSERT_TRUE(cara.rooms.joinRandomRoom());
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms, &cara.rooms}, [&] {
        const bool bobDone = bob.rooms.isInRoom() || bob.events.has("randomFailed:12");
        const bool caraDone = cara.rooms.isInRoom() || cara.events.has("randomFailed:12");
        return bobDone && caraDone;
    })) << nodes[0]->log();
    EXPECT_EQ(static_cast<int>(bob.rooms.isInRoom()) + static_cast<int>(cara.rooms.isInRoom()), 1);
    pollRounds({&ann.rooms, &bob.rooms, &cara.rooms}, 20);
    EXPECT_EQ(ann.rooms.currentRoom().playerCount(), 2);
}

bool hasCodeForm(const std::string& name)
{
    return !name.empty() && name.size() <= 4 && name.find_first_not_of("0123456789") == std::string::npos &&
           std::to_string(std::stoi(name)) == name;
}

TEST_F(Cluster, PrivateCodesDrawnOnEveryNodeAtOnceAreUnique)
{
    // 300 rooms asked for at once over the three nodes, each from an address of its own. Drawn
    // with no regard for each other, two of 300 codes would meet in all but about 1 % of runs.
    std::vector<std::unique_ptr<RawSocket>> makers;
    for (int i = 0; i < 300; ++i) {
        const std::string source = "127.3." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
        makers.push_back(std::make_unique<RawSocket>(nodes[static_cast<std::size_t>(i % 3)]->port(), 0, source));
        ASSERT_TRUE(makers.back()->hello());
    }
    for (auto& m : makers) m->send(ClientMessage{ClientMessage::CreateRoom{"4821", false, true, 2}});
    std::set<std::string> codes;
    for (auto& m : makers) {
        ASSERT_TRUE(m->waitForAny({ServerMessage::Op::JoinedRoom, ServerMessage::Op::RequestFailed})) << everyLog();
        const auto* joined = std::get_if<ServerMessage::JoinedRoom>(&m->received.back().body);
        ASSERT_NE(joined, nullptr) << everyLog();
        EXPECT_TRUE(hasCodeForm(joined->name)) << joined->name;
        EXPECT_FALSE(joined->visible);
        codes.insert(joined->name);
    }
    EXPECT_EQ(codes.size(), makers.size());
}

TEST_F(Cluster, APrivateCodeFindsItsRoomFromAnyNodeAndIsTakenOnEvery)
{
    TestClient ann("Ann"), bob("Bob"), cara("Cara");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(bob.connectTo(url(2)));
    ASSERT_TRUE(cara.connectTo(url(1)));
    ASSERT_TRUE(ann.create("4821", RoomOptions{false, true, 2}));
    const std::string code = ann.rooms.currentRoom().name;
    ASSERT_TRUE(hasCodeForm(code)) << code;

    // A client of the protocol before, which names its code, cannot take it on another node.
    RawSocket old(nodes[1]->port());
    ASSERT_TRUE(old.hello("1", 4));
    old.send(ClientMessage{ClientMessage::CreateRoom{code, false, true, 2}});
    ASSERT_TRUE(old.waitForAny({ServerMessage::Op::JoinedRoom, ServerMessage::Op::RequestFailed}));
    const auto* failed = std::get_if<ServerMessage::RequestFailed>(&old.received.back().body);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, ReturnCode::RoomNameTaken);
    // A code nobody made is not found anywhere.
    const std::string other = code == "4822" ? "4823" : "4822";
    EXPECT_FALSE(cara.join(other));
    EXPECT_TRUE(cara.events.has("joinFailed:9"));

    ASSERT_TRUE(bob.join(code)) << nodes[2]->log();
    EXPECT_EQ(bob.rooms.currentRoom().name, code);
    EXPECT_FALSE(bob.rooms.currentRoom().visible);
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.events.has("playerEntered:2:Bob"); }));

    // Now full: the third player hears so, from its own node, and stays connected there.
    EXPECT_FALSE(cara.join(code));
    EXPECT_TRUE(cara.events.has("joinFailed:10"));
    EXPECT_TRUE(cara.rooms.isConnected());
}

TEST_F(Cluster, TheLobbyListsTheRoomsOfEveryNodeAndJoinsThem)
{
    TestClient ann("Ann"), bob("Bob");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(bob.connectTo(url(1)));
    ASSERT_TRUE(ann.create("Far-Room", RoomOptions{true, true, 4}));
    ASSERT_TRUE(bob.rooms.joinLobby());
    const auto listed = [&] {
        for (const RoomListEntry& r : bob.rooms.lobbyRooms())
            if (r.name == "Far-Room" && r.playerCount == 1) return true;
        return false;
    };
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, listed, 10s));
    ASSERT_TRUE(bob.join("Far-Room"));
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.events.has("playerEntered:2:Bob"); }));

    // A room that goes away on its node leaves the other nodes' lobbies too.
    TestClient cara("Cara");
    ASSERT_TRUE(cara.connectTo(url(2)));
    ASSERT_TRUE(cara.rooms.joinLobby());
    ASSERT_TRUE(pollUntil({&cara.rooms}, [&] {
        for (const RoomListEntry& r : cara.rooms.lobbyRooms())
            if (r.name == "Far-Room" && r.playerCount == 2) return true;
        return false;
    }, 10s));
    ann.rooms.leaveRoom(false);
    bob.rooms.leaveRoom(false);
    EXPECT_TRUE(pollUntil({&ann.rooms, &bob.rooms, &cara.rooms}, [&] { return cara.rooms.lobbyRooms().empty(); }, 10s));
}

TEST_F(Cluster, AKilledNodeEndsOnlyItsOwnRoomsAndLeavesNoTrace)
{
    TestClient ann("Ann"), bob("Bob"), cara("Cara"), dave("Dave");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(bob.connectTo(url(1)));
    ASSERT_TRUE(cara.connectTo(url(1)));
    ASSERT_TRUE(dave.connectTo(url(2)));
    ASSERT_TRUE(ann.create("doomed", RoomOptions{true, true, 2}));
    ASSERT_TRUE(joinSoon(bob, "doomed"));  // Bob's match is on node 0 now
    ASSERT_TRUE(cara.create("lives-on", RoomOptions{true, true, 2}));
    ASSERT_TRUE(joinSoon(dave, "lives-on"));
    const std::string dead = idOf(0);
    ASSERT_FALSE(dead.empty());
    ASSERT_FALSE(traces(dead).empty());

    nodes[0]->kill();
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms, &cara.rooms, &dave.rooms},
                          [&] { return ann.events.find("lost:") != "" && bob.events.find("lost:") != ""; }, 15s));
    // The match on node 1 goes on.
    EXPECT_TRUE(cara.rooms.isInRoom());
    EXPECT_TRUE(dave.rooms.isInRoom());
    EXPECT_EQ(cara.events.find("lost:"), "");
    EXPECT_EQ(dave.events.find("playerLeft:"), "");
    EXPECT_TRUE(dave.rooms.callOthers(1, "Still", {std::int32_t{1}}));

    EXPECT_TRUE(eventually([&] { return traces(dead).empty(); }, 8s)) << ::testing::PrintToString(traces(dead));
    EXPECT_EQ(liveNodes().size(), 2u);
    TestClient eve("Eve");
    ASSERT_TRUE(eve.connectTo(url(2)));
    EXPECT_FALSE(eve.join("doomed"));
    EXPECT_TRUE(eve.events.has("joinFailed:9"));
}

// The directory's clock, in milliseconds (the one the nodes' expiry times are on).
long long redisNow(const RedisProcess& redis)
{
    const std::vector<std::string> t = redis.query({"TIME"});
    return t.size() == 2 ? std::stoll(t[0]) * 1000 + std::stoll(t[1]) / 1000 : 0;
}

bool listed(const TestClient& c, const std::string& name)
{
    for (const RoomListEntry& r : c.rooms.lobbyRooms())
        if (r.name == name) return true;
    return false;
}

// A node killed without a word is noticed when its heartbeat's time runs out. From then on its
// rooms are in no list and no lookup: within 2 s every other node's lobby has dropped them, and
// a join by name finds no room instead of being sent to the dead node.
TEST_F(Cluster, AKilledNodesRoomsLeaveEveryListWithinTwoSecondsOfItsDeathBeingNoticed)
{
    TestClient ann("Ann"), cara("Cara"), dave("Dave");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(cara.connectTo(url(2)));
    ASSERT_TRUE(dave.connectTo(url(1)));
    ASSERT_TRUE(ann.create("going", RoomOptions{true, true, 4}));
    ASSERT_TRUE(cara.rooms.joinLobby());
    ASSERT_TRUE(pollUntil({&ann.rooms, &cara.rooms}, [&] { return listed(cara, "going"); }, 10s));
    const std::string dead = idOf(0);
    ASSERT_FALSE(dead.empty());

    nodes[0]->kill();
    // Its last heartbeat said until when it lives: then the directory takes it for dead.
    const std::vector<std::string> score = redis.query({"ZSCORE", "tavo:nodes", dead});
    ASSERT_EQ(score.size(), 1u);
    const long long noticed = std::stoll(score[0]);
    ASSERT_TRUE(pollUntil({&cara.rooms, &dave.rooms}, [&] { return redisNow(redis) > noticed; }, 10s));

    const std::size_t mark = dave.events.events.size();
    ASSERT_TRUE(dave.rooms.joinRoom("going"));
    ASSERT_TRUE(pollUntil({&dave.rooms}, [&] { return dave.events.findSince(mark, "joinFailed:") != ""; }, 5s));
    EXPECT_EQ(dave.events.findSince(mark, "joinFailed:"), "joinFailed:9") << "sent to the dead node instead";

    ASSERT_TRUE(pollUntil({&cara.rooms, &dave.rooms}, [&] { return !listed(cara, "going"); }, 10s));
    EXPECT_LE(redisNow(redis) - noticed, 2000) << "the lobby on another node still listed the dead node's room";
    EXPECT_TRUE(eventually([&] { return traces(dead).empty(); }, 10s)) << ::testing::PrintToString(traces(dead));
    EXPECT_LE(redisNow(redis) - noticed, 2000) << "the directory still held the dead node's entries";
}

// A node killed and started again at its address takes its predecessor's entries out at once,
// long before their time would run out: its rooms went with the old process.
TEST_F(Cluster, ANodeRestartedAtItsAddressTakesItsDeadPredecessorsRoomsOutAtOnce)
{
    // A node whose entries would live 30 s after its last heartbeat.
    auto first = std::make_unique<RoomsNode>(redis.url(), 30);
    ASSERT_TRUE(first->start()) << first->log();
    const unsigned short port = first->port();
    TestClient ann("Ann"), cara("Cara"), dave("Dave");
    ASSERT_TRUE(ann.connectTo(first->url()));
    ASSERT_TRUE(cara.connectTo(url(2)));
    ASSERT_TRUE(dave.connectTo(url(1)));
    ASSERT_TRUE(ann.create("before-restart", RoomOptions{true, true, 4}));
    ASSERT_TRUE(cara.rooms.joinLobby());
    ASSERT_TRUE(pollUntil({&ann.rooms, &cara.rooms}, [&] { return listed(cara, "before-restart"); }, 10s));
    std::string dead;
    for (const std::string& id : liveNodes())
        if (redis.query({"HGET", "tavo:node:" + id, "url"}) == std::vector<std::string>{first->url()}) dead = id;
    ASSERT_FALSE(dead.empty());

    first->kill();
    RoomsNode again(redis.url(), 30, {"--listen", "127.0.0.1:" + std::to_string(port)});
    ASSERT_TRUE(again.start()) << again.log();
    ASSERT_EQ(again.port(), port);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return traces(dead).empty(); }, 2s)) << ::testing::PrintToString(traces(dead));
    EXPECT_TRUE(pollUntil({&cara.rooms}, [&] { return !listed(cara, "before-restart"); }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
    const std::size_t mark = dave.events.events.size();
    ASSERT_TRUE(dave.rooms.joinRoom("before-restart"));
    ASSERT_TRUE(pollUntil({&dave.rooms}, [&] { return dave.events.findSince(mark, "joinFailed:") != ""; }, 5s));
    EXPECT_EQ(dave.events.findSince(mark, "joinFailed:"), "joinFailed:9");
    // The new process is in the directory under its own id, and serves new rooms.
    EXPECT_EQ(liveNodes().size(), 4u);
    TestClient eve("Eve");
    ASSERT_TRUE(eve.connectTo(again.url()));
    EXPECT_TRUE(eve.create("after-restart", RoomOptions{true, true, 4}));
}

TEST_F(Cluster, AStoppedNodeLeavesTheDirectoryAtOnce)
{
    const std::string id = idOf(2);
    ASSERT_FALSE(id.empty());
    nodes[2]->terminate();
    // Well before its entries could have expired (3 s).
    EXPECT_TRUE(eventually([&] { return traces(id).empty(); }, 1500ms)) << ::testing::PrintToString(traces(id));
}

TEST_F(Cluster, WithoutRedisLocalRoomsGoOnAndCrossNodeJoinsResumeWhenItIsBack)
{
    TestClient ann("Ann"), bob("Bob"), cara("Cara");
    ASSERT_TRUE(ann.connectTo(url(1)));
    ASSERT_TRUE(bob.connectTo(url(1)));
    ASSERT_TRUE(cara.connectTo(url(2)));
    ASSERT_TRUE(ann.create("home", RoomOptions{true, true, 3}));
    ASSERT_TRUE(bob.join("home"));

    redis.stop();
    std::this_thread::sleep_for(500ms);
    // The node's own rooms carry on: Bob leaves and comes back, the room stays.
    bob.rooms.leaveRoom(false);
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.events.has("playerLeft:2"); }));
    ASSERT_TRUE(pollUntil({&bob.rooms}, [&] { return !bob.rooms.isInRoom() && bob.events.has("leftRoom"); }));
    ASSERT_TRUE(bob.join("home"));
    ASSERT_TRUE(pollUntil({&ann.rooms, &bob.rooms}, [&] { return ann.rooms.currentRoom().playerCount() == 2; }));
    // A node of its own can still make rooms; joins across nodes wait for the directory.
    ASSERT_TRUE(cara.create("alone", RoomOptions{true, true, 2}));
    cara.rooms.leaveRoom(false);
    ASSERT_TRUE(pollUntil({&cara.rooms}, [&] { return !cara.rooms.isInRoom() && cara.events.has("leftRoom"); }));
    EXPECT_FALSE(cara.join("home"));
    EXPECT_TRUE(cara.events.has("joinFailed:9"));
    EXPECT_TRUE(cara.rooms.isConnected());

    ASSERT_TRUE(redis.start()) << redis.error();
    // The nodes find Redis again and publish their rooms once more.
    ASSERT_TRUE(eventually([&] { return liveNodes().size() == 3; }, 15s));
    EXPECT_TRUE(joinSoon(cara, "home", 10s)) << nodes[2]->log();
    ASSERT_TRUE(pollUntil({&ann.rooms, &cara.rooms}, [&] { return ann.rooms.currentRoom().playerCount() == 3; }));
    EXPECT_EQ(ann.events.find("lost:"), "");
}

template <class T>
const T* last(const RawSocket& socket)
{
    for (auto it = socket.received.rbegin(); it != socket.received.rend(); ++it)
        if (const auto* m = std::get_if<T>(&it->body)) return m;
    return nullptr;
}

// What a ticket's redemption answers: 0 for joined-room, else the request-failed code.
int redeemAt(unsigned short port, const std::string& ticket)
{
    RawSocket s(port);
    if (!s.hello()) return -1;
    s.send(ClientMessage{ClientMessage::RedeemTicket{2, ticket}});
    if (!s.waitForAny({ServerMessage::Op::JoinedRoom, ServerMessage::Op::RequestFailed})) return -1;
    if (last<ServerMessage::JoinedRoom>(s)) return 0;
    return static_cast<int>(last<ServerMessage::RequestFailed>(s)->code);
}

TEST_F(Cluster, ATicketLetsInOnceAndOnlyAtTheNodeItNames)
{
    TestClient ann("Ann");
    ASSERT_TRUE(ann.connectTo(url(0)));
    ASSERT_TRUE(ann.create("ticketed", RoomOptions{true, true, 8}));
    RawSocket asker(nodes[1]->port());
    ASSERT_TRUE(asker.hello());
    asker.send(ClientMessage{ClientMessage::JoinRoom{"ticketed"}});
    ASSERT_TRUE(asker.waitFor(ServerMessage::Op::Redirect));
    const auto* redirect = last<ServerMessage::Redirect>(asker);
    EXPECT_EQ(redirect->url, url(0));
    EXPECT_EQ(redirect->request, ServerMessage::Request::JoinRoom);
    const std::string ticket = redirect->ticket;

    const int refused = static_cast<int>(ReturnCode::TicketRefused);
    EXPECT_EQ(redeemAt(nodes[2]->port(), ticket), refused);
    EXPECT_EQ(redeemAt(nodes[0]->port(), ticket), 0);
    EXPECT_EQ(redeemAt(nodes[0]->port(), ticket), refused);  // used up
    EXPECT_EQ(redeemAt(nodes[0]->port(), "0123456789abcdef0123456789abcdef"), refused);
    EXPECT_EQ(redeemAt(nodes[0]->port(), "../../etc"), refused);
}

// A Redis with a password: a node that reads it from its file is in the directory; one with a
// wrong password stays out and serves its own players all the same.
TEST(ClusterWithPassword, TheNodeReadsItFromAFile)
{
    if (RedisProcess::binary().empty()) GTEST_SKIP() << "redis-server is not installed";
    RedisProcess redis("correct-horse");
    ASSERT_TRUE(redis.start()) << redis.error();
    TempDir dir;
    TempDir::writeFile(dir / "right", "correct-horse\n");
    TempDir::writeFile(dir / "wrong", "battery-staple\n");
    RoomsNode good(redis.url(), 3, {"--redis-password-file", (dir / "right").string()});
    RoomsNode bad(redis.url(), 3, {"--redis-password-file", (dir / "wrong").string()});
    ASSERT_TRUE(good.start());
    ASSERT_TRUE(bad.start());
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (redis.query({"ZCARD", "tavo:nodes"}) != std::vector<std::string>{"1"} && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(redis.query({"ZCARD", "tavo:nodes"}), std::vector<std::string>{"1"}) << good.log();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(redis.query({"ZCARD", "tavo:nodes"}), std::vector<std::string>{"1"});
    EXPECT_EQ(bad.log().find("battery-staple"), std::string::npos);
    EXPECT_NE(bad.log().find("refused the credentials"), std::string::npos) << bad.log();
    TestClient ann("Ann");
    ASSERT_TRUE(ann.connectTo(bad.url()));
    EXPECT_TRUE(ann.create("still-here", RoomOptions{true, true, 2}));
}

TEST(SingleNode, RefusesTickets)
{
    TestServer server;
    EXPECT_EQ(redeemAt(server.port(), "0123456789abcdef"), static_cast<int>(ReturnCode::TicketRefused));
}

TEST_F(Cluster, TheLoadGeneratorSpreadOverThreeNodesLosesNothing)
{
    // Room N is made on node N and joined from node N+1: every joiner follows a redirect.
    std::string output;
    const int code = runProgram(TAVO_ROOMS_LOAD_BINARY,
                                {"--url", url(0), "--url", url(1), "--url", url(2), "--rooms", "60", "--seconds", "2",
                                 "--threads", "2"},
                                output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("rooms=60 connections=120 "), std::string::npos) << output;
    EXPECT_NE(output.find(" lost=0 reordered=0 "), std::string::npos) << output;
    EXPECT_EQ(output.find("updates=0 "), std::string::npos) << output;
}

// Random searches made at the same moment from players on different nodes: each asks for a
// random room and, on "no room", makes its own, as the game's search does. The nodes share one
// seat in Redis, so the two still meet; the second is sent to the first's node by a redirect.
struct NodeSearcher : RoomListener {
    NodeSearcher(const std::string& nick, std::string room) : client(nick), name(std::move(room))
    {
        subscription = client.rooms.subscribe(*this);
    }
    void onJoinRandomFailed(ReturnCode, const std::string&) override
    {
        client.rooms.createRoom(name, RoomOptions{true, true, 2});
    }
    bool paired() const { return client.rooms.isInRoom() && client.rooms.currentRoom().playerCount() == 2; }
    TestClient client;
    std::string name;
    Subscription subscription;
};

TEST_F(Cluster, TwoWhoSearchAtTheSameMomentOnDifferentNodesMeetFiftyTimesInFifty)
{
    // Two more nodes of one thread each, where no thread's queue stands between the directory's
    // answer and the room: both kinds of node pair searches.
    std::vector<std::unique_ptr<RoomsNode>> single;
    for (int i = 0; i < 2; ++i) {
        single.push_back(std::make_unique<RoomsNode>(redis.url(), 3, std::vector<std::string>{"--threads", "1"}));
        ASSERT_TRUE(single.back()->start()) << single.back()->log();
    }
    ASSERT_TRUE(eventually([&] { return liveNodes().size() == 5; })) << everyLog();
    const std::vector<std::string> urls{url(0), url(1), url(2), single[0]->url(), single[1]->url()};
    int met = 0;
    std::string lastWhy;
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Each pair on two different nodes, every pairing of node kinds in turn.
        const std::string& a = urls[static_cast<std::size_t>(attempt) % urls.size()];
        const std::string& b = urls[static_cast<std::size_t>(attempt + 1 + (attempt / 5) % 4) % urls.size()];
        NodeSearcher ann("Ann", "ann-" + std::to_string(attempt)), bob("Bob", "bob-" + std::to_string(attempt));
        ASSERT_TRUE(ann.client.connectTo(a));
        ASSERT_TRUE(bob.client.connectTo(b));
        ann.client.rooms.joinRandomRoom();
        bob.client.rooms.joinRandomRoom();
        const bool both = pollUntil({&ann.client.rooms, &bob.client.rooms}, [&] { return ann.paired() && bob.paired(); }, 10s);
        if (both && ann.client.rooms.currentRoom().name == bob.client.rooms.currentRoom().name)
            ++met;
        else
            lastWhy += "attempt " + std::to_string(attempt) + " (" + a + ", " + b + "): Ann " +
                      (ann.client.rooms.isInRoom() ? ann.client.rooms.currentRoom().name : "in no room") + ", Bob " +
                      (bob.client.rooms.isInRoom() ? bob.client.rooms.currentRoom().name : "in no room") + "\n";
        ann.client.rooms.leaveRoom(false);
        bob.client.rooms.leaveRoom(false);
        pollUntil({&ann.client.rooms, &bob.client.rooms}, [&] { return !ann.client.rooms.isInRoom() && !bob.client.rooms.isInRoom(); });
    }
    EXPECT_EQ(met, 50) << lastWhy;
}

TEST_F(Cluster, AHundredWhoSearchAtOnceMakeFiftyPairsOverThreeNodesAndOnOne)
{
    for (const std::vector<std::string>& urls :
         {std::vector<std::string>{url(0), url(1), url(2)}, std::vector<std::string>{url(1)}}) {
        std::vector<std::string> args{"--search", "100", "--threads", "2"};
        for (const std::string& u : urls) {
            args.push_back("--url");
            args.push_back(u);
        }
        std::string output;
        const int code = runProgram(TAVO_ROOMS_LOAD_BINARY, args, output);
        EXPECT_EQ(code, 0) << urls.size() << " nodes: " << output;
        EXPECT_NE(output.find("searchers=100 pairs=50 alone=0 failed=0 crowded=0"), std::string::npos)
            << urls.size() << " nodes: " << output;
    }
}

}  // namespace
