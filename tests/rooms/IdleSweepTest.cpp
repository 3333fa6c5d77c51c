/*
 * Checks that idle checks are spread over time: a round is divided into ticks, and a tick visits a
 * slice of the connections. The tests call tick() themselves, so rounds pass without waiting.
 * Adding a connection gives back its place, which removal needs later; since a removal can move
 * another connection, the caller has to keep its record of places current. The sweep doesn't keep
 * sessions alive, so the tests hold them.
 */
#include "server/rooms/IdleSweep.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A connection that only counts its idle checks.
class CountingSession : public SessionBase {
public:
    explicit CountingSession(std::uint64_t id) : m_id(id) {}
    void start() override {}
    void shutdown() override {}
    void drop() override {}
    void checkIdle(std::chrono::steady_clock::time_point) override { ++checks; }
    void send(const SharedFrame&) override {}
    void closeWithError(ReturnCode, const std::string&) override {}
    void moveTo(std::size_t, PlayerTransfer) override {}
    void resumeReading() override {}
    std::uint64_t connectionId() const override { return m_id; }
    int checks = 0;

private:
    std::uint64_t m_id;
};

// round is the time in which the connections should be gone through once, tick the wanted interval
// between slices, which the sweep may adjust.
struct SweepCase {
    std::size_t connections;
    std::chrono::milliseconds round;
    std::chrono::milliseconds tick;
};

class IdleSweepRound : public ::testing::TestWithParam<SweepCase> {};

TEST_P(IdleSweepRound, EveryConnectionIsCheckedOnceARoundInSlicesOfEqualSize)
{
    const SweepCase c = GetParam();
    IdleSweep sweep(c.round, c.tick);
    std::vector<std::shared_ptr<CountingSession>> sessions;
    for (std::size_t i = 0; i < c.connections; ++i) {
        sessions.push_back(std::make_shared<CountingSession>(i));
        sweep.add(i, sessions.back());
    }
    // Asks the sweep for its interval instead of using c.tick: with a 10 ms round and a 50 ms
    // tick, c.tick would give 0 ticks and a division by zero below.
    const auto ticks = static_cast<std::size_t>(c.round / sweep.tickInterval());
    // Rounded up. With 125 ticks, 15000 connections make slices of 120, and 7 connections make
    // slices of at most 1.
    const std::size_t slice = (c.connections + ticks - 1) / ticks;
    for (int round = 1; round <= 3; ++round) {
        for (std::size_t t = 0; t < ticks; ++t) EXPECT_LE(sweep.tick(std::chrono::steady_clock::now()), slice);
        // Connections are checked as often as rounds pass, few of them or many.
        int least = round + 1, most = 0;
        for (const auto& s : sessions) {
            least = std::min(least, s->checks);
            most = std::max(most, s->checks);
        }
        EXPECT_GE(least, round);
        // One extra check is allowed for. The bound catches a sweep that visits one connection on
        // every tick however few there are: 7 connections over 125 ticks would get 17 or 18 checks
        // in a round.
        EXPECT_LE(most, round + 1);
    }
}

// The sizes cover fewer connections than ticks, far more, a round of a single tick, a round that
// isn't a multiple of the tick, and one shorter than the tick.
INSTANTIATE_TEST_SUITE_P(Sizes, IdleSweepRound,
                         ::testing::Values(SweepCase{1, 2500ms, 20ms}, SweepCase{7, 2500ms, 20ms},
                                           SweepCase{15000, 2500ms, 20ms}, SweepCase{1000, 20ms, 20ms},
                                           SweepCase{333, 187ms, 20ms}, SweepCase{50, 10ms, 50ms}));

TEST(IdleSweep, ConnectionsRemovedMidRoundLeaveTheOthersCheckedAndAreNeverCheckedAgain)
{
    IdleSweep sweep(100ms, 10ms);
    std::map<std::uint64_t, std::shared_ptr<CountingSession>> live;
    std::map<std::uint64_t, std::size_t> places;
    for (std::uint64_t id = 0; id < 100; ++id) {
        live[id] = std::make_shared<CountingSession>(id);
        places[id] = sweep.add(id, live[id]);
    }
    // The callback records the new place of a connection that was moved. Without it a later
    // removal would use an outdated place and could take out the wrong connection.
    const auto remove = [&](std::uint64_t id) {
        sweep.remove(places.at(id), [&](std::uint64_t moved, std::size_t place) { places[moved] = place; });
        places.erase(id);
    };
    std::vector<std::shared_ptr<CountingSession>> gone;
    // Thirty ticks remove ids 0 to 29 and 99 down to 70, which leaves the 40 from 30 to 69.
    for (int t = 0; t < 30; ++t) {
        sweep.tick(std::chrono::steady_clock::now());
        // Every tick a few connections end, from the front, the middle and the end of the order.
        for (std::uint64_t id : {static_cast<std::uint64_t>(t), static_cast<std::uint64_t>(99 - t)}) {
            if (!live.count(id)) continue;
            // Keeping the session alive matters: a destroyed one would be skipped anyway, and a
            // failed removal would not show.
            gone.push_back(live[id]);
            live.erase(id);
            remove(id);
        }
    }
    const std::vector<int> checksWhenGone = [&] {
        std::vector<int> v;
        for (const auto& s : gone) v.push_back(s->checks);
        return v;
    }();
    // Counting starts again from zero, so the ten ticks below, one full round of 100 ms, must
    // reach each remaining connection by themselves.
    for (auto& [id, s] : live) s->checks = 0;
    for (int t = 0; t < 10; ++t) sweep.tick(std::chrono::steady_clock::now());
    EXPECT_EQ(sweep.size(), live.size());
    for (auto& [id, s] : live) EXPECT_GE(s->checks, 1) << "connection " << id;
    for (std::size_t i = 0; i < gone.size(); ++i) EXPECT_EQ(gone[i]->checks, checksWhenGone[i]);
}

TEST(IdleSweep, AConnectionThatIsAlreadyDestroyedIsSkipped)
{
    IdleSweep sweep(20ms, 20ms);
    auto kept = std::make_shared<CountingSession>(1);
    sweep.add(1, kept);
    sweep.add(2, std::make_shared<CountingSession>(2));  // nobody holds it
    // The round is a single tick, so both places are visited; the count includes the destroyed
    // connection.
    EXPECT_EQ(sweep.tick(std::chrono::steady_clock::now()), 2u);
    EXPECT_EQ(kept->checks, 1);
}

}  // namespace
