/*
 * Declares the component that reconnects after a loss and shows the connection state on two nodes,
 * either of which may be null.
 */
#pragma once
#include <string>

#include "platform/engine/Component.h"
#include "platform/rooms/RoomListener.h"
#include "platform/rooms/Subscription.h"

class Node;

// The connect control with its connected badge and its connection-lost screen.
class Launcher : public Component, public RoomListener {
public:
    Node* connectedScreen = nullptr;
    Node* disconnectedScreen = nullptr;
    std::string versionName = "0.1";

    void awake() override;
    void OnClick_ConnectBtn();

    void onConnectedToMaster(const std::string& regionCode) override;
    void onConnectionLost(ReturnCode code, const std::string& message) override;
    void onJoinedLobby() override;

private:
    Subscription m_events;
    // True from a click until the connection is made or lost, so that only a requested connection
    // joins the lobby from here.
    bool m_connecting = false;
};
