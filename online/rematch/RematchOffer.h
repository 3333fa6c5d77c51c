#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "online/rematch/RematchCall.h"
#include "platform/engine/Component.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"
#include "platform/ui/Picture.h"

struct Tavo_Array_Multiplayer;
class Button;
class SoundManager;
class Text;
class RoomService;

// Whether an online match that ended as the record says may be followed by a rematch: it
// ended with both players still there (a full board, a time-out, a stalled stream) and this
// phone is still in the room with the other player's place. The match keeps the room for
// the result screen only then; otherwise it leaves as it always did.
bool rematchMayFollow(const Tavo_Array_Multiplayer& record, const RoomService& rooms);

// The rematch offer on the result screen of an online match against a person. For 20 s both
// phones show "Rematch"; each player's ask travels to the other phone, which says so. The room
// master alone decides: once it has both asks inside its 20 s it says go; the other phone says
// go back as it starts the next match in the same room, the other side first, and the master
// starts on hearing it. When the time is up, or one player
// leaves the screen or the room, both say why, leave the room, and the screen goes on as the
// result screen always did. Words from the other phone are checked whole and against the
// round they belong to; one that is malformed, from anyone but the other player, out of turn
// or late is refused with a log line and changes nothing.
class RematchOffer : public Component, public RoomListener, public NetworkViewHandler {
public:
    // Seconds the offer stays open on each phone.
    static constexpr float kOfferSeconds = 20;
    // Seconds a phone that asked waits past its own 20 s for the room master's answer: the
    // master's 20 s may have begun a little later.
    static constexpr float kAnswerGrace = 6;
    // Seconds between repeats of this phone's ask, so that one lost while a connection was
    // being restored reaches the other phone all the same.
    static constexpr float kRepeatSeconds = 1;
    // Seconds the room master, having said go, waits for the other phone to say it starts.
    static constexpr float kStartWait = 8;

    // sound: the world's sound player.
    RematchOffer(Tavo_Array_Multiplayer& record, SoundManager& sound) : m_online(record), m_sound(sound) {}

    void start() override;
    void update() override;
    // Only an open offer counts down by itself.
    bool needsFrames() const override { return isOpen(); }
    void onDestroy() override;

    // The Rematch control.
    void askRematch();

    // none: no offer on this screen; open: the 20 s run; agreed: both asked and the master
    // said go, waiting for the other phone's go back; starting: the next match is loading.
    enum class State { none, open, agreed, starting, closed };
    State state() const { return m_state; }
    bool asked() const { return m_mine; }
    bool otherAsked() const { return m_theirs; }
    float secondsLeft() const { return m_left; }
    int refusedCalls() const { return m_refused; }

    // RoomListener.
    void onPlayerLeft(const RoomPlayer& player) override;
    void onPlayerReturned(const RoomPlayer& player) override;
    void onRejoined() override;
    void onRejoinFailed(ReturnCode code, const std::string& message) override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;
    void onLeftRoom() override;
    // NetworkViewHandler: the offer's words, and the last updates of the match just ended,
    // which are read here and dropped so that the next match never takes them for its own.
    void onRemoteCall(const RemoteCall& call) override;
    void onSerializeView(StateStream&, std::int32_t) override {}

    Button* mRematch = nullptr;
    Text* mStatus = nullptr;
    // The result screen's menu control: it moves aside for Rematch while the offer stands.
    Node* mMenu = nullptr;
    PicturePtr mAskedPicture;

private:
    void send(rematch::Word word);
    void refuse(const char* why);
    // Ends the offer without a rematch: says why, leaves the room.
    void close(const char* why);
    void startNextMatch();
    void show();
    bool isMaster() const;
    bool isOpen() const { return m_state == State::open || m_state == State::agreed; }

    Tavo_Array_Multiplayer& m_online;
    SoundManager& m_sound;
    PicturePtr m_picture;
    Vec2 m_menuAt;
    State m_state = State::none;
    std::int32_t m_round = 0;
    std::int32_t m_peer = 0;
    bool m_mine = false;
    bool m_theirs = false;
    float m_left = kOfferSeconds;
    float m_sinceRepeat = 0;
    float m_sinceGo = 0;
    int m_refused = 0;
    std::set<std::string> m_loggedRefusals;
    Subscription m_events;
    Subscription m_view;
    std::vector<Subscription> m_drains;
};
