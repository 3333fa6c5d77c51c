#pragma once
#include "platform/ui/Node.h"
#include "platform/ui/Picture.h"

enum class FillMethod { Horizontal, Vertical };

// A picture on the screen; the fill amount shows only part of it, as timer bars need.
class Image : public Node {
public:
    explicit Image(std::string name = {}, PicturePtr picture = nullptr);

    void setPicture(PicturePtr p) { m_picture = std::move(p); }
    const PicturePtr& picture() const { return m_picture; }
    // The picture's own size in pixels, or 0,0 without a picture.
    Vec2 naturalSize() const;
    // Gives the node the picture's own size.
    void setNativeSize();

    float fillAmount() const { return m_fill; }
    // Kept within 0 to 1; anything else (NaN included) is clamped.
    void setFillAmount(float f);
    FillMethod fillMethod = FillMethod::Horizontal;
    Color tint{255, 255, 255, 255};
    bool preserveAspect = false;
    // Nine-slice borders in picture pixels (left, top, right, bottom): the corners keep
    // their size and the edges and middle stretch, so one rounded panel fits any size.
    float sliceLeft = 0, sliceTop = 0, sliceRight = 0, sliceBottom = 0;
    void setSlice(float all) { sliceLeft = sliceTop = sliceRight = sliceBottom = all; }

    void draw(Renderer& r, const Rect& world, float opacity) const override;

protected:
    std::unique_ptr<Node> cloneSelf() const override;
    void copyImageTo(Image& i) const;
    // Draws like draw() but with another picture or tint (a pressed button).
    void drawWith(Renderer& r, const Rect& world, float opacity, const PicturePtr& picture, Color colour) const;

private:
    void drawSliced(Renderer& r, const Picture& pic, const Rect& src, const Rect& dst, Color c) const;

    PicturePtr m_picture;
    float m_fill = 1;
};
