#pragma once
#include "platform/engine/Component.h"

struct MatchRecords;
class FacebookAndPlayFabManager;
class Image;
class SoundManager;
class Text;

// The result screen every match ends on: both scores, win or loss, the local best score
// (posted to the back-end when beaten), and the way back to the menu, which clears both
// match records for the next match.
class GameOver : public Component {
public:
    // sound, social: the world's sound player and social manager (which posts the best score).
    GameOver(MatchRecords& records, SoundManager& sound, FacebookAndPlayFabManager& social)
        : m_records(records), m_sound(sound), m_social(social)
    {
    }

    void start() override;
    // The back key leads to the menu, as the menu control does; nothing else runs per frame.
    void update() override;
    bool needsFrames() const override { return false; }

    void goToMenu();
    void goToRate();
    // The replay of the match just ended, line by line; the boards are cleared as for the menu.
    void goToReview();
    // Clears the boards and scores of the offline and the online record.
    void Reset();

    Text* mYourScore = nullptr;
    Text* mOppScore = nullptr;
    Image* mWin = nullptr;
    Image* mLose = nullptr;
    Node* mParticle = nullptr;
    // One short line under the result: what ended the match, when it was not the last box.
    Text* mEndReason = nullptr;
    // Says when the rating control could not open the store page.
    Text* mRateMessage = nullptr;

private:
    MatchRecords& m_records;
    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
};
