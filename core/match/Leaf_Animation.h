#pragma once
#include <vector>

#include "core/match/ImageRow.h"
#include "platform/engine/Component.h"

// The leaf decorations of a board: one per line, hidden at the start and shown for good
// when the line is drawn.
class Leaf_Animation : public Component {
public:
    void start() override;
    // Kept for the board layouts that bind it; the leaves have nothing to stop.
    void StopAnimation();

    std::vector<ImageRow> lineVer;  // 5 rows of 6, like LineV
    std::vector<ImageRow> lineHor;  // 6 rows of 5, like LineH
};
