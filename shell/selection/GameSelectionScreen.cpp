/*
 * Builds the node tree of the mode selection and wires it to three components:
 * GameSelectionHandler for the single-player and online choices, LevelPicker for the computer's
 * level, and TwoPlayersSetup for the match on one phone. The builder only lays things out: each
 * button's callback forwards the tap to one of those components. The components in turn hold plain
 * pointers to nodes made here, so the nodes and the components rely on living in the same scene.
 */
#include "shell/selection/GameSelectionScreen.h"

#include "platform/engine/Engine.h"
#include "common/SoundManager.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "shell/selection/GameSelectionHandler.h"
#include "shell/selection/LevelPicker.h"
#include "shell/twoplayers/TwoPlayersSetup.h"
#include "common/MenuKit.h"

namespace {

// A wide white card with an icon, a title and a line under it.
Button& modeCard(Scene& scene, Node& parent, const std::string& name, const std::string& icon,
                 const std::string& title, const std::string& subtitle, float y)
{
    Assets& assets = scene.engine().assets();
    auto& card = parent.add<Button>(name, assets.picture("menu/card"));
    card.size = {620, 150};
    card.position = {0, y};
    card.setSlice(40);
    auto& pic = card.add<Image>(name + "Icon", assets.picture(icon));
    pic.anchor = {0, 0.5f};
    pic.position = {92, -4};
    pic.size = {116, 116};
    auto& t = card.add<Text>(name + "Title", title, 40);
    t.anchor = {0, 0.5f};
    t.pivot = {0, 0.5f};
    t.position = {176, -30};
    // Both texts start 176 from the card's left edge, clear of the icon, and end at 586 of the
    // card's 620.
    t.size = {410, 56};
    t.style.align = TextAlign::Left;
    t.style.bold = true;
    t.style.colour = Color::rgb(0x24284e);
    auto& s = card.add<Text>(name + "Subtitle", subtitle, 26);
    s.anchor = {0, 0.5f};
    s.pivot = {0, 0.5f};
    s.position = {176, 22};
    s.size = {410, 40};
    s.style.align = TextAlign::Left;
    s.style.colour = Color::rgb(0x6a7098);
    return card;
}

}  // namespace

void buildGameSelection(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Node& root = scene.ui().root();
    menu::background(scene);
    // Made before the widgets because their callbacks capture it; its picture, name and popup
    // pointers are filled in as those nodes are built.
    auto& logic = scene.add<GameSelectionHandler>(sound, social);

    auto& badge = root.add<Node>("PlayerBadge");
    badge.anchor = {0, 0};
    badge.pivot = {0, 0};
    badge.position = {28, 36};
    badge.size = {420, 120};
    logic.photo_img = &menu::avatar(scene, badge, "ProfilePicture", {-150, 0}, 110);
    auto& name = badge.add<Text>("PlayerName", "", 36);
    name.size = {280, 60};
    name.position = {70, 0};
    name.style.align = TextAlign::Left;
    name.style.bold = true;
    name.style.shadow = true;
    logic.name_txt = &name;

    menu::title(scene, root, "Choose your game", -440, 52);

    modeCard(scene, root, "Offline", "menu/mode_offline", "Play the computer", "Offline, one player", -310).onClick =
        [&logic] { logic.OfflineClick(); };
    // The computer's level for the offline match, right under its card.
    auto& levels = scene.add<LevelPicker>(sound);
    levels.chosenPicture = scene.engine().assets().picture("menu/button_coral");
    levels.otherPicture = scene.engine().assets().picture("menu/button_blue");
    // The enum value is both the slot in the picker's array and the column: 0 to 3 give x = -231,
    // -77, 77 and 231. Pills 146 wide at steps of 154 leave 8 between them. A fifth level would
    // need a larger array and a new spacing.
    for (Level level : {Level::Easy, Level::Normal, Level::Hard, Level::Expert}) {
        const int i = static_cast<int>(level);
        // Each pill starts with the unchosen picture; LevelPicker repaints the chosen one when it
        // starts.
        auto& b = menu::pillButton(scene, root, std::string("Level") + levelName(level), levelName(level),
                                   "menu/button_blue", {-231.0f + 154.0f * static_cast<float>(i), -175}, {146, 70});
        b.onClick = [&levels, level] { levels.pick(level); };
        levels.buttons[static_cast<std::size_t>(i)] = &b;
    }

    // Two people on this phone, names first.
    auto& twoPlayers = buildTwoPlayersSetup(scene, sound);
    modeCard(scene, root, "TwoPlayers", "review/mode_two", "Two players", "Take turns on one phone", -40).onClick =
        twoPlayers.guard([&twoPlayers] { twoPlayers.open(); });

    // The last three cards step by 165, so cards 150 high leave 15 between them; a taller card
    // needs a wider step.
    modeCard(scene, root, "Random", "menu/mode_random", "Random opponent", "Online, matched in seconds", 125)
        .onClick = [&logic] { logic.MultiPlayerClick(); };
    modeCard(scene, root, "Friends", "menu/mode_friends", "Play a friend", "Online, in a private room", 290)
        .onClick = [&logic] { logic.FirendsClick(); };

    auto& roomLabel = root.add<Text>("RoomLabel", "Private room with a code", 30);
    roomLabel.size = {600, 44};
    roomLabel.position = {0, 405};
    roomLabel.style.shadow = true;
    menu::pillButton(scene, root, "Create", "Create", "menu/button_coral", {-150, 490}, {280, 100}).onClick =
        [&logic] { logic.onCreateClick(); };
    menu::pillButton(scene, root, "Join", "Join", "menu/button_blue", {150, 490}, {280, 100}).onClick = [&logic] {
        logic.onJoinClick();
    };

    logic.mInternetPopup = &menu::noConnectionPopup(scene, "InternetPopup", [&logic] { logic.Retry(); },
                                                    [&logic] { logic.PlayOffline(); });
}
