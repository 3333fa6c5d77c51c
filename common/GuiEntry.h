#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Tween.h"

class Node;

// The entry animation shared by the login screen and the main menu: the screen's controls
// wait off stage with input switched off, then after a second they fly in and input comes on.
class GuiEntry : public Component {
public:
    struct Element {
        Node* node = nullptr;
        UiAnimation animation;
    };

    void onEnable() override;
    void start() override;
    Sequence MoveInPrimaryButtons();
    // Plays every element's out animation.
    void HideAllGUIs();

protected:
    virtual Node* canvas() const = 0;
    virtual std::vector<Element> elements() const = 0;
};
