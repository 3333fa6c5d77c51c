/*
 * Reads the real asset files and checks the form the game needs them in. Sounds and pictures each
 * have a table of expected values, and GoogleTest runs the same body once per row; sounds are
 * judged by their WAV header, pictures by their decoded pixels. Fonts are checked by their first
 * bytes, and the last test adds up the size of the whole folder. A new sound or picture is checked
 * for its form only once it has a row in its table.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <iterator>

#include "platform/audio/WavInfo.h"
#include "platform/device/RecordingLog.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "platform/ui/Assets.h"

namespace fs = std::filesystem;

// The committed assets are what the game loads; these tests fail when one goes missing or
// is remade in a form the game cannot use.

struct SoundAsset {
    // The name as the game asks for it, without root folder or file ending; soundPath() turns it
    // into a path.
    const char* clip;
    double minSeconds;
    double maxSeconds;
};

// GoogleTest finds this by its name and argument type; without it a failing row would be shown as
// raw bytes.
void PrintTo(const SoundAsset& c, std::ostream* os) { *os << c.clip; }

class SoundAssets : public ::testing::TestWithParam<SoundAsset> {};

TEST_P(SoundAssets, AreShort16Bit44kWavFiles)
{
    // Only paths are asked of this object, so it gets neither a picture decoder nor a log.
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    auto info = WavInfo::read(assets.soundPath(GetParam().clip));
    ASSERT_TRUE(info) << assets.soundPath(GetParam().clip);
    // Format tag 1 is uncompressed PCM in a WAV header.
    EXPECT_EQ(info->formatTag, 1);
    EXPECT_EQ(info->bitsPerSample, 16);
    EXPECT_EQ(info->sampleRate, 44100);
    EXPECT_LE(info->channels, 2);
    EXPECT_GE(info->seconds(), GetParam().minSeconds);
    EXPECT_LE(info->seconds(), GetParam().maxSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Game, SoundAssets,
    ::testing::Values(SoundAsset{"sfx/game_over", 0.3, 3}, SoundAsset{"sfx/draw_line", 0.05, 1},
                      SoundAsset{"sfx/crack", 0.05, 1}, SoundAsset{"sfx/blast", 0.1, 1.5},
                      SoundAsset{"sfx/power_up", 0.1, 1.5}, SoundAsset{"sfx/point_up", 0.1, 1},
                      SoundAsset{"sfx/pop_up", 0.03, 0.6}, SoundAsset{"sfx/click", 0.02, 0.3},
                      SoundAsset{"sfx/timer_tick", 0.02, 0.2},
                      SoundAsset{"music/menu_loop", 8, 15}, SoundAsset{"sfx/searching", 1.5, 2.5}),
    [](const auto& param) {
        // GoogleTest allows only letters, digits and underscores in these names, so
        // "sfx/draw_line" becomes "sfx_draw_line". Two rows must not end up with the same name.
        std::string name = param.param.clip;
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    });

struct PictureAsset {
    const char* name;
    int width;
    int height;
    // Stands for the top left and bottom right corners, the two that are looked at; when false,
    // only the top left has to be opaque.
    bool transparentCorners;
};

void PrintTo(const PictureAsset& c, std::ostream* os) { *os << c.name; }

class PictureAssets : public ::testing::TestWithParam<PictureAsset> {};

TEST_P(PictureAssets, DecodeAtTheirSize)
{
    SdlPictureDecoder decoder;
    RecordingLog log;
    Assets assets(Assets::defaultRoot(), &decoder, &log);
    auto pic = assets.picture(GetParam().name);
    // The first logged line goes into the failure message; the empty() check keeps entries()[0]
    // from being read when there is none.
    EXPECT_EQ(log.errorCount(), 0) << (log.entries().empty() ? "" : log.entries()[0].line);
    EXPECT_EQ(pic->width, GetParam().width);
    EXPECT_EQ(pic->height, GetParam().height);
    const auto& px = *pic->rgba;
    auto alphaAt = [&](int x, int y) { return px[(static_cast<std::size_t>(y) * pic->width + x) * 4 + 3]; };
    // A picture that decodes to nothing visible would still have the right size, so its middle
    // must not be fully transparent.
    EXPECT_GT(alphaAt(pic->width / 2, pic->height / 2), 0);
    if (GetParam().transparentCorners) {
        EXPECT_EQ(alphaAt(0, 0), 0);
        EXPECT_EQ(alphaAt(pic->width - 1, pic->height - 1), 0);
    } else {
        EXPECT_EQ(alphaAt(0, 0), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Game, PictureAssets,
                         ::testing::Values(PictureAsset{"splash/background", 720, 1280, false},
                                           PictureAsset{"splash/logo", 600, 560, true},
                                           PictureAsset{"ui/button", 400, 130, true},
                                           PictureAsset{"ui/button_pressed", 400, 130, true},
                                           PictureAsset{"ui/panel", 640, 800, true},
                                           PictureAsset{"ui/white", 8, 8, false}),
                         [](const auto& param) {
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

TEST(FontAssets, AreTrueTypeWithTheirLicence)
{
    Assets assets(Assets::defaultRoot(), nullptr, nullptr);
    for (bool bold : {false, true}) {
        std::ifstream in(assets.fontPath(bold), std::ios::binary);
        ASSERT_TRUE(in) << assets.fontPath(bold);
        char head[4] = {};
        in.read(head, 4);
        // The TrueType signature begins with a zero byte, so the length 4 has to be given; without
        // it the string would end before its first character. A file shorter than four bytes
        // leaves zeros in head and fails here too.
        EXPECT_EQ(std::string(head, 4), std::string("\0\1\0\0", 4)) << assets.fontPath(bold);
    }
    std::ifstream licence(assets.root() / "fonts" / "LICENSE");
    std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
    // A missing licence file reads as an empty text, so this one check covers both its absence and
    // wrong contents.
    EXPECT_NE(text.find("Bitstream"), std::string::npos);
}

// The assets ship inside the phone app; fonts and the menu music take most of this budget.
TEST(AssetFolder, StaysSmallEnoughToShipInTheApp)
{
    // Counts the files in subfolders too and leaves out the folders themselves; the limit is in
    // bytes, about 4 MB.
    std::uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(Assets::defaultRoot()))
        if (e.is_regular_file()) total += e.file_size();
    EXPECT_LT(total, 4000000u);
}
