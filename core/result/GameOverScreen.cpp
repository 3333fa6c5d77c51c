/*
 * Builds the result screen's nodes and hands GameOver pointers to those it fills in. Nothing about
 * the match is decided here: the banners start hidden and the texts hold placeholders until
 * GameOver::start runs. Node names matter as much as the pointers, because twoPlayers::showResult
 * and MatchArchiver find their nodes by name and skip one that is missing.
 */
#include "core/result/GameOverScreen.h"

#include <string>

#include "core/result/GameOver.h"
#include "core/result/MatchTape.h"
#include "common/Interstitial.h"
#include "core/ScreenLayout.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Text.h"
#include "common/SoundManager.h"
#include "common/FacebookAndPlayFabManager.h"

namespace {

using layout::at;
using layout::kLabelInk;
using layout::label;

Button& wideButton(Node& parent, const std::string& name, const std::string& text, PicturePtr picture, Vec2 where)
{
    return at(layout::captionedButton(parent, name, text, std::move(picture)), where);
}

}  // namespace

void buildGameOver(Scene& scene, MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Engine& engine = scene.engine();
    Assets& assets = engine.assets();
    Node& root = scene.ui().root();

    // Before the result shows (and clears what ended the match): the match goes on the list.
    scene.add<MatchArchiver>(records);
    // GameOver::start resets the stored end reason to 0, so a stored 5 has to be read by
    // MatchArchiver first; afterwards it would be archived as LastBox, not ConnectionLost.
    auto& result = scene.add<GameOver>(records, sound, social);
    auto& advert = scene.add<Interstitial>();
    advert.node = &root.add<Node>("Interstitial");

    root.add<Image>("Background", assets.picture("match/background")).stretch = true;

    // GameOver::start hides it and shows it again for a win; with two people on one phone,
    // showResult shows it unless the match was tied or stopped.
    auto& celebration = at(root.add<Effect>("Celebration", assets.sheet("gameover/confetti", 2, 2), 12, true), {360, 330});
    celebration.size = {720, 600};
    // A few seconds of confetti, then the screen is still.
    celebration.playFor = 4;

    // The win, lose and two-player banners share the spot {360, 360}, so all start hidden and at
    // most one is shown.
    auto& win = at(root.add<Image>("WinBanner", assets.picture("gameover/banner_win")), {360, 360});
    auto& trophy = win.add<Image>("Trophy", assets.picture("gameover/trophy"));
    trophy.position = {0, -160};
    win.setActive(false);
    auto& lose = at(root.add<Image>("LoseBanner", assets.picture("gameover/banner_lose")), {360, 360});
    auto& cloud = lose.add<Image>("Cloud", assets.picture("gameover/cloud"));
    cloud.position = {0, -150};
    lose.setActive(false);

    // Two people on one phone: one banner that names the winner (or says it is a tie).
    auto& twoBanner = at(root.add<Image>("TwoBanner", assets.picture("review/banner_two")), {360, 360});
    auto& twoWinner = label(twoBanner, "TwoWinner", "", 50, {480, 70}, {0, -8}, Color::rgb(0xffffff));
    twoWinner.style.shadow = true;
    twoBanner.setActive(false);

    auto& card = at(root.add<Image>("ScoreCard", assets.picture("gameover/card")), {360, 680});
    auto& yourPill = card.add<Image>("YourScorePill", assets.picture("gameover/score_p1"));
    yourPill.position = {-150, 30};
    auto& oppPill = card.add<Image>("OppScorePill", assets.picture("gameover/score_p2"));
    oppPill.position = {150, 30};
    // With two people on one phone, showResult replaces these two captions with the players'
    // names.
    label(card, "YourLabel", "You", 32, {240, 50}, {-150, -100}, kLabelInk);
    label(card, "OppLabel", "Opponent", 32, {260, 50}, {150, -100}, kLabelInk);
    // The "0" stays on screen when the stored version is neither 1 nor 2, since GameOver::start
    // then returns before writing scores.
    auto& yourScore = label(card, "YourScore", "0", 80, {230, 110}, {-150, 30}, Color::rgb(0x1852ba));
    auto& oppScore = label(card, "OppScore", "0", 80, {230, 110}, {150, 30}, Color::rgb(0xc44026));

    // What ended the match, under the scores, when it was not the last box.
    auto& endReason = at(label(root, "EndReason", "", 30, {660, 44}, {0, 0}, Color::rgb(0xffffff)), {360, 896});
    endReason.style.bold = true;
    endReason.style.shadow = true;
    endReason.setActive(false);

    // The handlers hold result by reference, so it has to outlive the buttons.
    wideButton(root, "Menu", "Menu", assets.picture("gameover/button_menu"), {360, 1000}).onClick =
        result.guard([&result] { result.goToMenu(); });
    wideButton(root, "Rate", "Rate us", assets.picture("gameover/button_rate"), {360, 1120}).onClick =
        result.guard([&result] { result.goToRate(); });

    // The replay of this match, line by line, from the corner.
    auto& review = at(root.add<Button>("Review", assets.picture("review/icon_review")), {640, 84});
    auto& reviewCaption = label(review, "ReviewCaption", "Review", 24, {140, 32}, {0, 72}, Color::rgb(0xffffff));
    reviewCaption.style.shadow = true;
    // MatchArchiver hides this button, by its name "Review", unless the recorded match has a line;
    // goToReview opens index 0, the newest on the list.
    review.onClick = result.guard([&result] { result.goToReview(); });

    result.mYourScore = &yourScore;
    result.mOppScore = &oppScore;
    result.mWin = &win;
    result.mLose = &lose;
    result.mParticle = &celebration;
    result.mEndReason = &endReason;
    auto& rateMessage = at(label(root, "RateMessage", "", 26, {660, 40}, {0, 0}, Color::rgb(0xffffff)), {360, 1200});
    rateMessage.style.shadow = true;
    result.mRateMessage = &rateMessage;
}
