/*
 * Checks that two recorded frames can be compared to tell whether the screen changed, and that a
 * replayed recording gives the same pixels as direct drawing. The tests build a Screen and let its
 * Ui draw into a DrawList. The first two change something or advance time, record again and
 * compare the lists with ==. The pixel test draws one Screen straight to a software renderer and
 * through a list to a second one, then compares the surfaces. The last test covers the callback
 * that receives a finished frame.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>

#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Assets.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

// A small screen with something of every kind the frame loop must notice changing.
struct Screen {
    Ui ui;
    PicturePtr red = Assets::solid(4, 4, 0xff0000ff);
    PicturePtr blue = Assets::solid(4, 4, 0x0000ffff);
    // These point at nodes added under this object's own ui, so a case can change one node
    // directly. They are of use only as long as that ui exists.
    Image* square;
    Text* label;
    Image* bar;
    Panel* popup;
    Screen()
    {
        square = &ui.root().add<Image>("Square", red);
        square->size = {100, 100};
        square->position = {-200, -300};
        label = &ui.root().add<Text>("Label", "Score 3", 40);
        label->size = {300, 60};
        label->style.shadow = true;
        bar = &ui.root().add<Image>("Bar", Assets::solid(4, 4, 0x00ff00ff));
        bar->size = {400, 20};
        bar->position = {0, 200};
        popup = &ui.root().add<Panel>("Popup", Assets::solid(4, 4, 0x202020ff));
        popup->size = {500, 400};
        popup->add<Text>("Inside", "Paused", 50).size = {400, 80};
        // Puts the popup in its open state at once, so the first recording already holds the popup
        // and its text instead of a step of an opening animation.
        popup->snap(true);
    }
    // Draws into a new list each time, so nothing of an earlier frame is left in it. No time
    // passes here: two calls with no change between them give equal lists.
    DrawList record()
    {
        DrawList d;
        ui.draw(d);
        return d;
    }
};

}  // namespace

TEST(DrawList, AnyVisibleChangeMakesADifferentFrame)
{
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
        bool differs;
    };
    // Position counts to the fraction, and so does drawing order: moving the square to index 2
    // changes no node's looks but still makes another frame. An empty Node draws nothing, so
    // adding one leaves the frame equal.
    const Case cases[] = {
        {"nothing", [](Screen&) {}, false},
        {"a node set to where it already is", [](Screen& s) { s.square->position = {-200, -300}; }, false},
        {"moved", [](Screen& s) { s.square->position.x += 1; }, true},
        {"moved by a fraction of a pixel", [](Screen& s) { s.square->position.y += 0.25f; }, true},
        {"resized", [](Screen& s) { s.square->size = {101, 100}; }, true},
        {"scaled", [](Screen& s) { s.square->scale = {0.9f, 0.9f}; }, true},
        {"hidden", [](Screen& s) { s.square->setActive(false); }, true},
        {"faded", [](Screen& s) { s.square->alpha = 0.5f; }, true},
        {"tinted", [](Screen& s) { s.square->tint = Color::rgb(0x808080); }, true},
        {"retextured", [](Screen& s) { s.square->setPicture(s.blue); }, true},
        {"new text", [](Screen& s) { s.label->text = "Score 4"; }, true},
        {"text restyled", [](Screen& s) { s.label->style.colour = Color::rgb(0xffd35c); }, true},
        {"bar filled", [](Screen& s) { s.bar->setFillAmount(0.5f); }, true},
        {"popup closing", [](Screen& s) { s.popup->snap(false); }, true},
        {"drawn in another order", [](Screen& s) { s.square->setSiblingIndex(2); }, true},
        {"a child added", [](Screen& s) { s.ui.root().add<Node>("Empty"); }, false},
        {"a visible child added", [](Screen& s) { s.ui.root().add<Image>("Dot", s.red).size = {4, 4}; }, true},
    };
    for (const auto& c : cases) {
        // A new Screen for each case keeps one change from leaking into the next comparison.
        Screen s;
        DrawList before = s.record();
        c.change(s);
        DrawList after = s.record();
        EXPECT_EQ(!(before == after), c.differs) << c.what;
    }
}

TEST(DrawList, TweensAndEffectsChangeTheFrameWhileTheyRun)
{
    Screen s;
    auto sheet = std::vector<PicturePtr>{Assets::solid(4, 4, 0xff0000ff), Assets::solid(4, 4, 0x00ff00ff)};
    auto& fire = s.ui.root().add<Effect>("Fire", sheet, 10, true);
    fire.size = {50, 50};
    // Thirty ticks of 1/60 s cover the 0.5 s. The ease slows towards the end: the last step is
    // about 400 * (1/30)^2 = 0.44 units, so the count of 30 below also needs changes under a pixel
    // to be noticed.
    s.ui.tweens().move(*s.square, {-200, -300}, {200, -300}, 0.5f, Ease::OutQuad);
    DrawList last = s.record();
    int changed = 0;
    for (int i = 0; i < 30; ++i) {
        s.ui.tick(1 / 60.f, 1 / 60.f);
        DrawList now = s.record();
        if (!(now == last)) ++changed;
        last = std::move(now);
    }
    EXPECT_EQ(changed, 30) << "the tween moves the square on every frame of its half second";

    fire.setActive(false);
    // One more tick before the new baseline, because thirty float steps of 1/60 need not add up to
    // exactly 0.5 and the tween could have a remainder left.
    s.ui.tick(1 / 60.f, 1 / 60.f);
    last = s.record();
    for (int i = 0; i < 30; ++i) {
        s.ui.tick(1 / 60.f, 1 / 60.f);
        DrawList now = s.record();
        EXPECT_TRUE(now == last) << "frame " << i << ": the tween is over and the effect hidden";
    }
}

TEST(DrawList, ReplayDrawsTheSamePixelsAsDrawingDirectly)
{
    SDL_Surface* direct = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* replayed = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(direct && replayed);
    SDL_Renderer* r1 = SDL_CreateSoftwareRenderer(direct);
    SDL_Renderer* r2 = SDL_CreateSoftwareRenderer(replayed);
    ASSERT_TRUE(r1 && r2);
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    {
        // The inner block makes a and b go away before SDL_DestroyRenderer is called on the
        // renderers they were given.
        SdlRenderer a(r1, assets.fontPath(false), assets.fontPath(true), nullptr);
        SdlRenderer b(r2, assets.fontPath(false), assets.fontPath(true), nullptr);
        Screen s;
        s.bar->setFillAmount(0.37f);
        s.square->alpha = 0.6f;
        // Unlike snap, this starts the closing animation, and the tick below stops it part of the
        // way.
        s.popup->setBool("open", false);
        s.ui.tick(0.1f, 0.1f);  // half-way closed: scaled, faded children

        a.beginFrame({18, 24, 48, 255});
        s.ui.draw(a);
        DrawList d = s.record();
        ASSERT_EQ(d.size(), 5u) << "square, label, bar, popup and its text";
        b.beginFrame({18, 24, 48, 255});
        d.replay(b);
    }
    // Counts rows, not bytes, and steps by each surface's own pitch, since a row may be longer in
    // memory than its 720 * 4 = 2880 bytes of pixels.
    int differ = 0;
    for (int y = 0; y < 1280; ++y)
        differ += std::memcmp(static_cast<std::uint8_t*>(direct->pixels) + y * direct->pitch,
                              static_cast<std::uint8_t*>(replayed->pixels) + y * replayed->pitch, 720 * 4) != 0;
    EXPECT_EQ(differ, 0) << "rows that differ";
    SDL_DestroyRenderer(r1);
    SDL_DestroyRenderer(r2);
    SDL_FreeSurface(direct);
    SDL_FreeSurface(replayed);
}

TEST(DrawList, HandsTheFinishedFrameOnOnce)
{
    Screen s;
    DrawList d;
    int frames = 0;
    std::size_t calls = 0;
    d.onFrameEnd = [&](const DrawList& f) {
        ++frames;
        calls = f.size();
    };
    // Drawing alone must not hand the frame on; only endFrame does.
    s.ui.draw(d);
    EXPECT_EQ(frames, 0);
    d.endFrame();
    EXPECT_EQ(frames, 1);
    // The size seen in the callback equals the size afterwards, so handing the frame on does not
    // empty the list.
    EXPECT_EQ(calls, d.size());
}
