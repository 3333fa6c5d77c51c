#pragma once
#include "platform/social/SocialAnswer.h"
#include "platform/ui/Picture.h"

// A social graph answer as the game reads it: the answer, and for a picture request the
// picture made from its bytes (none when they were no picture).
struct GraphResult : SocialAnswer {
    PicturePtr texture;
};
