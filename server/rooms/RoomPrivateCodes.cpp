// The creates of private rooms: from protocol 5 the server draws the room's code, and the
// client's proposal is ignored, so that a create that succeeds tells only of one code drawn at
// random. An older client still names its code, and every such create is a guess.
#include "server/rooms/RoomHost.h"

#include "protocol/ProtocolLimits.h"
#include "server/rooms/PrivateCodes.h"

using SM = ServerMessage;

namespace {
// Codes drawn for one create before it gives up: each try after the first means another
// thread or node took the code drawn a moment before.
constexpr int kMaxCodeTries = 16;
std::string inSeconds(int n)
{
    return std::to_string(n) + (n == 1 ? " second" : " seconds");
}
}  // namespace

bool RoomHost::privateCreate(ServerPlayer& p, const M::CreateRoom& m)
{
    constexpr auto kRequest = SM::Request::CreateRoom;
    const Clock::time_point now = Clock::now();
    const bool namesItsCode = p.protocol < ProtocolLimits::kServerCodesVersion;
    int retry = 0;
    if (!takePrivateCreate(p, now, retry)) {
        m_metrics.refuse(ServerMetrics::Refusal::PrivateCreates);
        failRequest(p, kRequest, ReturnCode::TooManyRequests,
                    retry > 0 ? "too many private rooms from this network address; try again in " + inSeconds(retry)
                              : "too many private rooms from this network address; try again once one has closed");
        return true;
    }
    if (namesItsCode) {
        // "Made" and "taken" both tell whether the chosen code was free: a guess either way,
        // given back if the code turns out to be a room of this address (createRoom).
        if (!takeGuess(p, now, retry)) {
            m_metrics.refuse(ServerMetrics::Refusal::Guesses);
            failRequest(p, kRequest, ReturnCode::TooManyGuesses,
                        "too many room codes tried; try again in " + inSeconds(retry));
            return true;
        }
        settleGuess(p, true);
        p.codePick.paidGuess = true;
        return false;
    }
    p.codePick.active = true;
    p.codePick.tries = 0;
    createWithDrawnCode(p, m);
    return true;
}

void RoomHost::createWithDrawnCode(ServerPlayer& p, const M::CreateRoom& m)
{
    std::optional<std::string> code;
    if (++p.codePick.tries <= kMaxCodeTries)
        code = PrivateCodes::pickFree([&p](const std::string& c) { return p.space->findRoom(c) != nullptr; });
    if (!code) {
        p.codePick.active = false;
        m_metrics.refuse(ServerMetrics::Refusal::NoFreeCode);
        m_log.info("every private room code of version " + p.space->gameVersion() + " is in use");
        failRequest(p, SM::Request::CreateRoom, ReturnCode::LimitReached,
                    "every private room code is in use; try again in a minute");
        return;
    }
    M::CreateRoom drawn = m;
    drawn.name = std::move(*code);
    // The code must still be free on every thread and node, claimed at once; a code taken
    // meanwhile comes back here (takenElsewhere, createRoom) for another draw.
    claimAndCreate(p, drawn);
}
