#pragma once
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "platform/rooms/WebSocketRoomClient.h"
#include "support/HeadlessHost.h"
#include "support/TestServer.h"

// One phone for the matchmaking tests: the whole game on the headless host with the real
// room client, pointed at a tavo-rooms on loopback.
struct Phone {
    Phone(const TestServer& server, std::uint64_t seed, const std::string& nickName) : host(seed)
    {
        host.services.rooms = &rooms;
        host.engine.addPoller([this] { rooms.poll(); });
        host.deployment.roomServiceUrl = server.url();
        host.deployment.roomRegion = "test";
        rooms.setNickName(nickName);
        host.world.constant.Sound = true;
    }
    // Where the screens start: the mode selection, with "Multi" as the menus leave it.
    void openModeSelection() { host.engine.loadSceneNow("GameSelection"); }
    const std::string& scene() const { return host.sceneName(); }
    bool visited(const std::string& name) const
    {
        for (const std::string& s : host.engine.sceneHistory())
            if (s == name) return true;
        return false;
    }

    RecordingLog roomLog;
    WebSocketRoomClient rooms{roomLog};
    HeadlessHost host;
};

// Frames of every phone, with a little real time between them for the network, until done()
// holds or the frame budget runs out; returns done().
inline bool runUntil(std::initializer_list<Phone*> phones, const std::function<bool()>& done, int frames = 3000,
                     const std::function<void()>& between = {})
{
    for (int i = 0; i < frames; ++i) {
        for (Phone* p : phones) p->host.frames(1);
        if (between) between();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}
