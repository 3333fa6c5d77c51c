// The desktop entry point: reads the command line, wires the real services and runs the game.
#include <SDL.h>

#include <iostream>
#include <memory>
#include <random>

#include "app/GameWorld.h"
#include "platform/Services.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/device/FileLog.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/SdlAudioPlayer.h"
#include "platform/sdl/SdlDevice.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/FileSettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/web/CurlWebClient.h"

namespace {

std::filesystem::path defaultDataDir()
{
    std::filesystem::path dir = ".tavo";
    if (char* pref = SDL_GetPrefPath("tavo", "tavo")) {
        dir = pref;
        SDL_free(pref);
    }
    return dir;
}

}  // namespace

int main(int argc, char** argv)
{
    AppOptions options;
    std::string error;
    if (!parseAppOptions(argc, argv, options, error)) {
        std::cerr << "tavo: " << error << "\n\n" << appUsage();
        return 2;
    }
    if (options.help) {
        std::cout << appUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "tavo " << TAVO_VERSION << "\n";
        return 0;
    }
    if (options.dataDir.empty()) options.dataDir = defaultDataDir();
    std::filesystem::path assetRoot = options.assetDir.empty() ? Assets::defaultRoot() : options.assetDir;

    FileLog log(options.dataDir);
    FileSettingsStore settings(options.dataDir, &log);
    SdlPictureDecoder decoder;
    Assets assets(assetRoot, &decoder, &log);

    std::unique_ptr<Device> device;
    HeadlessDevice* headlessDevice = nullptr;
    std::unique_ptr<AudioPlayer> audio;
    RecordingAudioPlayer* recordingAudio = nullptr;
    if (options.headless) {
        auto d = std::make_unique<HeadlessDevice>(&log);
        headlessDevice = d.get();
        device = std::move(d);
        auto a = std::make_unique<RecordingAudioPlayer>(assetRoot, &log);
        recordingAudio = a.get();
        audio = std::move(a);
    } else {
        device = std::make_unique<SdlDevice>(&log);
        audio = std::make_unique<SdlAudioPlayer>(assetRoot, &log);
    }
    DesktopAdverts ads(&log);
    CurlWebClient::Config webConfig;
    webConfig.userAgent = "tavo/" TAVO_VERSION;
    CurlWebClient web(&log, webConfig);
    // The shipped deployment values, with the player's own deployment.json over them.
    const DeploymentSettings deployment = DeploymentSettings::load(
        assetRoot / "config" / DeploymentSettings::kFileName, options.dataDir / DeploymentSettings::kFileName, &log);

    Services services;
    services.settings = &settings;
    services.log = &log;
    services.device = device.get();
    services.audio = audio.get();
    services.ads = &ads;
    services.web = &web;
    services.deployment = &deployment;

    std::uint64_t seed = options.seedGiven ? options.seed : std::random_device{}();
    Engine engine(services, assets, seed);
    // The room service's clock is the real frame clock, so a paused match keeps its stream.
    WebSocketRoomClient rooms(log, [&engine] { return engine.time().unscaledTime; });
    services.rooms = &rooms;
    engine.addPoller([&rooms] { rooms.poll(); });
    engine.addPoller([&web] { web.poll(); });
    if (recordingAudio)
        engine.addPoller([recordingAudio, &engine] { recordingAudio->advance(engine.time().unscaledDeltaTime); });
    GameWorld world(engine);
    registerGameScreens(engine, world);

    DesktopApp app(options, engine, log, *device);
    if (headlessDevice) app.backKeyHook = [headlessDevice](bool held) { headlessDevice->setBackKeyHeld(held); };
    if (!app.open()) return 1;

    std::string first = options.scene.empty() ? "Splash" : options.scene;
    if (!engine.loadSceneNow(first)) {
        std::cerr << "tavo: there is no screen named '" << first << "'\n";
        return 2;
    }
    log.info("tavo " TAVO_VERSION " started on '" + first + "' with seed " + std::to_string(seed));
    return app.run();
}
