#pragma once
#include <string>

#include "platform/engine/Component.h"

class MatchHistory;
class Node;
class Scene;
class Text;
struct PlayedMatch;

// The list of the last matches played on this phone, newest first, "RecentMatches": who
// played, the score and who won; a row opens its review.
class RecentMatches : public Component {
public:
    explicit RecentMatches(MatchHistory& history) : m_history(history) {}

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
};

void buildRecentMatches(Scene& scene, MatchHistory& history);
