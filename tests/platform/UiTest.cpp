#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Effect.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Ui.h"

namespace {

Button& addButton(Node& parent, const std::string& name, Vec2 pos, Vec2 size, int* clicks)
{
    auto& b = parent.add<Button>(name);
    b.position = pos;
    b.size = size;
    b.onClick = [clicks] { ++*clicks; };
    return b;
}

void click(Ui& ui, Vec2 p)
{
    ui.pointerDown(p);
    ui.pointerUp(p);
}

}  // namespace

TEST(Image, FillAmountIsClampedToZeroAndOne)
{
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0.5f, 0.5f}, {-0.2f, 0}, {1.7f, 1}, {0, 0}, {1, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0},
                          {-std::numeric_limits<float>::infinity(), 0}};
    for (auto c : cases) {
        Image img;
        img.setFillAmount(c.in);
        EXPECT_EQ(img.fillAmount(), c.out) << "input " << c.in;
    }
}

TEST(Image, CountingDownLandsExactlyOnZero)
{
    Image bar;
    for (int i = 0; i < 100; ++i) bar.setFillAmount(bar.fillAmount() - 0.013f);
    EXPECT_EQ(bar.fillAmount(), 0.f);
}

TEST(HitTest, PicksTheTopMostActiveButton)
{
    Ui ui;
    int under = 0, over = 0, hidden = 0;
    addButton(ui.root(), "Under", {0, 0}, {200, 100}, &under);
    addButton(ui.root(), "Over", {0, 0}, {200, 100}, &over);
    Button& h = addButton(ui.root(), "Hidden", {0, 0}, {200, 100}, &hidden);
    h.setActive(false);

    Vec2 centre{kScreenWidth / 2, kScreenHeight / 2};
    click(ui, centre);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(under, 0);
    EXPECT_EQ(hidden, 0);

    // A click beside the buttons hits nothing.
    click(ui, {10, 10});
    EXPECT_EQ(over + under + hidden, 1);
}

TEST(HitTest, AChildOfALaterSiblingWinsAndInactiveParentsHideTheirChildren)
{
    Ui ui;
    int a = 0, b = 0;
    addButton(ui.root(), "A", {0, 0}, {300, 300}, &a);
    auto& holder = ui.root().add<Node>("Holder");
    holder.size = {300, 300};
    addButton(holder, "B", {0, 0}, {100, 100}, &b);
    Vec2 centre{kScreenWidth / 2, kScreenHeight / 2};
    click(ui, centre);
    EXPECT_EQ(b, 1);
    holder.setActive(false);
    click(ui, centre);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(HitTest, ARaycastPanelBlocksButtonsUnderIt)
{
    Ui ui;
    int under = 0;
    addButton(ui.root(), "Under", {0, 0}, {200, 100}, &under);
    auto& popup = ui.root().add<Panel>("Popup");
    popup.stretch = true;
    popup.snap(true);
    Vec2 centre{kScreenWidth / 2, kScreenHeight / 2};
    click(ui, centre);
    EXPECT_EQ(under, 0);
    Vec2 where;
    EXPECT_NE(ui.tapTarget("Under", where), "");

    popup.snap(false);  // a closed panel lets taps through
    click(ui, centre);
    EXPECT_EQ(under, 1);
    EXPECT_EQ(ui.tapTarget("Under", where), "");
}

TEST(HitTest, InputSwitchedOffOnALayerStopsItsButtons)
{
    Ui ui;
    int n = 0;
    auto& layer = ui.root().add<Node>("Layer");
    layer.stretch = true;
    addButton(layer, "Play", {0, 0}, {200, 100}, &n);
    layer.inputEnabled = false;
    click(ui, {kScreenWidth / 2, kScreenHeight / 2});
    EXPECT_EQ(n, 0);
    layer.inputEnabled = true;
    ui.setInputEnabled(false);
    click(ui, {kScreenWidth / 2, kScreenHeight / 2});
    EXPECT_EQ(n, 0);
    ui.setInputEnabled(true);
    click(ui, {kScreenWidth / 2, kScreenHeight / 2});
    EXPECT_EQ(n, 1);
}

TEST(HitTest, ReleasingOffTheButtonIsNoClick)
{
    Ui ui;
    int n = 0, released = 0;
    Button& b = addButton(ui.root(), "B", {0, 0}, {200, 100}, &n);
    b.onRelease = [&] { ++released; };
    ui.pointerDown({kScreenWidth / 2, kScreenHeight / 2});
    ui.pointerUp({5, 5});
    EXPECT_EQ(n, 0);
    EXPECT_EQ(released, 1);
}

TEST(Layout, AnchorsPivotsAndScaleComposeThroughParents)
{
    Ui ui;
    auto& parent = ui.root().add<Node>("P");
    parent.anchor = {0, 0};
    parent.pivot = {0, 0};
    parent.position = {100, 200};
    parent.size = {400, 400};
    parent.scale = {0.5f, 0.5f};
    auto& child = parent.add<Node>("C");
    child.anchor = {1, 1};
    child.size = {100, 50};
    Rect r = child.worldRect();
    EXPECT_FLOAT_EQ(r.x, 100 + 200 - 25);
    EXPECT_FLOAT_EQ(r.y, 200 + 200 - 12.5f);
    EXPECT_FLOAT_EQ(r.w, 50);
    child.setWorldPosition({320, 330});
    EXPECT_FLOAT_EQ(child.worldPosition().x, 320);
    EXPECT_FLOAT_EQ(child.worldPosition().y, 330);
}

TEST(Instantiate, CopiesATemplateWithItsChildrenAndCallbacks)
{
    Ui ui;
    int n = 0;
    auto& templ = ui.root().add<Node>("RowTemplate");
    templ.size = {300, 80};
    addButton(templ, "Join", {0, 0}, {100, 60}, &n).label = "Join";
    templ.setActive(false);
    Node& row = ui.instantiate(templ);
    EXPECT_TRUE(row.active());
    auto* join = row.findAs<Button>("Join");
    ASSERT_NE(join, nullptr);
    EXPECT_NE(join, templ.findAs<Button>("Join"));
    EXPECT_EQ(join->label, "Join");
    click(ui, join->worldRect().centre());
    EXPECT_EQ(n, 1);
}

TEST(InputField, TakesOnlyWhatItAccepts)
{
    struct Case {
        bool digits;
        std::size_t limit;
        std::string typed, expected;
    };
    const Case cases[] = {
        {true, 4, "12a3\n45", "1234"},
        {false, 0, "Ann\x01" "e", "Anne"},
        {false, 3, "\xC3\xA9t\xC3\xA9s", "\xC3\xA9t\xC3\xA9"},
        {false, 0, "\xFF\xFEok", "ok"},
    };
    for (auto& c : cases) {
        InputField f;
        f.digitsOnly = c.digits;
        f.characterLimit = c.limit;
        f.insertText(c.typed);
        EXPECT_EQ(f.text, c.expected);
    }
    InputField f;
    f.insertText("\xC3\xA9");
    f.backspace();
    EXPECT_EQ(f.text, "");
}

TEST(ScrollView, DraggingScrollsInsteadOfTappingTheRow)
{
    Ui ui;
    auto& view = ui.root().add<ScrollView>("List", Vec2{400, 400});
    view.content().size = {400, 1200};
    int taps = 0;
    auto& row = view.content().add<Button>("Row");
    row.anchor = {0.5f, 0};
    row.pivot = {0.5f, 0};
    row.size = {400, 100};
    row.position = {0, 0};
    row.onClick = [&] { ++taps; };
    Vec2 start = row.worldRect().centre();
    ui.pointerDown(start);
    ui.pointerMove({start.x, start.y - 100});
    ui.pointerMove({start.x, start.y - 200});
    ui.pointerUp({start.x, start.y - 200});
    EXPECT_EQ(taps, 0);
    EXPECT_FLOAT_EQ(view.scrollOffset(), 200);
    EXPECT_LT(view.normalizedPosition(), 1);
    view.scrollBy(10000);
    EXPECT_FLOAT_EQ(view.normalizedPosition(), 0);
}

TEST(Effect, OneShotTellsWhenItEndsAndRestartsWhenShownAgain)
{
    std::vector<PicturePtr> frames(4, Assets::solid(4, 4, 0xffffffff));
    Ui ui;
    auto& fx = ui.root().add<Effect>("Crack", frames, 10, false);
    int finished = 0;
    fx.onFinished = [&] { fx.setActive(false); ++finished; };
    for (int i = 0; i < 30; ++i) ui.tick(1.f / 60, 1.f / 60);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(fx.active());
    fx.setActive(true);
    EXPECT_EQ(fx.frameIndex(), 0u);
    EXPECT_TRUE(fx.playing());
    ui.tick(0, 1.f / 60);  // paused game time: the effect holds
    EXPECT_EQ(fx.frameIndex(), 0u);
}

TEST(Destroy, ANodeDestroyedDuringAClickGoesAtTheEndOfTheFrame)
{
    Ui ui;
    int n = 0;
    Button& b = addButton(ui.root(), "Once", {0, 0}, {100, 100}, &n);
    b.onClick = [&] { ++n; b.destroy(); };
    click(ui, {kScreenWidth / 2, kScreenHeight / 2});
    EXPECT_EQ(n, 1);
    EXPECT_NE(ui.find("Once"), nullptr);
    ui.flushDestroyed();
    EXPECT_EQ(ui.find("Once"), nullptr);
}
