/*
 * Builds the nodes of the leaderboard screen and hands LeaderboardMenu the pointers it works
 * through. Both tabs act by setting the filter slider, and the slider's change callback passes the
 * choice on to OnFilterChanged, so a tab and the slider share one path. Scrolling reaches the menu
 * in the same way, through the list view's callback. The row template is built once, hidden, for
 * the menu to copy.
 */
#include "social/leaderboard/LeaderboardScreen.h"

#include "common/MenuKit.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "social/leaderboard/LeaderboardMenu.h"

namespace {

// The screen's settings.
constexpr int kPageSize = 10;
constexpr float kListWidth = 640;
constexpr float kListHeight = 760;

// A round mark of one colour with the place number on it.
Image& placeMark(Assets& assets, Node& row, const std::string& name, Color colour)
{
    auto& mark = row.add<Image>(name, assets.picture("menu/avatar_ring"));
    mark.size = {84, 84};
    mark.anchor = {0, 0.5f};
    mark.position = {56, 0};
    mark.tint = colour;
    mark.preserveAspect = true;
    return mark;
}

// Lays a row out around fixed points: the place box, the three marks and the number share the
// point 56 from the left edge, the picture follows at 160, and the name starts at 216. The score
// is anchored to the right edge instead, so it follows that edge if the row's width changes.
Node& rowTemplate(Scene& scene, Node& parent)
{
    Assets& assets = scene.engine().assets();
    auto& row = parent.add<Image>("RowTemplate", assets.picture("ui/panel"));
    // The row is 640 - 24 = 616 wide and 120 - 12 = 108 high, so rows set kRowHeight apart keep a
    // gap of 12.
    row.size = {kListWidth - 24, LeaderboardMenu::kRowHeight - 12};
    row.setSlice(48);
    row.tint = Color::rgb(0xffffff, 235);

    auto& box = row.add<Image>("RowPositionBox", assets.picture("ui/panel"));
    box.size = {76, 64};
    box.anchor = {0, 0.5f};
    box.position = {56, 0};
    box.setSlice(24);
    box.tint = Color::rgb(0x8fa3d9);
    placeMark(assets, row, "RowPlace1", Color::rgb(0xf4c430));
    placeMark(assets, row, "RowPlace2", Color::rgb(0xc0c6d0));
    placeMark(assets, row, "RowPlace3", Color::rgb(0xd08a4e));
    auto& position = row.add<Text>("RowPosition", "", 34);
    position.size = {76, 60};
    position.anchor = {0, 0.5f};
    position.position = {56, 0};
    position.style.bold = true;
    position.style.colour = Color::rgb(0x24284e);

    auto& picture = row.add<Image>("RowPicture", assets.picture("menu/avatar_default"));
    picture.size = {84, 84};
    picture.anchor = {0, 0.5f};
    picture.position = {160, 0};
    picture.preserveAspect = true;
    auto& name = row.add<Text>("RowName", "Player", 32);
    name.size = {300, 60};
    name.anchor = {0, 0.5f};
    name.pivot = {0, 0.5f};
    name.position = {216, 0};
    name.style.align = TextAlign::Left;
    name.style.colour = Color::rgb(0x24284e);
    auto& score = row.add<Text>("RowScore", "0", 40);
    score.size = {100, 60};
    score.anchor = {1, 0.5f};
    score.position = {-64, 0};
    score.style.bold = true;
    score.style.colour = Color::rgb(0x2a5bd7);
    row.setActive(false);
    return row;
}

}  // namespace

void buildLeaderboard(Scene& scene, SoundManager& sound, FacebookAndPlayFabManager& social)
{
    Node& root = scene.ui().root();
    menu::background(scene);
    // Made before the controls because their callbacks capture it by reference; its node pointers
    // stay null until the end of this function.
    auto& logic = scene.add<LeaderboardMenu>(sound, social);
    logic._maxResultsCount = kPageSize;

    menu::title(scene, root, "Leaderboard", -560, 72);

    auto& friends = menu::pillButton(scene, root, "FriendsTab", "Friends", "menu/button_blue", {-160, -440}, {300, 96});
    auto& global = menu::pillButton(scene, root, "GlobalTab", "Everyone", "menu/button_green", {160, -440}, {300, 96});
    auto& filter = root.add<Slider>("Filter", Vec2{200, 30});
    filter.position = {0, -370};
    // Whole numbers from 0 to 1 leave the slider two values: 0 for the friends board, 1 for
    // everyone.
    filter.minValue = 0;
    filter.maxValue = 1;
    filter.wholeNumbers = true;
    filter.onValueChanged = [&logic](float) { logic.OnFilterChanged(); };
    friends.onClick = [&filter] { filter.setValue(0); };
    global.onClick = [&filter] { filter.setValue(1); };

    auto& view = root.add<ScrollView>("LeaderboardList", Vec2{kListWidth, kListHeight});
    view.position = {0, 40};
    view.scrollbarColour = Color::rgb(0xffffff, 160);
    view.onValueChanged = [&logic](float) { logic.OnScrollbarValueChanged(); };

    auto& status = root.add<Text>("LeaderboardStatus", "", 30);
    status.size = {600, 90};
    // The list's top edge is at 40 - 760 / 2 = -340, so this line lies over the upper end of the
    // list.
    status.position = {0, -300};
    status.style.wrap = true;
    status.style.shadow = true;

    menu::pillButton(scene, root, "MyRow", "Me", "menu/button_blue", {-220, 500}, {180, 96}).onClick = [&logic] {
        logic.ShowMyRow();
    };
    menu::pillButton(scene, root, "LeaderboardShare", "Share", "menu/button_blue", {0, 500}, {220, 96}).onClick =
        [&logic] { logic.Share(); };
    menu::pillButton(scene, root, "LeaderboardBack", "Back", "menu/button_green", {220, 500}, {180, 96}).onClick =
        [&logic] { logic.Back(); };

    // The template hangs under the root rather than the list's content, which keeps it apart from
    // the rows placed there.
    logic.rowTemplate = &rowTemplate(scene, root);
    logic._leaderboardEntryParent = &view.content();
    // There are no rows yet, so the content starts with no height.
    view.content().size = {kListWidth, 0};
    logic._leaderboardScrollbar = &view;
    logic._filterSlider = &filter;
    logic.mFriendsTab = &friends;
    logic.mGlobalTab = &global;
    logic.mStatus = &status;
}
