#pragma once
#include "platform/ui/Image.h"

// Puts a finished line on the board: its drawn picture at natural size, and the fire effect
// moved onto it (the other orientation's fire goes out). Both sides draw lines this way.
inline void showDrawnLine(Image* line, const PicturePtr& drawn, Image* fire, Image* otherFire)
{
    if (otherFire) otherFire->setActive(false);
    if (fire && line) {
        fire->setActive(true);
        fire->setWorldPosition(line->worldPosition());
    }
    if (line) {
        line->setPicture(drawn);
        line->setNativeSize();
    }
}
