#pragma once
#include "platform/engine/Component.h"

// The crack that runs over a box when it is closed; the effect hides itself through
// HideMe when its animation has played once.
class CrackAnim : public Component {
public:
    void HideMe();

    Node* mAnim = nullptr;
};
