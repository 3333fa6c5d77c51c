#pragma once
#include <vector>
#include "platform/rooms/NetworkViewHandler.h"

// A view that only keeps the remote calls it receives.
class CallRecorder : public NetworkViewHandler {
public:
    void onRemoteCall(const RemoteCall& call) override { calls.push_back(call); }
    std::vector<RemoteCall> calls;
};
