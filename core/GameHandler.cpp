/*
 * Runs an offline match on the board held in Tavo_Array, which is shared state that outlives this
 * object. Each frame, update picks up lines marked 1, turns them to 2, claims the boxes they close
 * and starts delayed sequences for pictures, points and the change of turn. In Box, 0 is a plain
 * free box, 2 and 3 are special free boxes and 1 is a taken one. A match ends through a full
 * board, LeaveRoom or LeaveRoomOver, and m_resultRequested lets just one of them load the result
 * screen.
 */
#include "core/GameHandler.h"

#include <string>

#include "core/Leaf_Animation.h"
#include "core/DrawnLine.h"
#include "core/Tavo_Array.h"
#include "core/TimeManager.h"
#include "platform/Services.h"
#include "platform/ads/Adverts.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Text.h"
#include "shell/SoundManager.h"
#include "social/FacebookAndPlayFabManager.h"

namespace {

// With enough free boxes, one gets the value 2 and three get the value 3.
constexpr int kSpecialBoxes = 4;

SoundManager* sound()
{
    return SoundManager::instance;
}

void setText(Text* t, int value)
{
    if (t) t->text = std::to_string(value);
}

}  // namespace

void GameHandler::start()
{
    // Must come before SetPower, which places special boxes only where Box is 0.
    startOnCleanBoard();
    SetPower();

    // Without a nickname (a match opened straight from the desktop) the layout's name stays.
    const std::string& nick = services().rooms->nickName();
    if (mPlayerName && !nick.empty()) mPlayerName->text = nick;

    // The computer passes for a guest only when the player had asked for an online match.
    if (mOppName) {
        mOppName->text = "G" + std::to_string(random().range(0, 10000));
        if (services().settings->getInt("Multi") != 1) mOppName->text = "Comp";
    }

    auto& social = FacebookAndPlayFabManager::Instance(engine());
    // The layout's own picture stays until the player is logged in and their picture has arrived.
    if (social.IsLoggedOnFacebook && social.FacebookUserPictureSprite && mPlayerAvtar)
        mPlayerAvtar->setPicture(social.FacebookUserPictureSprite);

    showPauseScreen(false);
}

void GameHandler::startOnCleanBoard()
{
    // The result screen clears the board before the next match; if a match is reached some
    // other way, the old board would leave too few free boxes for the special ones.
    bool stale = Tavo_Array::score1 != 0 || Tavo_Array::score2 != 0;
    for (auto& row : Tavo_Array::LineV)
        for (int v : row) stale = stale || v != 0;
    for (auto& row : Tavo_Array::LineH)
        for (int v : row) stale = stale || v != 0;
    for (auto& row : Tavo_Array::Box)
        for (int v : row) stale = stale || v != 0;
    if (!stale) return;
    services().log->info("GameHandler: the board still held the last match; starting on a clean board");
    for (auto& row : Tavo_Array::LineV)
        for (int& v : row) v = 0;
    for (auto& row : Tavo_Array::LineH)
        for (int& v : row) v = 0;
    for (auto& row : Tavo_Array::Box)
        for (int& v : row) v = 0;
    Tavo_Array::score1 = 0;
    Tavo_Array::score2 = 0;
}

void GameHandler::SetPower()
{
    int free = 0;
    for (auto& row : Tavo_Array::Box)
        for (int v : row) free += v == 0;
    // Never asks for more boxes than are free, or the random search below could not end: with two
    // free boxes it places two.
    const int wanted = free < kSpecialBoxes ? free : kSpecialBoxes;
    for (int placed = 0; placed < wanted;) {
        int r = random().range(0, Tavo_Array::kBoxes);
        int c = random().range(0, Tavo_Array::kBoxes);
        // An occupied box costs only another draw; placed does not advance.
        if (Tavo_Array::Box[r][c] != 0) continue;
        // Both values merely mark the box as special. The points depend on which marker stands on
        // it, as checkBoxCompleteVerticle shows.
        Tavo_Array::Box[r][c] = placed == 0 ? 2 : 3;
        ++placed;
    }

    // The markers go down in row-major order, so the first one, the bomb, lands on the
    // special box nearest the top left.
    int marker = 0;
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c) {
            int v = Tavo_Array::Box[r][c];
            if (v != 2 && v != 3) continue;
            if (static_cast<std::size_t>(marker) >= mPower.size()) continue;
            Image* box = imageAt(mTavo, r, c);
            Image* m = mPower[static_cast<std::size_t>(marker)];
            if (!box || !m) continue;
            m->setWorldPosition(box->worldPosition());
            m->setActive(true);
            ++marker;
        }
    // The count rises only after a marker has been placed, so markers 0 to pCount - 1 all stand on
    // a box.
    Tavo_Array::pCount = marker;
}

void GameHandler::update()
{
    // Once the board is full, no more lines or clocks are handled while goingToOver waits, but a
    // timer already run out can still end the match.
    if (!isGoingOver) gameLogic();
    if (timeManager && timeManager->isTimeOver) LeaveRoom();
}

void GameHandler::gameLogic()
{
    if (Tavo_Array::drawLineV) drawLineVerticle();
    if (Tavo_Array::drawLineH) drawLineHorizontal();

    if (mSelBgP1) mSelBgP1->setActive(Tavo_Array::mTurn == PlayerTurn::player1);

    // While the player's line is being drawn neither clock moves.
    if (!Tavo_Array::isClick && timeManager) {
        if (Tavo_Array::mTurn == PlayerTurn::player1) timeManager->setTimerMaster_Offline();
        else timeManager->setTimeOwner_Offline();
    }

    // Refreshed every frame, because the points arrive later from DrawPoint.
    setText(mTex_ScoreP1, Tavo_Array::score1);
    setText(mTex_ScoreP2, Tavo_Array::score2);
}

// Vertical lines have one more column than there are boxes, hence kDots columns in kBoxes rows.
void GameHandler::drawLineVerticle()
{
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kDots; ++c) {
            if (Tavo_Array::LineV[r][c] != 1) continue;
            if (leaf_Animation)
                if (Image* leaf = imageAt(leaf_Animation->lineVer, r, c)) leaf->setActive(true);
            startSequence(DrawVerticleLine(imageAt(lineVer, r, c)));
            // Keeps the next scan from starting the same line again; CheckValue accepts any value
            // but 0, so the line still counts as a side.
            Tavo_Array::LineV[r][c] = 2;
            checkBoxCompleteVerticle();
        }
    Tavo_Array::drawLineV = false;
}

void GameHandler::drawLineHorizontal()
{
    for (int r = 0; r < Tavo_Array::kDots; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c) {
            if (Tavo_Array::LineH[r][c] != 1) continue;
            if (leaf_Animation)
                if (Image* leaf = imageAt(leaf_Animation->lineHor, r, c)) leaf->setActive(true);
            startSequence(DrawHorizontalLine(imageAt(lineHor, r, c)));
            Tavo_Array::LineH[r][c] = 2;
            // The same check serves both directions, since it tests all four sides of every box.
            checkBoxCompleteVerticle();
        }
    Tavo_Array::drawLineH = false;
}

// Box (1, 2) is closed by LineH at (1, 2) and (2, 2) and by LineV at (1, 2) and (1, 3). Both
// arguments must be below kBoxes, because the next row and column are read too.
bool GameHandler::CheckValue(int row, int col) const
{
    return Tavo_Array::LineH[row][col] != 0 && Tavo_Array::LineV[row][col] != 0 &&
           Tavo_Array::LineH[row + 1][col] != 0 && Tavo_Array::LineV[row][col + 1] != 0;
}

// Claims every closed box that is not yet taken. One line can close two boxes, and both are then
// handled in the same pass.
void GameHandler::checkBoxCompleteVerticle()
{
    for (int row = 0; row < Tavo_Array::kBoxes; ++row)
        for (int col = 0; col < Tavo_Array::kBoxes; ++col) {
            if (Tavo_Array::Box[row][col] == 1 || !CheckValue(row, col)) continue;
            Image* box = imageAt(mTavo, row, col);
            for (int i = 0; i < Tavo_Array::pCount && static_cast<std::size_t>(i) < mPower.size(); ++i) {
                Image* m = mPower[static_cast<std::size_t>(i)];
                // A special box is matched to its marker by position on the screen, so markers
                // must not be moved after SetPower. Marker 0 is the bomb and costs a point; the
                // others bring two.
                if (!m || !box || !standsOn(*m, *box)) continue;
                m->setActive(false);
                if (i == 0) {
                    startSequence(DrawPoint(1, row, col));
                    startSequence(DrawBoxBg(row, col, 2));
                } else {
                    startSequence(DrawPoint(2, row, col));
                    startSequence(DrawBoxBg(row, col, 3));
                }
            }
            // One crack node serves the whole board, so when two boxes close together it ends up
            // on the later one in scan order.
            if (CrackAnim && box) {
                CrackAnim->setActive(false);
                CrackAnim->setWorldPosition(box->worldPosition());
                CrackAnim->setActive(true);
            }
            if (sound()) sound()->ClickCrackSound();
            // Must be tested before Box is set to 1 below, or plain boxes would bring no points.
            if (Tavo_Array::Box[row][col] == 0) {
                startSequence(DrawPoint(0, row, col));
                startSequence(DrawBoxBg(row, col, 0));
            }
            Tavo_Array::Box[row][col] = 1;
            // Read about three seconds later by the line's sequence, which then leaves the turn
            // with the player.
            boxMake = true;
            // Runs after the box is marked as taken, so that the last one is counted.
            CheckWinOrLose();
        }
}

// num selects both the badge in mPoint and the change to score1: 0 adds 1, 1 takes 1 away and 2
// adds 2. The score changes even if the badge is missing, and a bomb can bring it below zero.
Sequence GameHandler::DrawPoint(int num, int i, int j)
{
    co_await wait(0.8);
    if (num >= 0 && static_cast<std::size_t>(num) < mPoint.size() && mPoint[static_cast<std::size_t>(num)]) {
        Node* badge = mPoint[static_cast<std::size_t>(num)];
        if (Image* box = imageAt(mTavo, i, j)) badge->setWorldPosition(box->worldPosition());
        badge->setActive(true);
    }
    if (num == 2) {
        Tavo_Array::score1 += 2;
        if (sound()) sound()->ClickPowerUp();
    } else if (num == 1) {
        Tavo_Array::score1 -= 1;
        if (sound()) sound()->ClickPointUp();
    } else if (num == 0) {
        Tavo_Array::score1 += 1;
        if (sound()) sound()->ClickPointUp();
    }
}

// Waits as long as DrawPoint, so the box's new picture and its badge appear together. The number
// is 0 for a plain box, 2 for the bomb and 3 for a power box.
Sequence GameHandler::DrawBoxBg(int i, int j, int number)
{
    co_await wait(0.8);
    if (Image* box = imageAt(mTavo, i, j)) {
        if (number == 3) box->setPicture(boxPowerMy);
        else if (number == 2) box->setPicture(boxBombMy);
        else if (number == 0) box->setPicture(boxD);
    }
    if (sound()) sound()->ClickBlastSound();
}

// The line appears after one second and the turn is settled after three. By then
// checkBoxCompleteVerticle has long set boxMake if the line closed a box: the player keeps the
// turn and the flag is cleared for the next line, otherwise the computer moves.
Sequence GameHandler::DrawVerticleLine(Image* image)
{
    co_await wait(1.0);
    showDrawnLine(image, lineVerD, fierFiles_Ver, fierFiles_Hor);
    co_await wait(2.0);
    if (boxMake) {
        Tavo_Array::mTurn = PlayerTurn::player1;
        boxMake = false;
    } else {
        Tavo_Array::mTurn = PlayerTurn::player2;
    }
    // Comes last, because gameLogic lets the clocks run again as soon as this is false, and the
    // turn must be decided by then.
    Tavo_Array::isClick = false;
}

Sequence GameHandler::DrawHorizontalLine(Image* image)
{
    co_await wait(1.0);
    showDrawnLine(image, lineHorD, fierFiles_Hor, fierFiles_Ver);
    co_await wait(2.0);
    if (boxMake) {
        Tavo_Array::mTurn = PlayerTurn::player1;
        boxMake = false;
    } else {
        Tavo_Array::mTurn = PlayerTurn::player2;
    }
    Tavo_Array::isClick = false;
}

void GameHandler::CheckWinOrLose()
{
    int taken = 0;
    for (auto& row : Tavo_Array::Box)
        for (int v : row) taken += v == 1;
    // Called for each claimed box, but isGoingOver makes sure the ending is started only once.
    if (taken == Tavo_Array::kBoxes * Tavo_Array::kBoxes && !isGoingOver) {
        isGoingOver = true;
        startSequence(goingToOver());
    }
}

Sequence GameHandler::goingToOver()
{
    // The last boxes score after 0.8 s, so the result screen reads final scores.
    co_await wait(3.0);
    // LeaveRoom or LeaveRoomOver may have ended the match during the wait.
    if (m_resultRequested) co_return;
    m_resultRequested = true;
    services().settings->setInt("Version", 2);
    services().settings->setInt("LeaveRoom", 0);
    services().rooms->leaveRoom(true);
    services().rooms->disconnect();
    services().ads->showInterstitial();
    if (sound()) sound()->GameOverSound();
    engine().loadScene("GameOver");
}

void GameHandler::showPauseScreen(bool show)
{
    if (!mPauseScreen) return;
    mPauseScreen->setActive(show);
    if (auto* panel = dynamic_cast<Panel*>(mPauseScreen)) {
        // The panel must be active before it opens. On hiding it is set straight to closed, so the
        // next opening starts from there.
        if (show) panel->setBool("open", true);
        else panel->snap(false);
    }
}

void GameHandler::onPause()
{
    engine().setTimeScale(0);
    showPauseScreen(true);
}

void GameHandler::onResume()
{
    engine().setTimeScale(1);
    showPauseScreen(false);
}

void GameHandler::endMatch(int leaveRoom)
{
    services().settings->setInt("Version", 2);
    services().settings->setInt("LeaveRoom", leaveRoom);
}

void GameHandler::LeaveRoom()
{
    // One ending per match, even when the leave control and a dry timer meet in one frame.
    if (m_resultRequested) return;
    m_resultRequested = true;
    // The match may be left from the pause screen, where time stands still; the scale belongs to
    // the engine, so it is restored before the next scene loads.
    engine().setTimeScale(1);
    services().rooms->leaveRoom(true);
    // Sends the leave request out before the connection is closed.
    services().rooms->sendOutgoingCommands();
    services().rooms->disconnect();
    endMatch(1);
    services().ads->showInterstitial();
    if (sound()) sound()->GameOverSound();
    engine().loadScene("GameOver");
}

// Ends the match with a winner by setting the loser's score to 0 and recording that nobody left.
void GameHandler::LeaveRoomOver()
{
    if (m_resultRequested) return;
    m_resultRequested = true;
    services().rooms->leaveRoom(true);
    services().rooms->sendOutgoingCommands();
    services().rooms->disconnect();
    endMatch(0);
    // With isIWin set, 5 to 7 becomes 5 to 0; otherwise, or without a time manager, it becomes 0
    // to 7. This is done before the result screen is loaded.
    if (timeManager && timeManager->isIWin) Tavo_Array::score2 = 0;
    else Tavo_Array::score1 = 0;
    services().ads->showInterstitial();
    if (sound()) sound()->GameOverSound();
    engine().loadScene("GameOver");
}
