/*
 * Shows one player's data in a row whose parts are looked up by name once, at construction. Each
 * setter checks its part for null first, so a row without that part skips it.
 */
#include "social/leaderboard/LeaderboardEntry.h"

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

LeaderboardEntry::LeaderboardEntry(Node& r)
    : row(&r),
      userPictureImage(r.findAs<Image>("RowPicture")),
      userPositionBox(r.findAs<Image>("RowPositionBox")),
      postion_1(r.findAs<Image>("RowPlace1")),
      postion_2(r.findAs<Image>("RowPlace2")),
      postion_3(r.findAs<Image>("RowPlace3")),
      userPositionText(r.findAs<Text>("RowPosition")),
      userNameText(r.findAs<Text>("RowName")),
      userScoreText(r.findAs<Text>("RowScore"))
{
}

void LeaderboardEntry::SetUserPosition(int n)
{
    if (userPositionText) userPositionText->text = std::to_string(n);
    // The numbered box shows exactly when no place mark does: 2 shows postion_2 alone, 4 the box
    // alone.
    if (userPositionBox) userPositionBox->setActive(n < 1 || n > 3);
    if (postion_1) postion_1->setActive(n == 1);
    if (postion_2) postion_2->setActive(n == 2);
    if (postion_3) postion_3->setActive(n == 3);
}

void LeaderboardEntry::SetUserName(const std::string& name)
{
    if (userNameText) userNameText->text = name;
}

void LeaderboardEntry::SetUserScore(const std::string& score)
{
    if (userScoreText) userScoreText->text = score;
}

void LeaderboardEntry::SetUserPictureSprite(const PicturePtr& picture)
{
    // A null picture changes nothing, so the row keeps the one it has, at first the template's.
    if (userPictureImage && picture) userPictureImage->setPicture(picture);
}
