#pragma once
#include <string>

#include "platform/engine/Lifetime.h"
#include "platform/ui/Picture.h"

class Image;
class Node;
class Text;

// One row of the leaderboard: position (a place mark for the first three, a numbered box
// from the fourth on), picture, name and score. Its lifetime token drops the name and
// picture answers that arrive after the row is gone.
class LeaderboardEntry {
public:
    // row is a copy of the row template; its parts are found by name.
    explicit LeaderboardEntry(Node& row);

    Node* row = nullptr;
    Image* userPictureImage = nullptr;
    Image* userPositionBox = nullptr;
    Image* postion_1 = nullptr;
    Image* postion_2 = nullptr;
    Image* postion_3 = nullptr;
    Text* userPositionText = nullptr;
    Text* userNameText = nullptr;
    Text* userScoreText = nullptr;
    Lifetime life;

    // n counts from 1.
    void SetUserPosition(int n);
    void SetUserName(const std::string& name);
    void SetUserScore(const std::string& score);
    void SetUserPictureSprite(const PicturePtr& picture);
};
