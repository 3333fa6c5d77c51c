/*
 * Draws a tappable picture with an optional caption and turns pointer events into callbacks.
 * pointerDown and pointerUp keep the pressed flag, and draw reads it to choose the look.
 */
#include "platform/ui/Button.h"

Button::Button(std::string n, PicturePtr picture) : Image(std::move(n), std::move(picture))
{
    raycastTarget = true;
}

void Button::draw(Renderer& r, const Rect& world, float opacity) const
{
    if (m_pressed && pressedPicture) {
        drawWith(r, world, opacity, pressedPicture, tint);
    } else if (m_pressed) {
        // Colours drop to 80% and lose their fraction, so a white channel of 255 becomes 204;
        // alpha is kept.
        Color dim{static_cast<std::uint8_t>(tint.r * 0.8f), static_cast<std::uint8_t>(tint.g * 0.8f),
                  static_cast<std::uint8_t>(tint.b * 0.8f), tint.a};
        drawWith(r, world, opacity, picture(), dim);
    } else {
        Image::draw(r, world, opacity);
    }
    if (!label.empty()) {
        TextStyle s = labelStyle;
        s.size *= worldScale().y;
        Color c = s.colour;
        if (!interactable) c.a = static_cast<std::uint8_t>(c.a / 2);
        s.colour = c;
        r.drawText(label, world, s, opacity);
    }
}

void Button::pointerDown()
{
    m_pressed = true;
    if (onPress) onPress();
}

void Button::pointerUp(bool inside)
{
    // The old flag is saved before it is cleared: a click counts only if the press began on this
    // button and ended inside it.
    bool was = m_pressed;
    m_pressed = false;
    if (onRelease) onRelease();
    if (was && inside && interactable && onClick) onClick();
}

std::unique_ptr<Node> Button::cloneSelf() const
{
    auto b = std::make_unique<Button>();
    copyImageTo(*b);
    b->onClick = onClick;
    b->onPress = onPress;
    b->onRelease = onRelease;
    b->interactable = interactable;
    b->label = label;
    b->labelStyle = labelStyle;
    b->pressedPicture = pressedPicture;
    return b;
}
