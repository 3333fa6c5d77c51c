#pragma once
#include <array>

#include "ai/search/Level.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Button;

// The computer's level on the mode selection: four buttons, "LevelEasy", "LevelNormal",
// "LevelHard" and "LevelExpert". The chosen one is kept in the settings store for the next
// offline match ("Normal" until the player picks another) and stands out in its own colour.
class LevelPicker : public Component {
public:
    std::array<Button*, 4> buttons{};  // in the order of Level
    PicturePtr chosenPicture;
    PicturePtr otherPicture;

    void start() override;
    void pick(Level level);
    Level chosen() const { return m_chosen; }

private:
    void show();
    Level m_chosen = Level::Normal;
};
