#pragma once
#include "core/board/PlayerTurn.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Image;
class SoundManager;
struct MatchRecords;

// The turn timer of both match screens: two bars that empty while their side thinks, and
// the flags the match reads when one runs dry.
class TimeManager : public Component {
public:
    TimeManager(MatchRecords& records, SoundManager& sound) : m_records(records), m_sound(sound) {}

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

    // The last seconds of a turn: a bar with this little time left shows the warning
    // picture, and the player's own bar ticks once a second (where sound is on).
    static constexpr float kWarnSeconds = 10;
    // The warning picture; the screen's "match/timer_warn" unless the layout sets another.
    PicturePtr warningPicture;
    // Whether a bar shows the warning now.
    bool warns(const Image* bar) const;

private:
    void countDown(Image& bar);
    // One frame of the offline clock of one side: its bar runs, the other's stays full.
    void offlineTurn(PlayerTurn side, Image* own, Image* other);
    void ownTurnOnline();
    void othersTurnOnline();
    // After every operation: each bar's picture for its time left, and the player's tick.
    void showWarnings();

    PicturePtr m_normal1, m_normal2;
    int m_tickSecond = -1;  // the whole second of the player's bar last ticked, -1: none

    MatchRecords& m_records;
    SoundManager& m_sound;
};
