/*
 * Joins services, engine and game world into one object that a benchmark can drive by hand. A
 * caller makes a Game, calls startMatch, then repeatedly taps a line when playersMove allows it
 * and advances the engine by kFrame. Taps travel through the UI, while the state is read directly
 * from the offline match record.
 */
#pragma once
// The whole game on headless services (in-memory settings, recording audio, the
// never-connected room service), without drawing, for benchmarks of the match screen.
#include <cstdint>
#include <string>

#include "app/GameWorld.h"
#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array.h"
#include "platform/ads/DesktopAdverts.h"
#include "platform/device/NullLog.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessDevice.h"
#include "platform/headless/RecordingAudioPlayer.h"
#include "platform/headless/RecordingShareSheet.h"
#include "platform/rooms/NullRoomService.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/settings/DeploymentSettings.h"
#include "platform/settings/InMemorySettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/web/NullWebClient.h"
#include "platform/social/NullSocialNetwork.h"
#include "platform/backend/NullGameBackend.h"

namespace bench {

inline constexpr double kFrame = 1.0 / 60;

struct Game {
    InMemorySettingsStore settings;
    NullLog log;
    HeadlessDevice device{&log};
    RecordingAudioPlayer audio{Assets::defaultRoot(), &log};
    NullRoomService rooms;
    DesktopAdverts ads{&log};
    NullWebClient web;
    DeploymentSettings deployment;
    SdlPictureDecoder decoder;
    RecordingShareSheet share;
    NullSocialNetwork social;
    NullGameBackend backend;
    // The pointers are matched by position, so their order must follow that of Services.
    // Everything they point to is declared above and so outlives the engine and world declared
    // below.
    Services services{&settings, &log, &device, &audio, &rooms, &ads, &web, &deployment, &social, &backend, &share};
    Assets assets{Assets::defaultRoot(), &decoder, &log};
    Engine engine;
    GameWorld world{engine};
    Tavo_Array& board = world.records.offline;

    explicit Game(std::uint64_t seed = 1) : engine(services, assets, seed) { registerGameScreens(engine, world); }

    void startMatch()
    {
        // The record belongs to the world, not the scene, so it is cleared before the screen is
        // built on it.
        clearMatch(board);
        engine.loadSceneNow("SampleScene");
        engine.frame(kFrame);
    }

    // The player taps a line by its object name, through the real input path.
    bool tapLine(const std::string& name)
    {
        Vec2 where;
        // Gives up before any pointer event when the name is empty, as on a full board, or when
        // tapTarget returns a non-empty string.
        if (name.empty() || !engine.scene().ui().tapTarget(name, where).empty()) return false;
        engine.pointerDown(where);
        engine.pointerUp(where);
        return true;
    }

    // The player draws the first free line in reading order.
    bool tapFirstFreeLine()
    {
        std::string name;
        // The name doubles as the found flag that stops all four loops. Vertical lines are tried
        // only when no horizontal entry is 0; if only LineH[0][0] is set, the result is LineH_0_1.
        for (int r = 0; r < 6 && name.empty(); ++r)
            for (int c = 0; c < 5 && name.empty(); ++c)
                if (board.LineH[r][c] == 0) name = "LineH_" + std::to_string(r) + "_" + std::to_string(c);
        for (int r = 0; r < 5 && name.empty(); ++r)
            for (int c = 0; c < 6 && name.empty(); ++c)
                if (board.LineV[r][c] == 0) name = "LineV_" + std::to_string(r) + "_" + std::to_string(c);
        return tapLine(name);
    }

    bool playersMove() const { return board.mTurn == PlayerTurn::player1 && !board.isClick; }
};

}  // namespace bench
