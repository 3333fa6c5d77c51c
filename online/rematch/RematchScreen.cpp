/*
 * Wires the rematch offers into the screens that need them. The result screen gets two offer
 * components that share one button, one status line and the menu node; the controls are laid out
 * here, and deciding when to show them is left to the offers. The other two functions each add a
 * single component to a match screen.
 */
#include "online/rematch/RematchScreen.h"

#include "core/ScreenLayout.h"
#include "core/board/MatchRecords.h"
#include "online/rematch/RematchEcho.h"
#include "online/rematch/RematchOffer.h"
#include "online/rematch/StandInRematch.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

void addRematchOffer(Scene& scene, MatchRecords& records, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    auto& offer = scene.add<RematchOffer>(records.online, sound);
    // The computer match that passes for an online one has its offer too; at most one of
    // the two ever opens.
    auto& standIn = scene.add<StandInRematch>(records, sound);

    auto& button = layout::at(layout::captionedButton(root, "Rematch", "Rematch", assets.picture("gameover/button_rematch")),
                              {520, 1000});
    // The caption sits right of the arrows.
    button.labelStyle.size = 32;
    button.pressedPicture = assets.picture("gameover/button_rematch_asked");
    button.onClick = offer.guard([&offer, &standIn] {
        offer.askRematch();
        standIn.askRematch();
    });
    button.setActive(false);

    auto& status = layout::at(layout::label(root, "RematchStatus", "", 28, {660, 40}, {0, 0}, Color::rgb(0xffffff)),
                              {360, 1236});
    status.style.shadow = true;
    status.setActive(false);

    offer.mRematch = &button;
    offer.mStatus = &status;
    offer.mMenu = root.find("Menu");
    offer.mAskedPicture = assets.picture("gameover/button_rematch_asked");
    standIn.mRematch = &button;
    standIn.mStatus = &status;
    standIn.mMenu = offer.mMenu;
    standIn.mAskedPicture = offer.mAskedPicture;
}

void addStandInRematchStart(Scene& scene, MatchRecords& records)
{
    scene.add<StandInRematchStart>(records);
}

void addRematchEcho(Scene& scene, MatchRecords& records)
{
    scene.add<RematchEcho>(records.online);
}
