/*
 * Creates the match's components first, then the nodes they show, and at the end gives the
 * components pointers to those nodes. The components come first because callbacks on the nodes
 * capture them by reference. A tap or a key goes to touch input, which leaves its request in the
 * offline record, and the match draws the line from there when its own frame runs.
 */
#include "core/match/SampleSceneScreen.h"

#include <string>

#include "core/match/CrackAnim.h"
#include "core/match/GameHandler.h"
#include "core/match/KeyboardFocus.h"
#include "common/Interstitial.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/MatchLayout.h"
#include "core/match/PointBadge.h"
#include "core/ScreenLayout.h"
#include "core/board/MatchRecords.h"
#include "core/match/TimeManager.h"
#include "core/match/TouchHandler.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"

namespace {

// The screen's settings: the turn length.
constexpr float kTurnSeconds = 60;

using layout::at;
using layout::kLabelInk;
using layout::label;

void buildLegend(Scene& scene)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    auto& pill = at(root.add<Image>("Legend", assets.picture("match/legend")), {360, 1152});
    struct Entry {
        const char* picture;
        const char* text;
        float x;
    };
    const Entry entries[] = {{"match/box_p1", "+1", -200}, {"match/marker_power", "+2", 0}, {"match/marker_bomb", "-1", 200}};
    for (const auto& e : entries) {
        auto& icon = pill.add<Image>(std::string("LegendIcon") + e.text, assets.picture(e.picture));
        icon.size = {50, 50};
        // Icon and text sit to either side of the entry's x: the first entry puts them at -234 and
        // -170 from the pill's middle.
        icon.position = {e.x - 34, 0};
        label(pill, std::string("LegendText") + e.text, e.text, 30, {80, 50}, {e.x + 30, 0}, kLabelInk);
    }
    auto& hint = label(root, "Hint", "Close a box to score and draw again", 24, {660, 40}, {0, 0},
                       Color::rgb(0xffffff), false);
    at(hint, {360, 1226}).style.shadow = true;
}

}  // namespace

void buildSampleScene(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Engine& engine = scene.engine();
    Assets& assets = engine.assets();
    Node& root = scene.ui().root();

    auto& leaves = scene.add<Leaf_Animation>();
    auto& crack = scene.add<CrackAnim>();
    auto& timer = scene.add<TimeManager>(records, sound);
    auto& touch = scene.add<TouchHandler>(records.offline, sound);
    // Play by keyboard: a focus over the lines that asks for them through touch input, before
    // the match's frame, so a key's line is drawn on its frame as a tap's is.
    auto& keyboard = scene.add<KeyboardFocus>(touch.guard([&touch](const std::string& rc) { touch.LineV(rc); }),
                                              touch.guard([&touch](const std::string& rc) { touch.LineH(rc); }));
    // Must get the same record as touch input: the match learns of a requested line only through
    // the flags drawLineV and drawLineH in it.
    auto& game = scene.add<GameHandler>(records.offline, sound, social);
    auto& advert = scene.add<Interstitial>();
    advert.node = &root.add<Node>("Interstitial");

    root.add<Image>("Background", assets.picture("match/background")).stretch = true;
    auto& title = label(root, "Title", "Tavo", 44, {300, 60}, {0, 0}, Color::rgb(0xffffff));
    at(title, {160, 60}).style.shadow = true;
    auto& pauseButton = at(root.add<Button>("Pause", assets.picture("match/button_pause")), {650, 60});
    pauseButton.onClick = game.guard([&game] { game.onPause(); });

    matchLayout::Side player = matchLayout::buildSideCard(scene, "P1", true);
    matchLayout::Side opponent = matchLayout::buildSideCard(scene, "P2", false);

    // The handlers go in bare because buildBoard binds each control's callback through touch;
    // those for the keyboard were guarded by hand above.
    matchLayout::BoardParts board =
        matchLayout::buildBoard(scene, leaves, crack, touch, [&touch](const std::string& rc) { touch.LineV(rc); },
                                [&touch](const std::string& rc) { touch.LineH(rc); });

    matchLayout::attachKeyboard(keyboard, board, scene);

    buildLegend(scene);
    // Added after the cards, board and legend, so it covers them when shown. Resume only sets game
    // time going again, while Leave ends the match, and does nothing if the match's one ending has
    // already been claimed.
    auto& pauseScreen = matchLayout::buildPauseScreen(scene, game, [&game] { game.onResume(); }, [&game] { game.LeaveRoom(); });

    timer.Fillbar_Player1 = player.bar;
    timer.Fillbar_Player2 = opponent.bar;
    timer.loadingTime = kTurnSeconds;

    matchLayout::attachBoard(game, board, leaves);
    game.useSeatPictures(assets, "p1");
    game.mSelBgP1 = player.highlight;
    game.mPlayerAvtar = player.avatar;
    game.mPlayerName = player.name;
    game.mOppName = opponent.name;
    game.mTex_ScoreP1 = player.score;
    game.mTex_ScoreP2 = opponent.score;
    game.timeManager = &timer;
    game.mPauseScreen = &pauseScreen;
    // Without this entry the keys would still move the focus and ask for lines behind the open
    // pause screen.
    keyboard.mCovers.push_back(&pauseScreen);

    // The match is given only the player's highlight to switch each frame, so the opponent's has
    // to be put out here or both cards would look on turn at the start.
    opponent.highlight->setActive(false);
}
