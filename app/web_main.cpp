// The browser entry point: reads the page's start options, wires the browser services and
// runs the game on the page's canvas. The game itself is the same as on the desktop.
#include <emscripten.h>

#include <memory>
#include <random>
#include <string>

#include "app/GameWorld.h"
#include "app/RoomJoiner.h"
#include "platform/Services.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/backend/WebGameBackend.h"
#include "platform/browser/BrowserApp.h"
#include "platform/browser/BrowserRenderer.h"
#include "platform/browser/BrowserServices.h"
#include "platform/browser/BrowserWebClient.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/WebSocketRoomClient.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/social/WebSocialNetwork.h"
#include "platform/ui/Assets.h"

namespace {

// Everything the page's game is made of; it lives as long as the page.
struct WebGame {
    // Members are built in the order they are declared, not in the order of this list, so log and
    // decoder must stay declared above the members that are handed them.
    explicit WebGame(const PageOptions& o)
        : options(o), settings(o.space, log), assets("/assets", &decoder, &log), device(log), share(log), web(&log),
          ads(&log)
    {
    }
    PageOptions options;
    BrowserLog log;
    BrowserSettingsStore settings;
    BrowserPictureDecoder decoder;
    Assets assets;
    BrowserDevice device;
    BrowserAudioPlayer audio;
    BrowserShareSheet share;
    BrowserWebClient web;
    DesktopAdverts ads;
    // Holds defaults until main loads it. Services keeps a pointer to this member, so it is filled
    // in place.
    DeploymentSettings deployment;
    Services services;
    // The parts from here down can't be built in the constructor: main makes them one after
    // another, because the social network and back-end need the loaded addresses, the engine needs
    // the services, and the room client needs the engine's clock.
    std::unique_ptr<WebSocialNetwork> social;
    std::unique_ptr<WebGameBackend> backend;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WebSocketRoomClient> rooms;
    std::unique_ptr<GameWorld> world;
    std::unique_ptr<RoomJoiner> joiner;
    std::unique_ptr<BrowserApp> app;
};

}  // namespace

int main()
{
    PageOptions options;
    std::string error;
    if (!readPageOptions(options, error)) {
        // No WebGame exists yet, so a temporary log reports the error and the status goes straight
        // onto the page's window.
        BrowserLog().error("tavo: " + error);
        EM_ASM({ window.tavoExit = 2; });
        return 2;
    }
    // Kept on the heap and not deleted here: the pollers and services point into it, and a local
    // would be destroyed as main returns.
    auto* game = new WebGame(options);
    BrowserLog& log = game->log;

    // The shipped deployment values, with the site's deployment.json (beside the page) over them.
    game->deployment = DeploymentSettings::load("/assets/config/" + std::string(DeploymentSettings::kFileName), {}, &log);
    std::string text;
    // The merge has to come before the social network, back-end and room settings below, which
    // take their addresses from the result. A failed fetch isn't fatal.
    if (fetchNow(DeploymentSettings::kFileName, text, error)) game->deployment.mergeText(text, "deployment.json", log);
    else log.info("tavo: no deployment.json beside the page; the shipped addresses stand");

    Services& services = game->services;
    services.settings = &game->settings;
    services.log = &log;
    services.device = &game->device;
    services.audio = &game->audio;
    services.ads = &game->ads;
    services.web = &game->web;
    services.deployment = &game->deployment;
    services.share = &game->share;
    const DeploymentSettings& deployment = game->deployment;
    // The desktop also passes a path for a saved login; here that field keeps its default.
    game->social = std::make_unique<WebSocialNetwork>(
        game->web, game->device, log,
        WebSocialNetwork::Config{deployment.socialBaseUrl, deployment.socialDialogUrl, deployment.socialAppId, {}});
    game->backend = std::make_unique<WebGameBackend>(game->web, log, WebGameBackend::Config{deployment.backendBaseUrl});
    services.social = game->social.get();
    services.backend = game->backend.get();

    // A drawn seed is 32 bits wide, while a given one is used as it stands.
    const std::uint64_t seed = options.seedGiven ? options.seed : std::random_device{}();
    game->engine = std::make_unique<Engine>(services, game->assets, seed);
    Engine& engine = *game->engine;
    // Capturing the reference binds to the heap Engine itself, so the clock still works once
    // main's locals are gone.
    game->rooms = std::make_unique<WebSocketRoomClient>(log, [&engine] { return engine.time().unscaledTime; });
    WebSocketRoomClient& rooms = *game->rooms;
    services.rooms = &rooms;
    // These are local pointers, so the pollers below capture them by value; capturing them by
    // reference would leave the pollers reading main's dead stack.
    auto* web = &game->web;
    auto* social = game->social.get();
    auto* backend = game->backend.get();
    engine.addPoller([&rooms] { rooms.poll(); }, [&rooms] { return rooms.hasWork(); });
    engine.addPoller([web] { web->poll(); }, [web] { return web->pendingCount() > 0; });
    engine.addPoller([social] { social->poll(); }, [social] { return social->hasWork(); });
    engine.addPoller([backend] { backend->poll(); }, [backend] { return backend->hasWork(); });
    game->world = std::make_unique<GameWorld>(engine);
    // Must come before loadSceneNow, which finds screens by name.
    registerGameScreens(engine, *game->world);

    if (!options.joinRoom.empty()) {
        game->joiner = std::make_unique<RoomJoiner>(rooms, engine, log, options.joinRoom);
        // The last four digits of the seed without padding: 123456 gives P3456, 120007 gives P7.
        rooms.setNickName("P" + std::to_string(seed % 10000));
        RoomServiceConfig config;
        config.url = deployment.roomServiceUrl;
        config.region = deployment.roomRegion;
        config.gameVersion = TAVO_VERSION;
        rooms.connect(config);
    }

    game->app = std::make_unique<BrowserApp>(options, engine, log, game->device);
    BrowserApp& app = *game->app;
    app.open();
    const std::string first = options.scene.empty() ? "Splash" : options.scene;
    if (!engine.loadSceneNow(first)) {
        log.error("tavo: there is no screen named '" + first + "'");
        app.finish(2);
        return 2;
    }
    log.info("tavo " TAVO_VERSION " started on '" + first + "' with seed " + std::to_string(seed));
    // Without a script, main hands over to start and returns; with one, the script is run from
    // here.
    if (options.script.empty()) {
        app.start();
        return 0;
    }
    if (!fetchNow(options.script, text, error)) {
        log.error("tavo: script " + options.script + ": " + error);
        app.finish(2);
        return 2;
    }
    // The script's result reaches the page through finish; main itself returns 0 whatever it was.
    app.finish(app.runScript(text, options.script));
    return 0;
}
