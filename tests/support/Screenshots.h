#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/ui/Picture.h"

// Screenshots the game wrote, read back for comparison with the references in tests/golden/.

// The picture in a PNG file; null when the file is missing or not a picture.
std::shared_ptr<Picture> readScreenshot(const std::filesystem::path& path);

// A rectangle of pixels, in the screenshot's own pixels.
struct PixelArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// How many pixels of two screenshots differ by more than a rounding step in any channel,
// over the whole picture or only inside area; -1 when they cannot be compared at all.
long differingPixels(const Picture& a, const Picture& b);
long differingPixels(const Picture& a, const Picture& b, PixelArea area);
// The same, leaving out the pixels inside any of the areas left.
long differingPixels(const Picture& a, const Picture& b, PixelArea area, const std::vector<PixelArea>& left);
