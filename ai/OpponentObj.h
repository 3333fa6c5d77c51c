#pragma once
#include <vector>

class Image;

// One row of the board images as the computer player holds them.
struct OpponentObj {
    std::vector<Image*> item;
};
