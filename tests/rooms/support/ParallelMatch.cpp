/*
 * Runs a two-player match on a background thread and measures how its updates fare. run() connects
 * both clients, attaches a writer and a reader on each side, then polls in a loop, matching
 * arrivals to send times by score. The calling thread steers it through atomic flags:
 * waitUntilStreaming() watches for the start, and finish() asks for the end and joins before it
 * reads the result. The server passed in must outlive the thread, which holds a reference to it.
 */
#include "support/ParallelMatch.h"

#include <chrono>
#include <map>

#include "support/MatchStreamView.h"
#include "support/Polling.h"
#include "support/TestClient.h"

namespace {
using Clock = std::chrono::steady_clock;

const NetworkObject* objectOf(const RoomService& rooms, std::int32_t owner)
{
    for (const NetworkObject& o : rooms.networkObjects())
        if (o.ownerActor == owner) return &o;
    return nullptr;
}
}  // namespace

ParallelMatch::ParallelMatch(const TestServer& server, int updatesPerSecond)
{
    m_thread = std::thread([this, &server, updatesPerSecond] { run(server, updatesPerSecond); });
}

ParallelMatch::~ParallelMatch()
{
    m_stopWriting = true;
    // Ends the loop at its next test, without the draining that finish() allows for. After
    // finish() the thread is no longer joinable and nothing is left to do.
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
}

bool ParallelMatch::waitUntilStreaming()
{
    const auto end = Clock::now() + std::chrono::seconds(15);
    while (!m_streaming && !m_done && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_streaming;
}

ParallelMatch::Result ParallelMatch::finish()
{
    // Counts the writes of both players: at 20 updates a second each, 40 writes are about one
    // second of streaming. A slower match is given up to 5 seconds.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!m_done && m_writes < 40 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    m_stopWriting = true;
    // The result is a plain struct filled by the other thread, so it is read only after the join.
    if (m_thread.joinable()) m_thread.join();
    return m_result;
}

void ParallelMatch::run(const TestServer& server, int rate)
{
    TestClient master("MatchMaster"), guest("MatchGuest");
    Result& r = m_result;
    // Setting m_done releases a caller waiting in either method, while m_streaming stays false to
    // show that the match never began.
    const auto fail = [&](const std::string& why) {
        r.problem = why;
        m_done = true;
    };
    if (!master.connect(server) || !guest.connect(server)) return fail("the match players could not connect");
    if (!master.create("Match", RoomOptions{true, true, 2}) || !guest.join("Match"))
        return fail("the match room could not be made");
    MatchStreamView masterView(false), guestView(false);
    Subscription masterSub, guestSub;
    for (TestClient* c : {&master, &guest}) {
        c->rooms.setSerializationRate(rate);
        if (!c->rooms.createObject("Player", Vec3{}, Rotation{}, 0, {})) return fail("no player object");
    }
    // The lookups below dereference what objectOf() finds, so both objects must be known on both
    // sides first.
    if (!pollUntil({&master.rooms, &guest.rooms},
                   [&] { return master.rooms.networkObjects().size() == 2 && guest.rooms.networkObjects().size() == 2; }))
        return fail("the player objects did not arrive");
    // Each side reads the other's object; both write their own.
    masterSub = master.rooms.attachView(objectOf(master.rooms, 1)->id, masterView);
    guestSub = guest.rooms.attachView(objectOf(guest.rooms, 2)->id, guestView);
    MatchStreamView masterReads(false), guestReads(false);
    Subscription masterReadSub = master.rooms.attachView(objectOf(master.rooms, 2)->id, masterReads);
    Subscription guestReadSub = guest.rooms.attachView(objectOf(guest.rooms, 1)->id, guestReads);
    r.started = true;
    m_streaming = true;

    // When each score went out, per writer; the readers look their update up by score.
    std::map<std::int32_t, Clock::time_point> masterSent, guestSent;
    std::size_t masterSeen = 0, guestSeen = 0;
    const auto note = [&](MatchStreamView& writer, std::map<std::int32_t, Clock::time_point>& sent, int& lastWrites) {
        // The write count doubles as the score, since each view counts its score up from 0. Writes
        // made in the same poll share one time stamp.
        for (; lastWrites < writer.writes; ++lastWrites) sent[lastWrites] = Clock::now();
    };
    const auto check = [&](MatchStreamView& reader, std::size_t& seen, std::map<std::int32_t, Clock::time_point>& sent) {
        for (; seen < reader.received.size(); ++seen) {
            const std::int32_t score = reader.received[seen].score;
            // Without loss the score equals the position in the list. If 0, 1, 3, 4 arrive, both 3
            // and 4 are counted, because one missing update shifts all that follow.
            if (score != static_cast<std::int32_t>(seen)) ++r.outOfOrder;
            const auto it = sent.find(score);
            if (it != sent.end())
                r.maxLatencyMs = std::max(r.maxLatencyMs,
                                          std::chrono::duration<double, std::milli>(Clock::now() - it->second).count());
        }
    };
    int masterWrites = 0, guestWrites = 0;
    // The default time point means that draining has not begun; it also keeps the detaching below
    // to a single pass.
    Clock::time_point drainUntil{};
    while (!m_done) {
        if (m_stopWriting && drainUntil == Clock::time_point{}) {
            // Stop writing: detach the writers, then give what is on its way time to arrive.
            masterSub = Subscription();
            guestSub = Subscription();
            drainUntil = Clock::now() + std::chrono::seconds(5);
        }
        master.rooms.poll();
        guest.rooms.poll();
        // Send times are noted before arrivals are checked, as an update may be written and read
        // within the same pass.
        note(masterView, masterSent, masterWrites);
        note(guestView, guestSent, guestWrites);
        m_writes = masterWrites + guestWrites;
        check(guestReads, guestSeen, masterSent);
        check(masterReads, masterSeen, guestSent);
        if (!master.rooms.isInRoom() || !guest.rooms.isInRoom()) {
            r.connectionLost = true;
            break;
        }
        if (drainUntil != Clock::time_point{}) {
            // Each reader is compared with the writer on the opposite side. When updates are lost
            // this never holds, so the 5-second limit ends the loop and the totals show the
            // difference.
            const bool allIn = static_cast<int>(guestReads.received.size()) >= masterView.writes &&
                               static_cast<int>(masterReads.received.size()) >= guestView.writes;
            if (allIn || Clock::now() > drainUntil) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    r.sent = masterView.writes + guestView.writes;
    r.received = static_cast<long long>(guestReads.received.size() + masterReads.received.size());
    m_done = true;
}
