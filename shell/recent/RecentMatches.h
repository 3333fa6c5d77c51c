#pragma once
#include <string>

#include "platform/engine/Component.h"

class MatchHistory;
class Node;
class Scene;
class SoundManager;
class Text;
struct PlayedMatch;

// The list of the last matches played on this phone, newest first, "RecentMatches": who
// played, the score and who won; a row opens its review.
class RecentMatches : public Component {
public:
    // sound: the world's sound player.
    RecentMatches(MatchHistory& history, SoundManager& sound) : m_history(history), m_sound(sound) {}

    void start() override;
    void update() override;
    bool needsFrames() const override { return false; }

    // Opens the review of row index (0 the newest).
    void open(int index);
    void goBack();

    // One line of a row: "Ana vs Ben", and "Ben won 14:12" or "You lost 12:14".
    static std::string titleOf(const PlayedMatch& m);
    static std::string resultOf(const PlayedMatch& m);

    Node* mContent = nullptr;
    Node* mRowTemplate = nullptr;
    Text* mStatus = nullptr;

private:
    MatchHistory& m_history;
    SoundManager& m_sound;
};

void buildRecentMatches(Scene& scene, MatchHistory& history, SoundManager& sound);
