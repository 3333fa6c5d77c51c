#pragma once
#include <cstdint>
#include <string>

// Writes RGBA pixels as a PNG file, compressed for speed rather than size: a script takes
// many screenshots, and each should cost a few milliseconds, not a tenth of a second.
// Returns false with the reason in error.
bool writePng(const std::string& path, const std::uint8_t* rgba, int width, int height, int pitch,
              std::string& error);
