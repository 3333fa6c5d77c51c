/*
 * Runs the second person's side of a shared-phone match. A tap arrives through request(), which
 * checks it, marks the line on the shared record and locks the board before the inherited drawing
 * starts; turnDecided() lifts that lock.
 */
#include "shell/twoplayers/SecondPlayer.h"

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/Tavo_Array.h"
#include "core/result/MatchEndReason.h"
#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"

SecondPlayer::SecondPlayer(Tavo_Array& record, MatchEnding& ending)
    : BoardSide(record, PlayerTurn::player2, ending), m_tavo(record)
{
}

void SecondPlayer::update()
{
    if (mSelBgP2) mSelBgP2->setActive(m_tavo.mTurn == PlayerTurn::player2);
}

void SecondPlayer::request(LineKind kind, const std::string& rc)
{
    // The cheap refusals come first, so a tap at the wrong moment is dropped silently, before its
    // address is even read.
    if (m_tavo.mTurn != PlayerTurn::player2 || m_tavo.isClick || isGoingOver) return;
    Line line;
    if (!readGridAddress(rc, kind, line)) {
        services().log->error("SecondPlayer: a line control carries the bad grid address '" + rc + "'");
        return;
    }
    if (!lineFree(m_tavo, line)) return;
    // The line is marked taken before it is drawn, so the record already holds it while the
    // drawing runs.
    lineValue(m_tavo, line) = 1;
    // Nothing else may draw until this line's turn is decided, and the clocks stand still.
    m_tavo.isClick = true;
    SoundManager::instance->ClickDrawLine();
    if (kind == LineKind::Vertical) drawLineVerticle();
    else drawLineHorizontal();
}

void SecondPlayer::turnDecided()
{
    m_tavo.isClick = false;
}

void SecondPlayer::showResult()
{
    SettingsStore& settings = *services().settings;
    // The reason for the end is stored before the result screen is asked for.
    recordMatchEnd(settings, MatchEndReason::LastBox);
    settings.setInt(SettingKeys::Version, 2);
    settings.setInt(SettingKeys::LeaveRoom, 0);
    services().ads->showInterstitial();
    SoundManager::instance->GameOverSound();
    engine().loadScene("GameOver");
}
