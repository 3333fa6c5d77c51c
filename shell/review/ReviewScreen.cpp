/*
 * Builds the nodes of the review screen and hands pointers to them to the Review component, which
 * does all the later updating. It reuses the side cards and the board of the match screen, hides
 * the parts a replay has no use for, and adds the glows, the verdict panel and the step buttons.
 * The pointers have to be in place before Review::start() runs, because the names are written only
 * there.
 */
#include "shell/review/Review.h"

#include "common/MenuKit.h"
#include "core/ScreenLayout.h"
#include "core/board/MatchHistory.h"
#include "core/match/CrackAnim.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/MatchLayout.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

using layout::at;
using layout::kLabelInk;
using layout::label;

}  // namespace

void buildReview(Scene& scene, MatchHistory& history, SoundManager& sound)
{
    Engine& engine = scene.engine();
    Assets& assets = engine.assets();
    Node& root = scene.ui().root();

    auto& leaves = scene.add<Leaf_Animation>();
    auto& crack = scene.add<CrackAnim>();
    // Made before the buttons and the board, whose callbacks hold it by reference; it has to live
    // as long as they can be pressed.
    auto& review = scene.add<Review>(history, sound);

    root.add<Image>("Background", assets.picture("match/background")).stretch = true;
    auto& title = label(root, "ReviewTitle", "Review", 44, {300, 60}, {0, 0}, Color::rgb(0xffffff));
    at(title, {300, 60}).style.shadow = true;
    review.mTitle = &title;
    auto& back = at(root.add<Button>("ReviewBack", assets.picture("menu/icon_back")), {70, 60});
    back.size = {96, 96};
    back.onClick = review.guard([&review] { review.goBack(); });
    auto& next = menu::pillButton(scene, root, "NextMark", "Next mark", "menu/button_coral", {265, -580}, {180, 70});
    next.onClick = review.guard([&review] { review.nextMark(); });

    matchLayout::Side one = matchLayout::buildSideCard(scene, "P1", true);
    matchLayout::Side two = matchLayout::buildSideCard(scene, "P2", false);
    // These nodes come from buildSideCard(), so the search by name must follow both calls. A name
    // that is not found is skipped.
    for (const char* name : {"TimerBackP1", "TimerBackP2", "Fillbar_Player1", "Fillbar_Player2"})
        if (Node* n = scene.ui().find(name)) n->setActive(false);
    if (auto* a = scene.ui().findAs<Image>("OppAvatar")) a->setPicture(assets.picture("menu/avatar_default"));
    if (auto* a = scene.ui().findAs<Image>("PlayerAvatar")) a->setPicture(assets.picture("menu/avatar_default"));
    // The turn tags mean "this side drew the line shown" here.
    if (auto* tag = scene.ui().findAs<Image>("TurnTagP2")) tag->setPicture(assets.picture("match/turn_p1"));
    for (const char* name : {"TurnTagP1", "TurnTagP2"})
        if (Node* n = scene.ui().find(name)) n->setActive(false);

    // The board of the match screen; a tap on a drawn line shows the step it was drawn at.
    matchLayout::BoardParts board = matchLayout::buildBoard(
        scene, leaves, crack, review, [&review](const std::string& rc) { review.showLine(LineKind::Vertical, rc); },
        [&review](const std::string& rc) { review.showLine(LineKind::Horizontal, rc); });
    // Without a board node the three pictures below are not made, their pointers stay null, and
    // Review leaves out the glows and marks.
    Node* boardNode = scene.ui().find("Board");
    review.lineVer = board.linesV;
    review.lineHor = board.linesH;
    review.boxes = board.boxes;
    review.markers = board.markers;
    if (boardNode) {
        // The pictures given here are only a start: show() and showVerdict() choose the vertical
        // or horizontal one and move it onto the line concerned.
        review.mBest = &boardNode->add<Image>("ReviewBest", assets.picture("review/best_h"));
        review.mLast = &boardNode->add<Image>("ReviewLast", assets.picture("review/last_h"));
        review.mMark = &boardNode->add<Image>("ReviewMark", assets.picture("review/mark_lost"));
        for (Image* i : {review.mBest, review.mLast, review.mMark}) i->setActive(false);
    }
    // show() switches these two so that one side is lit at a time.
    review.mSelBgP1 = one.highlight;
    review.mSelBgP2 = two.highlight;
    review.mName1 = one.name;
    review.mName2 = two.name;
    review.mScore1 = one.score;
    review.mScore2 = two.score;

    // What the review says of the line shown, under the board, between the step buttons.
    auto& panel = at(root.add<Image>("ReviewPanel", assets.picture("review/panel")), {360, 1166});
    panel.size = {700, 210};
    // Makes one row of the panel. The height follows the text size, so size 28 gives a box of 520
    // by 40; the width, out of the panel's 700, leaves room for the step buttons at -292 and 292.
    // Texts start empty and are filled by showVerdict().
    auto line = [&](const char* name, float y, float size, Color colour, bool bold) -> Text& {
        return label(panel, name, "", size, {520, size + 12}, {0, y}, colour, bold);
    };
    review.mStep = &line("ReviewStep", -72, 28, kLabelInk, true);
    review.mValue = &line("ReviewValue", -32, 24, Color::rgb(0x1852ba), true);
    review.mVerdict = &line("ReviewVerdict", 6, 26, Color::rgb(0xc44026), true);
    review.mNote = &line("ReviewNote", 44, 18, Color::rgb(0x6a7098), false);
    review.mProgress = &line("ReviewProgress", 76, 18, Color::rgb(0x6a7098), false);
    // Has no picture; only its active state matters, and showVerdict() sets that from the
    // analyser's done().
    auto& done = panel.add<Node>("ReviewDone");
    done.setActive(false);
    review.mDone = &done;
    auto& stepBack = panel.add<Button>("StepBack", assets.picture("review/step_back"));
    stepBack.position = {-292, 0};
    stepBack.onClick = review.guard([&review] { review.stepBack(); });
    auto& stepForward = panel.add<Button>("StepForward", assets.picture("review/step_forward"));
    stepForward.position = {292, 0};
    stepForward.onClick = review.guard([&review] { review.stepForward(); });

    auto& empty = at(label(root, "ReviewEmpty", "No match to review yet.", 36, {600, 60}, {0, 0},
                           Color::rgb(0xffffff)),
                     {360, 640});
    empty.style.shadow = true;
    // Stays hidden unless start() finds no match to show.
    empty.setActive(false);
    review.mEmpty = &empty;
}
