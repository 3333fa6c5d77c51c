#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/board/BoardRules.h"
#include "core/board/PlayedMatch.h"
#include "core/match/ImageRow.h"
#include "platform/engine/Component.h"
#include "platform/ui/Picture.h"
#include "shell/review/ReviewAnalyser.h"

class Image;
class MatchHistory;
class SoundManager;
class Text;

// The review of a finished match, "Review": the match replayed line by line, forward and
// back, with what the exact solver says of every line from 30 lines left on (the value of
// the position, the points a line gave up and the best line instead), and before that the
// lines that gave away the fight for control by the string-and-coin count.
class Review : public Component {
public:
    // sound: the world's sound player.
    Review(MatchHistory& history, SoundManager& sound) : m_history(history), m_sound(sound) {}

    void start() override;
    void update() override;
    // Frames are needed while the analysis runs; then only keys and taps change the screen.
    bool needsFrames() const override;

    void stepForward();
    void stepBack();
    // To the next line with a mark after the one shown (round to the first).
    void nextMark();
    void goBack();
    // A tap on a drawn line of the board shows the step at which that line was drawn.
    void showLine(LineKind kind, const std::string& rc);

    // Lines drawn on the board as shown.
    int step() const { return m_step; }
    const PlayedMatch* match() const { return m_match ? &*m_match : nullptr; }
    const ReviewAnalyser* analyser() const { return m_analyser.get(); }
    // Forces the frame-slice way of working, as the browser build has it (tests use it).
    bool slicesOnly = false;

    // The board, indexed like LineV, LineH and Box.
    std::vector<ImageRow> lineVer, lineHor, boxes;
    std::vector<Image*> markers;
    Image* mLast = nullptr;
    Image* mBest = nullptr;
    Image* mMark = nullptr;
    Image* mSelBgP1 = nullptr;
    Image* mSelBgP2 = nullptr;
    Text* mName1 = nullptr;
    Text* mName2 = nullptr;
    Text* mScore1 = nullptr;
    Text* mScore2 = nullptr;
    Text* mTitle = nullptr;
    Text* mStep = nullptr;
    Text* mValue = nullptr;
    Text* mVerdict = nullptr;
    Text* mNote = nullptr;
    Text* mProgress = nullptr;
    Node* mEmpty = nullptr;
    // Shows once every line has been worked out (scripts wait for it).
    Node* mDone = nullptr;

private:
    void show();
    void showVerdict();
    bool marked(std::size_t line) const;
    std::string nameOf(PlayerTurn side) const;

    MatchHistory& m_history;
    SoundManager& m_sound;
    std::optional<PlayedMatch> m_match;
    std::unique_ptr<ReviewAnalyser> m_analyser;
    int m_step = 0;
    // Who drew each line and who took each box, as the replay works it out.
    std::vector<PlayerTurn> m_movers;
};

// Builds the review screen for the match the history has chosen (history.reviewIndex).
class Scene;
void buildReview(Scene& scene, MatchHistory& history, SoundManager& sound);
