/*
 * Hides the leaves of both orientations when the component starts, passing over null entries in
 * the grids.
 */
#include "core/match/Leaf_Animation.h"

#include "platform/ui/Image.h"

void Leaf_Animation::start()
{
    for (auto& row : lineVer)
        for (Image* leaf : row.item)
            if (leaf) leaf->setActive(false);
    for (auto& row : lineHor)
        for (Image* leaf : row.item)
            if (leaf) leaf->setActive(false);
}

void Leaf_Animation::StopAnimation() {}
