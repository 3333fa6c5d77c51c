/*
 * Runs two or more real clients against a test server and checks that networked objects, their
 * stream updates and remote calls reach the right members. SetUp puts master and guest in one
 * room, where they become actors 1 and 2, and gives each an object; the tests look up object ids
 * by those actor numbers and attach views to them. Nothing moves unless the services are polled,
 * so each expectation about the other side follows a pollUntil or pollRounds that includes the
 * clients involved.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support/CallRecorder.h"
#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// Returns the first object the actor owns, or null if it has none. The pointer leads into the
// service's own list, which changes as players come and go, so tests that go on polling copy the
// id instead of keeping the pointer.
const NetworkObject* objectOf(const RoomService& rooms, std::int32_t owner)
{
    for (const NetworkObject& o : rooms.networkObjects())
        if (o.ownerActor == owner) return &o;
    return nullptr;
}

// Builds 25 box values that are mostly 0, with a 1 at the start, a 3 at the very end and a 2 and
// two more 3s between. The uneven pattern makes a shifted, reordered or cut-off list compare
// unequal.
std::vector<std::int32_t> specialBoxLayout()
{
    std::vector<std::int32_t> boxes(25, 0);
    boxes[3] = 2;
    boxes[7] = 3;
    boxes[12] = 3;
    boxes[24] = 3;
    boxes[0] = 1;
    return boxes;
}

// Two phones in a match room, each with its networked player object.
class NetworkObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(master.connect(server));
        ASSERT_TRUE(guest.connect(server));
        // The order matters: the creator becomes actor 1 and the player who joins becomes actor 2,
        // and the tests use these numbers as literals.
        ASSERT_TRUE(master.create("Room5", RoomOptions{true, true, 4}));
        ASSERT_TRUE(guest.join("Room5"));
        for (TestClient* c : {&master, &guest}) {
            // A high rate keeps the tests that wait for thirty updates short.
            c->rooms.setSerializationRate(100);
            ASSERT_TRUE(c->rooms.createObject("Prefabs/Player", Vec3{}, Rotation{}, 0, {}));
        }
        // Creating an object only starts the exchange. Each side must hear of both objects before
        // a test may look up their ids, since objectOf would still return null.
        ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] {
            return master.rooms.networkObjects().size() == 2 && guest.rooms.networkObjects().size() == 2;
        })) << ::testing::PrintToString(master.events.events) << ::testing::PrintToString(master.log.lines())
            << ::testing::PrintToString(server.logLines());
    }

    // Declared before the clients, so it is destroyed after them and still runs while they close.
    TestServer server;
    TestClient master{"Master"}, guest{"Guest"};
};

TEST_F(NetworkObjects, EveryMemberKnowsEachObjectAndItsOwner)
{
    for (const TestClient* c : {&master, &guest}) {
        const NetworkObject* first = objectOf(c->rooms, 1);
        const NetworkObject* second = objectOf(c->rooms, 2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->templateName, "Prefabs/Player");
        EXPECT_GE(first->id, RoomService::kFirstObjectId);
        EXPECT_NE(first->id, second->id);
        // Ownership depends on who looks: in the master's list the object of actor 1 is its own
        // and that of actor 2 is not, and in the guest's list it is the other way round.
        EXPECT_EQ(first->isMine, c == &master);
        EXPECT_EQ(second->isMine, c == &guest);
        const RoomPlayer* owner = c->rooms.currentRoom().findPlayer(second->ownerActor);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->nickName, "Guest");
    }
    // The same ids everywhere, and the owner heard of its own object too.
    EXPECT_EQ(objectOf(master.rooms, 2)->id, objectOf(guest.rooms, 2)->id);
    EXPECT_EQ(master.events.count("objectCreated:" + std::to_string(objectOf(master.rooms, 1)->id) + ":1:Prefabs/Player:mine"), 1);
}

TEST_F(NetworkObjects, LateJoinerGetsExistingObjectsAndTheyGoWithTheirOwner)
{
    TestClient late("Late");
    ASSERT_TRUE(late.connect(server));
    ASSERT_TRUE(late.join("Room5"));
    ASSERT_TRUE(pollUntil({&late.rooms}, [&] { return late.rooms.networkObjects().size() == 2; }));
    const std::int32_t masterObject = objectOf(master.rooms, 1)->id;
    const std::int32_t guestObject = objectOf(master.rooms, 2)->id;
    // The late joiner lists the objects in the order they were created, the master's first.
    EXPECT_EQ(late.rooms.networkObjects()[0].id, masterObject);
    EXPECT_EQ(late.rooms.networkObjects()[1].id, guestObject);
    // The event has no ":mine" ending here, unlike the one an owner gets for its own object.
    EXPECT_TRUE(late.events.has("objectCreated:" + std::to_string(guestObject) + ":2:Prefabs/Player"));

    master.rooms.leaveRoom(true);
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms, &late.rooms}, [&] {
        return guest.rooms.networkObjects().size() == 1 && late.rooms.networkObjects().size() == 1;
    }));
    EXPECT_TRUE(late.events.has("objectRemoved:" + std::to_string(masterObject)));
    EXPECT_EQ(late.rooms.findObject(masterObject), nullptr);
    EXPECT_NE(late.rooms.findObject(guestObject), nullptr);
    // Leaving empties the leaver's own list too, including the guest's object, which lives on for
    // the others.
    EXPECT_TRUE(master.rooms.networkObjects().empty());
}

TEST_F(NetworkObjects, MatchStreamFlowsBothWaysInOrderWithNothingLost)
{
    const std::int32_t masterObject = objectOf(master.rooms, 1)->id;
    const std::int32_t guestObject = objectOf(master.rooms, 2)->id;

    // The flag says whether a view expects box values, so only the reader of the master's stream
    // sets it. The views are declared before their subscriptions, which are therefore destroyed
    // first, while the views still exist.
    MatchStreamView masterWriter(false), masterReader(false), guestWriter(false), guestReader(true);
    masterWriter.next = MatchUpdate{1, "1029384756", 3, "1,2,3,1", 0, 12.5f, specialBoxLayout()};
    guestWriter.next = MatchUpdate{1, "null", 0, "0,3,2,1", 0, 7.25f, {}};
    Subscription s1 = master.rooms.attachView(masterObject, masterWriter);
    Subscription s2 = master.rooms.attachView(guestObject, masterReader);
    Subscription s3 = guest.rooms.attachView(guestObject, guestWriter);
    Subscription s4 = guest.rooms.attachView(masterObject, guestReader);

    // One hand-over in the middle: the turn code goes out in exactly one update.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return guestReader.received.size() >= 10; }));
    // Nothing here sets the code back to 0. The single 4 counted below relies on the writer view
    // clearing it after one write.
    guestWriter.next.eventCode = 4;
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms},
                          [&] { return masterReader.received.size() >= 30 && guestReader.received.size() >= 30; }));

    EXPECT_EQ(guestReader.malformed + masterReader.malformed, 0);
    for (std::size_t i = 0; i < guestReader.received.size(); ++i) {
        const MatchUpdate& u = guestReader.received[i];
        // The writer raises its score by one per update, starting at 1, so index 4 must hold 5. If
        // the fifth update were lost, index 4 would hold 6, and a repeated one would show as a
        // score too low.
        EXPECT_EQ(u.score, static_cast<std::int32_t>(i) + 1) << "update " << i << " lost or out of order";
        EXPECT_EQ(u.userId, "1029384756");
        EXPECT_EQ(u.chat, 3);
        EXPECT_EQ(u.lineMessage, "1,2,3,1");
        EXPECT_FLOAT_EQ(u.turnTime, 12.5f);
        EXPECT_EQ(u.boxes, specialBoxLayout());
        EXPECT_EQ(guestReader.senders[i], 1);
    }
    int fours = 0;
    for (std::size_t i = 0; i < masterReader.received.size(); ++i) {
        const MatchUpdate& u = masterReader.received[i];
        EXPECT_EQ(u.score, static_cast<std::int32_t>(i) + 1) << "update " << i << " lost or out of order";
        EXPECT_EQ(u.userId, "null");
        EXPECT_EQ(u.lineMessage, "0,3,2,1");
        EXPECT_TRUE(u.boxes.empty());
        fours += u.eventCode == 4;
    }
    EXPECT_EQ(fours, 1);
}

TEST_F(NetworkObjects, UpdatesWaitForAViewThatAttachesLateAndStopWhenItDetaches)
{
    const std::int32_t masterObject = objectOf(master.rooms, 1)->id;
    MatchStreamView writer(false), reader(true);
    writer.next = MatchUpdate{1, "null", 0, "null", 0, 20.f, std::vector<std::int32_t>(25, 0)};
    Subscription w = master.rooms.attachView(masterObject, writer);
    // At least eight updates go out while the guest has no view for this object.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return writer.writes >= 8; }));

    // The guest's screen was still loading: nothing it missed is lost.
    Subscription r = guest.rooms.attachView(masterObject, reader);
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return reader.received.size() >= 12; }));
    // Score 1 belongs to the very first update written, so delivery began with the waiting ones
    // and not with the next to arrive.
    EXPECT_EQ(reader.received.front().score, 1);

    r.reset();
    const std::size_t seen = reader.received.size();
    const int written = writer.writes;
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return writer.writes >= written + 10; }));
    // The extra rounds give updates still under way time to arrive, so that a view wrongly left
    // attached would be noticed.
    pollRounds({&master.rooms, &guest.rooms}, 10);
    EXPECT_EQ(reader.received.size(), seen);
}

TEST_F(NetworkObjects, SyncTimerCallReachesTheOthersOnly)
{
    TestClient third("Third");
    ASSERT_TRUE(third.connect(server));
    ASSERT_TRUE(third.join("Room5"));
    // A view number both sides agree on in advance, not an id handed out by createObject.
    constexpr std::int32_t kWaitingRoomView = 1;
    CallRecorder masterView, guestView, thirdView;
    Subscription a = master.rooms.attachView(kWaitingRoomView, masterView);
    Subscription b = guest.rooms.attachView(kWaitingRoomView, guestView);

    // The master must have seen the third player join before it calls.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms, &third.rooms},
                          [&] { return master.rooms.currentRoom().playerCount() == 3; }));
    ASSERT_TRUE(master.rooms.callOthers(kWaitingRoomView, "RPC_SyncTimer", {StreamValue(17.5f)}));
    // The third phone attaches its waiting-room view only after the call arrived.
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms, &third.rooms}, [&] { return guestView.calls.size() == 1; }));
    Subscription c = third.rooms.attachView(kWaitingRoomView, thirdView);
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms, &third.rooms}, [&] { return thirdView.calls.size() == 1; }));
    // More rounds after the expected arrivals, so that a second delivery or an echo to the caller
    // would show in the checks below.
    pollRounds({&master.rooms, &guest.rooms, &third.rooms}, 20);

    EXPECT_TRUE(masterView.calls.empty());
    for (const CallRecorder* v : {&guestView, &thirdView}) {
        ASSERT_EQ(v->calls.size(), 1u);
        const RemoteCall& call = v->calls.front();
        EXPECT_EQ(call.method, "RPC_SyncTimer");
        EXPECT_EQ(call.viewId, kWaitingRoomView);
        EXPECT_EQ(call.senderActor, 1);
        ASSERT_TRUE(call.isFloat(0));
        EXPECT_FLOAT_EQ(call.floatArg(0), 17.5f);
    }

    // Not buffered: a player who joins afterwards never gets it.
    TestClient fourth("Fourth");
    CallRecorder fourthView;
    // Attached before connecting, so a missing view cannot be the reason that no call shows up.
    Subscription d = fourth.rooms.attachView(kWaitingRoomView, fourthView);
    ASSERT_TRUE(fourth.connect(server));
    ASSERT_TRUE(fourth.join("Room5"));
    pollRounds({&master.rooms, &fourth.rooms}, 20);
    EXPECT_TRUE(fourthView.calls.empty());
}

TEST_F(NetworkObjects, CallsCarryEveryArgumentTypeThroughAnObjectView)
{
    const std::int32_t guestObject = objectOf(master.rooms, 2)->id;
    CallRecorder onMaster;
    Subscription s = master.rooms.attachView(guestObject, onMaster);
    // The values test a negative integer, a fraction that a float holds exactly and a letter that
    // takes two bytes in UTF-8, C3 A9. The text must come back byte for byte.
    ASSERT_TRUE(guest.rooms.callOthers(guestObject, "Chat", {StreamValue(std::int32_t{-7}), StreamValue(0.25f),
                                                             StreamValue(std::string("h\xC3\xA9llo"))}));
    ASSERT_TRUE(pollUntil({&master.rooms, &guest.rooms}, [&] { return onMaster.calls.size() == 1; }));
    const RemoteCall& call = onMaster.calls.front();
    EXPECT_EQ(call.intArg(0), -7);
    EXPECT_FLOAT_EQ(call.floatArg(1), 0.25f);
    EXPECT_EQ(call.textArg(2), "h\xC3\xA9llo");
    EXPECT_EQ(call.senderActor, 2);

    // A view that exists nowhere is refused before anything is sent.
    EXPECT_FALSE(guest.rooms.callOthers(guestObject + 100, "Chat", {}));
    // The object exists this time; the empty method name alone makes the call fail.
    EXPECT_FALSE(guest.rooms.callOthers(guestObject, "", {}));
}

}  // namespace
