/*
 * Draws small UI trees and real game screens through SdlRenderer onto in-memory surfaces, then
 * checks the pixels and whether a frame was drawn at all. A Target owns the surface and both
 * renderers, and its draw passes one tree through beginFrame, ui.draw and endFrame. Whether a
 * frame is drawn depends on the frame before it on the same Target, so tests draw once, change the
 * tree and draw again. Calling invalidate drops that history and forces the next draw.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#include "platform/sdl/SdlRenderer.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Effect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "support/HeadlessHost.h"

namespace {

constexpr Color kBackdrop{18, 24, 48, 255};

// A 720×1280 surface with SDL's software renderer on it, as headless runs draw; or, given a
// size and a box, a window's surface with the screen letterboxed into that box.
struct Target {
    int width, height;
    SDL_Surface* surface;
    SDL_Renderer* sdl;
    std::unique_ptr<SdlRenderer> renderer;
    // Members are initialised in the order they are declared, and each step uses the one before:
    // the software renderer needs the surface, and SdlRenderer needs sdl. Reordering the fields
    // would pass on uninitialised pointers. With no box, place is not called.
    explicit Target(Assets& assets, int w = 720, int h = 1280, const SDL_Rect* box = nullptr)
        : width(w), height(h), surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32)),
          sdl(SDL_CreateSoftwareRenderer(surface)),
          renderer(std::make_unique<SdlRenderer>(sdl, assets.fontPath(false), assets.fontPath(true), nullptr))
    {
        if (box) renderer->place(*box);
    }
    // Tears down in the reverse order of building. The SdlRenderer is reset by hand because a
    // member is destroyed only after this body has run, when the SDL renderer it was built on
    // would already be gone. The surface goes last, since sdl draws into it.
    ~Target()
    {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // The result tells whether the frame was drawn, not whether drawing succeeded; false means the
    // renderer skipped it and the surface keeps its earlier picture.
    bool draw(Ui& ui)
    {
        renderer->beginFrame(kBackdrop);
        ui.draw(*renderer);
        renderer->endFrame();
        return renderer->drewLastFrame();
    }
    // Zero means the two pictures are identical. Rows are found through each surface's own pitch,
    // because SDL may pad them, and only width * 4 bytes are compared, so padding never counts as
    // a difference. Both targets must have the same size, as only this one's width and height are
    // used.
    int rowsDifferentFrom(const Target& o) const
    {
        int rows = 0;
        for (int y = 0; y < height; ++y)
            rows += std::memcmp(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                                static_cast<std::uint8_t*>(o.surface->pixels) + y * o.surface->pitch,
                                static_cast<std::size_t>(width) * 4) != 0;
        return rows;
    }
};

// A small screen with something of every kind a frame can change.
struct Screen {
    Ui ui;
    // Colours passed to solid read as red, green, blue, alpha from the highest byte down, so this
    // one is opaque red.
    PicturePtr red = Assets::solid(4, 4, 0xff0000ff);
    PicturePtr blue = Assets::solid(4, 4, 0x0000ffff);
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
        bar->setFillAmount(0.5012f);  // 200.48 pixels of 400
        popup = &ui.root().add<Panel>("Popup", Assets::solid(4, 4, 0x202020ff));
        popup->size = {500, 400};
        popup->position = {0, 400};
        popup->add<Text>("Inside", "Paused", 50).size = {400, 80};
        // Opened here so that the "popup closed" case has something to take off the screen.
        popup->snap(true);
    }
};

}  // namespace

TEST(SdlRenderer, DrawsAFrameOnlyWhenItsPixelsWouldChange)
{
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
        // Whether the frame after the change must be drawn.
        bool draws;
    };
    // The cases come in pairs around the limit of what is visible. The bar starts at 200.48
    // pixels; 0.5005 of 400 is 200.2, which ends in the same pixel, so nothing is drawn, while a
    // quarter is 100 pixels and must be. An added plain Node has no picture, so a change in the
    // tree alone is not enough.
    const Case cases[] = {
        {"nothing", [](Screen&) {}, false},
        {"a node set to where it already is", [](Screen& s) { s.square->position = {-200, -300}; }, false},
        {"moved a pixel", [](Screen& s) { s.square->position.x += 1; }, true},
        {"moved a quarter pixel, within the same pixel", [](Screen& s) { s.square->position.y += 0.25f; }, false},
        {"resized", [](Screen& s) { s.square->size = {101, 100}; }, true},
        {"scaled", [](Screen& s) { s.square->scale = {0.9f, 0.9f}; }, true},
        {"hidden", [](Screen& s) { s.square->setActive(false); }, true},
        {"faded", [](Screen& s) { s.square->alpha = 0.5f; }, true},
        {"tinted", [](Screen& s) { s.square->tint = Color::rgb(0x808080); }, true},
        {"retextured", [](Screen& s) { s.square->setPicture(s.blue); }, true},
        {"new text", [](Screen& s) { s.label->text = "Score 4"; }, true},
        {"text recoloured", [](Screen& s) { s.label->style.colour = Color::rgb(0xffd35c); }, true},
        {"bar drained to a quarter", [](Screen& s) { s.bar->setFillAmount(0.25f); }, true},
        {"bar drained within its last pixel", [](Screen& s) { s.bar->setFillAmount(0.5005f); }, false},
        {"popup closed", [](Screen& s) { s.popup->snap(false); }, true},
        {"drawn in another order", [](Screen& s) { s.square->setSiblingIndex(2); }, true},
        {"an empty node added", [](Screen& s) { s.ui.root().add<Node>("Empty"); }, false},
        {"a picture added", [](Screen& s) { s.ui.root().add<Image>("Dot", s.red).size = {4, 4}; }, true},
    };
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    for (const auto& c : cases) {
        // A new tree and target for each case keep one case's change and last frame out of the
        // next comparison; only the assets are shared.
        Screen s;
        Target t(assets);
        ASSERT_TRUE(t.draw(s.ui)) << "the first frame is always drawn";
        c.change(s);
        EXPECT_EQ(t.draw(s.ui), c.draws) << c.what;
        t.renderer->invalidate();
        EXPECT_TRUE(t.draw(s.ui)) << c.what << ": a target that lost its picture is drawn again";
    }
}

TEST(SdlRenderer, TweensAndEffectsDrawWhileTheyRunAndStopAfter)
{
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    Screen s;
    Target t(assets);
    auto sheet = std::vector<PicturePtr>{Assets::solid(4, 4, 0xff0000ff), Assets::solid(4, 4, 0x00ff00ff)};
    auto& fire = s.ui.root().add<Effect>("Fire", sheet, 10, true);
    fire.size = {50, 50};
    // 400 pixels over 30 ticks is about 13 pixels a tick, so no tick can leave the square in the
    // same place.
    s.ui.tweens().move(*s.square, {-200, -300}, {200, -300}, 0.5f, Ease::Linear);
    // Gives the first tick a frame to be compared with.
    t.draw(s.ui);
    int drawn = 0;
    for (int i = 0; i < 30; ++i) {
        s.ui.tick(1 / 60.f, 1 / 60.f);
        drawn += t.draw(s.ui);
    }
    EXPECT_EQ(drawn, 30) << "400 pixels in half a second: the square moves on every frame";

    // Hiding the effect changes the picture, so one more tick and draw take in that change before
    // still frames are expected. The tick also carries the tween past its end, should thirty float
    // steps of 1/60 add up to slightly less than 0.5.
    fire.setActive(false);
    s.ui.tick(1 / 60.f, 1 / 60.f);
    t.draw(s.ui);
    for (int i = 0; i < 30; ++i) {
        s.ui.tick(1 / 60.f, 1 / 60.f);
        EXPECT_FALSE(t.draw(s.ui)) << "frame " << i << ": the tween is over and the effect hidden";
    }
}

// Frame by frame, the picture left by skipping unchanged frames is the picture of drawing
// every frame in full, on the real screens of the game: on the 720×1280 screen of headless
// runs, and drawn straight into a window wider than the screen's shape (scaled, with bars).
class SkippingFrames : public ::testing::TestWithParam<bool> {};

// Both targets draw the same tree after each engine frame. The first is invalidated every time and
// so always draws, while the second decides for itself; a row that differs means the second
// skipped or reused something that had changed.
TEST_P(SkippingFrames, ShowsTheSamePictureAsDrawingEveryFrame)
{
    struct Case {
        const char* screen;
        int frames;
        // Turn of the loop on which the tap replaces the plain frame; it has no effect when tap is
        // null.
        int tapAt;
        const char* tap;
    };
    const Case cases[] = {
        {"Splash", 320, 0, nullptr}, {"MainMenu", 200, 120, "Help"}, {"SampleScene", 200, 30, "LineH_0_0"}};
    const bool window = GetParam();
    // 450×800 is the 720×1280 screen scaled by 0.625, which leaves a bar of 25 pixels on each side
    // of a window 500 wide.
    const SDL_Rect box{25, 0, 450, 800};
    const int w = window ? 500 : 720, h = window ? 800 : 1280;
    std::uint64_t snapshots = 0, inPart = 0;
    for (const auto& c : cases) {
        HeadlessHost host(5);
        ASSERT_TRUE(host.engine.loadSceneNow(c.screen));
        Target everyFrame(host.assets, w, h, window ? &box : nullptr), onChange(host.assets, w, h, window ? &box : nullptr);
        int drawn = 0;
        for (int i = 0; i < c.frames; ++i) {
            if (c.tap && i == c.tapAt) {
                std::string why;
                ASSERT_TRUE(host.tap(c.tap, &why)) << c.screen << ": " << why;
            } else {
                host.frames(1);
            }
            everyFrame.renderer->invalidate();
            // No engine frame runs between the two draws, so a difference cannot come from time
            // having moved on.
            everyFrame.draw(host.engine.scene().ui());
            drawn += onChange.draw(host.engine.scene().ui());
            ASSERT_EQ(onChange.rowsDifferentFrom(everyFrame), 0) << c.screen << " frame " << i;
        }
        EXPECT_LT(drawn, c.frames) << c.screen << ": some frames had nothing new to draw";
        snapshots += onChange.renderer->framesFromSnapshot();
        std::cout << c.screen << ": " << drawn << " of " << c.frames << " frames drawn, "
                  << onChange.renderer->framesFromSnapshot() << " of them from the snapshot, "
                  << onChange.renderer->framesInPart() << " in part\n";
        inPart += onChange.renderer->framesInPart();
    }
    // Equal pictures prove nothing about partial or snapshot drawing unless those paths were
    // taken. The counts are summed over the three screens, so a single screen need not use both.
    EXPECT_GT(inPart, 10u) << "frames drawn in part were compared too";
    EXPECT_GT(snapshots, 20u) << "frames drawn from the snapshot were compared too";
}

INSTANTIATE_TEST_SUITE_P(SdlRenderer, SkippingFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "InAScaledWindow" : "OnTheScreen"; });

// In a window the screen is drawn scaled into its box: the bars around it are black, the
// screen's backdrop fills the box, and pieces that meet on the screen meet in the window.
TEST(SdlRenderer, APlacedScreenFillsItsBoxAndLeavesBlackBars)
{
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    const SDL_Rect box{25, 0, 450, 800};
    Target t(assets, 500, 800, &box);
    Ui ui;
    auto white = Assets::solid(4, 4, 0xffffffff);
    // Two halves that meet at x = 333 of the screen, a fraction of a window pixel.
    auto& left = ui.root().add<Image>("Left", white);
    // With pivot and anchor at zero, positions count from the top left corner of the screen. The
    // seam falls at 25 + 333 * 0.625 = 233.125 in the window, and the widths 333 and 387 add up to
    // the full 720.
    left.pivot = {0, 0};
    left.anchor = {0, 0};
    left.position = {0, 0};
    left.size = {333, 100};
    auto& right = ui.root().add<Image>("Right", white);
    right.pivot = {0, 0};
    right.anchor = {0, 0};
    right.position = {333, 0};
    right.size = {387, 100};
    ASSERT_TRUE(t.draw(ui));
    // Points at the four bytes of one pixel in the order red, green, blue, alpha.
    auto pixel = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(t.surface->pixels) + y * t.surface->pitch + x * 4;
    };
    // The box covers columns 25 to 474, so these are the outer and inner edges of both bars.
    for (int x : {0, 24, 475, 499}) EXPECT_EQ(pixel(x, 400)[0] + pixel(x, 400)[1] + pixel(x, 400)[2], 0) << "bar at " << x;
    // Row 400 is well below the two pieces, so only the backdrop can show there.
    EXPECT_EQ(pixel(250, 400)[2], kBackdrop.b) << "the backdrop inside the box";
    // The pieces are 100 * 0.625 = 62.5 window rows high, so row 30 crosses both. The backdrop's
    // red is 18, so a gap between them would not read 255.
    for (int x = 25; x < 475; ++x) ASSERT_EQ(pixel(x, 30)[0], 255) << "no seam at window x " << x;
}

TEST(SdlRenderer, FreesAPicturesPixelsOnceItsTextureExistsWhenAsked)
{
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    // The round with false shows that the pixels are kept unless freeing is asked for.
    for (bool freeing : {false, true}) {
        Target t(assets);
        t.renderer->setFreePixelsAfterUpload(freeing);
        Ui ui;
        auto picture = Assets::solid(4, 4, 0x00ff00ff);
        auto& square = ui.root().add<Image>("Square", picture);
        square.size = {100, 100};
        // The first draw creates the texture; only after that may the pixels go.
        t.draw(ui);
        EXPECT_EQ(picture->rgba->empty(), freeing);
        square.position.x += 50;  // drawn again from the texture alone
        EXPECT_TRUE(t.draw(ui));
        // An unplaced node sits at the screen's centre, (360, 640), so after the move this is the
        // middle of the square. Byte 1 of the pixel is green.
        const auto* px = static_cast<const std::uint8_t*>(t.surface->pixels) + 640 * t.surface->pitch + (360 + 50) * 4;
        EXPECT_EQ(px[1], 255) << "green where the square now is, freeing " << freeing;
        EXPECT_EQ(square.naturalSize().x, 4) << "sizes do not need the pixels";
    }
}
