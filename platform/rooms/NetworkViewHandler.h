#pragma once
#include <cstdint>
#include "platform/rooms/RemoteCall.h"
#include "platform/rooms/StateStream.h"

// A game component that sits behind a network view: it writes or reads the view's state
// stream and receives remote calls. Attach it with RoomService::attachView.
class NetworkViewHandler {
public:
    virtual ~NetworkViewHandler() = default;
    // At the serialization rate on the owner's copy (stream writing), and on every other copy
    // once for each update that arrives (stream reading). senderActor is the writer.
    virtual void onSerializeView(StateStream& /*stream*/, std::int32_t /*senderActor*/) {}
    // When another player's remote call arrives through this view.
    virtual void onRemoteCall(const RemoteCall& /*call*/) {}
};
