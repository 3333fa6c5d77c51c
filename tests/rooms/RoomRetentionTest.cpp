#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "server/rooms/Room.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How many of a writer's updates a room keeps for a reader that may have to rejoin, after
// 100 updates at 10 a second (10 s of play), depending on what the reader told it has read
// or, for a reader that tells nothing, on when it was last heard from.
struct RetentionCase {
    const char* name;
    Clock::duration readerQuietFor;  // before the last update
    bool readerAway;                 // the reader dropped and holds an inactive seat
    std::size_t bytesPerUpdate;
    std::size_t expectedKept;
    int readerTold = -1;             // how many updates it told it has read, once there were as many; -1: it tells nothing
};

class RoomRetention : public ::testing::TestWithParam<RetentionCase> {};

TEST_P(RoomRetention, KeepsWhatTheReaderMayNotHaveReceived)
{
    const RetentionCase& c = GetParam();
    Room room("Duel", true, true, 2, nullptr);
    ServerPlayer writer, reader;
    reader.tellsReads = c.readerTold >= 0;
    room.add(writer);
    room.add(reader);
    const std::int32_t id = room.takeObjectId();
    room.addObject(Room::Object{id, writer.actor, std::make_shared<const std::string>("made"), 0, {}, 0});
    if (c.readerAway) room.makeInactive(reader, Room::Seat{reader.actor, "Reader", "secret", 0, Clock::now() + 20s});

    const Clock::time_point start = Clock::now();
    const Clock::time_point last = start + 9900ms;
    reader.lastHeard = last - c.readerQuietFor;
    for (int i = 0; i < 100; ++i) {
        if (i == c.readerTold) room.noteRead(reader.actor, id, static_cast<std::uint32_t>(i));
        room.recordUpdate(id, std::make_shared<const std::string>(c.bytesPerUpdate, 'u'), start + i * 100ms);
    }
    if (c.readerTold == 100) room.noteRead(reader.actor, id, 100);

    const Room::Object* object = room.findObject(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->updates, 100u);
    EXPECT_EQ(object->recent.size(), c.expectedKept);
    // What is kept is always the newest, in order.
    ASSERT_FALSE(object->recent.empty());
    EXPECT_EQ(object->recent.back().at, last);
    for (std::size_t i = 1; i < object->recent.size(); ++i) EXPECT_LT(object->recent[i - 1].at, object->recent[i].at);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RoomRetention,
    ::testing::Values(
        // Heard from just now: the updates of the delivery margin (2 s) and the one at its edge.
        RetentionCase{"ReaderHeardJustNow", 0s, false, 60, 21},
        // Heard from 0.1 s ago, still within the margin of the last 2.1 s.
        RetentionCase{"ReaderHeardAMomentAgo", 100ms, false, 60, 22},
        // Silent for 5 s (its network may have died): everything after it went quiet, less the margin.
        RetentionCase{"ReaderSilentFiveSeconds", 5s, false, 60, 71},
        // Silent since before the first update: all of them.
        RetentionCase{"ReaderSilentThroughout", 15s, false, 60, 100},
        // Away on an inactive seat: all of them, whenever it was last heard.
        RetentionCase{"ReaderAway", 0s, true, 60, 100},
        // Large updates: the byte cap (64 KiB) holds, 40 of 1600 bytes.
        RetentionCase{"ByteCapHolds", 15s, false, 1600, 40},
        // A reader that tells what it read: heard just now (a dying connection's queue may
        // just have arrived), but it has read only 20: the 80 after them stay.
        RetentionCase{"ReaderHeardJustNowButToldTwenty", 0s, false, 60, 80, 20},
        // It told it has read all 100: only the last few stay.
        RetentionCase{"ReaderToldEverything", 0s, false, 60, Room::kRecentUpdates, 100},
        // Told nothing beyond what there was when the object was made: all of them.
        RetentionCase{"ReaderToldNothingYet", 0s, false, 60, 100, 0},
        // Away, having told 50: the 50 after them, not every one.
        RetentionCase{"ReaderAwayAfterTellingFifty", 0s, true, 60, 50, 50},
        // The byte cap holds whatever the reader told.
        RetentionCase{"ByteCapHoldsForATellingReader", 0s, false, 1600, 40, 10}),
    [](const ::testing::TestParamInfo<RetentionCase>& row) { return std::string(row.param.name); });

TEST(RoomRetentionAlone, AWriterWithoutReadersKeepsOnlyAFew)
{
    Room room("Solo", true, true, 2, nullptr);
    ServerPlayer writer;
    room.add(writer);
    const std::int32_t id = room.takeObjectId();
    room.addObject(Room::Object{id, writer.actor, std::make_shared<const std::string>("made"), 0, {}, 0});
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < 100; ++i) room.recordUpdate(id, std::make_shared<const std::string>("u"), start + i * 100ms);
    EXPECT_EQ(room.findObject(id)->recent.size(), Room::kRecentUpdates);
}

}  // namespace
