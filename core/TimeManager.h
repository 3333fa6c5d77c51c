#pragma once
#include "platform/engine/Component.h"

class Image;

// The turn timer of both match screens: two bars that empty while their side thinks, and
// the flags the match reads when one runs dry.
class TimeManager : public Component {
public:
    void start() override;

    // Both bars full again; the online match calls it after each of its own lines.
    void Reset();
    // One frame of the offline clock for the player (player1) and for the computer (player2).
    void setTimerMaster_Offline();
    void setTimeOwner_Offline();
    // One frame of the online clock on the room master's phone and on the other phone.
    void setTimerMaster();
    void setTimeOwner();

    Image* Fillbar_Player1 = nullptr;
    Image* Fillbar_Player2 = nullptr;
    // Seconds a full bar lasts.
    float loadingTime = 60.f;
    bool isTimeOver = false;
    // Set together with isTimeOver: true when the other side's bar ran dry.
    bool isIWin = false;
    // Which role this phone has in an online match; the online match sets it when it starts.
    bool isRoomMaster = false;

private:
    void countDown(Image& bar);
    void ownTurnOnline();
    void othersTurnOnline();
};
