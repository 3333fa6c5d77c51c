#pragma once
#include "platform/engine/Component.h"

// The first screen: turns sound back on for this launch, then moves on to the login screen.
class HR_Splash : public Component {
public:
    void start() override;
    Sequence OnTimeFinish();
};
