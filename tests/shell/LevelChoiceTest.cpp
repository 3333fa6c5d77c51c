#include <gtest/gtest.h>

#include "ai/opponent/Opponent.h"
#include "common/SettingKeys.h"
#include "platform/ui/Button.h"
#include "support/HeadlessHost.h"

namespace {

class LevelChoice : public ::testing::Test {
protected:
    HeadlessHost host;

    void openSelection()
    {
        host.engine.loadSceneNow("GameSelection");
        host.frames(1);
    }
    // The level the computer plays at in the offline match the Offline control starts.
    Level computerLevel()
    {
        EXPECT_TRUE(host.tap("Offline"));
        host.frames(2);
        EXPECT_EQ(host.sceneName(), "SampleScene");
        auto* computer = host.engine.scene().findComponent<Opponent>();
        return computer ? computer->level() : Level::Easy;
    }
    bool standsOut(const char* control)
    {
        auto* chosen = host.findAs<Button>(std::string("Level") + control);
        auto* other = host.findAs<Button>(std::string("Level") + (std::string(control) == "Easy" ? "Hard" : "Easy"));
        return chosen && other && chosen->picture() != other->picture();
    }
};

TEST_F(LevelChoice, NormalUntilThePlayerPicksAnother)
{
    openSelection();
    EXPECT_TRUE(standsOut("Normal"));
    EXPECT_EQ(computerLevel(), Level::Normal);
    EXPECT_FALSE(host.settings.hasKey(SettingKeys::ComputerLevel));
}

// Each control stores its level, stands out, is shown again on the next visit and sets the
// computer of the next offline match.
TEST_F(LevelChoice, EveryLevelIsKeptAndPlayed)
{
    for (Level level : {Level::Easy, Level::Hard, Level::Expert, Level::Normal}) {
        openSelection();
        ASSERT_TRUE(host.tap(std::string("Level") + levelName(level)));
        EXPECT_EQ(host.settings.getString(SettingKeys::ComputerLevel), levelName(level));
        openSelection();
        EXPECT_TRUE(standsOut(levelName(level))) << levelName(level);
        EXPECT_EQ(computerLevel(), level) << levelName(level);
    }
}

TEST_F(LevelChoice, AnUnknownStoredLevelPlaysNormal)
{
    host.settings.setString(SettingKeys::ComputerLevel, "Grandmaster");
    openSelection();
    EXPECT_TRUE(standsOut("Normal"));
    EXPECT_EQ(computerLevel(), Level::Normal);
}

}  // namespace
