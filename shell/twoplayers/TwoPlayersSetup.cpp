/*
 * Runs the names card that comes before a match of two on one phone. open() fills the fields from
 * the settings store, and startMatch() writes them back and loads the match, which reads the names
 * from the same store; the store is the only link between the two screens. buildTwoPlayersSetup()
 * makes the component first, then the nodes it points to.
 */
#include "shell/twoplayers/TwoPlayersSetup.h"

#include "common/MenuKit.h"
#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/result/TwoPlayerResult.h"
#include "platform/Services.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

void TwoPlayersSetup::open()
{
    SettingsStore& settings = *services().settings;
    // Names are cleaned on reading as well as on saving, so the field never shows a raw stored
    // value.
    if (mName1) mName1->setText(twoPlayers::cleanName(settings.getString(SettingKeys::TwoPlayerName1)));
    if (mName2) mName2->setText(twoPlayers::cleanName(settings.getString(SettingKeys::TwoPlayerName2)));
    if (mPopup) mPopup->setBool("open", true);
    m_sound.ClickSound();
}

void TwoPlayersSetup::cancel()
{
    // Closing writes nothing: names typed before a cancel are lost, and the next open() shows the
    // stored ones again.
    if (mPopup) mPopup->setBool("open", false);
    m_sound.ClickSound();
}

void TwoPlayersSetup::startMatch()
{
    SettingsStore& settings = *services().settings;
    // A missing field is saved as an empty name.
    settings.setString(SettingKeys::TwoPlayerName1, mName1 ? twoPlayers::cleanName(mName1->text) : std::string());
    settings.setString(SettingKeys::TwoPlayerName2, mName2 ? twoPlayers::cleanName(mName2->text) : std::string());
    // Names and mode are stored before the match scene is asked for, so that they are in place
    // when it starts.
    settings.setInt(SettingKeys::Multi, twoPlayers::kMode);
    engine().loadScene("TwoPlayers");
    m_sound.ClickSound();
    m_sound.StopMenuSfx();
}

namespace {

InputField& nameField(Scene& scene, Node& parent, const std::string& name, const std::string& placeholder, float y)
{
    auto& f = parent.add<InputField>(name, scene.engine().assets().picture("menu/card"));
    f.size = {460, 84};
    f.position = {0, y};
    f.setSlice(40);
    f.tint = Color::rgb(0xdfe6ff);
    // The default name is only a placeholder: the field's own text stays empty until someone
    // types.
    f.placeholder = placeholder;
    f.characterLimit = twoPlayers::kNameLimit;
    f.textStyle.size = 34;
    f.textStyle.bold = true;
    f.textStyle.colour = Color::rgb(0x24284e);
    return f;
}

Text& cardText(Node& parent, const std::string& name, const std::string& text, float size, float y, Color colour)
{
    auto& t = parent.add<Text>(name, text, size);
    // The box grows with the font: size 46 gives a height of 62, size 26 gives 42.
    t.size = {520, size + 16};
    t.position = {0, y};
    t.style.bold = true;
    t.style.colour = colour;
    return t;
}

}  // namespace

TwoPlayersSetup& buildTwoPlayersSetup(Scene& scene, SoundManager& sound)
{
    auto& setup = scene.add<TwoPlayersSetup>(sound);
    Node* card = nullptr;
    // popup() hands back the card through its last argument; everything below is added to that
    // card, not to the popup itself.
    Panel& popup = menu::popup(scene, "TwoPlayersPopup", {600, 640}, card);
    cardText(*card, "TwoPlayersTitle", "Two players", 46, -250, Color::rgb(0x24284e));
    cardText(*card, "TwoPlayersText", "Take turns on this phone", 26, -196, Color::rgb(0x6a7098));
    cardText(*card, "Player1Label", "First player (blue)", 26, -140, Color::rgb(0x1852ba));
    // Each field sits 54 below its label, and the second pair repeats the first 130 lower.
    setup.mName1 = &nameField(scene, *card, "Player1NameInput", twoPlayers::defaultName(PlayerTurn::player1), -86);
    cardText(*card, "Player2Label", "Second player (red)", 26, -10, Color::rgb(0xc44026));
    setup.mName2 = &nameField(scene, *card, "Player2NameInput", twoPlayers::defaultName(PlayerTurn::player2), 44);
    menu::pillButton(scene, *card, "TwoPlayersStart", "Start", "menu/button_green", {0, 160}, {400, 110}).onClick =
        setup.guard([&setup] { setup.startMatch(); });
    menu::pillButton(scene, *card, "TwoPlayersCancel", "Cancel", "menu/button_grey", {0, 262}, {300, 80}).onClick =
        setup.guard([&setup] { setup.cancel(); });
    setup.mPopup = &popup;
    return setup;
}
