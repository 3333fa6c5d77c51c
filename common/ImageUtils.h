#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/Picture.h"

// Turns a downloaded picture into one a screen element shows.
struct ImageUtils {
    // The part rect of texture. The pivot is kept for callers that place by it; our images
    // are placed by their node. Never fails: anything unusable gives an empty picture.
    static PicturePtr CreateSprite(const PicturePtr& texture, Rect rect, Vec2 pivot);
};
