// Going on from the room master's record when both phones wait on each other past the turn
// and the wait (the stream lost a turn's hand-over). The master sends its board, its scores
// and whose turn it is ("MasterRecord", a remote call on its networked player); the other
// phone takes it only if every line it has is on the master's board too (so nothing of its
// own was lost), draws the master's lines it missed as the opponent's, takes the turn as
// the master has it and answers "Resynced". A record it cannot take, or no record or answer
// within kResyncSeconds, ends the match on both phones as before: by the scores they share,
// with the reason shown.
//
// The same happens at once after a rejoin that lost some of the opponent's updates for good
// (more were sent while away than the server keeps): the other phone asks for the record
// ("RecordPlease"), or the master sends it.
#include "online/multiplayer/GameHandler_Multiplayer.h"

#include "core/board/BoardRules.h"
#include "online/multiplayer/Player.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RemoteCall.h"
#include "platform/rooms/RoomService.h"

namespace {

using Ending = Tavo_Array_Multiplayer::Ending;

constexpr double kResyncSeconds = 5;
constexpr const char* kRecord = "MasterRecord";
constexpr const char* kResynced = "Resynced";
constexpr const char* kNoResync = "NoResync";
constexpr const char* kRecordPlease = "RecordPlease";

// The board's lines as two sets of 30 bits, LineH then LineV in reading order: set where a
// line is drawn or asked for.
std::int32_t lineBits(const Board& board, LineKind kind)
{
    const int rows = kind == LineKind::Horizontal ? Board::kDots : Board::kBoxes;
    const int cols = kind == LineKind::Horizontal ? Board::kBoxes : Board::kDots;
    std::uint32_t bits = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (lineValue(board, Line{kind, r, c}) != 0) bits |= 1u << (r * cols + c);
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::int32_t GameHandler_Multiplayer::ownViewId() const
{
    for (const NetworkObject& o : services().rooms->networkObjects())
        if (o.isMine) return o.id;
    return 0;
}

void GameHandler_Multiplayer::stalled()
{
    const double now = time().unscaledTime;
    if (m_resync == Resync::none) {
        m_resyncDeadline = now + kResyncSeconds;
        if (m_isMaster) {
            services().log->info("GameHandler_Multiplayer: both phones wait on each other; sending this phone's record");
            sendRecord();
        } else {
            services().log->info("GameHandler_Multiplayer: both phones wait on each other; waiting for the master's record");
            m_resync = Resync::awaitingRecord;
        }
        return;
    }
    if (now < m_resyncDeadline) return;
    services().log->info("GameHandler_Multiplayer: no resynchronisation in time; the scores decide");
    m_resync = Resync::none;
    endWith(Ending::stalled);
}

void GameHandler_Multiplayer::onStreamGap(std::int32_t, std::uint32_t missed)
{
    if (isGoingOver || m_matchEnding.claimed()) return;
    services().log->info("GameHandler_Multiplayer: " + std::to_string(missed) +
                         " of the opponent's updates were lost for good; going on from the master's record");
    m_resyncDeadline = time().unscaledTime + kResyncSeconds;
    if (m_isMaster) return sendRecord();
    m_resync = Resync::awaitingRecord;
    if (const std::int32_t view = ownViewId()) services().rooms->callOthers(view, kRecordPlease, {});
}

void GameHandler_Multiplayer::sendRecord()
{
    const std::int32_t view = ownViewId();
    RoomService& rooms = *services().rooms;
    m_resync = Resync::awaitingAnswer;
    if (view == 0) return;
    rooms.callOthers(view, kRecord,
                     {lineBits(m_online, LineKind::Horizontal), lineBits(m_online, LineKind::Vertical), m_online.score1,
                      m_online.score2, static_cast<std::int32_t>(m_online.mTurn)});
}

void GameHandler_Multiplayer::goOnAfterResync()
{
    m_resync = Resync::none;
    m_turnSeconds = 0;
    m_turnWasMine = m_online.mTurn == m_side;
    m_lastOpponentUpdate = time().unscaledTime;
}

void GameHandler_Multiplayer::onMatchCall(const RemoteCall& call, Player& from)
{
    if (isGoingOver || m_matchEnding.claimed()) return;
    RoomService& rooms = *services().rooms;
    if (m_isMaster) {
        if (call.method == kRecordPlease) {
            if (m_resync != Resync::awaitingAnswer) m_resyncDeadline = time().unscaledTime + kResyncSeconds;
            services().log->info("GameHandler_Multiplayer: the other phone asks for this phone's record");
            sendRecord();
        } else if (call.method == kResynced && m_resync == Resync::awaitingAnswer) {
            services().log->info("GameHandler_Multiplayer: the other phone goes on from this phone's record");
            goOnAfterResync();
        } else if (call.method == kNoResync) {
            services().log->info("GameHandler_Multiplayer: the other phone cannot go on from this phone's record; the scores decide");
            endWith(Ending::stalled);
        }
        return;
    }
    if (call.method != kRecord) return;
    const std::int32_t view = ownViewId();
    // A record is not taken while this phone draws a line of its own, nor when this phone has
    // the turn and the master says the turn is the master's: that would drop a turn of its own.
    bool sound = call.args.size() == 5 && call.isInt(0) && call.isInt(1) && call.isInt(2) && call.isInt(3) &&
                 call.isInt(4) && call.intArg(2) >= 0 && call.intArg(3) >= 0 && (call.intArg(4) == 0 || call.intArg(4) == 1) &&
                 !(m_online.mTurn == m_side && call.intArg(4) != static_cast<int>(m_side)) && !m_online.drawLineH &&
                 !m_online.drawLineV;
    const auto masterBits = [&call](LineKind kind) {
        return static_cast<std::uint32_t>(call.intArg(kind == LineKind::Horizontal ? 0 : 1));
    };
    for (LineKind kind : {LineKind::Horizontal, LineKind::Vertical}) {
        const std::uint32_t mine = static_cast<std::uint32_t>(lineBits(m_online, kind));
        const std::uint32_t all = (1u << (Board::kDots * Board::kBoxes)) - 1;
        // Every line of this phone is on the master's board, and the master names no line
        // off the board.
        if ((mine & ~masterBits(kind)) != 0 || (masterBits(kind) & ~all) != 0) sound = false;
    }
    if (!sound) {
        services().log->info("GameHandler_Multiplayer: the master's record does not hold this phone's lines; the scores decide");
        if (view != 0) rooms.callOthers(view, kNoResync, {});
        endWith(Ending::stalled);
        return;
    }
    // The master's lines that never arrived here are drawn as the opponent's, taking the
    // boxes they close for it, as if their updates had come.
    int drawn = 0;
    for (LineKind kind : {LineKind::Horizontal, LineKind::Vertical}) {
        const int rows = kind == LineKind::Horizontal ? Board::kDots : Board::kBoxes;
        const int cols = kind == LineKind::Horizontal ? Board::kBoxes : Board::kDots;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const Line line{kind, r, c};
                if (!(masterBits(kind) & (1u << (r * cols + c))) || lineValue(m_online, line) != 0) continue;
                from.DrawLineHandler(std::to_string(static_cast<int>(kind)) + "," + std::to_string(r) + "," +
                                     std::to_string(c) + ",1");
                ++drawn;
            }
    }
    m_online.score2 = call.intArg(2);
    m_online.mTurn = static_cast<PlayerTurn>(call.intArg(4));
    services().log->info("GameHandler_Multiplayer: went on from the master's record (" + std::to_string(drawn) +
                         " lines it had that this phone missed)");
    goOnAfterResync();
    if (view != 0) rooms.callOthers(view, kResynced, {});
}
