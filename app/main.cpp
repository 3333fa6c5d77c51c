// The desktop entry point: reads the command line, wires the real services and runs the game.
#include <SDL.h>

#include <iostream>
#include <memory>
#include <random>

#include "ai/search/Thinking.h"
#include "app/GameWorld.h"
#include "app/RoomJoiner.h"
#include "platform/Services.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/backend/WebGameBackend.h"
#include "platform/device/FileLog.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/headless/RecordingShareSheet.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/sdl/ClipboardShareSheet.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/SdlAudioPlayer.h"
#include "platform/sdl/SdlDevice.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/FileSettingsStore.h"
#include "platform/social/WebSocialNetwork.h"
#include "platform/ui/Assets.h"
#include "platform/web/CurlWebClient.h"

namespace {

// Takes --join-room NAME out of the command line; the rest goes to the common options.
std::string takeJoinRoom(int& argc, char** argv, std::string& error)
{
    std::string room;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--join-room") {
            if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
                error = "--join-room needs a room name";
                return {};
            }
            room = argv[++i];
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    return room;
}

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
    const std::string joinRoom = takeJoinRoom(argc, argv, error);
    const std::string joinUsage = "  --join-room NAME    (development) enter room NAME on the room service and play it\n";
    if (!error.empty() || !parseAppOptions(argc, argv, options, error)) {
        std::cerr << "tavo: " << error << "\n\n" << appUsage() << joinUsage;
        return 2;
    }
    // Two processes in one room share real time: their waits must run at the same speed.
    if (!joinRoom.empty()) options.paceToWallClock = true;
    if (options.help) {
        std::cout << appUsage() << joinUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "tavo " << TAVO_VERSION << "\n";
        return 0;
    }
    if (options.dataDir.empty()) options.dataDir = defaultDataDir();
    // In a window the computer thinks on a thread of its own; a headless run keeps to
    // slices of work a frame, so its moves land on the same frames every run.
    if (!options.headless) Thinking::setDefaultMode(Thinking::Mode::Thread);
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
    // The desktop shares through the clipboard; a headless run has no clipboard to speak of.
    std::unique_ptr<ShareSheet> share;
    if (options.headless) share = std::make_unique<RecordingShareSheet>();
    else share = std::make_unique<ClipboardShareSheet>(log);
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
    // The social network and the game back-end at the deployment's addresses: the hosted
    // services, or a tavo-backend with its stand-in.
    // The login is kept beside the settings, for this user only, so a returning player needs
    // no new code until the token expires or is revoked.
    WebSocialNetwork social(web, *device, log,
                            {deployment.socialBaseUrl, deployment.socialDialogUrl, deployment.socialAppId, {},
                             options.dataDir / "social-login.json", {}});
    WebGameBackend backend(web, log, {deployment.backendBaseUrl});
    services.social = &social;
    services.backend = &backend;
    services.share = share.get();

    std::uint64_t seed = options.seedGiven ? options.seed : std::random_device{}();
    Engine engine(services, assets, seed);
    // The room service's clock is the real frame clock, so a paused match keeps its stream.
    WebSocketRoomClient rooms(log, [&engine] { return engine.time().unscaledTime; });
    services.rooms = &rooms;
    // A window with a still screen polls each source only while it has work.
    engine.addPoller([&rooms] { rooms.poll(); }, [&rooms] { return rooms.hasWork(); });
    engine.addPoller([&web] { web.poll(); }, [&web] { return web.pendingCount() > 0; });
    engine.addPoller([&social] { social.poll(); }, [&social] { return social.hasWork(); });
    engine.addPoller([&backend] { backend.poll(); }, [&backend] { return backend.hasWork(); });
    if (recordingAudio)
        engine.addPoller([recordingAudio, &engine] { recordingAudio->advance(engine.time().unscaledDeltaTime); });
    GameWorld world(engine);
    registerGameScreens(engine, world);

    std::unique_ptr<RoomJoiner> joiner;
    if (!joinRoom.empty()) {
        joiner = std::make_unique<RoomJoiner>(rooms, engine, log, joinRoom);
        rooms.setNickName("P" + std::to_string(seed % 10000));
        RoomServiceConfig config;
        config.url = deployment.roomServiceUrl;
        config.region = deployment.roomRegion;
        config.gameVersion = TAVO_VERSION;
        rooms.connect(config);
    }

    DesktopApp app(options, engine, log, *device);
    if (headlessDevice) app.backKeyHook = [headlessDevice](bool held) { headlessDevice->setBackKeyHeld(held); };
    if (!app.open()) return 1;

    std::string first = options.scene.empty() ? "Splash" : options.scene;
    if (!engine.loadSceneNow(first)) {
        std::cerr << "tavo: there is no screen named '" << first << "'\n";
        return 2;
    }
    log.info("tavo " TAVO_VERSION " started on '" + first + "' with seed " + std::to_string(seed));
    int status = app.run();
    // The screens go first: they hold on to the world, the room client and the services.
    engine.shutdown();
    return status;
}
