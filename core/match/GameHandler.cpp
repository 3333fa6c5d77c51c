#include "core/match/GameHandler.h"

#include <string>

#include "common/SettingKeys.h"
#include "core/board/Tavo_Array.h"
#include "core/result/MatchEndReason.h"
#include "core/match/TimeManager.h"
#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/SoundManager.h"

namespace {

void setText(Text* t, int value)
{
    if (t) t->text = std::to_string(value);
}

}  // namespace

GameHandler::GameHandler(Tavo_Array& record, SoundManager& sound, FacebookAndPlayFabManager& social)
    : BoardSide(record, PlayerTurn::player1, m_matchEnding, sound), m_tavo(record), m_social(social)
{
}

void GameHandler::start()
{
    startOnCleanBoard();
    SetPower();

    // Without a nickname (a match opened straight from the desktop) the layout's name stays.
    const std::string& nick = services().rooms->nickName();
    if (mPlayerName && !nick.empty()) mPlayerName->text = nick;

    // The computer passes for a guest only when the player had asked for an online match.
    if (mOppName) {
        mOppName->text = "G" + std::to_string(random().range(0, 10000));
        if (services().settings->getInt(SettingKeys::Multi) != 1) mOppName->text = "Comp";
    }

    auto& social = m_social;
    if (social.IsLoggedOnFacebook && social.FacebookUserPictureSprite && mPlayerAvtar)
        mPlayerAvtar->setPicture(social.FacebookUserPictureSprite);

    showPauseScreen(false);
}

void GameHandler::startOnCleanBoard()
{
    // The result screen clears the board before the next match; if a match is reached some
    // other way, the old board would leave too few free boxes for the special ones.
    if (boardIsClear(m_tavo) && m_tavo.score1 == 0 && m_tavo.score2 == 0) return;
    services().log->info("GameHandler: the board still held the last match; starting on a clean board");
    clearMatch(m_tavo);
}

void GameHandler::SetPower()
{
    placeSpecialBoxes(m_tavo, [this](int n) { return random().range(0, n); });
    placeMarkers();
}

void GameHandler::update()
{
    // The back key pauses the match (the pause screen, once open, takes the key itself).
    if (!isGoingOver && !m_matchEnding.claimed() && engine().takeBackPress()) onPause();
    if (!isGoingOver) gameLogic();
    if (timeManager && timeManager->isTimeOver) LeaveRoom();
}

bool GameHandler::needsFrames() const
{
    return !(m_paused && time().timeScale == 0);
}

void GameHandler::gameLogic()
{
    // Touch input raised the flag with its request; the pass draws it and lowers the flag.
    if ((m_tavo.drawLineV || m_tavo.drawLineH) && beforePlayersLine) beforePlayersLine();
    if (m_tavo.drawLineV) {
        drawLineVerticle();
        m_tavo.drawLineV = false;
    }
    if (m_tavo.drawLineH) {
        drawLineHorizontal();
        m_tavo.drawLineH = false;
    }

    if (mSelBgP1) mSelBgP1->setActive(m_tavo.mTurn == PlayerTurn::player1);

    // While the player's line is being drawn neither clock moves.
    if (!m_tavo.isClick && timeManager) {
        if (m_tavo.mTurn == PlayerTurn::player1) timeManager->setTimerMaster_Offline();
        else timeManager->setTimeOwner_Offline();
    }

    setText(mTex_ScoreP1, m_tavo.score1);
    setText(mTex_ScoreP2, m_tavo.score2);
}

void GameHandler::turnDecided()
{
    m_tavo.isClick = false;
}

void GameHandler::showResult()
{
    recordMatchEnd(*services().settings, MatchEndReason::LastBox);
    toResultScreen(0, false);
}

void GameHandler::showPauseScreen(bool show)
{
    if (!mPauseScreen) return;
    mPauseScreen->setActive(show);
    if (auto* panel = dynamic_cast<Panel*>(mPauseScreen)) {
        if (show) panel->setBool("open", true);
        else panel->snap(false);
    }
}

void GameHandler::onPause()
{
    m_paused = true;
    engine().setTimeScale(0);
    showPauseScreen(true);
}

void GameHandler::onResume()
{
    m_paused = false;
    engine().setTimeScale(1);
    showPauseScreen(false);
}

void GameHandler::toResultScreen(int leaveRoom, bool sendFirst)
{
    RoomService& rooms = *services().rooms;
    rooms.leaveRoom(true);
    if (sendFirst) rooms.sendOutgoingCommands();
    rooms.disconnect();
    services().settings->setInt(SettingKeys::Version, 2);
    services().settings->setInt(SettingKeys::LeaveRoom, leaveRoom);
    services().ads->showInterstitial();
    m_sound.GameOverSound();
    engine().loadScene("GameOver");
}

void GameHandler::LeaveRoom()
{
    // One ending per match, even when the leave control and a dry timer meet in one frame.
    if (!m_matchEnding.claim()) return;
    engine().setTimeScale(1);
    MatchEndReason why = MatchEndReason::YouLeft;
    if (timeManager && timeManager->isTimeOver)
        why = timeManager->isIWin ? MatchEndReason::OpponentTimeRanOut : MatchEndReason::YourTimeRanOut;
    recordMatchEnd(*services().settings, why);
    toResultScreen(1, true);
}

void GameHandler::LeaveRoomOver()
{
    if (!m_matchEnding.claim()) return;
    if (timeManager && timeManager->isIWin) m_tavo.score2 = 0;
    else m_tavo.score1 = 0;
    recordMatchEnd(*services().settings, timeManager && timeManager->isIWin ? MatchEndReason::OpponentTimeRanOut
                                                                          : MatchEndReason::YourTimeRanOut);
    toResultScreen(0, true);
}
