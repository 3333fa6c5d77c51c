/*
 * Carries a requested line through to its result for one side of the board. The line is marked
 * drawn and the boxes it closes are taken at once, while pictures, points and the turn follow in
 * timed sequences. Points land after 0.8 s and the line ends after 1 s or more, so a box is scored
 * before the turn is decided. boxMake carries the news of a taken box from the first step to the
 * turn decision. The end of the match also waits in a sequence, and both sides share one ending
 * that only one of them can claim.
 */
#include "core/match/BoardSide.h"

#include "common/SoundManager.h"
#include "core/board/MatchRecord.h"
#include "core/match/DrawnLine.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/MatchEnding.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"

// The record, the ending and the sound player are held by reference, so they must outlive this
// side and its running sequences.
BoardSide::BoardSide(MatchRecord& record, PlayerTurn side, MatchEnding& ending, SoundManager& sound)
    : m_record(record), m_side(side), m_ending(ending), m_sound(sound)
{
}

std::int32_t& BoardSide::score()
{
    return m_side == PlayerTurn::player1 ? m_record.score1 : m_record.score2;
}

void BoardSide::drawRequested(LineKind kind)
{
    const bool vertical = kind == LineKind::Vertical;
    // Vertical lines stand in 5 rows of 6, horizontal ones in 6 rows of 5.
    const int rows = vertical ? Board::kBoxes : Board::kDots;
    const int cols = vertical ? Board::kDots : Board::kBoxes;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (const Line line{kind, r, c}; lineValue(m_record, line) == 1) drawRequestedLine(line);
}

void BoardSide::drawRequestedLine(Line line)
{
    // Only a requested line (1) goes on, so calling this again for a line already drawn (2) does
    // nothing.
    if (!lineExists(line) || lineValue(m_record, line) != 1) return;
    const bool vertical = line.kind == LineKind::Vertical;
    if (leaf_Animation)
        if (Image* leaf = imageAt(vertical ? leaf_Animation->lineVer : leaf_Animation->lineHor, line.row, line.col))
            leaf->setActive(true);
    Image* image = imageAt(vertical ? lineVer : lineHor, line.row, line.col);
    startSequence(vertical ? DrawVerticleLine(image) : DrawHorizontalLine(image));
    // Marked before the boxes are checked, so a later drawing pass does not start the same line
    // again.
    lineValue(m_record, line) = 2;
    lineDrawn(line);
    checkBoxCompleteVerticle();
}

void BoardSide::drawLineVerticle()
{
    drawRequested(LineKind::Vertical);
}

void BoardSide::drawLineHorizontal()
{
    drawRequested(LineKind::Horizontal);
}

bool BoardSide::CheckValue(int row, int col) const
{
    return boxClosed(m_record, row, col);
}

// Looks at the whole board rather than beside one line, so a line that closes two boxes takes both
// in one pass. Special boxes get their points through the marker standing on them, plain ones
// through their code 0.
bool BoardSide::checkBoxCompleteVerticle()
{
    bool took = false;
    for (int row = 0; row < Board::kBoxes; ++row)
        for (int col = 0; col < Board::kBoxes; ++col) {
            if (!boxToTake(m_record, row, col)) continue;
            Image* box = imageAt(mTavo, row, col);
            // pCount can exceed the number of marker images, so both limits are needed. The index
            // decides the kind: marker 0 is the bomb, the rest are power boxes.
            for (int i = 0; i < m_record.pCount && static_cast<std::size_t>(i) < mPower.size(); ++i) {
                Image* m = mPower[static_cast<std::size_t>(i)];
                if (!m || !box || !standsOn(*m, *box)) continue;
                m->setActive(false);
                if (kindOfMarker(i) == BoxKind::Bomb) {
                    startSequence(DrawPoint(1, row, col));
                    startSequence(DrawBoxBg(row, col, 2));
                } else {
                    startSequence(DrawPoint(2, row, col));
                    startSequence(DrawBoxBg(row, col, 3));
                }
            }
            // There is a single crack image, so when one pass takes two boxes it ends up over the
            // later one in reading order.
            if (CrackAnim && box) {
                CrackAnim->setActive(false);
                CrackAnim->setWorldPosition(box->worldPosition());
                CrackAnim->setActive(true);
            }
            if (cracksAloud()) m_sound.ClickCrackSound();
            // The code must be read before it is overwritten with 1 below, which marks the box as
            // taken and keeps the next pass from scoring it again.
            if (m_record.Box[row][col] == 0) {
                startSequence(DrawPoint(0, row, col));
                startSequence(DrawBoxBg(row, col, 0));
            }
            m_record.Box[row][col] = 1;
            boxMake = true;
            took = true;
            // Comes after the box is marked, or the last box would not count as taken.
            if (endsOnEachBox()) CheckWinOrLose();
        }
    return took;
}

Sequence BoardSide::DrawPoint(int num, int i, int j)
{
    ++m_scoresInFlight;
    co_await wait(0.8);
    // No wait lies between this and the score change below, so a sequence that resumes later and
    // finds the count at zero also finds the points added.
    --m_scoresInFlight;
    if (num >= 0 && static_cast<std::size_t>(num) < mPoint.size() && mPoint[static_cast<std::size_t>(num)]) {
        Node* badge = mPoint[static_cast<std::size_t>(num)];
        if (Image* box = imageAt(mTavo, i, j)) badge->setWorldPosition(box->worldPosition());
        badge->setActive(true);
    }
    if (num == 2) {
        if (keepsScore()) score() += pointsOf(BoxKind::Power);
        m_sound.ClickPowerUp();
    } else if (num == 1) {
        if (keepsScore()) score() += pointsOf(BoxKind::Bomb);
        m_sound.ClickPointUp();
    } else if (num == 0) {
        if (keepsScore()) score() += pointsOf(BoxKind::Plain);
        m_sound.ClickPointUp();
    }
}

// The numbers differ from DrawPoint's: a bomb is 2 here and 1 there, a power box 3 here and 2
// there.
Sequence BoardSide::DrawBoxBg(int i, int j, int number)
{
    ++m_scoresInFlight;
    co_await wait(0.8);
    --m_scoresInFlight;
    if (Image* box = imageAt(mTavo, i, j)) {
        if (number == 3) box->setPicture(boxPowerMy);
        else if (number == 2) box->setPicture(boxBombMy);
        else if (number == 0) box->setPicture(boxD);
    }
    m_sound.ClickBlastSound();
}

Sequence BoardSide::drawLine(Image* image, LineKind kind)
{
    ++m_linesInFlight;
    co_await wait(1.0);
    if (kind == LineKind::Vertical) showDrawnLine(image, lineVerD, fierFiles_Ver, fierFiles_Hor);
    else showDrawnLine(image, lineHorD, fierFiles_Hor, fierFiles_Ver);
    // A side whose turn is decided elsewhere stops here: mTurn and boxMake stay as they are, and
    // neither turnDecided nor lineOver is called.
    if (!decidesTurn()) {
        --m_linesInFlight;
        co_return;
    }
    if (const double hold = secondsBeforeTurn(kind); hold > 0) co_await wait(hold);
    // If player1's line took a box, mTurn stays player1, otherwise it becomes player2. The flag is
    // cleared right after, so this box cannot earn the next line another turn.
    m_record.mTurn = turnAfterLine(m_side, boxMake);
    boxMake = false;
    turnDecided();
    if (const double rest = secondsAfterTurn(kind); rest > 0) co_await wait(rest);
    // Lowered before lineOver, so that this line no longer makes the side busy when it may act
    // again.
    --m_linesInFlight;
    lineOver();
}

Sequence BoardSide::DrawVerticleLine(Image* image)
{
    return drawLine(image, LineKind::Vertical);
}

Sequence BoardSide::DrawHorizontalLine(Image* image)
{
    return drawLine(image, LineKind::Horizontal);
}

void BoardSide::CheckWinOrLose()
{
    // isGoingOver keeps later calls on this side from starting a second countdown; the claim in
    // goingToOver settles it between the two sides.
    if (allBoxesTaken(m_record) && !isGoingOver) {
        isGoingOver = true;
        startSequence(goingToOver());
    }
}

Sequence BoardSide::goingToOver()
{
    // The last boxes score after 0.8 s, so the result screen reads final scores.
    co_await wait(3.0);
    if (!m_ending.claim()) co_return;
    showResult();
}

// Belongs before the first box is taken. Taken boxes drop out of specialBoxes, so a later call
// would move the markers up and could put the bomb marker on a power box.
void BoardSide::placeMarkers()
{
    const std::vector<BoxAt> boxes = specialBoxes(m_record);
    for (std::size_t i = 0; i < boxes.size() && i < mPower.size(); ++i) {
        Image* marker = mPower[i];
        Image* box = imageAt(mTavo, boxes[i].row, boxes[i].col);
        if (!marker || !box) continue;
        marker->setWorldPosition(box->worldPosition());
        marker->setActive(true);
    }
    m_record.pCount = static_cast<std::int32_t>(boxes.size());
}

void BoardSide::useSeatPictures(Assets& assets, const std::string& seat)
{
    lineVerD = assets.picture("match/line_v_" + seat);
    lineHorD = assets.picture("match/line_h_" + seat);
    boxD = assets.picture("match/box_" + seat);
    boxPowerMy = assets.picture("match/box_" + seat + "_power");
    boxBombMy = assets.picture("match/box_" + seat + "_bomb");
}

// Copies the lists as they are now, so other must be filled first. The line and box pictures are
// left out because each side has its own.
void BoardSide::shareBoardWith(const BoardSide& other)
{
    lineVer = other.lineVer;
    lineHor = other.lineHor;
    mTavo = other.mTavo;
    leaf_Animation = other.leaf_Animation;
    fierFiles_Ver = other.fierFiles_Ver;
    fierFiles_Hor = other.fierFiles_Hor;
    CrackAnim = other.CrackAnim;
    mPower = other.mPower;
    mPoint = other.mPoint;
}
