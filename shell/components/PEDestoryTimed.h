#pragma once
#include "platform/engine/Component.h"

// Sits on short-lived particle effects; the effect's own animation does all the work.
class PEDestoryTimed : public Component {
public:
    void start() override {}
    void update() override {}
};
