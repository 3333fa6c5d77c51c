#include "ai/opponent/OpponentSeat.h"

#include "ai/opponent/MatchHint.h"
#include "ai/opponent/MatchUndo.h"
#include "ai/opponent/Opponent.h"
#include "common/MenuKit.h"
#include "common/SettingKeys.h"
#include "core/match/GameHandler.h"
#include "platform/Services.h"
#include "platform/settings/SettingsStore.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Ui.h"

void seatOpponent(Scene& scene, GameHandler& game)
{
    Assets& assets = scene.engine().assets();
    auto& computer = scene.add<Opponent>(game.record(), game.matchEnding(), game.sound());
    computer.shareBoardWith(game);
    computer.useSeatPictures(assets, "p2");
    computer.mSelBgP2 = scene.ui().findAs<Image>("SelBgP2");
    SettingsStore* settings = scene.engine().services().settings;
    if (settings) computer.setLevel(levelFromName(settings->getString(SettingKeys::ComputerLevel)));

    // After a random search that found nobody, the computer passes for an online guest: a
    // hint or an undo would give it away, so that match has neither, and the guest's card
    // shows a person, as an online opponent without a picture does.
    if (settings && settings->getInt(SettingKeys::Multi) == 1) {
        game.record().assisted = false;
        if (auto* avatar = scene.ui().findAs<Image>("OppAvatar")) avatar->setPicture(assets.picture("menu/avatar_default"));
        return;
    }

    // The hint: a control beside the pause button and a mark laid over the hinted line.
    auto& hint = scene.add<MatchHint>(game.record(), computer);
    Node& root = scene.ui().root();
    auto& mark = root.add<Image>("HintMark", assets.picture("menu/card"));
    mark.setSlice(8);
    mark.tint = Color::rgb(0xffd400, 230);
    mark.setActive(false);
    hint.mHintMark = &mark;
    auto& button = menu::pillButton(scene, root, "ShowHint", "Hint", "menu/button_green", {185, -580}, {120, 66});
    button.onClick = [&hint] { hint.showHint(); };
    hint.mHintButton = &button;
    hint.mPauseScreen = game.mPauseScreen;

    // Undo: the player's last line and the computer's reply, left of the hint, leaving room
    // between them for the chat button of a match that stands in for an online one.
    auto& undo = scene.add<MatchUndo>(game, computer);
    auto& undoButton = menu::pillButton(scene, root, "Undo", "Undo", "menu/button_blue", {-60, -580}, {120, 66});
    undoButton.onClick = undo.guard([&undo] { undo.undo(); });
    undo.mUndoButton = &undoButton;
    undo.mPauseScreen = game.mPauseScreen;
    undo.mHint = &hint;
}
