/*
 * Plays one side of the board by itself: it picks a line, draws it, scores the boxes it completes
 * and sets whose turn follows. update starts a delayed gameLogic, which calls decide; decide marks
 * a cell of Tavo_Array with 1, and the drawing methods turn that 1 into 2, start the line's
 * sequence and look for completed boxes. Those steps share boxMake, raised by a completed box and
 * used up when the turn is set, and runAgain, which holds back further moves until the line's
 * sequence ends. Once the boxes are all taken, goingToOver closes the match.
 */
#include "ai/Opponent.h"

#include <algorithm>
#include <charconv>

#include "core/ImageRow.h"
#include "core/Interstitial.h"
#include "core/Leaf_Animation.h"
#include "core/DrawnLine.h"
#include "core/Tavo_Array.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"
#include "shell/SoundManager.h"

namespace {

// Slots in value. getEmptyBoxCount writes by index and does not grow the vector, so this must not
// be less than kBoxes * kBoxes.
constexpr int kBoxTexts = 36;

SoundManager* sound()
{
    return SoundManager::instance;
}

// Row comes first; readNumbers takes the text apart in the same order, so the two must change
// together.
std::string boxText(int row, int col)
{
    return std::to_string(row) + "," + std::to_string(col);
}

// Reads the decimal numbers of a text such as "2,3" or "1,2,3"; false unless there are
// exactly as many as asked for.
bool readNumbers(const std::string& text, int* out, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc()) return false;
        p = next;
        if (i + 1 < count) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    // Leftover text is refused: "1,2,3" read with a count of 2 stops at the second comma and gives
    // false, although out already holds 1 and 2.
    return p == end;
}

// Sides are numbered 0 top, 1 left, 2 bottom, 3 right. Neighbouring boxes share a line: the bottom
// of box (1,4) is LineH[2][4], which is also the top of box (2,4).
bool sideDrawn(int row, int col, int side)
{
    switch (side) {
    case 0: return Tavo_Array::LineH[row][col] != 0;
    case 1: return Tavo_Array::LineV[row][col] != 0;
    case 2: return Tavo_Array::LineH[row + 1][col] != 0;
    default: return Tavo_Array::LineV[row][col + 1] != 0;
    }
}

}  // namespace

Opponent::Opponent() : value(kBoxTexts) {}

void Opponent::start()
{
    // The advert is kept only if it sits on the object found by name; otherwise the pointer stays
    // as it was and goingToOver skips a null one.
    Node* holder = ui().find("Interstitial");
    if (auto* ad = scene().findComponent<Interstitial>(); holder && ad && ad->node == holder) mIntersitital = ad;
    if (!mIntersitital) services().log->error("Opponent: this screen has no \"Interstitial\" object; no advert at the match end");
}

void Opponent::update()
{
    if (Tavo_Array::mTurn == PlayerTurn::player2) {
        if (mSelBgP2) mSelBgP2->setActive(true);
    } else if (Tavo_Array::mTurn == PlayerTurn::player1) {
        if (mSelBgP2) mSelBgP2->setActive(false);
    }
    // A frame without game time (the match is paused) would only add a tick that comes due
    // together with the one before it; skipping it keeps a long pause from piling them up.
    if (time().deltaTime > 0) startSequence(gameLogic());
}

bool Opponent::checkLineNotDrawHor(int row, int col) const
{
    return Tavo_Array::LineH[row][col] == 0;
}

bool Opponent::checkLineNotDrawVer(int row, int col) const
{
    return Tavo_Array::LineV[row][col] == 0;
}

int Opponent::numberOfLineInBox(int row, int col)
{
    // num is a field that every count overwrites, so use the returned value rather than num after
    // another query.
    num = 0;
    for (int side = 0; side < 4; ++side) num += sideDrawn(row, col, side) ? 1 : 0;
    return num;
}

bool Opponent::CheckThreeLineInBox(int row, int col)
{
    return numberOfLineInBox(row, col) == 3;
}

// Gives the same answer as a count of four, but leaves num alone.
bool Opponent::CheckValue(int row, int col) const
{
    return Tavo_Array::LineH[row][col] != 0 && Tavo_Array::LineV[row][col] != 0 &&
           Tavo_Array::LineH[row + 1][col] != 0 && Tavo_Array::LineV[row][col + 1] != 0;
}

// Scans row by row and returns the first box that one more line would complete, or the text "null"
// when there is none.
std::string Opponent::boxCreateCheck()
{
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c)
            if (Tavo_Array::Box[r][c] != 1 && CheckThreeLineInBox(r, c)) return boxText(r, c);
    return "null";
}

// Fills value from the front. Texts past the returned count are left from earlier calls and mean
// nothing.
int Opponent::getEmptyBoxCount()
{
    counter = 0;
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c)
            if (numberOfLineInBox(r, c) == 0) value[static_cast<std::size_t>(counter++)] = boxText(r, c);
    return counter;
}

std::string Opponent::minimumLineOnBox()
{
    min = 4;
    tempMin = 4;
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c) {
            int count = numberOfLineInBox(r, c);
            min = std::min(min, count);
            // str changes only when the minimum drops, so the first box with the lowest count
            // wins. Counts of 3, 2, 2, 1 along row 0 give "3,0,0", then "2,0,1", then "1,0,3".
            if (min != tempMin) {
                tempMin = min;
                str = std::to_string(count) + "," + boxText(r, c);
            }
        }
    return str;
}

int Opponent::neighbourCount(int row, int col, int side)
{
    const int last = Tavo_Array::kBoxes - 1;
    // An edge line weighs like a neighbour: 4 once drawn, 0 while free.
    switch (side) {
    case 0: return row > 0 ? numberOfLineInBox(row - 1, col) : (Tavo_Array::LineH[0][col] != 0 ? 4 : 0);
    case 1: return col > 0 ? numberOfLineInBox(row, col - 1) : (Tavo_Array::LineV[row][0] != 0 ? 4 : 0);
    case 2: return row < last ? numberOfLineInBox(row + 1, col) : (Tavo_Array::LineH[last + 1][col] != 0 ? 4 : 0);
    default: return col < last ? numberOfLineInBox(row, col + 1) : (Tavo_Array::LineV[row][last + 1] != 0 ? 4 : 0);
    }
}

// Returns the free side whose neighbour has the fewest lines. Example: with the top drawn and
// neighbour counts 2, 1, 0, 1, pos starts at 1 (left) and moves to 2 (bottom), because 0 is less
// than 1.
int Opponent::minimumLineOnBoxOnPos(int row, int col)
{
    chota.fill(0);
    pos = 0;
    for (int side = 0; side < 4; ++side) chota[static_cast<std::size_t>(side)] = neighbourCount(row, col, side);
    for (int side = 0; side < 4; ++side)
        if (!sideDrawn(row, col, side)) {
            pos = side;
            break;
        }
    // The comparison is strict, so a tie keeps the earlier side. With all four sides drawn pos
    // stays 0, which is why decide tests the side again in its last step.
    for (int i = 0; i < 4; ++i)
        if (chota[static_cast<std::size_t>(i)] < chota[static_cast<std::size_t>(pos)] && !sideDrawn(row, col, i)) pos = i;
    return pos;
}

int Opponent::getFillCountHori() const
{
    int n = 0;
    for (auto& row : Tavo_Array::LineH)
        for (int v : row) n += v != 0;
    return n;
}

int Opponent::getFillCountVer() const
{
    int n = 0;
    for (auto& row : Tavo_Array::LineV)
        for (int v : row) n += v != 0;
    return n;
}

Sequence Opponent::gameLogic()
{
    co_await wait(10.0);
    // Several ticks can be waiting at once, one from each running frame. The turn is tested after
    // the wait, and runAgain lets a single tick act while the others return.
    if (Tavo_Array::mTurn != PlayerTurn::player2 || !runAgain) co_return;
    runAgain = false;
    decide();
}

void Opponent::drawSide(int row, int col, int side)
{
    switch (side) {
    case 0: checkLineDrawHor(row, col); break;
    case 1: checkLineDrawVer(row, col); break;
    case 2: checkLineDrawHor(row + 1, col); break;
    default: checkLineDrawVer(row, col + 1); break;
    }
}

// Tries three choices in order and draws at most one line: complete a box, open an untouched box,
// or add to the box with the fewest sides.
void Opponent::decide()
{
    int rcNum[3] = {};
    rc = boxCreateCheck();
    if (rc != "null") {
        if (!readNumbers(rc, rcNum, 2)) return;
        int r = rcNum[0], c = rcNum[1];
        // The missing side, looked for top, left, right and then bottom.
        if (checkLineNotDrawHor(r, c)) checkLineDrawHor(r, c);
        else if (checkLineNotDrawVer(r, c)) checkLineDrawVer(r, c);
        else if (checkLineNotDrawVer(r, c + 1)) checkLineDrawVer(r, c + 1);
        else if (checkLineNotDrawHor(r + 1, c)) checkLineDrawHor(r + 1, c);
        return;
    }

    int k = getEmptyBoxCount();
    if (k >= 1) {
        // The bound is k and not the size of value, since only the first k texts belong to this
        // board.
        int pick = random().range(0, k);
        if (!readNumbers(value[static_cast<std::size_t>(pick)], rcNum, 2)) return;
        drawSide(rcNum[0], rcNum[1], minimumLineOnBoxOnPos(rcNum[0], rcNum[1]));
        return;
    }

    rc = minimumLineOnBox();
    if (rc == "null" || !readNumbers(rc, rcNum, 3)) return;
    int m = rcNum[0], r = rcNum[1], c = rcNum[2];
    // Untouched boxes were dealt with above, so a lowest count of 1 or 2 is what remains to play
    // on; 3 or 4 ends the call without a line.
    if (m != 1 && m != 2) return;
    int s = minimumLineOnBoxOnPos(r, c);
    if (!sideDrawn(r, c, s)) drawSide(r, c, s);
}

bool Opponent::checkLineDrawHor(int row, int col)
{
    // The value 1 is a request: drawLineHorizontal finds the cell by it, so it must be written
    // before the call.
    Tavo_Array::LineH[row][col] = 1;
    drawLineHorizontal();
    return true;
}

bool Opponent::checkLineDrawVer(int row, int col)
{
    Tavo_Array::LineV[row][col] = 1;
    drawLineVerticle();
    return true;
}

void Opponent::drawLineHorizontal()
{
    // Horizontal lines have kDots rows of kBoxes cells; vertical ones have the two bounds the
    // other way round.
    for (int r = 0; r < Tavo_Array::kDots; ++r)
        for (int c = 0; c < Tavo_Array::kBoxes; ++c) {
            if (Tavo_Array::LineH[r][c] != 1) continue;
            if (leaf_Animation)
                if (Image* leaf = imageAt(leaf_Animation->lineHor, r, c)) leaf->setActive(true);
            startSequence(DrawHorizontalLine(imageAt(lineHor, r, c)));
            // From here the cell counts as drawn in the tests against 0, and a later scan for 1
            // passes over it.
            Tavo_Array::LineH[r][c] = 2;
            if (sound()) sound()->ClickDrawLine();
            // Has to run before the line's sequence wakes from its first wait, because it raises
            // the boxMake that the sequence reads.
            checkBoxCompleteVerticle();
        }
}

void Opponent::drawLineVerticle()
{
    for (int r = 0; r < Tavo_Array::kBoxes; ++r)
        for (int c = 0; c < Tavo_Array::kDots; ++c) {
            if (Tavo_Array::LineV[r][c] != 1) continue;
            if (leaf_Animation)
                if (Image* leaf = imageAt(leaf_Animation->lineVer, r, c)) leaf->setActive(true);
            startSequence(DrawVerticleLine(imageAt(lineVer, r, c)));
            Tavo_Array::LineV[r][c] = 2;
            if (sound()) sound()->ClickDrawLine();
            checkBoxCompleteVerticle();
        }
}

Sequence Opponent::DrawHorizontalLine(Image* image)
{
    co_await wait(1.0);
    showDrawnLine(image, lineHorD, fierFiles_Hor, fierFiles_Ver);
    // A completed box keeps the turn with player2, otherwise it passes to player1. The flag is
    // cleared here so that the next line starts without it.
    if (boxMake) {
        Tavo_Array::mTurn = PlayerTurn::player2;
        boxMake = false;
    } else {
        Tavo_Array::mTurn = PlayerTurn::player1;
    }
    // The turn is already set during this second wait, but ticks still do nothing because runAgain
    // is false.
    co_await wait(0.5);
    runAgain = true;
}

// Sets the turn as the horizontal sequence does, but allows the next move at once, with no second
// wait.
Sequence Opponent::DrawVerticleLine(Image* image)
{
    co_await wait(1.0);
    showDrawnLine(image, lineVerD, fierFiles_Ver, fierFiles_Hor);
    if (boxMake) {
        Tavo_Array::mTurn = PlayerTurn::player2;
        boxMake = false;
    } else {
        Tavo_Array::mTurn = PlayerTurn::player1;
    }
    runAgain = true;
}

// Checks the whole board, whichever kind of line was drawn. The result is always false; callers
// learn of a completed box through boxMake.
bool Opponent::checkBoxCompleteVerticle()
{
    for (int row = 0; row < Tavo_Array::kBoxes; ++row)
        for (int col = 0; col < Tavo_Array::kBoxes; ++col) {
            if (Tavo_Array::Box[row][col] == 1 || !CheckValue(row, col)) continue;
            Image* box = imageAt(mTavo, row, col);
            for (int i = 0; i < Tavo_Array::pCount && static_cast<std::size_t>(i) < mPower.size(); ++i) {
                Image* m = mPower[static_cast<std::size_t>(i)];
                if (!m || !box || !standsOn(*m, *box)) continue;
                m->setActive(false);
                // The first marker costs a point (kind 1) and uses picture 2; the later ones give
                // two points (kind 2) and use picture 3.
                if (i == 0) {
                    startSequence(DrawPoint(1, row, col));
                    startSequence(DrawBoxBg(row, col, 2));
                } else {
                    startSequence(DrawPoint(2, row, col));
                    startSequence(DrawBoxBg(row, col, 3));
                }
            }
            // One image serves the whole board, so when a line completes two boxes it ends on the
            // later one in scan order.
            if (CrackAnim && box) {
                CrackAnim->setActive(false);
                CrackAnim->setWorldPosition(box->worldPosition());
                CrackAnim->setActive(true);
            }
            if (sound()) sound()->ClickCrackSound();
            // Only a box still at 0 gets the plain point and picture, so this test must come
            // before Box is set to 1.
            if (Tavo_Array::Box[row][col] == 0) {
                startSequence(DrawPoint(0, row, col));
                startSequence(DrawBoxBg(row, col, 0));
            }
            // Stops the box from scoring again, and must precede CheckWinOrLose, which counts the
            // boxes at 1.
            Tavo_Array::Box[row][col] = 1;
            boxMake = true;
            CheckWinOrLose();
        }
    return false;
}

Sequence Opponent::DrawPoint(int kind, int i, int j)
{
    co_await wait(0.8);
    // These bounds guard the badge alone; the score below changes even when there is no badge to
    // show.
    if (kind >= 0 && static_cast<std::size_t>(kind) < mPoint.size() && mPoint[static_cast<std::size_t>(kind)]) {
        Node* badge = mPoint[static_cast<std::size_t>(kind)];
        if (Image* box = imageAt(mTavo, i, j)) badge->setWorldPosition(box->worldPosition());
        badge->setActive(true);
    }
    if (kind == 2) {
        Tavo_Array::score2 += 2;
        if (sound()) sound()->ClickPowerUp();
    } else if (kind == 1) {
        Tavo_Array::score2 -= 1;
        if (sound()) sound()->ClickPointUp();
    } else if (kind == 0) {
        Tavo_Array::score2 += 1;
        if (sound()) sound()->ClickPointUp();
    }
}

// Picture 3 is boxPowerMy, 2 is boxBombMy and 0 is boxD; another number leaves the box as it
// looks. The sound plays in every case.
Sequence Opponent::DrawBoxBg(int i, int j, int number)
{
    co_await wait(0.8);
    if (Image* box = imageAt(mTavo, i, j)) {
        if (number == 3) box->setPicture(boxPowerMy);
        else if (number == 2) box->setPicture(boxBombMy);
        else if (number == 0) box->setPicture(boxD);
    }
    if (sound()) sound()->ClickBlastSound();
}

void Opponent::CheckWinOrLose()
{
    int taken = 0;
    for (auto& row : Tavo_Array::Box)
        for (int v : row) taken += v == 1;
    // isGoingOver keeps a second call on a full board from starting the ending twice.
    if (taken == Tavo_Array::kBoxes * Tavo_Array::kBoxes && !isGoingOver) {
        isGoingOver = true;
        startSequence(goingToOver());
    }
}

Sequence Opponent::goingToOver()
{
    // Longer than the 0.8 wait in DrawPoint, so the last box's points reach score2 before the
    // scene changes.
    co_await wait(3.0);
    services().settings->setInt("Version", 2);
    services().settings->setInt("LeaveRoom", 0);
    services().rooms->leaveRoom(true);
    services().rooms->disconnect();
    if (mIntersitital) mIntersitital->showInterstitial();
    if (sound()) sound()->GameOverSound();
    engine().loadScene("GameOver");
}
