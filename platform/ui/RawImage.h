#pragma once
#include "platform/ui/Image.h"

// A picture shown through a window onto its texture that repeats in both directions, so
// moving the window scrolls the picture endlessly (the matchmaking search strip).
class RawImage : public Image {
public:
    explicit RawImage(std::string name = {}, PicturePtr picture = nullptr) : Image(std::move(name), std::move(picture)) {}

    // The window in texture units: x and y are the offset (any value; the texture repeats),
    // w and h how many texture widths and heights the node shows.
    Rect uvRect{0, 0, 1, 1};

    void draw(Renderer& r, const Rect& world, float opacity) const override;

protected:
    std::unique_ptr<Node> cloneSelf() const override;
};
