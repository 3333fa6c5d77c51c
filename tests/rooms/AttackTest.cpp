// Attacks with valid messages against the real server on loopback, each beside a match that
// streams and must come through unharmed, and attacks on the client by a hostile server.
// Every row says what the attacker does and what must still hold.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "protocol/MessageCodec.h"
#include "protocol/ProtocolLimits.h"
#include "support/HostileServer.h"
#include "support/ParallelMatch.h"
#include "support/Polling.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

using CM = ClientMessage;
using SM = ServerMessage;
using Clock = std::chrono::steady_clock;

// No update of the parallel match may take longer than this, whatever the attack. It catches
// a server that stalls, with room for a busy test machine; bench/README.md has the measured
// latencies.
constexpr double kMatchLatencyBoundMs = 1000;

// Limits small enough for a test to reach them in a moment.
ServerConfig attackConfig()
{
    ServerConfig config = TestServer::quickConfig();
    config.idleTimeout = std::chrono::seconds(30);  // the attackers' sockets read only now and then
    config.maxConnectionsPerAddress = 40;
    config.maxHandshakesPerAddress = 10;
    config.guessesPerConnection = 5;
    config.guessesPerAddress = 10;
    config.guessesPerServer = 20;
    config.hiddenRoomsPerAddress = 3;
    // Above the rooms an address may hold, so that the rows of squatters reach that cap; the
    // row of the create scan has the budget as shipped.
    config.privateRoomsPerAddress = 20;
    config.hiddenRoomTimeout = std::chrono::seconds(2);
    config.roomsPerAddress = 5;
    config.maxConnections = 400;  // 40 addresses can reach it; past 80 % an address holds at most 4
    // The byte caps as shipped: the match beside every attack streams well inside them.
    config.bytesInPerSecond = ServerConfig{}.bytesInPerSecond;
    config.relayBytesPerSecond = ServerConfig{}.relayBytesPerSecond;
    config.maxQueuedBytes = ServerConfig{}.maxQueuedBytes;
    config.socketSendBuffer = ServerConfig{}.socketSendBuffer;
    return config;
}

std::string loopback(int n)
{
    return "127.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

// The n-th address of a /24 block of its own (127.B.0.x with B from 1): a network apart from
// the test's own players, who connect from 127.0.0.1.
std::string inBlock(int block, int n)
{
    return "127." + std::to_string(block) + ".0." + std::to_string(n % 250 + 1);
}

// The code of the request-failed that answers the last room request, or Ok when it was joined.
ReturnCode answerOf(RawSocket& s)
{
    if (!s.waitForAny({SM::Op::RequestFailed, SM::Op::JoinedRoom}, std::chrono::seconds(5))) return ReturnCode::ConnectionClosed;
    if (const auto* failed = std::get_if<SM::RequestFailed>(&s.received.back().body)) return failed->code;
    return ReturnCode::Ok;
}

// protocol 0: the one this code speaks.
std::unique_ptr<RawSocket> player(const TestServer& server, const std::string& source, std::uint32_t protocol = 0)
{
    auto s = std::make_unique<RawSocket>(server.port(), 0, source);
    if (!s->hello("1", protocol)) return nullptr;
    return s;
}

// The name of the room the socket was last joined to.
std::string joinedName(const RawSocket& s)
{
    for (auto it = s.received.rbegin(); it != s.received.rend(); ++it)
        if (const auto* joined = std::get_if<SM::JoinedRoom>(&it->body)) return joined->name;
    return {};
}

struct Counts {
    int joined = 0, notFound = 0, tooManyGuesses = 0, tooManyRequests = 0, limit = 0, other = 0;
    void add(ReturnCode code)
    {
        if (code == ReturnCode::Ok) ++joined;
        else if (code == ReturnCode::RoomNotFound) ++notFound;
        else if (code == ReturnCode::TooManyGuesses) ++tooManyGuesses;
        else if (code == ReturnCode::TooManyRequests) ++tooManyRequests;
        else if (code == ReturnCode::LimitReached) ++limit;
        else ++other;
    }
};

// Guesses at private codes from the given addresses, connections per address and guesses per
// connection (within the request burst, so that only the guess limits stop them).
Counts guess(const TestServer& server, int firstAddress, int addresses, int connections, int guesses)
{
    Counts counts;
    int code = 0;
    for (int a = 0; a < addresses; ++a)
        for (int c = 0; c < connections; ++c) {
            auto s = player(server, loopback(firstAddress + a));
            if (!s) {
                ++counts.other;
                continue;
            }
            for (int g = 0; g < guesses; ++g) {
                s->send(CM{CM::JoinRoom{std::to_string(code++)}});
                counts.add(answerOf(*s));
            }
        }
    return counts;
}

// A private room made by the game's client, under the code the server draws, and its friend
// who joins by that code.
void friendsStillMeet(const TestServer& server)
{
    TestClient host("Host"), friendPlayer("Friend");
    ASSERT_TRUE(host.connect(server));
    ASSERT_TRUE(friendPlayer.connect(server));
    ASSERT_TRUE(host.create("private", RoomOptions{false, true, 2}));
    EXPECT_TRUE(friendPlayer.join(host.rooms.currentRoom().name)) << ::testing::PrintToString(friendPlayer.events.events);
}

void guessingFromOneAddress(const TestServer& server, const ServerConfig& config)
{
    const Counts counts = guess(server, 10, 1, 6, 5);
    // Only the address's budget of guesses is looked up; the rest are refused with the code.
    EXPECT_LE(counts.notFound, static_cast<int>(config.guessesPerAddress));
    EXPECT_EQ(counts.notFound + counts.tooManyGuesses, 30);
    friendsStillMeet(server);
}

void guessingFromManyAddresses(const TestServer& server, const ServerConfig& config)
{
    // 60 addresses of one rented block (127.0.4.x), one connection each.
    const int addresses = 60;
    const Counts counts = guess(server, 1000, addresses, 1, 4);
    // Past the server-wide budget only addresses without a failed guess may try, and their
    // whole block shares one small allowance: the server answers a bounded number of codes
    // however many addresses ask.
    EXPECT_LE(counts.notFound, static_cast<int>(config.guessesPerServer) + 2 + 1);
    EXPECT_GT(counts.tooManyGuesses, 0);
    // A friend from another network still gets in with the right code.
    friendsStillMeet(server);
}

// No create tells of a private room for free. The server draws the codes of private rooms,
// so a create of protocol 5 never hears "taken"; a room of the lobby may not take a code's
// form; an old client's private create that hears "taken" and a refused rejoin are guesses, and
// a connection that has none left may not join by name. A code held by the player's own
// address is no guess.
void createOracle(const TestServer& server, const ServerConfig& config)
{
    std::vector<std::unique_ptr<RawSocket>> hosts;
    std::vector<std::string> codes;
    for (int i = 0; i < 4; ++i) {
        hosts.push_back(player(server, inBlock(10 + i, 1)));
        ASSERT_TRUE(hosts.back());
        hosts.back()->send(CM{CM::CreateRoom{"900", false, true, 2}});
        ASSERT_EQ(answerOf(*hosts.back()), ReturnCode::Ok);
        codes.push_back(joinedName(*hosts.back()));
    }
    auto lobbyScanner = player(server, inBlock(20, 1));
    ASSERT_TRUE(lobbyScanner);
    for (const std::string& code : codes) {
        lobbyScanner->send(CM{CM::CreateRoom{code, true, true, 2}});
        EXPECT_EQ(answerOf(*lobbyScanner), ReturnCode::InvalidName);
    }
    auto oldScanner = player(server, inBlock(21, 1), 4);
    ASSERT_TRUE(oldScanner);
    for (const std::string& code : codes) {
        oldScanner->send(CM{CM::CreateRoom{code, false, true, 2}});
        EXPECT_EQ(answerOf(*oldScanner), ReturnCode::RoomNameTaken);
    }
    oldScanner->send(CM{CM::RejoinRoom{codes[0], std::string(64, 'a'), {}}});
    EXPECT_EQ(answerOf(*oldScanner), ReturnCode::RejoinRefused);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // a room request again
    oldScanner->send(CM{CM::JoinRoom{codes[3]}});
    EXPECT_EQ(answerOf(*oldScanner), ReturnCode::TooManyGuesses) << "five answers about codes were free";

    // The same from the address that holds the private room: its own code is no guess.
    auto sameAddress = player(server, inBlock(10, 1), 4);
    ASSERT_TRUE(sameAddress);
    for (int i = 0; i < 5; ++i) {
        sameAddress->send(CM{CM::CreateRoom{codes[0], false, true, 2}});
        EXPECT_EQ(answerOf(*sameAddress), ReturnCode::RoomNameTaken);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    sameAddress->send(CM{CM::JoinRoom{"nothing-here"}});
    EXPECT_EQ(answerOf(*sameAddress), ReturnCode::RoomNotFound);
    (void)config;
}

// The create scan: connections from many addresses make private rooms as fast as they may,
// to learn from each answer which codes are free (and so where a friend's room is). The
// server draws every code, so no answer is "taken"; each address learns of at most its budget
// of codes, drawn at random; old clients, which name their codes, pay a guess for each answer
// as well. A friend's room stays unfound and joinable.
void createScan(const TestServer& server, const ServerConfig& config)
{
    TestClient host("Host"), friendPlayer("Friend");
    ASSERT_TRUE(host.connect(server));
    ASSERT_TRUE(friendPlayer.connect(server));
    ASSERT_TRUE(host.create("private", RoomOptions{false, true, 2}));
    const std::string friendsCode = host.rooms.currentRoom().name;
    constexpr int kAddresses = 10, kConnections = 4, kCreates = 5;  // within the request burst
    int codesLearnt = 0, found = 0, refused = 0, other = 0;
    for (const std::uint32_t protocol : {5u, 4u}) {
        int code = 0;
        for (int a = 0; a < kAddresses; ++a)
            for (int c = 0; c < kConnections; ++c) {
                auto s = player(server, inBlock(protocol == 5 ? 80 : 81, a), protocol);
                ASSERT_TRUE(s);
                for (int i = 0; i < kCreates; ++i, ++code) {
                    s->send(CM{CM::CreateRoom{std::to_string(code), false, true, 2}});
                    const ReturnCode answer = answerOf(*s);
                    if (answer == ReturnCode::Ok) {
                        ++codesLearnt;
                        if (joinedName(*s) == friendsCode) ++found;
                        s->send(CM{CM::LeaveRoom{false}});
                        ASSERT_TRUE(s->waitFor(SM::Op::LeftRoom));
                    } else if (answer == ReturnCode::RoomNameTaken) {
                        ++codesLearnt;
                        if (std::to_string(code) == friendsCode) ++found;
                    } else if (answer == ReturnCode::TooManyRequests || answer == ReturnCode::TooManyGuesses) {
                        ++refused;
                    } else {
                        ++other;
                    }
                }
            }
    }
    // 400 creates, of which each address had answered its budget only.
    EXPECT_LE(codesLearnt, 2 * kAddresses * static_cast<int>(config.privateRoomsPerAddress));
    EXPECT_EQ(codesLearnt + refused, 2 * kAddresses * kConnections * kCreates);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(found, 0) << "the friend's code " << friendsCode << " was told";
    EXPECT_TRUE(friendPlayer.join(friendsCode)) << ::testing::PrintToString(friendPlayer.events.events);
}

// 25 addresses try to hold 200 rooms, half of them private: each gets its share of rooms, and
// a friend still makes a private room.
void squattingFromManyAddresses(const TestServer& server, const ServerConfig& config)
{
    std::vector<std::unique_ptr<RawSocket>> held;
    int code = 0, limit = 0;
    for (int a = 0; a < 25; ++a)
        for (int i = 0; i < 8; ++i, ++code) {
            auto s = player(server, inBlock(30, a));
            ASSERT_TRUE(s);
            const bool visible = i % 2 == 0;
            s->send(CM{CM::CreateRoom{(visible ? "sq" : "") + std::to_string(code), visible, true, 2}});
            const ReturnCode answer = answerOf(*s);
            if (answer == ReturnCode::Ok) held.push_back(std::move(s));
            else if (answer == ReturnCode::LimitReached) ++limit;
        }
    EXPECT_LE(held.size(), 25 * config.roomsPerAddress);
    EXPECT_GT(limit, 0);
    friendsStillMeet(server);
}

// 40 addresses of one block fill the server with connections; past 80 % of the cap each
// holds its share only, and a new address still gets in.
void connectionCapture(const TestServer& server, const ServerConfig& config)
{
    std::vector<std::unique_ptr<RawSocket>> held;
    int refused = 0;
    for (int round = 0; round < 12; ++round)
        for (int a = 0; a < 40; ++a) {
            try {
                auto s = std::make_unique<RawSocket>(server.port(), 0, inBlock(40, a));
                if (s->hello()) held.push_back(std::move(s));
                else ++refused;
            } catch (const std::exception&) {
                ++refused;  // the upgrade was answered 503
            }
        }
    const std::size_t busy = static_cast<std::size_t>(config.busyShare * static_cast<double>(config.maxConnections));
    EXPECT_LE(held.size(), std::max<std::size_t>(busy, 40 * 4) + 40);
    EXPECT_GT(refused, 0);
    const RawSocket::Upgrade over = RawSocket::tryUpgrade(server.port(), inBlock(40, 0));
    EXPECT_EQ(over.status, 503);
    EXPECT_NE(over.body.find("holds its share"), std::string::npos) << over.body;
    EXPECT_TRUE(RawSocket::tryUpgrade(server.port(), inBlock(41, 0)).upgraded);
    TestClient other;
    EXPECT_TRUE(other.connect(server));
}

// 40 addresses of one block each wait in rooms; 10 hosts of other networks wait in one each.
// Random joins are fair between networks, so the block wins fewer than 1 in 4.
void randomCapture(const TestServer& server, const ServerConfig& config)
{
    std::vector<std::unique_ptr<RawSocket>> waiting;
    for (int a = 0; a < 40; ++a)
        for (std::size_t r = 0; r < config.roomsPerAddress; ++r) {
            waiting.push_back(player(server, inBlock(50, a)));
            ASSERT_TRUE(waiting.back());
            waiting.back()->send(CM{CM::CreateRoom{"bait" + std::to_string(a) + "-" + std::to_string(r), true, true, 255}});
            ASSERT_EQ(answerOf(*waiting.back()), ReturnCode::Ok);
        }
    for (int h = 0; h < 10; ++h) {
        waiting.push_back(player(server, inBlock(60 + h, 1)));
        ASSERT_TRUE(waiting.back());
        waiting.back()->send(CM{CM::CreateRoom{"host" + std::to_string(h), true, true, 255}});
        ASSERT_EQ(answerOf(*waiting.back()), ReturnCode::Ok);
    }
    int intoBait = 0, picks = 0;
    for (int searcher = 0; searcher < 50; ++searcher) {
        auto s = player(server, inBlock(100 + searcher % 20, searcher));
        ASSERT_TRUE(s);
        for (int i = 0; i < 4; ++i) {
            s->send(CM{CM::JoinRandomRoom{}});
            if (!s->waitFor(SM::Op::JoinedRoom)) continue;
            ++picks;
            if (std::get<SM::JoinedRoom>(s->received.back().body).name.rfind("bait", 0) == 0) ++intoBait;
            s->send(CM{CM::LeaveRoom{false}});
            s->waitFor(SM::Op::LeftRoom);
        }
    }
    EXPECT_EQ(picks, 200);
    // 1 network of 11: about 18 of 200; a quarter is 50.
    EXPECT_LT(intoBait, picks / 4);
}

void squattingCodes(const TestServer& server, const ServerConfig& config)
{
    std::vector<std::unique_ptr<RawSocket>> squatters;
    Counts counts;
    for (int i = 0; i < 8; ++i) {
        auto s = player(server, loopback(20));
        ASSERT_TRUE(s);
        s->send(CM{CM::CreateRoom{"squat" + std::to_string(i), false, true, 2}});
        const ReturnCode code = answerOf(*s);
        counts.add(code);
        if (code == ReturnCode::Ok) squatters.push_back(std::move(s));
    }
    EXPECT_EQ(counts.joined, static_cast<int>(config.hiddenRoomsPerAddress));
    EXPECT_EQ(counts.limit, 8 - static_cast<int>(config.hiddenRoomsPerAddress));
    friendsStillMeet(server);
    // Codes nobody joins go back after the time-out.
    int expired = 0;
    for (auto& s : squatters)
        if (s->waitFor(SM::Op::LeftRoom, std::chrono::seconds(6)) && s->lastError &&
            s->lastError->code == ReturnCode::RoomExpired)
            ++expired;
    EXPECT_EQ(expired, static_cast<int>(config.hiddenRoomsPerAddress));
    // The code is free again, and so is the address's allowance.
    squatters[0]->send(CM{CM::CreateRoom{"squat7", false, true, 2}});
    EXPECT_EQ(answerOf(*squatters[0]), ReturnCode::Ok);
}

void connectionFlood(const TestServer& server, const ServerConfig& config)
{
    // Connections that upgrade and never say hello: the handshake cap refuses the rest at once.
    std::vector<std::unique_ptr<RawSocket>> held;
    for (std::size_t i = 0; i < config.maxHandshakesPerAddress; ++i)
        held.push_back(std::make_unique<RawSocket>(server.port(), 0, loopback(30)));
    RawSocket::Upgrade refused = RawSocket::tryUpgrade(server.port(), loopback(30));
    EXPECT_FALSE(refused.upgraded);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("still connecting"), std::string::npos) << refused.body;
    EXPECT_LT(refused.took.count(), 1000);
    // Welcomed ones count against the connection cap.
    for (auto& s : held) ASSERT_TRUE(s->hello());
    while (held.size() < config.maxConnectionsPerAddress) {
        held.push_back(std::make_unique<RawSocket>(server.port(), 0, loopback(30)));
        ASSERT_TRUE(held.back()->hello());
    }
    refused = RawSocket::tryUpgrade(server.port(), loopback(30));
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("too many connections"), std::string::npos) << refused.body;
    EXPECT_LT(refused.took.count(), 1000);
    // Others are not kept out.
    EXPECT_TRUE(RawSocket::tryUpgrade(server.port(), loopback(31)).upgraded);
    TestClient other;
    EXPECT_TRUE(other.connect(server));
}

void lobbyChurn(const TestServer& server, const ServerConfig& config)
{
    TestClient watcher("Watcher");
    ASSERT_TRUE(watcher.connect(server));
    ASSERT_TRUE(watcher.rooms.joinLobby());
    ASSERT_TRUE(pollUntil({&watcher.rooms}, [&] { return watcher.rooms.isInLobby(); }));
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread churn([&] {
        std::vector<std::unique_ptr<RawSocket>> churners;
        for (int i = 0; i < 20; ++i) churners.push_back(player(server, loopback(40 + i % 4)));
        for (int round = 0; !stop; ++round)
            for (std::size_t i = 0; i < churners.size() && !stop; ++i) {
                if (!churners[i]) continue;
                churners[i]->send(CM{CM::CreateRoom{"churn" + std::to_string(i) + "-" + std::to_string(round), true, true, 4}});
                if (answerOf(*churners[i]) == ReturnCode::Ok) ++changes;
                churners[i]->send(CM{CM::LeaveRoom{false}});
                churners[i]->waitFor(SM::Op::LeftRoom, std::chrono::seconds(2));
            }
    });
    const auto start = Clock::now();
    const int before = watcher.events.count("roomList:");
    pollUntil({&watcher.rooms}, [&] { return Clock::now() - start > std::chrono::seconds(2); },
              std::chrono::seconds(5));
    stop = true;
    churn.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Let the last merged update arrive: then only the match room is listed.
    EXPECT_TRUE(pollUntil({&watcher.rooms}, [&] {
        return watcher.rooms.lobbyRooms().size() == 1 && watcher.rooms.lobbyRooms()[0].name == "Match";
    })) << watcher.rooms.lobbyRooms().size();
    EXPECT_TRUE(watcher.rooms.isConnected());
    EXPECT_GT(changes.load(), 20);
    // Updates come merged, a few a second, however fast rooms come and go.
    const double perSecond = 1000.0 / static_cast<double>(config.lobbyFlushInterval.count());
    EXPECT_LE(watcher.events.count("roomList:") - before, static_cast<int>(seconds * perSecond) + 4);
}

void joinRandomFlood(const TestServer& server, const ServerConfig& config)
{
    // One address waits in as many rooms as it may; three other players wait in one each.
    std::vector<std::unique_ptr<RawSocket>> baits, hosts;
    const auto makeBaits = [&] {
        baits.clear();
        int refused = 0;
        for (int i = 0; i < 30; ++i) {
            auto s = player(server, inBlock(70, 0));
            if (!s) continue;
            s->send(CM{CM::CreateRoom{"bait" + std::to_string(i), true, true, 255}});
            const ReturnCode answer = answerOf(*s);
            if (answer == ReturnCode::Ok) baits.push_back(std::move(s));
            else if (answer == ReturnCode::LimitReached) ++refused;
        }
        // Rooms of every kind count against the address's share.
        EXPECT_EQ(baits.size(), config.roomsPerAddress);
        EXPECT_EQ(refused, 30 - static_cast<int>(config.roomsPerAddress));
    };
    makeBaits();
    for (int i = 0; i < 3; ++i) {
        hosts.push_back(player(server, inBlock(71 + i, 0)));
        ASSERT_TRUE(hosts.back());
        hosts.back()->send(CM{CM::CreateRoom{"host" + std::to_string(i), true, true, 255}});
        ASSERT_EQ(answerOf(*hosts.back()), ReturnCode::Ok);
    }
    // The bait address floods join-random and leave: the request limit answers it.
    Counts flood;
    for (auto& b : baits) b->send(CM{CM::LeaveRoom{false}});
    for (auto& b : baits) b->waitFor(SM::Op::LeftRoom);
    for (int i = 0; i < 10; ++i) {
        baits[0]->send(CM{CM::JoinRandomRoom{}});
        flood.add(answerOf(*baits[0]));
        baits[0]->send(CM{CM::LeaveRoom{false}});
        baits[0]->waitFor(SM::Op::LeftRoom);
    }
    EXPECT_GT(flood.tooManyRequests, 0);
    // The bait rooms are gone with their makers: make them again, then look for opponents.
    makeBaits();
    int intoBait = 0, picks = 0;
    for (int searcher = 0; searcher < 10; ++searcher) {
        auto s = player(server, inBlock(80 + searcher, 0));
        ASSERT_TRUE(s);
        for (int i = 0; i < 4; ++i) {
            s->send(CM{CM::JoinRandomRoom{}});
            if (!s->waitFor(SM::Op::JoinedRoom)) continue;
            ++picks;
            if (std::get<SM::JoinedRoom>(s->received.back().body).name.rfind("bait", 0) == 0) ++intoBait;
            s->send(CM{CM::LeaveRoom{false}});
            s->waitFor(SM::Op::LeftRoom);
        }
    }
    // Four networks wait, so about a quarter of the picks go to the bait address, not 5 of 8.
    EXPECT_EQ(picks, 40);
    EXPECT_LT(intoBait, picks * 6 / 10);
}

// One player of a room sends calls of 15 KB as fast as its socket takes them. The server
// reads it only at its byte cap, so the other member receives no more than the cap allows
// and keeps up.
void byteFlood(const TestServer& server, const ServerConfig& config)
{
    auto flooder = player(server, inBlock(90, 1));
    auto reader = player(server, inBlock(91, 1));
    ASSERT_TRUE(flooder && reader);
    flooder->send(CM{CM::CreateRoom{"flood", true, true, 2}});
    ASSERT_EQ(answerOf(*flooder), ReturnCode::Ok);
    reader->send(CM{CM::JoinRoom{"flood"}});
    ASSERT_EQ(answerOf(*reader), ReturnCode::Ok);
    // 29 texts of 500 bytes: a call near the 16 KB cap of one message.
    constexpr std::size_t kTexts = 29, kText = 500, kCall = kTexts * kText;
    constexpr int kCalls = 40;
    const std::vector<StreamValue> args(kTexts, StreamValue{std::string(kText, 'x')});
    std::thread sending([&] {
        try {
            for (int i = 0; i < kCalls; ++i) flooder->send(CM{CM::CallOthers{1, "spam", args}});
        } catch (const std::exception&) {
            // cut below while blocked
        }
    });
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(2);
    std::size_t bytes = 0;
    reader->received.clear();
    while (Clock::now() < end) {
        if (!reader->waitFor(SM::Op::RemoteCall, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())))
            break;
        for (const SM& m : reader->received)
            if (const auto* call = std::get_if<SM::RemoteCall>(&m.body))
                for (const StreamValue& v : call->args) bytes += std::get<std::string>(v).size();
        reader->received.clear();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    flooder->cut();
    sending.join();
    // The burst (two seconds of the cap), the cap over the time, and the call that was read last.
    const double allowed = 2 * config.bytesInPerSecond + seconds * config.bytesInPerSecond + kCall;
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(static_cast<double>(bytes), allowed) << "of " << kCall * kCalls << " sent";
    EXPECT_FALSE(reader->closed);
}

// Connections that ask for lobby pages and never read: each is dropped once what waits for
// it passes the queue cap, while a lobby member that reads stays.
void nonReadersWithLobbyPages(const TestServer& server, const ServerConfig&)
{
    std::vector<std::unique_ptr<RawSocket>> rooms;
    for (int a = 0; a < 20; ++a)
        for (int r = 0; r < 5; ++r) {
            rooms.push_back(player(server, inBlock(92, a)));
            ASSERT_TRUE(rooms.back());
            rooms.back()->send(CM{CM::CreateRoom{std::string(48, 'r') + std::to_string(a * 5 + r), true, true, 4}});
            ASSERT_EQ(answerOf(*rooms.back()), ReturnCode::Ok);
        }
    TestClient watcher("Watcher");
    ASSERT_TRUE(watcher.connect(server));
    ASSERT_TRUE(watcher.rooms.joinLobby());
    const auto dropsBefore = [&] {
        int n = 0;
        for (const std::string& line : server.logLines())
            if (line.find("not keeping up") != std::string::npos) ++n;
        return n;
    };
    const int before = dropsBefore();
    constexpr int kNonReaders = 30;
    std::vector<std::unique_ptr<RawSocket>> silent;
    for (int i = 0; i < kNonReaders; ++i) {
        silent.push_back(std::make_unique<RawSocket>(server.port(), 4096, inBlock(93, i % 10)));
        ASSERT_TRUE(silent.back()->hello());
        silent.back()->send(CM{CM::JoinLobby{}});
    }
    // First pages (a join-lobby brings one) as fast as the page limit lets them come, for
    // three seconds; never a read.
    const auto end = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < end) {
        for (auto& s : silent) {
            try {
                s->send(CM{CM::JoinLobby{}});
            } catch (const std::exception&) {
            }
        }
        pollUntil({&watcher.rooms}, [] { return false; }, std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(pollUntil({&watcher.rooms}, [&] { return dropsBefore() - before >= kNonReaders; }, std::chrono::seconds(10)))
        << dropsBefore() - before << " of " << kNonReaders << " dropped";
    EXPECT_TRUE(watcher.rooms.isConnected());
    EXPECT_GE(watcher.rooms.lobbyRooms().size(), 100u);
}

struct ServerAttack {
    const char* name;
    void (*run)(const TestServer&, const ServerConfig&);
    void (*adjust)(ServerConfig&) = nullptr;  // limits of the row's own
};

void PrintTo(const ServerAttack& row, std::ostream* out)
{
    *out << row.name;
}

class ServerUnderAttack : public ::testing::TestWithParam<ServerAttack> {};

TEST_P(ServerUnderAttack, TheAttackGetsNowhereAndTheMatchGoesOn)
{
    ServerConfig config = attackConfig();
    if (GetParam().adjust) GetParam().adjust(config);
    TestServer server(config);
    ParallelMatch match(server);
    ASSERT_TRUE(match.waitUntilStreaming());
    GetParam().run(server, config);
    const ParallelMatch::Result result = match.finish();
    ASSERT_TRUE(result.started) << result.problem;
    EXPECT_FALSE(result.connectionLost);
    EXPECT_GT(result.sent, 10);
    EXPECT_EQ(result.received, result.sent) << "updates lost";
    EXPECT_EQ(result.outOfOrder, 0);
    EXPECT_LT(result.maxLatencyMs, kMatchLatencyBoundMs);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerUnderAttack,
                         ::testing::Values(ServerAttack{"GuessingCodesFromOneAddress", guessingFromOneAddress},
                                           ServerAttack{"GuessingCodesFromManyAddresses", guessingFromManyAddresses},
                                           ServerAttack{"SquattingPrivateCodes", squattingCodes},
                                           ServerAttack{"ConnectionFloodFromOneAddress", connectionFlood},
                                           ServerAttack{"LobbyChurn", lobbyChurn},
                                           ServerAttack{"JoinRandomFlood", joinRandomFlood},
                                           ServerAttack{"CreateRoomAsACodeOracle", createOracle},
                                           ServerAttack{"CreateScanFromManyAddresses", createScan,
                                                        [](ServerConfig& c) {
                                                            c.privateRoomsPerAddress = ServerConfig{}.privateRoomsPerAddress;
                                                            c.hiddenRoomTimeout = ServerConfig{}.hiddenRoomTimeout;
                                                        }},
                                           ServerAttack{"SquattingCodesFromManyAddresses", squattingFromManyAddresses},
                                           ServerAttack{"ConnectionsFromManyAddresses", connectionCapture},
                                           ServerAttack{"RandomJoinsCapturedByManyAddresses", randomCapture},
                                           ServerAttack{"ByteFlood", byteFlood},
                                           ServerAttack{"NonReadersWithLobbyPages", nonReadersWithLobbyPages}),
                         [](const auto& row) { return std::string(row.param.name); });

// A server that takes the upgrade and never welcomes: the client gives up with a clear code.
TEST(ClientUnderAttack, ASilentServerIsAConnectionLostAfterTheWelcomeTime)
{
    HostileServer server({});
    TestClient client;
    client.rooms.setGameVersion("1");
    RoomServiceConfig config{server.url(), "", "", ""};
    config.welcomeTimeoutSeconds = 1;
    ASSERT_TRUE(client.rooms.connect(config));
    const auto start = Clock::now();
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.events.find("lost:") != ""; }));
    EXPECT_EQ(client.events.find("lost:"), "lost:" + std::to_string(static_cast<int>(ReturnCode::NoWelcome)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A server that lists tens of thousands of rooms and takes them away again: the client holds a
// bounded list and no poll() stalls the frame.
TEST(ClientUnderAttack, AHugeRoomListNeverStallsAFrame)
{
    using Frame = HostileServer::Frame;
    std::vector<Frame> script{{MessageCodec::encode(SM{SM::Welcome{ProtocolLimits::kProtocolVersion, "test"}}), false, false},
                              {"", false, true},
                              {MessageCodec::encode(SM{SM::LobbyJoined{}}), false, false}};
    const int pages = 300;
    for (bool removed : {false, true})
        for (int p = 0; p < pages; ++p) {
            SM::RoomList list;
            for (std::size_t i = 0; i < ProtocolLimits::kMaxRoomListEntries; ++i)
                list.rooms.push_back({"room" + std::to_string(p) + "-" + std::to_string(i), !removed, true,
                                      removed ? 0 : 1, 2, removed});
            script.push_back({MessageCodec::encode(SM{list}), false, false});
        }
    script.push_back({MessageCodec::encode(SM{SM::RoomList{{{"last", true, true, 1, 2, false}}}}), false, false});
    HostileServer server(script);
    TestClient client;
    client.rooms.setGameVersion("1");
    ASSERT_TRUE(client.rooms.connect(RoomServiceConfig{server.url(), "", "", ""}));
    ASSERT_TRUE(pollUntil({&client.rooms}, [&] { return client.rooms.isConnected(); }));
    ASSERT_TRUE(client.rooms.joinLobby());
    // The work one poll does is measured on this thread's processor clock, so a loaded test
    // machine that takes the core away mid-poll does not count against the client.
    const auto threadMillis = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double longest = 0;
    std::size_t most = 0;
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
        const double start = threadMillis();
        client.rooms.poll();
        longest = std::max(longest, threadMillis() - start);
        most = std::max(most, client.rooms.lobbyRooms().size());
        const auto& rooms = client.rooms.lobbyRooms();
        if (rooms.size() == 1 && rooms[0].name == "last") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(client.rooms.lobbyRooms().size(), 1u);
    EXPECT_LE(most, WebSocketRoomClient::kMaxLobbyRooms);
    EXPECT_TRUE(client.rooms.isConnected());
    // A frame at 60 Hz has 16 ms; one poll's work stays far inside it, even under sanitizers.
    // Handling all 600 pages in one poll would take many times this.
    EXPECT_LT(longest, 50.0);
}

}  // namespace
