#include "core/match/TimeManager.h"

#include <cmath>

#include "core/board/MatchRecords.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "common/SoundManager.h"

void TimeManager::start()
{
    isTimeOver = false;
    isIWin = false;
    if (!warningPicture) warningPicture = engine().assets().picture("match/timer_warn");
    if (Fillbar_Player1) m_normal1 = Fillbar_Player1->picture();
    if (Fillbar_Player2) m_normal2 = Fillbar_Player2->picture();
    m_tickSecond = -1;
    // Arriving on a match silences the waiting room's search loop.
    m_sound.StopOnSerching();
}

void TimeManager::Reset()
{
    if (Fillbar_Player1) Fillbar_Player1->setFillAmount(1);
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(1);
    showWarnings();
}

bool TimeManager::warns(const Image* bar) const
{
    if (!bar || loadingTime <= 0) return false;
    const float left = bar->fillAmount() * loadingTime;
    return left > 0 && left <= kWarnSeconds;
}

void TimeManager::showWarnings()
{
    auto show = [this](Image* bar, const PicturePtr& normal) {
        if (!bar || !warningPicture || !normal) return;
        const PicturePtr& wanted = warns(bar) ? warningPicture : normal;
        if (bar->picture() != wanted) bar->setPicture(wanted);
    };
    show(Fillbar_Player1, m_normal1);
    show(Fillbar_Player2, m_normal2);
    // Only the player's own bar ticks, once as each of its last whole seconds begins; the
    // other side's bar only changes colour.
    if (!warns(Fillbar_Player1)) {
        m_tickSecond = -1;
        return;
    }
    const int second = static_cast<int>(std::ceil(Fillbar_Player1->fillAmount() * loadingTime));
    if (second != m_tickSecond) {
        m_tickSecond = second;
        m_sound.TimerTick();
    }
}

void TimeManager::countDown(Image& bar)
{
    if (bar.fillAmount() < 0 || loadingTime <= 0) return;
    // The bar clamps at 0, so a bar that runs dry lands exactly on 0.
    bar.setFillAmount(bar.fillAmount() - (1.f / loadingTime) * time().deltaTime);
}

void TimeManager::offlineTurn(PlayerTurn side, Image* own, Image* other)
{
    if (m_records.offline.mTurn != side || !own) return;
    countDown(*own);
    if (own->fillAmount() == 0) {
        isTimeOver = true;
        // The player wins when the computer's bar is the one that ran dry.
        isIWin = side == PlayerTurn::player2;
    }
    if (other) other->setFillAmount(1);
}

void TimeManager::setTimerMaster_Offline()
{
    offlineTurn(PlayerTurn::player1, Fillbar_Player1, Fillbar_Player2);
    showWarnings();
}

void TimeManager::setTimeOwner_Offline()
{
    offlineTurn(PlayerTurn::player2, Fillbar_Player2, Fillbar_Player1);
    showWarnings();
}

void TimeManager::ownTurnOnline()
{
    if (!Fillbar_Player1) return;
    countDown(*Fillbar_Player1);
    m_records.online.time_player1 = Fillbar_Player1->fillAmount();
    if (Fillbar_Player1->fillAmount() == 0) {
        isTimeOver = true;
        isIWin = false;
        m_records.online.sendAscliData = 3;
    }
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(1);
}

void TimeManager::othersTurnOnline()
{
    // The other phone counts its own turn; its bar here shows what it last sent.
    if (Fillbar_Player2) Fillbar_Player2->setFillAmount(m_records.online.time_player1);
    if (Fillbar_Player1) Fillbar_Player1->setFillAmount(1);
}

void TimeManager::setTimerMaster()
{
    if (!isRoomMaster) return;
    if (m_records.online.mTurn == PlayerTurn::player1) ownTurnOnline();
    else othersTurnOnline();
    showWarnings();
}

void TimeManager::setTimeOwner()
{
    if (isRoomMaster) return;
    if (m_records.online.mTurn == PlayerTurn::player2) ownTurnOnline();
    else othersTurnOnline();
    showWarnings();
}
