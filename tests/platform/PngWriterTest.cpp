/*
 * Checks PNG writing by decoding the written file and comparing pixels, and checks that failures
 * come back as false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sdl/PngWriter.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "TempDir.h"

TEST(PngWriter, WritesPixelsThatDecodeToTheSameValues)
{
    TempDir dir;
    struct Case {
        int w, h, pitch;
    };
    // In the third case each row has 12 spare bytes after its pixels: the pitch is 160 for 148
    // bytes of colour. The writer must leave them out.
    const Case cases[] = {{1, 1, 4}, {3, 2, 12}, {37, 19, 37 * 4 + 12}, {720, 1280, 720 * 4}};
    for (auto c : cases) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(c.pitch) * c.h);
        // A varied pattern, alpha included, makes shifted rows or swapped channels show up.
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 7919) ^ (i >> 5));
        auto path = (dir.path() / "shot.png").string();
        std::string error;
        ASSERT_TRUE(writePng(path, px.data(), c.w, c.h, c.pitch, error)) << error;

        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SdlPictureDecoder decoder;
        auto pic = decoder.decode(bytes, error);
        ASSERT_TRUE(pic) << error;
        ASSERT_EQ(pic->width, c.w);
        ASSERT_EQ(pic->height, c.h);
        // Decoded rows are packed and source rows follow the pitch, so in the third case row 1
        // starts at byte 148 in one and 160 in the other.
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(std::memcmp(pic->rgba->data() + static_cast<std::size_t>(y) * c.w * 4,
                                  px.data() + static_cast<std::size_t>(y) * c.pitch, static_cast<std::size_t>(c.w) * 4),
                      0)
                << c.w << "x" << c.h << " row " << y;
    }
}

TEST(PngWriter, ReportsAFileItCannotWrite)
{
    TempDir dir;
    std::vector<std::uint8_t> px(16, 0xff);
    std::string error;
    // Missing parent directories are an error; the writer does not create them.
    EXPECT_FALSE(writePng((dir.path() / "no" / "such" / "dir.png").string(), px.data(), 2, 2, 8, error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    // Without pixels the call must fail and leave no file behind.
    EXPECT_FALSE(writePng((dir.path() / "x.png").string(), nullptr, 2, 2, 8, error));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}
