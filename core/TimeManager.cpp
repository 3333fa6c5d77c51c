/*
 * Empties the bar of the side whose turn it is, refills the other one and raises isTimeOver when a
 * bar reaches 0. Each timer method advances one frame and checks turn or role itself, so a call
 * that does not apply returns without touching the bars.
 */
#include "core/TimeManager.h"

#include "core/Tavo_Array.h"
#include "online/Tavo_Array_Multiplayer.h"
#include "platform/engine/GameTime.h"
#include "platform/ui/Image.h"
#include "shell/SoundManager.h"

void TimeManager::start()
{
    isTimeOver = false;
    isIWin = false;
    // Arriving on a match silences the waiting room's search loop.
    if (SoundManager::instance) SoundManager::instance->StopOnSerching();
}

void TimeManager::Reset()
{
    if (Fillbar_Player1) Fillbar_Player1->setFillAmount(1);
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(1);
}

// Scaled by frame time: with loadingTime 60, a frame of 0.03 s takes 0.0005 off the bar.
void TimeManager::countDown(Image& bar)
{
    // A loadingTime of 0 would divide by zero and a negative one would fill the bar, so neither
    // counts.
    if (bar.fillAmount() < 0 || loadingTime <= 0) return;
    // The bar clamps at 0, so a bar that runs dry lands exactly on 0.
    bar.setFillAmount(bar.fillAmount() - (1.f / loadingTime) * time().deltaTime);
}

void TimeManager::setTimerMaster_Offline()
{
    if (Tavo_Array::mTurn != PlayerTurn::player1 || !Fillbar_Player1) return;
    countDown(*Fillbar_Player1);
    if (Fillbar_Player1->fillAmount() == 0) {
        isTimeOver = true;
        isIWin = false;
    }
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(1);
}

void TimeManager::setTimeOwner_Offline()
{
    if (Tavo_Array::mTurn != PlayerTurn::player2 || !Fillbar_Player2) return;
    countDown(*Fillbar_Player2);
    if (Fillbar_Player2->fillAmount() == 0) {
        isTimeOver = true;
        isIWin = true;
    }
    if (Fillbar_Player1) Fillbar_Player1->setFillAmount(1);
}

void TimeManager::ownTurnOnline()
{
    if (!Fillbar_Player1) return;
    countDown(*Fillbar_Player1);
    // On the own turn this field is written, on the other side's turn othersTurnOnline() reads it.
    Tavo_Array_Multiplayer::time_player1 = Fillbar_Player1->fillAmount();
    if (Fillbar_Player1->fillAmount() == 0) {
        isTimeOver = true;
        isIWin = false;
        Tavo_Array_Multiplayer::sendAscliData = 3;
    }
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(1);
}

void TimeManager::othersTurnOnline()
{
    // The other phone counts its own turn; its bar here shows what it last sent.
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(Tavo_Array_Multiplayer::time_player1);
    if (Fillbar_Player1) Fillbar_Player1->setFillAmount(1);
}

void TimeManager::setTimerMaster()
{
    if (!isRoomMaster) return;
    // The master thinks on player1's turn and the other phone on player2's, so Fillbar_Player1 is
    // the phone's own bar in either role.
    if (Tavo_Array_Multiplayer::mTurn == PlayerTurn::player1) ownTurnOnline();
    else othersTurnOnline();
}

void TimeManager::setTimeOwner()
{
    if (isRoomMaster) return;
    if (Tavo_Array_Multiplayer::mTurn == PlayerTurn::player2) ownTurnOnline();
    else othersTurnOnline();
}
