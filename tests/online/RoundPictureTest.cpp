/*
 * Checks that roundPicture() makes the corners of a square picture see-through in a new picture,
 * leaves its input as it was, and hands back a null or empty picture unchanged. The inputs are
 * built in memory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "online/multiplayer/RoundPicture.h"

namespace {

// Each byte is 255, so the square starts white and fully opaque.
PicturePtr square(int side)
{
    auto p = std::make_shared<Picture>();
    p->name = "profile";
    p->width = p->height = side;
    p->rgba = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(side * side * 4), 255);
    p->id = nextPictureId();
    return p;
}

// Four bytes a pixel with alpha last: (5, 5) in rows of 64 is byte (5 * 64 + 5) * 4 + 3 = 1303.
int alphaAt(const Picture& p, int x, int y)
{
    return (*p.rgba)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.pixelsWide()) + static_cast<std::size_t>(x)) * 4 + 3];
}

TEST(RoundPicture, TheCornersGoAndTheCircleStaysWithTheOriginalUntouched)
{
    const PicturePtr original = square(64);
    const PicturePtr round = roundPicture(original);
    ASSERT_NE(round, original);
    EXPECT_NE(round->id, original->id);  // a picture of its own for the renderer's cache
    EXPECT_EQ(round->width, 64);
    // The circle's radius is 32: (5, 5) lies about 37 from the centre and goes, (32, 1) about 31
    // and stays.
    const struct {
        int x, y;
        bool opaque;
    } points[] = {{0, 0, false}, {63, 0, false}, {0, 63, false}, {63, 63, false}, {5, 5, false},
                  {32, 32, true}, {32, 1, true}, {1, 32, true}, {62, 32, true}, {32, 62, true}};
    for (const auto& p : points) EXPECT_EQ(alphaAt(*round, p.x, p.y) == 255, p.opaque) << p.x << "," << p.y;
    for (const auto& p : points) EXPECT_EQ(alphaAt(*original, p.x, p.y), 255);
}

TEST(RoundPicture, APictureWithoutPixelsComesBackAsItIs)
{
    EXPECT_EQ(roundPicture(nullptr), nullptr);
    auto empty = std::make_shared<const Picture>();
    EXPECT_EQ(roundPicture(empty), empty);
}

}  // namespace
