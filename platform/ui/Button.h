#pragma once
#include <functional>

#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

// A control the player taps. Its bound operation carries its own argument (a grid
// address, a page number...) in the callback: button.onClick = [this] { LineV("2,3"); }.
class Button : public Image {
public:
    explicit Button(std::string name = {}, PicturePtr picture = nullptr);

    std::function<void()> onClick;
    std::function<void()> onPress;    // the pointer went down on the button
    std::function<void()> onRelease;  // the pointer came up, on or off the button
    bool interactable = true;
    // An optional caption drawn over the picture.
    std::string label;
    TextStyle labelStyle;
    PicturePtr pressedPicture;

    bool pressed() const { return m_pressed; }
    bool interactive() const override { return interactable; }
    void draw(Renderer& r, const Rect& world, float opacity) const override;

    // Called by the UI's input handling.
    void pointerDown();
    void pointerUp(bool inside);

protected:
    std::unique_ptr<Node> cloneSelf() const override;

private:
    bool m_pressed = false;
};
