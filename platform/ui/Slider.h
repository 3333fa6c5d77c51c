#pragma once
#include <functional>

#include "platform/ui/Image.h"

// A horizontal track with a handle that the player drags to pick a value.
class Slider : public Image {
public:
    explicit Slider(std::string name = {}, Vec2 trackSize = {400, 40});

    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Color trackColour{255, 255, 255, 90};
    Color fillColour{255, 200, 60, 255};
    Color handleColour{255, 255, 255, 255};
    std::function<void(float)> onValueChanged;

    float value() const { return m_value; }
    // Clamped to the range (and rounded with wholeNumbers); tells onValueChanged when it moves.
    void setValue(float v);
    // Called by the UI's input handling with the pointer's screen position.
    void dragTo(Vec2 screenPoint);

    bool interactive() const override { return true; }
    void draw(Renderer& r, const Rect& world, float opacity) const override;

protected:
    std::unique_ptr<Node> cloneSelf() const override;

private:
    float m_value = 0;
};
