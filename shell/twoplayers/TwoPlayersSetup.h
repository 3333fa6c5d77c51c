#pragma once
#include "platform/engine/Component.h"

class InputField;
class Panel;
class Scene;
class SoundManager;

// The names card of the mode selection for two players on one phone: both names, as typed
// the last time, then the start of the match.
class TwoPlayersSetup : public Component {
public:
    // sound: the world's sound player.
    explicit TwoPlayersSetup(SoundManager& sound) : m_sound(sound) {}

    // Shows the card with the remembered names.
    void open();
    // Keeps both names (cleaned; an empty one gives way to "Player 1" or "Player 2") and
    // starts the match.
    void startMatch();
    void cancel();

    Panel* mPopup = nullptr;
    InputField* mName1 = nullptr;
    InputField* mName2 = nullptr;

private:
    SoundManager& m_sound;
};

// Builds the card, closed, on top of the screen, with its component.
TwoPlayersSetup& buildTwoPlayersSetup(Scene& scene, SoundManager& sound);
