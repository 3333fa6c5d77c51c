#include "online/rematch/RematchOffer.h"

#include <cmath>

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/multiplayer/GameSetupController.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RemoteCall.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace {

using Ending = Tavo_Array_Multiplayer::Ending;
using rematch::Word;

// The other player of the room: its actor number, or 0 when there is none.
std::int32_t otherPlayer(const RoomService& rooms)
{
    const CurrentRoom& room = rooms.currentRoom();
    for (const RoomPlayer& p : room.players)
        if (p.actorNumber != room.localActor) return p.actorNumber;
    return 0;
}

// The words of the screen.
constexpr const char* kTimeUp = "Time's up: no rematch.";
constexpr const char* kOpponentLeft = "Your opponent left.";
constexpr const char* kConnectionLost = "The connection was lost.";
constexpr const char* kNoAnswer = "No answer from your opponent.";
// Where the menu control stands while Rematch stands beside it.
constexpr float kMenuBeside = 200;

}  // namespace

bool rematchMayFollow(const Tavo_Array_Multiplayer& record, const RoomService& rooms)
{
    switch (record.ending) {
    case Ending::boardFull:
    case Ending::timeRanOut:
    case Ending::opponentTimedOut:
    case Ending::stalled: break;
    case Ending::none:
    case Ending::opponentLeft:
    case Ending::youLeft: return false;
    }
    // Two places, this phone's and the other player's (who may be getting back in after a drop).
    return rooms.isInRoom() && rooms.currentRoom().seatCount() == 2 && otherPlayer(rooms) != 0;
}

void RematchOffer::start()
{
    if (mRematch) mRematch->setActive(false);
    if (mStatus) mStatus->setActive(false);
    if (services().settings->getInt(SettingKeys::Version) != 1) return;
    RoomService& rooms = *services().rooms;
    if (!rematchMayFollow(m_online, rooms)) {
        // The match kept the room for an offer that cannot be made now: leave it as always.
        if (rooms.isInRoom() || rooms.isConnected()) {
            rooms.setRejoinTime(0);
            if (rooms.isInRoom()) rooms.leaveRoom(false);
            rooms.disconnect();
        }
        m_online.matchesInRoom = 0;
        m_online.firstTurn = PlayerTurn::player1;
        return;
    }
    m_state = State::open;
    if (mMenu) m_menuAt = mMenu->position;
    m_peer = otherPlayer(rooms);
    m_round = ++m_online.matchesInRoom;
    m_left = kOfferSeconds;
    m_events = rooms.subscribe(*this);
    m_view = rooms.attachView(rematch::kView, *this);
    // The other phone's player object may still bring updates of the match that just ended;
    // they are read here, so the next match in this room starts on its own updates only.
    for (const NetworkObject& o : rooms.networkObjects())
        if (!o.isMine && o.templateName == GameSetupController::kPlayerTemplate)
            m_drains.push_back(rooms.attachView(o.id, *this));
    // A drop during the offer is waited out as in the match.
    rooms.setRejoinTime(kOfferSeconds + kAnswerGrace);
    services().log->info("RematchOffer: offering a rematch (round " + std::to_string(m_round) + ")");
    show();
}

bool RematchOffer::isMaster() const
{
    return services().rooms->isMasterClient();
}

void RematchOffer::askRematch()
{
    if (m_state != State::open || m_mine || m_left <= 0) return;
    m_sound.ClickSound();
    m_mine = true;
    m_sinceRepeat = 0;
    send(Word::ask);
    show();
}

void RematchOffer::send(Word word)
{
    RoomService& rooms = *services().rooms;
    if (!rooms.isInRoom()) return;
    rooms.callOthers(rematch::kView, rematch::kMethod, rematch::argsOf({m_round, word}));
}

void RematchOffer::update()
{
    if (m_state != State::open && m_state != State::agreed) return;
    RoomService& rooms = *services().rooms;
    const float dt = time().unscaledDeltaTime;
    m_left -= dt;
    m_sinceRepeat += dt;

    if (!rooms.isInRoom()) {
        // This phone's connection dropped: the room service is getting back in.
        if (!rooms.isRejoining()) return close(kConnectionLost);
        if (m_left <= -kAnswerGrace) return close(kConnectionLost);
        return show();
    }
    const RoomPlayer* peer = rooms.currentRoom().findPlayer(m_peer);
    if (!peer) return close(kOpponentLeft);

    if (m_state == State::agreed) {
        // The master has said go and waits for the other phone to say it starts too; the go
        // is said again for a phone that was away when it was first said.
        m_sinceGo += dt;
        if (m_sinceRepeat >= kRepeatSeconds / 2) {
            m_sinceRepeat = 0;
            send(Word::go);
        }
        if (m_sinceGo >= kStartWait) {
            send(Word::over);
            return close(kNoAnswer);
        }
        return show();
    }

    // The ask again, now and then, in case the other phone missed it while away.
    if (m_mine && m_sinceRepeat >= kRepeatSeconds) {
        m_sinceRepeat = 0;
        send(Word::ask);
    }

    if (isMaster()) {
        // Not while the other phone is away (its connection being restored): the go would
        // find nobody. It is said once that phone is back, if the 20 s allow.
        if (m_mine && m_theirs && m_left > 0 && !peer->isInactive) {
            services().log->info("RematchOffer: both asked; waiting for the other phone to start");
            m_state = State::agreed;
            m_sinceGo = 0;
            m_sinceRepeat = 0;
            send(Word::go);
            return show();
        }
        if (m_left <= 0) {
            send(Word::over);
            return close(kTimeUp);
        }
    } else if (m_left <= 0) {
        // Without an ask of its own this phone cannot be told go any more; with one, the
        // master's answer may still be on its way.
        if (!m_mine) {
            send(Word::over);
            return close(kTimeUp);
        }
        if (m_left <= -kAnswerGrace) {
            send(Word::over);
            return close(kNoAnswer);
        }
    }
    show();
}

void RematchOffer::refuse(const char* why)
{
    ++m_refused;
    // Once per kind: a phone that keeps sending the same wrong word fills no log.
    if (m_loggedRefusals.insert(why).second)
        services().log->error(std::string("RematchOffer: a rematch call was refused (") + why +
                              "); later ones like it are refused without a word");
}

void RematchOffer::onRemoteCall(const RemoteCall& call)
{
    if (call.viewId != rematch::kView) return;
    if (m_state != State::open && m_state != State::agreed) return;
    if (call.senderActor != m_peer) return refuse("not from the other player of the match");
    const auto word = rematch::readCall(call);
    if (!word) return refuse("malformed");
    if (word->round != m_round) return refuse("for another round than this one");
    switch (word->word) {
    case Word::ask:
        if (!m_theirs) services().log->info("RematchOffer: the other player asks for a rematch");
        m_theirs = true;
        show();
        return;
    case Word::go:
        if (isMaster()) {
            // The other phone's answer to this phone's go: it starts, so this one does.
            if (m_state != State::agreed) return refuse("go from the other phone before the master said it");
            return startNextMatch();
        }
        if (call.senderActor != services().rooms->currentRoom().masterActor)
            return refuse("go from a player who is not the room master");
        if (!m_mine) return refuse("go before this player asked");
        // Said back at once: the master starts on hearing it.
        send(Word::go);
        return startNextMatch();
    case Word::over: return close(kTimeUp);
    case Word::left: return close(kOpponentLeft);
    }
}

void RematchOffer::onPlayerLeft(const RoomPlayer& player)
{
    if (isOpen() && player.actorNumber == m_peer) close(kOpponentLeft);
}

void RematchOffer::onPlayerReturned(const RoomPlayer& player)
{
    if (!isOpen() || player.actorNumber != m_peer) return;
    if (m_state == State::agreed) send(Word::go);
    else if (m_mine) send(Word::ask);
}

void RematchOffer::onRejoined()
{
    if (m_state == State::agreed) send(Word::go);
    else if (m_state == State::open && m_mine) send(Word::ask);
}

void RematchOffer::onRejoinFailed(ReturnCode, const std::string&)
{
    if (isOpen()) close(kConnectionLost);
}

void RematchOffer::onConnectionLost(ReturnCode, const std::string&)
{
    if (isOpen()) close(kConnectionLost);
}

void RematchOffer::onLeftRoom()
{
    if (isOpen()) close(kConnectionLost);
}

void RematchOffer::close(const char* why)
{
    m_state = State::closed;
    services().log->info(std::string("RematchOffer: no rematch: ") + why);
    m_online.matchesInRoom = 0;
    m_online.firstTurn = PlayerTurn::player1;
    m_drains.clear();
    m_view.reset();
    m_events.reset();
    RoomService& rooms = *services().rooms;
    rooms.setRejoinTime(0);
    if (rooms.isInRoom()) {
        rooms.leaveRoom(false);
        rooms.sendOutgoingCommands();
    }
    rooms.disconnect();
    if (mStatus) {
        mStatus->text = why;
        mStatus->setActive(true);
    }
    if (mRematch) mRematch->setActive(false);
    // The menu control goes back to the middle, where it always stands.
    if (mMenu) mMenu->position = m_menuAt;
}

void RematchOffer::startNextMatch()
{
    m_state = State::starting;
    // A fresh board and scores; the opponent, names, pictures and chat stay as they are.
    clearMatch(m_online);
    m_online.ending = Ending::none;
    m_online.firstTurn = otherSide(m_online.firstTurn);
    const PlayerTurn mine = isMaster() ? PlayerTurn::player1 : PlayerTurn::player2;
    services().log->info(std::string("RematchOffer: match ") + std::to_string(m_round + 1) +
                         " in this room starts, " + (m_online.firstTurn == mine ? "this phone first" : "the other phone first"));
    if (mStatus) mStatus->text = "Here we go again!";
    if (mRematch) mRematch->setActive(false);
    engine().loadScene("Multiplayer");
}

void RematchOffer::onDestroy()
{
    if (!isOpen()) return;
    // The player left the result screen (menu, back key) while the offer stood: the other
    // phone hears it at once.
    send(Word::left);
    m_online.matchesInRoom = 0;
    m_online.firstTurn = PlayerTurn::player1;
    RoomService& rooms = *services().rooms;
    rooms.setRejoinTime(0);
    if (rooms.isInRoom()) {
        rooms.leaveRoom(false);
        rooms.sendOutgoingCommands();
    }
    rooms.disconnect();
    m_state = State::closed;
}

void RematchOffer::show()
{
    const int seconds = m_left > 0 ? static_cast<int>(std::ceil(m_left)) : 0;
    std::string says;
    if (m_mine && m_theirs) says = "Starting the rematch...";
    else if (m_theirs) says = "Your opponent wants a rematch! " + std::to_string(seconds) + " s";
    else if (m_mine) says = seconds > 0 ? "Waiting for your opponent... " + std::to_string(seconds) + " s"
                                        : "Waiting for your opponent...";
    else says = "Play again? " + std::to_string(seconds) + " s";
    if (!services().rooms->isInRoom()) says = "Reconnecting...";
    if (mStatus) {
        if (mStatus->text != says) mStatus->text = says;
        if (!mStatus->active()) mStatus->setActive(true);
    }
    if (mMenu && mMenu->position.x != kMenuBeside) mMenu->position.x = kMenuBeside;
    if (mRematch) {
        if (!mRematch->active()) mRematch->setActive(true);
        if (!m_picture) m_picture = mRematch->picture();
        const PicturePtr& face = m_mine && mAskedPicture ? mAskedPicture : m_picture;
        if (mRematch->picture() != face) mRematch->setPicture(face);
        const bool canAsk = !m_mine && m_left > 0;
        mRematch->interactable = canAsk;
        const char* label = m_mine ? "Asked" : "Rematch";
        if (mRematch->label != label) mRematch->label = label;
    }
}
