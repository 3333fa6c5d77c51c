#pragma once
#include <array>

#include "ai/search/Level.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Button;
class SoundManager;

// The computer's level on the mode selection: four buttons, "LevelEasy", "LevelNormal",
// "LevelHard" and "LevelExpert". The chosen one is kept in the settings store for the next
// offline match ("Normal" until the player picks another) and stands out in its own colour.
class LevelPicker : public Component {
public:
    // sound: the world's sound player.
    explicit LevelPicker(SoundManager& sound) : m_sound(sound) {}

    std::array<Button*, 4> buttons{};  // in the order of Level
    PicturePtr chosenPicture;
    PicturePtr otherPicture;

    void start() override;
    void pick(Level level);
    Level chosen() const { return m_chosen; }

private:
    void show();
    SoundManager& m_sound;
    Level m_chosen = Level::Normal;
};
