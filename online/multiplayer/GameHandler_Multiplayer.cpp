#include "online/multiplayer/GameHandler_Multiplayer.h"

#include <cctype>
#include <cmath>
#include <string>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "common/SocialUserId.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "core/match/DrawnLine.h"
#include "core/match/TimeManager.h"
#include "core/result/MatchEndReason.h"
#include "online/multiplayer/RoundPicture.h"
#include "online/rematch/RematchOffer.h"
#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"

namespace {

constexpr int kSpecialBoxes = 4;
// Seconds a missing opponent is waited for before the first sight of one, and after.
constexpr float kFirstWait = 10;
constexpr float kWait = 20;
// Seconds without an update after which a present opponent counts as silent.
constexpr double kSilentOpponent = 10;

using Ending = Tavo_Array_Multiplayer::Ending;

void setText(Text* t, int value)
{
    if (t) t->text = std::to_string(value);
}

}  // namespace

// The room master plays as player1 and the other phone as player2. Since start sets the turn to
// player1, the master moves first.
GameHandler_Multiplayer::GameHandler_Multiplayer(Tavo_Array_Multiplayer& record, bool isMaster)
    : BoardSide(record, isMaster ? PlayerTurn::player1 : PlayerTurn::player2, m_matchEnding), m_online(record),
      m_isMaster(isMaster)
{
}

// Points go to score1 on either phone, master or not; score2 is the opponent's.
std::int32_t& GameHandler_Multiplayer::score()
{
    return m_online.score1;
}

void GameHandler_Multiplayer::start()
{
    services().settings->setInt(SettingKeys::getValue, 0);
    reConnect = false;
    RoomService& rooms = *services().rooms;
    // The markers stay hidden until the special boxes are known: placed here on the room
    // master, taken from the master's stream on the other phone.
    for (Image* marker : mPower)
        if (marker) marker->setActive(false);
    if (rooms.isConnected() && rooms.isMasterClient()) SetPower();
    waitRoomTime = kFirstWait;
    showWaiting(false);
    askOppInfo();
    // A drop of this phone's own connection is waited out like a missing opponent: the room
    // service tries to get back in for as long as the opponent waits.
    m_roomEvents = rooms.subscribe(*this);
    rooms.setRejoinTime(kWait);
    m_online.score2 = 0;
    m_online.score1 = 0;
    // The room master's side starts the first match in a room; a rematch the other side.
    m_online.mTurn = m_online.firstTurn;
    m_online.sendAscliData = 0;
    m_online.ending = Ending::none;
    m_turnSeconds = 0;
    m_turnWasMine = m_online.mTurn == m_side;
    m_paused = false;
    opponentPaused = false;
    m_lastOpponentUpdate = time().unscaledTime;
    m_resync = Resync::none;
    if (timeManager) timeManager->isRoomMaster = m_isMaster;
    showPauseScreen(false);
    showOpponentPaused();
}

void GameHandler_Multiplayer::SetPower()
{
    int free = 0;
    for (auto& row : m_online.Box)
        for (int v : row) free += v == 0;
    // Never asks for more boxes than are free. With 3 free and 4 wanted, the loop below would keep
    // drawing for ever, because it retries whenever it hits a box that is not 0.
    const int wanted = free < kSpecialBoxes ? free : kSpecialBoxes;
    for (int placed = 0; placed < wanted;) {
        const int r = random().range(0, Board::kBoxes);
        const int c = random().range(0, Board::kBoxes);
        if (m_online.Box[r][c] != 0) continue;
        // The first box placed gets 2 and the others 3, so a full set is one 2 and three 3s.
        m_online.Box[r][c] = placed == 0 ? 2 : 3;
        ++placed;
    }
    count = 0;
    // Markers are handed out in a second pass, row by row, so their order follows the grid and not
    // the order of the draws. Any 2 or 3 that was already in the grid is included.
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            const int v = m_online.Box[r][c];
            if (v != 2 && v != 3) continue;
            if (static_cast<std::size_t>(count) < mPower.size() && mPower[static_cast<std::size_t>(count)])
                if (Image* box = imageAt(mTavo, r, c)) {
                    mPower[static_cast<std::size_t>(count)]->setWorldPosition(box->worldPosition());
                    mPower[static_cast<std::size_t>(count)]->setActive(true);
                }
            // Counts the box even when no marker was there to put on it, so pCount can exceed the
            // size of mPower and boxCreate checks both limits.
            ++count;
        }
    m_online.pCount = count;
}

void GameHandler_Multiplayer::SetName(const NetworkObject& view)
{
    RoomService& rooms = *services().rooms;
    if (mTex_Player1 && !rooms.nickName().empty()) mTex_Player1->text = rooms.nickName();
    // Only the other phone's object names the opponent; this phone's own would show our name twice.
    if (!view.isMine && mTex_Player2)
        if (const RoomPlayer* owner = rooms.currentRoom().findPlayer(view.ownerActor)) mTex_Player2->text = owner->nickName;
    askOppInfo();
}

void GameHandler_Multiplayer::askOppInfo()
{
    const std::string& id = m_online.oppId;
    // gameLogic calls this every frame, so the id last asked for is remembered and each new id
    // leads to one request.
    if (id == m_oppInfoAskedFor || !isPlainUserId(id)) return;
    m_oppInfoAskedFor = id;
    FacebookAndPlayFabManager::Instance().GetOppInfo(id);
}

void GameHandler_Multiplayer::onConnectionLost(ReturnCode code, const std::string& message)
{
    onRejoinFailed(code, message);
}

void GameHandler_Multiplayer::onRejoinFailed(ReturnCode, const std::string& message)
{
    if (isGoingOver || m_matchEnding.claimed()) return;
    services().log->info("GameHandler_Multiplayer: this phone could not get back into the room (" + message +
                         "); the match ends as a leave");
    recordMatchEnd(*services().settings, MatchEndReason::ConnectionLost);
    endAsLeave();
}

void GameHandler_Multiplayer::update()
{
    // The back key opens the pause screen, as the pause control does (once open, the pause
    // screen takes the key itself and resumes).
    if (!isGoingOver && !m_matchEnding.claimed() && engine().takeBackPress()) onPause();
    if (!isGoingOver && !reConnect) gameLogic();
    checkCurrenPlayerInRoom();
    countTurn();
    showOpponentPaused();
}

void GameHandler_Multiplayer::opponentUpdated()
{
    m_lastOpponentUpdate = time().unscaledTime;
}

float GameHandler_Multiplayer::turnLimitSeconds() const
{
    const float turn = timeManager ? timeManager->loadingTime : 60.f;
    return turn + kWait;
}

void GameHandler_Multiplayer::countTurn()
{
    if (isGoingOver || m_matchEnding.claimed()) return;
    // Each phone counts the turn in progress in real time, whoever's it is and whether or not
    // either phone is paused: a pause stops the pausing phone's own bar, never the match.
    const bool mine = m_online.mTurn == m_side;
    if (mine != m_turnWasMine) {
        m_turnWasMine = mine;
        m_turnSeconds = 0;
    }
    m_turnSeconds += time().unscaledDeltaTime;
    // The opponent's bar runs here by this phone's own count, so a paused or silent opponent
    // is seen using up its time; it shows the lower of that and what the opponent last sent.
    if (!mine && timeManager && timeManager->Fillbar_Player2 && timeManager->loadingTime > 0) {
        const float counted = 1.f - m_turnSeconds / timeManager->loadingTime;
        Image* bar = timeManager->Fillbar_Player2;
        if (counted < bar->fillAmount()) bar->setFillAmount(counted < 0 ? 0 : counted);
    }
    if (m_resync != Resync::none && time().unscaledTime >= m_resyncDeadline) return stalled();
    if (m_turnSeconds < turnLimitSeconds()) return;
    // The turn has lasted its full time and the whole wait for a missing player on top: it
    // ends as a time-out of the side whose turn it is, the same way on both phones, since
    // each counts the same turn.
    if (mine) {
        services().log->info("GameHandler_Multiplayer: this phone's turn outlasted its time and the wait; it ends as its time-out");
        m_online.sendAscliData = 3;
        endWith(Ending::timeRanOut);
    } else if (opponentPaused || time().unscaledTime - m_lastOpponentUpdate > kSilentOpponent) {
        // Paused, or gone silent while still in the room: holding the match, it ends as
        // their time-out.
        services().log->info("GameHandler_Multiplayer: the opponent's turn outlasted its time and the wait; it ends as their time-out");
        endWith(Ending::opponentTimedOut);
    } else {
        // The opponent plays on, not paused, yet its turn never ends here: it waits on this
        // phone as this phone waits on it (a hand-over the stream lost). Both phones come
        // to this at the same count: they go on from the master's record, or end it the
        // same way, by the scores they share.
        stalled();
    }
}

void GameHandler_Multiplayer::endWith(Ending ending)
{
    if (isGoingOver || m_matchEnding.claimed()) return;
    m_online.ending = ending;
    // The result screen's line for it.
    switch (ending) {
    case Ending::timeRanOut: recordMatchEnd(*services().settings, MatchEndReason::YourTimeRanOut); break;
    case Ending::opponentTimedOut: recordMatchEnd(*services().settings, MatchEndReason::OpponentTimeRanOut); break;
    case Ending::opponentLeft: recordMatchEnd(*services().settings, MatchEndReason::OpponentLeft); break;
    case Ending::youLeft: recordMatchEnd(*services().settings, MatchEndReason::YouLeft); break;
    case Ending::stalled: recordMatchEnd(*services().settings, MatchEndReason::ConnectionLost); break;
    case Ending::none:
    case Ending::boardFull: break;
    }
    // The side that left or ran out of time forfeits its points.
    if (ending == Ending::opponentTimedOut || ending == Ending::opponentLeft) m_online.score2 = 0;
    if (ending == Ending::timeRanOut) m_online.score1 = 0;
    beginEnding();
}

void GameHandler_Multiplayer::showOpponentPaused()
{
    if (!mOppPaused) return;
    const bool show = opponentPaused && !isGoingOver;
    if (mOppPaused->active() != show) mOppPaused->setActive(show);
    // The words stand where the opponent's turn tag does, in its place.
    if (mOppTurnTag && mOppTurnTag->active() == show) mOppTurnTag->setActive(!show);
}

void GameHandler_Multiplayer::gameLogic()
{
    if (m_online.drawLineV && m_online.isClick) {
        drawLineVerticle();
        m_online.isClick = false;
    }
    if (m_online.drawLineH && m_online.isClick) {
        drawLineHorizontal();
        m_online.isClick = false;
    }

    if (!m_online.drawLineH && !m_online.drawLineV && timeManager) {
        if (m_isMaster) timeManager->setTimerMaster();
        else timeManager->setTimeOwner();
    }

    setText(mTex_ScoreMaster, m_online.score1);
    setText(mTex_ScoreOpp, m_online.score2);

    const bool mine = m_online.mTurn == m_side;
    if (mSelBgP1) mSelBgP1->setActive(mine);
    if (mSelBgP2) mSelBgP2->setActive(!mine);

    auto& social = FacebookAndPlayFabManager::Instance();
    // The id arrives with the stream, after the set-up and the player objects have started.
    askOppInfo();
    // The card's picture slots are round: a square profile picture is cut to its circle, once.
    const auto showRound = [](Image* slot, const PicturePtr& square, RoundCopy& copy) {
        if (!slot || !square) return;
        if (copy.of != square) copy = {square, roundPicture(square)};
        if (slot->picture() != copy.round) slot->setPicture(copy.round);
    };
    showRound(mAvtar2, social.FacebookOppPictureSprite, m_roundOpp);
    showRound(mAvtar1, social.FacebookUserPictureSprite, m_roundMine);
}

void GameHandler_Multiplayer::lineDrawn(Line line)
{
    // Builds "kind,row,column,1": a line whose kind has the value 0, at row 2 and column 3, gives
    // "0,2,3,1". turnDecided sets the text back to "null".
    MessageText = std::to_string(static_cast<int>(line.kind)) + "," + std::to_string(line.row) + "," +
                  std::to_string(line.col) + ",1";
}

// Closes a move. If the turn is still here, only the win test runs; if it has passed, event code 4
// announces that. In both cases the timer is reset and the draw flags are cleared.
void GameHandler_Multiplayer::turnDecided()
{
    // The drawing pass already flipped the turn when the line took nothing.
    if (m_online.mTurn == m_side) CheckWinOrLose();
    else m_online.sendAscliData = 4;
    MessageText = "null";
    if (timeManager) timeManager->Reset();
    m_online.drawLineV = false;
    m_online.drawLineH = false;
}

// Scans the whole grid after a line, since one line can close two boxes. A box that is already 1
// has been taken and is skipped, so it cannot score twice.
void GameHandler_Multiplayer::boxCreate()
{
    for (int row = 0; row < Board::kBoxes; ++row)
        for (int col = 0; col < Board::kBoxes; ++col) {
            if (m_online.Box[row][col] == 1) continue;
            if (CheckValue(row, col)) {
                Image* box = imageAt(mTavo, row, col);
                for (int i = 0; i < m_online.pCount && static_cast<std::size_t>(i) < mPower.size(); ++i) {
                    Image* m = mPower[static_cast<std::size_t>(i)];
                    // A special box is recognised by the marker standing on it. A bomb gets badge
                    // 1 and picture 2, any other marker badge 2 and picture 3.
                    if (!m || !box || !standsOn(*m, *box)) continue;
                    m->setActive(false);
                    const bool bomb = kindOfMarker(i) == BoxKind::Bomb;
                    startSequence(DrawPointSecond(bomb ? 1 : 2, row, col));
                    startSequence(DrawBoxBgOpp(row, col, bomb ? 2 : 3));
                }
                if (CrackAnim && box) {
                    CrackAnim->setActive(false);
                    CrackAnim->setWorldPosition(box->worldPosition());
                    CrackAnim->setActive(true);
                }
                SoundManager::instance->ClickCrackSound();
                // Must come before the box is set to 1 below, or a plain box would get neither
                // badge nor picture. Special boxes hold 2 or 3 here and were handled in the marker
                // loop.
                if (m_online.Box[row][col] == 0) {
                    startSequence(DrawPointSecond(0, row, col));
                    startSequence(DrawBoxBgOpp(row, col, 0));
                }
                m_online.Box[row][col] = 1;
            }
            // Comes after the box is marked, so the test sees a grid that includes the box just
            // taken.
            CheckWinOrLose();
        }
}

Sequence GameHandler_Multiplayer::DrawVerticleLineStatic(Image* image)
{
    co_await wait(1.0);
    showDrawnLine(image, lineVerD, fierFiles_Ver, fierFiles_Hor);
}

Sequence GameHandler_Multiplayer::DrawHorizontalLineStatic(Image* image)
{
    co_await wait(1.0);
    // The two effect lists are passed in the opposite order to the vertical case: the line's own
    // direction comes first.
    showDrawnLine(image, lineHorD, fierFiles_Hor, fierFiles_Ver);
}

Sequence GameHandler_Multiplayer::DrawPointSecond(int num, int i, int j)
{
    co_await wait(0.8);
    if (num >= 0 && static_cast<std::size_t>(num) < mPoint.size() && mPoint[static_cast<std::size_t>(num)]) {
        Node* badge = mPoint[static_cast<std::size_t>(num)];
        if (Image* box = imageAt(mTavo, i, j)) badge->setWorldPosition(box->worldPosition());
        badge->setActive(true);
    }
    // The sound plays even when there is no badge for num; 2 has a sound of its own.
    if (num == 2) SoundManager::instance->ClickPowerUp();
    else SoundManager::instance->ClickPointUp();
}

Sequence GameHandler_Multiplayer::DrawBoxBgOpp(int i, int j, int number)
{
    // The same delay as in DrawPointSecond, so the picture and the badge change together.
    co_await wait(0.8);
    if (Image* box = imageAt(mTavo, i, j)) {
        if (number == 3) box->setPicture(boxPoweOpp);
        else if (number == 2) box->setPicture(boxBombOpp);
        else if (number == 0) box->setPicture(boxOpp);
    }
    SoundManager::instance->ClickBlastSound();
}

void GameHandler_Multiplayer::beginEnding()
{
    // Set before the sequence starts, so that gameLogic stops and checkCurrenPlayerInRoom does not
    // begin a second ending.
    isGoingOver = true;
    startSequence(goingToOver());
}

void GameHandler_Multiplayer::checkCurrenPlayerInRoom()
{
    if (timeManager && timeManager->isTimeOver) {
        if (!isGoingOver) endWith(timeManager->isIWin ? Ending::opponentTimedOut : Ending::timeRanOut);
        return;
    }
    RoomService& rooms = *services().rooms;
    if (isGoingOver || m_matchEnding.claimed()) {
        showWaiting(false);
        reConnect = false;
        return;
    }
    // This phone itself has lost the room (its connection dropped): the match stands still as
    // for a missing opponent while the room service gets back in, and ends as a leave when
    // the wait runs out first, since this phone cannot finish it alone.
    if (!rooms.isInRoom()) {
        showWaiting(true, true);
        reConnect = true;
        waitRoomTime -= static_cast<float>(time().deltaTime);
        if (waitRoomTime <= 0) {
            services().log->info("GameHandler_Multiplayer: this phone lost the room; the match ends as a leave");
            if (!m_matchEnding.claimed()) recordMatchEnd(*services().settings, MatchEndReason::ConnectionLost);
            endAsLeave();
        }
        return;
    }
    if (rooms.currentRoom().playerCount() != 1) {
        waitRoomTime = kWait;
        reConnect = false;
        showWaiting(false);
        return;
    }
    showWaiting(true);
    reConnect = true;
    waitRoomTime -= static_cast<float>(time().deltaTime);
    if (waitRoomTime <= 0) endWith(Ending::opponentLeft);
}

void GameHandler_Multiplayer::showResult()
{
    if (m_online.ending == Ending::none) m_online.ending = Ending::boardFull;
    services().settings->setInt(SettingKeys::Version, 1);
    services().settings->setInt(SettingKeys::LeaveRoom, 0);
    RoomService& rooms = *services().rooms;
    // Both players are still there: the result screen keeps the room for a rematch offer.
    if (!rematchMayFollow(m_online, rooms)) {
        rooms.setRejoinTime(0);
        rooms.leaveRoom(true);
        rooms.disconnect();
    }
    services().ads->showInterstitial();
    SoundManager::instance->GameOverSound();
    engine().loadScene("GameOver");
}

void GameHandler_Multiplayer::endAsLeave()
{
    if (!m_matchEnding.claim()) return;
    m_online.ending = Ending::youLeft;
    engine().setTimeScale(1);
    RoomService& rooms = *services().rooms;
    rooms.setRejoinTime(0);
    rooms.leaveRoom(true);
    rooms.sendOutgoingCommands();
    rooms.disconnect();
    services().settings->setInt(SettingKeys::Version, 1);
    services().settings->setInt(SettingKeys::LeaveRoom, 1);
    services().ads->showInterstitial();
    SoundManager::instance->GameOverSound();
    engine().loadScene("GameOver");
}

void GameHandler_Multiplayer::LeaveRoom()
{
    if (!m_matchEnding.claimed()) recordMatchEnd(*services().settings, MatchEndReason::YouLeft);
    endAsLeave();
}

void GameHandler_Multiplayer::showPauseScreen(bool show)
{
    if (!mPauseScreen) return;
    mPauseScreen->setActive(show);
    if (auto* panel = dynamic_cast<Panel*>(mPauseScreen)) {
        if (show) panel->setBool("open", true);
        else panel->snap(false);
    }
}

void GameHandler_Multiplayer::showWaiting(bool show, bool ownConnection)
{
    if (mImg_wait) mImg_wait->setActive(show);
    if (!show || !mWaitingText) return;
    const char* says = ownConnection ? "Connection lost. Reconnecting..." : "Waiting for your opponent...";
    if (mWaitingText->text != says) mWaitingText->text = says;
    // How long the match still waits before it ends, in whole seconds counted down.
    if (mWaitingTime) {
        const int left = waitRoomTime > 0 ? static_cast<int>(std::ceil(waitRoomTime)) : 0;
        const std::string time = "Up to " + std::to_string(left) + " s more";
        if (mWaitingTime->text != time) mWaitingTime->text = time;
    }
}

void GameHandler_Multiplayer::onPause()
{
    engine().setTimeScale(0);
    m_paused = true;
    showPauseScreen(true);
}

void GameHandler_Multiplayer::onResume()
{
    engine().setTimeScale(1);
    m_paused = false;
    showPauseScreen(false);
}
