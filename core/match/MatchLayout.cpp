/*
 * Builds the board, the two side cards and the pause panel as scene nodes and hands pointers to
 * them to the components that run the match. buildBoard has to come first: it returns plain
 * pointers, which attachBoard and attachKeyboard then copy into the board side and the keyboard
 * focus. Nodes are stacked in the order they are added, so the order of the loops decides what
 * covers what. A line's row and column index both its image and its leaf, and make up the address
 * its control sends on a tap.
 */
#include "core/match/MatchLayout.h"

#include <string>

#include "core/ScreenLayout.h"
#include "core/board/Board.h"
#include "core/match/BoardSide.h"
#include "core/match/CrackAnim.h"
#include "core/match/KeyboardFocus.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/PointBadge.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

namespace matchLayout {

namespace {

// Board geometry and the look of each side.
constexpr Vec2 kBoardCentre{360, 738};
constexpr float kBoardSize = 680;
// Six dots a side make five gaps of 120, so the grid spans 600 and leaves a margin of 40 on each
// side of the 680 board.
constexpr float kDotSpacing = 120;
// Line controls are wider than the drawn line so a finger finds them easily; they stop
// short of the dots, so no control covers the centre of another.
constexpr Vec2 kHorizontalHitArea{100, 66};
// Measured from a dot at (0, 0), the horizontal control covers x 10 to 110 and the vertical one y
// 10 to 110. Each reaches 33 to either side of its line, so the two still overlap in the square
// from 10 to 33 beside the dot.
constexpr Vec2 kVerticalHitArea{66, 100};
constexpr float kBoxSize = 100;
constexpr Vec2 kPlayerCard{180, 214};
constexpr Vec2 kComputerCard{540, 214};

const Color kPlayerInk = Color::rgb(0x1852ba);
const Color kComputerInk = Color::rgb(0xc44026);

// Measured from the board's middle: column 0 is at -300 and column 5 at 300. The 2.5 is half of
// the five gaps, so it must change along with the number of dots.
float dotX(int col)
{
    return -2.5f * kDotSpacing + kDotSpacing * static_cast<float>(col);
}

float dotY(int row)
{
    return -2.5f * kDotSpacing + kDotSpacing * static_cast<float>(row);
}

std::string gridAddress(int r, int c)
{
    return std::to_string(r) + "," + std::to_string(c);
}

using layout::at;
using layout::kLabelInk;
using layout::label;

}  // namespace

std::string cellName(const char* kind, int r, int c)
{
    return std::string(kind) + "_" + std::to_string(r) + "_" + std::to_string(c);
}

// suffix only goes into some of the object names, while player picks the pictures, colours, place
// and remaining names, so the two have to agree: "P1" with true, "P2" with false.
Side buildSideCard(Scene& scene, const std::string& suffix, bool player)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    const std::string side = player ? "p1" : "p2";
    const Vec2 where = player ? kPlayerCard : kComputerCard;
    Side s{};

    // The highlight is a sibling added before the card, so it lies behind it and can be switched
    // off without hiding the card. The turn tag hangs on the highlight and goes with it.
    s.highlight = &at(root.add<Image>("SelBg" + suffix, assets.picture("match/highlight")), where);
    auto& tag = s.highlight->add<Image>("TurnTag" + suffix, assets.picture("match/turn_" + side));
    tag.anchor = {0.5f, 1};
    tag.position = {0, 8};

    s.card = &at(root.add<Image>("Card" + suffix, assets.picture("match/card_" + side)), where);
    // Avatar and score mirror each other about the card's middle. The player's avatar lands at 180
    // - 100 = 80 and the score at 280; on the other card they land at 640 and 440, which keeps
    // both avatars on the outer side.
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

BoardParts buildBoard(Scene& scene, Leaf_Animation& leaves, CrackAnim& crack, const Component& touch, LineTap lineV,
                      LineTap lineH)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    BoardParts parts;

    auto& board = at(root.add<Node>("Board"), kBoardCentre);
    board.size = {kBoardSize, kBoardSize};
    board.add<Image>("BoardCard", assets.picture("match/board")).size = {kBoardSize, kBoardSize};

    // Boxes, then the special-box markers on them, then lines, leaves and dots on top.
    std::vector<ImageRow>& boxes = parts.boxes;
    boxes.resize(Board::kBoxes);
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& b = board.add<Image>(cellName("Box", r, c), assets.picture("match/box_open"));
            b.size = {kBoxSize, kBoxSize};
            // A box is centred half a gap past dot (r, c), so box (0, 0) sits at (-240, -240). At
            // 100 wide on a spacing of 120 it leaves 20 between neighbours, where the lines run.
            b.position = {dotX(c) + kDotSpacing / 2, dotY(r) + kDotSpacing / 2};
            boxes[static_cast<std::size_t>(r)].item.push_back(&b);
        }

    std::vector<Image*>& markers = parts.markers;
    for (int i = 0; i < 4; ++i) {
        // The first marker is the bomb; the markers are laid on the boxes when the match starts.
        auto& m = board.add<Image>("Power_" + std::to_string(i),
                                   assets.picture(i == 0 ? "match/marker_bomb" : "match/marker_power"));
        markers.push_back(&m);
    }

    auto& linesV = parts.linesV;
    auto& linesH = parts.linesH;
    auto& leavesV = parts.leavesV;
    auto& leavesH = parts.leavesH;
    // The leaf grids take the same shape as the line grids, since a line's row and column must
    // also find its leaf. The rows have to exist before the loops below append to them.
    linesV.resize(Board::kBoxes);
    linesH.resize(Board::kDots);
    leavesV.resize(Board::kBoxes);
    leavesH.resize(Board::kDots);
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
    // The effect goes to two holders: the crack component, which hides it once it has finished,
    // and, through parts, the board side. The guard keeps the callback from reaching a crack
    // component that is gone.
    crack.mAnim = &crackEffect;
    crackEffect.onFinished = crack.guard([&crack] { crack.HideMe(); });

    // The line controls go on top of everything on the board; they draw nothing themselves.
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c) {
            auto& b = board.add<Button>(cellName("LineV", r, c));
            b.size = kVerticalHitArea;
            b.position = {dotX(c), dotY(r) + kDotSpacing / 2};
            // Each control keeps its own copy of the handler and of its address, as r and c are
            // gone by the time a tap arrives.
            b.onClick = touch.guard([lineV, rc = gridAddress(r, c)] { lineV(rc); });
        }
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            auto& b = board.add<Button>(cellName("LineH", r, c));
            b.size = kHorizontalHitArea;
            b.position = {dotX(c) + kDotSpacing / 2, dotY(r)};
            b.onClick = touch.guard([lineH, rc = gridAddress(r, c)] { lineH(rc); });
        }

    std::vector<Node*>& badges = parts.badges;
    // The order is the index the board side gets: 0 is +1, 1 is -1, 2 is +2. A badge added
    // anywhere but at the end shifts those after it.
    for (const char* name : {"plus1", "minus1", "plus2"}) {
        auto& badge = board.add<PointBadge>(std::string("Point_") + name, assets.picture(std::string("match/badge_") + name));
        badge.setActive(false);
        badges.push_back(&badge);
    }

    leaves.lineVer = leavesV;
    leaves.lineHor = leavesH;
    parts.fireV = &fireV;
    parts.fireH = &fireH;
    parts.crack = &crackEffect;
    return parts;
}

// Copies pointers only, so board may be a local of the caller, but the nodes must last as long as
// side uses them. The leaf images are not passed here because buildBoard has already given them to
// leaves.
void attachBoard(BoardSide& side, const BoardParts& board, Leaf_Animation& leaves)
{
    side.lineVer = board.linesV;
    side.lineHor = board.linesH;
    side.mTavo = board.boxes;
    side.leaf_Animation = &leaves;
    side.fierFiles_Ver = board.fireV;
    side.fierFiles_Hor = board.fireH;
    side.CrackAnim = board.crack;
    side.mPower = board.markers;
    side.mPoint = board.badges;
}

void attachKeyboard(KeyboardFocus& keyboard, const BoardParts& board, Scene& scene)
{
    keyboard.lineVer = board.linesV;
    keyboard.lineHor = board.linesH;
    // Relies on the name buildBoard gives the board node; if it is not found, the line images are
    // still bound but mFocus stays null. As a child of the board, the frame shares the lines'
    // coordinates.
    if (Node* boardNode = scene.ui().find("Board")) {
        auto& frame = boardNode->add<Image>("LineFocus", scene.engine().assets().picture("match/focus"));
        frame.setSlice(20);
        frame.setActive(false);
        keyboard.mFocus = &frame;
    }
}

Panel& buildPauseScreen(Scene& scene, const Component& owner, std::function<void()> resume,
                        std::function<void()> leave)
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
    // The back key on the pause screen resumes, as the resume control does.
    pause.onBack = owner.guard(resume);
    // This is the last use of resume, so it can be moved. Setting pause.onBack after this line
    // could hand the back key an emptied function.
    button("Resume", "Resume", "match/button_green", 20).onClick = owner.guard(std::move(resume));
    button("Leave", "Leave match", "match/button_red", 150).onClick = owner.guard(std::move(leave));
    return pause;
}

}  // namespace matchLayout
