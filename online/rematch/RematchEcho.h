#pragma once
#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/rooms/NetworkViewHandler.h"
#include "platform/rooms/Subscription.h"

struct Tavo_Array_Multiplayer;

// Sits on the online match screen of a rematch. On the phone that is not the room master it
// says its go back again for the first seconds of the match: the master, which starts on
// hearing it, may have been away (its connection being restored) when it was first said, and
// a remote call is not kept for a player who was away. On the master it takes those repeats,
// and the master's own last ones, which are for a result screen already left, so none of them
// waits for the next one.
class RematchEcho : public Component, public NetworkViewHandler {
public:
    // How long, and how often, the other phone repeats its go.
    static constexpr float kEchoSeconds = 8;
    static constexpr float kEverySeconds = 1;

    explicit RematchEcho(Tavo_Array_Multiplayer& record) : m_online(record) {}

    void start() override;
    void update() override;
    bool needsFrames() const override { return m_left > 0; }

    void onRemoteCall(const RemoteCall&) override {}

private:
    Tavo_Array_Multiplayer& m_online;
    Subscription m_view;
    std::int32_t m_round = 0;
    float m_left = 0;
    float m_sinceLast = 0;
};
