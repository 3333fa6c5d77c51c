#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameWorld.h"
#include "platform/Services.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/device/RecordingLog.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/headless/RecordingShareSheet.h"
#include "platform/rooms/NullRoomService.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/InMemorySettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/web/CurlWebClient.h"

class SocialNetwork;
class GameBackend;

// The whole game on headless drivers, for screen tests: fixed 1/60 s frames, a seeded
// generator, taps by object name through the real input path, and recorded platform calls.
class HeadlessHost {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    // backendUrl: the address of a tavo-backend to log in against (its stand-in for the social
    // network too); empty gives do-nothing clients.
    explicit HeadlessHost(std::uint64_t seed = 1, bool withGameScreens = true, const std::string& backendUrl = {});
    ~HeadlessHost();

    InMemorySettingsStore settings;
    RecordingLog log;
    HeadlessDevice device{&log};
    RecordingAudioPlayer audio;
    NullRoomService rooms;
    DesktopAdverts ads{&log};
    RecordingShareSheet share;
    SdlPictureDecoder decoder;
    // The real web client, without a proxy: tests only ever talk to servers on loopback.
    CurlWebClient web{&log, CurlWebClient::Config{{}, std::string(), "tavo-tests", 32}};
    // The shipped deployment values; Constant's addresses come from them.
    DeploymentSettings deployment;
    std::unique_ptr<SocialNetwork> social;
    std::unique_ptr<GameBackend> backend;
    Services services;
    Assets assets;
    Engine engine;
    // A fresh game for every host: new match records, switches off, its own sound player
    // and a logged-out manager installed as the app's.
    GameWorld world{engine};

    void frames(int n);
    // Runs whole frames until s seconds of frame time have passed.
    void seconds(double s);
    // Taps the top-most active button of that name at its centre and runs one frame.
    // Returns false (with the reason in why) when no finger could tap it.
    bool tap(const std::string& name, std::string* why = nullptr);
    Node* find(const std::string& name) { return engine.scene().ui().find(name); }
    template <class T>
    T* findAs(const std::string& name)
    {
        return engine.scene().ui().findAs<T>(name);
    }
    const std::string& sceneName() const { return engine.sceneName(); }
};
