#pragma once
#include <string>

// The stand-in's profile pictures: a PNG of the given size, a head and shoulders on a colour
// that follows from the user id, so that every player looks different and always the same.
std::string standInPicturePng(const std::string& userId, int width, int height);
