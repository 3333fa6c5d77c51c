#pragma once
#include <string>
#include <vector>

#include "core/board/BoardRules.h"
#include "core/match/ImageRow.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"

class Assets;
class Image;
class Leaf_Animation;
class MatchEnding;
class SoundManager;
struct MatchRecord;

// One side's hand on the board: shows its requested lines being drawn, takes the boxes they
// close, scores them with that side's badges and pictures, and starts the end of the match
// when the last box goes. The match controller plays it for the person, the computer for
// itself; both point at the same board images and the same match ending.
class BoardSide : public Component {
public:
    // sound: the world's sound player, which the side's lines and boxes play through.
    BoardSide(MatchRecord& record, PlayerTurn side, MatchEnding& ending, SoundManager& sound);

    // The drawing passes: every requested line of that orientation becomes drawn.
    void drawLineVerticle();
    void drawLineHorizontal();
    // One requested line becomes drawn: its leaf, its drawing sequence, the boxes it closes.
    void drawRequestedLine(Line line);
    // Takes every closed box that is still open for this side. True when it took one.
    bool checkBoxCompleteVerticle();
    // Whether box (row, col) has all four sides.
    bool CheckValue(int row, int col) const;
    // Starts the way to the result screen once every box is taken.
    void CheckWinOrLose();

    // The line's picture and fire after 1 s, then the turn decided as the side's own rules say.
    Sequence DrawVerticleLine(Image* image);
    Sequence DrawHorizontalLine(Image* image);
    // After 0.8 s: the badge over the box and the points (num 0 plain +1, 1 bomb -1, 2 power +2).
    Sequence DrawPoint(int num, int i, int j);
    // After 0.8 s: the box in this side's colours (number 0 plain, 2 bomb, 3 power).
    Sequence DrawBoxBg(int i, int j, int number);
    // Three seconds after the last box, the result screen (once per match).
    Sequence goingToOver();

    // Puts marker i on the i-th special box of the board and shows it, and sets the record's
    // pCount to the number of special boxes (the one rule of specialBoxes). A marker or a box
    // image the screen lacks is left out.
    void placeMarkers();

    // This side's pictures for its lines and boxes, in the colours of seat ("p1" or "p2").
    void useSeatPictures(Assets& assets, const std::string& seat);
    // Points at the same board images, leaves, effects, markers and badges as other.
    void shareBoardWith(const BoardSide& other);

    // The board's images, indexed like LineV, LineH and Box; shared by both sides.
    std::vector<ImageRow> lineVer;
    std::vector<ImageRow> lineHor;
    std::vector<ImageRow> mTavo;
    // This side's pictures for a drawn line and a taken box.
    PicturePtr lineVerD;
    PicturePtr lineHorD;
    PicturePtr boxD;
    PicturePtr boxPowerMy;
    PicturePtr boxBombMy;
    Leaf_Animation* leaf_Animation = nullptr;
    Image* fierFiles_Ver = nullptr;
    Image* fierFiles_Hor = nullptr;
    Image* CrackAnim = nullptr;
    // Special-box markers in row-major order of their boxes: the first marks the bomb.
    std::vector<Image*> mPower;
    // Point badges: +1, -1, +2.
    std::vector<Node*> mPoint;
    // A box was taken since the last line ended: the side draws again.
    bool boxMake = false;
    // This side took the last box and the match is on its way to the result screen.
    bool isGoingOver = false;

    // Lines of this side still being drawn (until the side may act again) and boxes still
    // waiting for their points and pictures.
    int linesInFlight() const { return m_linesInFlight; }
    int scoresInFlight() const { return m_scoresInFlight; }
    bool busy() const { return m_linesInFlight > 0 || m_scoresInFlight > 0; }
    SoundManager& sound() const { return m_sound; }

protected:
    // How a side's line ends: the seconds it holds the turn after its line shows, then
    // the turn handed on (the record's mTurn follows the rules), then the seconds before
    // the side may act again, then whatever it does when it may.
    virtual double secondsBeforeTurn(LineKind kind) const = 0;
    virtual void turnDecided() {}
    virtual double secondsAfterTurn(LineKind kind) const = 0;
    virtual void lineOver() {}
    // Called for each line this side's drawing pass turns from requested to drawn.
    virtual void lineDrawn(Line) {}
    // What the end of a match does on this side once it holds the match ending.
    virtual void showResult() = 0;

    // Whether taking one of this side's own boxes plays the crack sound, and whether it looks
    // for the end of the match at once (otherwise the side does so when its line ends).
    virtual bool cracksAloud() const { return true; }
    virtual bool endsOnEachBox() const { return true; }
    // Whether the side's badges add their points to its score here, and whether its line hands
    // the turn on when drawn. A side played on another phone does neither: its score and its
    // turn arrive from there.
    virtual bool keepsScore() const { return true; }
    virtual bool decidesTurn() const { return true; }

    Sequence drawLine(Image* image, LineKind kind);
    void drawRequested(LineKind kind);
    // The side's score in the record.
    virtual std::int32_t& score();

    MatchRecord& m_record;
    const PlayerTurn m_side;
    MatchEnding& m_ending;
    SoundManager& m_sound;

private:
    int m_linesInFlight = 0;
    int m_scoresInFlight = 0;
};
