#pragma once
#include "platform/engine/Component.h"

class InputField;
class Panel;
class Scene;

// The names card of the mode selection for two players on one phone: both names, as typed
// the last time, then the start of the match.
class TwoPlayersSetup : public Component {
public:
    // Shows the card with the remembered names.
    void open();
    // Keeps both names (cleaned; an empty one gives way to "Player 1" or "Player 2") and
    // starts the match.
    void startMatch();
    void cancel();

    Panel* mPopup = nullptr;
    InputField* mName1 = nullptr;
    InputField* mName2 = nullptr;
};

// Builds the card, closed, on top of the screen, with its component.
TwoPlayersSetup& buildTwoPlayersSetup(Scene& scene);
