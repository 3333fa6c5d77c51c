#include "core/match/SampleSceneScreen.h"

#include <string>

#include "core/match/CrackAnim.h"
#include "core/match/GameHandler.h"
#include "common/Interstitial.h"
#include "core/match/Leaf_Animation.h"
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

// The screen's settings: turn length, board geometry and the look of each side.
constexpr float kTurnSeconds = 60;
constexpr Vec2 kBoardCentre{360, 738};
constexpr float kBoardSize = 680;
constexpr float kDotSpacing = 120;
// Line controls are wider than the drawn line so a finger finds them easily; they stop
// short of the dots, so no control covers the centre of another.
constexpr Vec2 kHorizontalHitArea{100, 66};
constexpr Vec2 kVerticalHitArea{66, 100};
constexpr float kBoxSize = 100;
constexpr Vec2 kPlayerCard{180, 214};
constexpr Vec2 kComputerCard{540, 214};

const Color kPlayerInk = Color::rgb(0x1852ba);
const Color kComputerInk = Color::rgb(0xc44026);

float dotX(int col)
{
    return -2.5f * kDotSpacing + kDotSpacing * static_cast<float>(col);
}

float dotY(int row)
{
    return -2.5f * kDotSpacing + kDotSpacing * static_cast<float>(row);
}

std::string cellName(const char* kind, int r, int c)
{
    return std::string(kind) + "_" + std::to_string(r) + "_" + std::to_string(c);
}

std::string gridAddress(int r, int c)
{
    return std::to_string(r) + "," + std::to_string(c);
}

using layout::at;
using layout::kLabelInk;
using layout::label;

struct Side {
    Image* card;
    Image* highlight;
    Image* avatar;
    Text* name;
    Text* score;
    Image* bar;
};

Side buildSideCard(Scene& scene, const std::string& suffix, Vec2 where, bool player)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    const std::string side = player ? "p1" : "p2";
    Side s{};

    s.highlight = &at(root.add<Image>("SelBg" + suffix, assets.picture("match/highlight")), where);
    auto& tag = s.highlight->add<Image>("TurnTag" + suffix, assets.picture("match/turn_" + side));
    tag.anchor = {0.5f, 1};
    tag.position = {0, 8};

    s.card = &at(root.add<Image>("Card" + suffix, assets.picture("match/card_" + side)), where);
    const float avatarX = player ? -100.f : 100.f;
    s.avatar = &s.card->add<Image>(player ? "PlayerAvatar" : "OppAvatar",
                                   assets.picture(player ? "match/avatar_player" : "match/avatar_comp"));
    s.avatar->size = {96, 96};
    s.avatar->position = {avatarX, 18};

    s.name = &label(*s.card, player ? "PlayerName" : "OppName", player ? "You" : "Comp", 28, {300, 44}, {0, -67},
                    Color::rgb(0xffffff));
    s.name->style.shadow = true;

    label(*s.card, "ScoreLabel" + suffix, "SCORE", 18, {150, 26}, {-avatarX, -14}, kLabelInk);
    s.score = &label(*s.card, player ? "ScoreP1" : "ScoreP2", "0", 60, {150, 70}, {-avatarX, 30},
                     player ? kPlayerInk : kComputerInk);

    auto& back = s.card->add<Image>("TimerBack" + suffix, assets.picture("match/timer_back"));
    back.position = {0, 76};
    s.bar = &s.card->add<Image>(player ? "Fillbar_Player1" : "Fillbar_Player2", assets.picture("match/timer_" + side));
    s.bar->position = {0, 76};
    return s;
}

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
        icon.position = {e.x - 34, 0};
        label(pill, std::string("LegendText") + e.text, e.text, 30, {80, 50}, {e.x + 30, 0}, kLabelInk);
    }
    auto& hint = label(root, "Hint", "Close a box to score and draw again", 24, {660, 40}, {0, 0},
                       Color::rgb(0xffffff), false);
    at(hint, {360, 1226}).style.shadow = true;
}

Panel& buildPauseScreen(Scene& scene, GameHandler& game)
{
    Assets& assets = scene.engine().assets();
    auto& pause = scene.ui().root().add<Panel>("PauseScreen", assets.picture("match/dim"));
    pause.stretch = true;
    auto& card = at(pause.add<Image>("PauseCard", assets.picture("match/pause_card")), {360, 640});
    label(card, "PauseTitle", "Paused", 44, {480, 70}, {0, -208}, Color::rgb(0xffffff)).style.shadow = true;
    label(card, "PauseText", "The clock stops while you rest.", 26, {460, 40}, {0, -100}, kLabelInk, false);

    auto button = [&](const char* name, const char* text, const char* picture, float y) -> Button& {
        auto& b = layout::captionedButton(card, name, text, assets.picture(picture));
        b.position = {0, y};
        return b;
    };
    button("Resume", "Resume", "match/button_green", 20).onClick = game.guard([&game] { game.onResume(); });
    button("Leave", "Leave match", "match/button_red", 150).onClick = game.guard([&game] { game.LeaveRoom(); });
    return pause;
}

}  // namespace

void buildSampleScene(Scene& scene, MatchRecords& records)
{
    Engine& engine = scene.engine();
    Assets& assets = engine.assets();
    Node& root = scene.ui().root();

    auto& leaves = scene.add<Leaf_Animation>();
    auto& crack = scene.add<CrackAnim>();
    auto& timer = scene.add<TimeManager>(records);
    auto& touch = scene.add<TouchHandler>(records.offline);
    auto& game = scene.add<GameHandler>(records.offline);
    auto& advert = scene.add<Interstitial>();
    advert.node = &root.add<Node>("Interstitial");

    root.add<Image>("Background", assets.picture("match/background")).stretch = true;
    auto& title = label(root, "Title", "Tavo", 44, {300, 60}, {0, 0}, Color::rgb(0xffffff));
    at(title, {160, 60}).style.shadow = true;
    auto& pauseButton = at(root.add<Button>("Pause", assets.picture("match/button_pause")), {650, 60});
    pauseButton.onClick = game.guard([&game] { game.onPause(); });

    Side player = buildSideCard(scene, "P1", kPlayerCard, true);
    Side opponent = buildSideCard(scene, "P2", kComputerCard, false);

    auto& board = at(root.add<Node>("Board"), kBoardCentre);
    board.size = {kBoardSize, kBoardSize};
    board.add<Image>("BoardCard", assets.picture("match/board")).size = {kBoardSize, kBoardSize};

    // Boxes, then the special-box markers on them, then lines, leaves and dots on top.
    std::vector<ImageRow> boxes(Board::kBoxes);
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& b = board.add<Image>(cellName("Box", r, c), assets.picture("match/box_open"));
            b.size = {kBoxSize, kBoxSize};
            b.position = {dotX(c) + kDotSpacing / 2, dotY(r) + kDotSpacing / 2};
            boxes[static_cast<std::size_t>(r)].item.push_back(&b);
        }

    std::vector<Image*> markers;
    for (int i = 0; i < 4; ++i) {
        // The first marker is the bomb; the markers are laid on the boxes when the match starts.
        auto& m = board.add<Image>("Power_" + std::to_string(i),
                                   assets.picture(i == 0 ? "match/marker_bomb" : "match/marker_power"));
        markers.push_back(&m);
    }

    std::vector<ImageRow> linesV(Board::kBoxes), linesH(Board::kDots);
    std::vector<ImageRow> leavesV(Board::kBoxes), leavesH(Board::kDots);
    auto leafFrames = [&](const char* sheet) { return assets.sheet(sheet, 5, 1); };
    const auto leafV = leafFrames("match/leaf_v"), leafH = leafFrames("match/leaf_h");
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c) {
            auto& line = board.add<Image>(cellName("LineImgV", r, c), assets.picture("match/line_v_free"));
            line.position = {dotX(c), dotY(r) + kDotSpacing / 2};
            linesV[static_cast<std::size_t>(r)].item.push_back(&line);
        }
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& line = board.add<Image>(cellName("LineImgH", r, c), assets.picture("match/line_h_free"));
            line.position = {dotX(c) + kDotSpacing / 2, dotY(r)};
            linesH[static_cast<std::size_t>(r)].item.push_back(&line);
        }
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c) {
            auto& leaf = board.add<Effect>(cellName("LeafV", r, c), leafV, 16, false);
            leaf.position = {dotX(c) + 14, dotY(r) + kDotSpacing / 2 - 16};
            leavesV[static_cast<std::size_t>(r)].item.push_back(&leaf);
        }
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& leaf = board.add<Effect>(cellName("LeafH", r, c), leafH, 16, false);
            leaf.position = {dotX(c) + kDotSpacing / 2 + 16, dotY(r) - 14};
            leavesH[static_cast<std::size_t>(r)].item.push_back(&leaf);
        }
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kDots; ++c)
            board.add<Image>(cellName("Dot", r, c), assets.picture("match/dot")).position = {dotX(c), dotY(r)};

    auto& fireV = board.add<Effect>("FireV", assets.sheet("match/fire_v", 4, 1), 10, true);
    auto& fireH = board.add<Effect>("FireH", assets.sheet("match/fire_h", 4, 1), 10, true);
    fireV.setActive(false);
    fireH.setActive(false);
    auto& crackEffect = board.add<Effect>("CrackAnim", assets.sheet("match/crack", 5, 1), 14, false);
    crackEffect.setActive(false);
    crack.mAnim = &crackEffect;
    crackEffect.onFinished = crack.guard([&crack] { crack.HideMe(); });

    // The line controls go on top of everything on the board; they draw nothing themselves.
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c) {
            auto& b = board.add<Button>(cellName("LineV", r, c));
            b.size = kVerticalHitArea;
            b.position = {dotX(c), dotY(r) + kDotSpacing / 2};
            b.onClick = touch.guard([&touch, rc = gridAddress(r, c)] { touch.LineV(rc); });
        }
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& b = board.add<Button>(cellName("LineH", r, c));
            b.size = kHorizontalHitArea;
            b.position = {dotX(c) + kDotSpacing / 2, dotY(r)};
            b.onClick = touch.guard([&touch, rc = gridAddress(r, c)] { touch.LineH(rc); });
        }

    std::vector<Node*> badges;
    for (const char* name : {"plus1", "minus1", "plus2"}) {
        auto& badge = board.add<PointBadge>(std::string("Point_") + name, assets.picture(std::string("match/badge_") + name));
        badge.setActive(false);
        badges.push_back(&badge);
    }

    buildLegend(scene);
    auto& pauseScreen = buildPauseScreen(scene, game);

    leaves.lineVer = leavesV;
    leaves.lineHor = leavesH;

    timer.Fillbar_Player1 = player.bar;
    timer.Fillbar_Player2 = opponent.bar;
    timer.loadingTime = kTurnSeconds;

    game.lineVer = linesV;
    game.lineHor = linesH;
    game.mTavo = boxes;
    game.lineVerD = assets.picture("match/line_v_p1");
    game.lineHorD = assets.picture("match/line_h_p1");
    game.boxD = assets.picture("match/box_p1");
    game.boxPowerMy = assets.picture("match/box_p1_power");
    game.boxBombMy = assets.picture("match/box_p1_bomb");
    game.leaf_Animation = &leaves;
    game.fierFiles_Ver = &fireV;
    game.fierFiles_Hor = &fireH;
    game.CrackAnim = &crackEffect;
    game.mPower = markers;
    game.mPoint = badges;
    game.mSelBgP1 = player.highlight;
    game.mPlayerAvtar = player.avatar;
    game.mPlayerName = player.name;
    game.mOppName = opponent.name;
    game.mTex_ScoreP1 = player.score;
    game.mTex_ScoreP2 = opponent.score;
    game.timeManager = &timer;
    game.mPauseScreen = &pauseScreen;

    opponent.highlight->setActive(false);
}
