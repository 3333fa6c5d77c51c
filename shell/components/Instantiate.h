#pragma once
#include "platform/engine/Component.h"

class Node;

// Asks the room service for this player's networked object when its screen starts.
class Instantiate : public Component {
public:
    // The template object whose name the room service makes the object from.
    Node* templ = nullptr;
    void start() override;
};
