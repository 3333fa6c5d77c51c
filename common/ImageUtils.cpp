#include "common/ImageUtils.h"

#include <memory>

PicturePtr ImageUtils::CreateSprite(const PicturePtr& texture, Rect rect, Vec2 pivot)
{
    (void)pivot;
    const bool usable = texture && texture->rgba && texture->width > 0 && texture->height > 0 && rect.w > 0 &&
                        rect.h > 0 && rect.x >= 0 && rect.y >= 0 && rect.x + rect.w <= texture->width &&
                        rect.y + rect.h <= texture->height;
    if (!usable) return std::make_shared<Picture>();
    auto sprite = std::make_shared<Picture>(*texture);
    // The whole picture needs no part; a part is drawn from the same pixels.
    if (rect.w < texture->width || rect.h < texture->height) sprite->source = rect;
    return sprite;
}
