/*
 * Drives the quick chat on a headless host: each test loads a match screen, taps controls by
 * object name and compares the picture numbers in the online records with the bubbles on screen.
 * The player's number, chatID, follows from a tap on a message, while the tests write oppChatID by
 * hand in place of a received one. Sounds are counted from the recorded audio events, so open()
 * switches sound on and empties that record before a test starts counting.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/board/Tavo_Array_Multiplayer.h"
#include "online/chat/ChatHandler.h"
#include "platform/ui/Image.h"
#include "support/HeadlessHost.h"

namespace {

// The quick chat on the computer match screen, which carries it whenever the game was chosen
// as online (a random search that found nobody ends there).
class Chat : public ::testing::Test {
protected:
    // An ASSERT in a helper returns from the helper alone, so a test goes on after a failed load
    // here and its own checks fail next.
    void open(int multi)
    {
        host.settings.setInt("Multi", multi);
        host.world.constant.Sound = true;
        ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
        // One frame gives the loaded screen its start work before a test looks at it.
        host.frames(1);
        // Drops whatever played during the load, so that popUps() counts from zero.
        host.audio.clearEvents();
    }
    int popUps() const
    {
        int n = 0;
        // The comparison adds 1 for a matching event and 0 otherwise. Other clips, such as a
        // button's click, do not count.
        for (const auto& e : host.audio.events())
            n += e.kind == RecordingAudioPlayer::Event::Kind::Play && e.clip.find("pop_up") != std::string::npos;
        return n;
    }
    // Dereferences the lookup at once, so the name has to exist on the loaded screen. A hidden
    // bubble is found too, which the checks for an inactive one rely on.
    Image& bubble(const char* name) { return *host.findAs<Image>(name); }
    bool shows(const char* name, const std::string& picture)
    {
        Image& b = bubble(name);
        return b.activeInHierarchy() && b.picture() == host.assets.picture(picture);
    }
    HeadlessHost host;
    Tavo_Array_Multiplayer& online() { return host.world.records.online; }
};

TEST_F(Chat, TheChatButtonIsThereOnlyInAGameChosenAsOnline)
{
    // The three values run in one host, so each pass also shows that the screen before it left
    // nothing behind.
    for (int multi : {0, 2, 1}) {
        SCOPED_TRACE(multi);
        open(multi);
        ASSERT_NE(host.find("Chat"), nullptr);
        EXPECT_EQ(host.find("Chat")->activeInHierarchy(), multi == 1);
        // A tap on the hidden button has to be refused, and so the window stays shut for 0 and 2.
        EXPECT_EQ(host.tap("Chat"), multi == 1);
        EXPECT_EQ(host.find("ChatWindow")->activeInHierarchy(), multi == 1);
    }
}

// Every online match has the chat, whatever mode was played before: a friend match by code
// or from the lobby arrives on the match screen without writing "Multi".
TEST_F(Chat, TheOnlineMatchScreenHasTheChatWhateverMultiHolds)
{
    for (int multi : {0, 2, 1}) {
        SCOPED_TRACE(multi);
        host.settings.setInt("Multi", multi);
        ASSERT_TRUE(host.engine.loadSceneNow("Multiplayer"));
        host.frames(1);
        ASSERT_NE(host.find("Chat"), nullptr);
        EXPECT_TRUE(host.find("Chat")->activeInHierarchy());
        EXPECT_TRUE(host.tap("Chat"));
        EXPECT_TRUE(host.find("ChatWindow")->activeInHierarchy());
    }
}

TEST_F(Chat, StartingTheScreenClearsBothPictureNumbers)
{
    // Numbers other than zero are planted first; otherwise the zeros below would prove nothing.
    online().chatID = 4;
    online().oppChatID = 6;
    open(1);
    EXPECT_EQ(online().chatID, 0);
    EXPECT_EQ(online().oppChatID, 0);
    EXPECT_FALSE(bubble("ChatBubbleMine").activeInHierarchy());
    EXPECT_FALSE(bubble("ChatBubbleOpp").activeInHierarchy());
}

TEST_F(Chat, APictureStaysTwentySecondsFromTheLatestChoice)
{
    open(1);
    ASSERT_TRUE(host.tap("Chat"));
    ASSERT_TRUE(host.tap("ChatMessage3"));
    EXPECT_EQ(online().chatID, 3);
    EXPECT_FALSE(host.find("ChatWindow")->activeInHierarchy());
    EXPECT_TRUE(shows("ChatBubbleMine", "chat/mine_3"));
    EXPECT_EQ(popUps(), 1);

    host.seconds(10);
    ASSERT_TRUE(host.tap("Chat"));
    ASSERT_TRUE(host.tap("ChatMessage5"));
    EXPECT_EQ(online().chatID, 5);
    EXPECT_TRUE(shows("ChatBubbleMine", "chat/mine_5"));
    // The first choice's 20 s end here; they no longer count.
    host.seconds(19.5);
    // 29.5 s after the first choice but 19.5 s after the second, so picture 5 has half a second
    // left.
    EXPECT_EQ(online().chatID, 5);
    EXPECT_TRUE(shows("ChatBubbleMine", "chat/mine_5"));
    host.seconds(1);
    // Now 20.5 s have passed since the second choice, and the number goes back to 0 together with
    // the bubble.
    EXPECT_EQ(online().chatID, 0);
    EXPECT_FALSE(bubble("ChatBubbleMine").activeInHierarchy());
}

TEST_F(Chat, TheWindowClosesWithoutAChoice)
{
    open(1);
    ASSERT_TRUE(host.tap("Chat"));
    ASSERT_TRUE(host.tap("ChatClose"));
    EXPECT_FALSE(host.find("ChatWindow")->activeInHierarchy());
    EXPECT_EQ(online().chatID, 0);
    EXPECT_EQ(popUps(), 0);
}

TEST_F(Chat, TheOpponentsBubbleFollowsTheReceivedNumberWithASoundOnEachChange)
{
    open(1);
    struct Step {
        int received;
        // A running total since open(), not the sounds of this step alone.
        int soundsSoFar;
    };
    // 3, kept, then 5 (a change), then gone, then 5 again (up again: a new sound).
    const Step steps[] = {{3, 1}, {3, 1}, {5, 2}, {0, 2}, {5, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.received);
        online().oppChatID = s.received;
        // The number is held for two frames, so a sound repeated on each frame would push the
        // total too high.
        host.frames(2);
        EXPECT_EQ(popUps(), s.soundsSoFar);
        if (s.received == 0) EXPECT_FALSE(bubble("ChatBubbleOpp").activeInHierarchy());
        else EXPECT_TRUE(shows("ChatBubbleOpp", "chat/opp_" + std::to_string(s.received)));
    }
}

TEST_F(Chat, ANumberBeyondTheListShowsNothing)
{
    open(1);
    online().oppChatID = 99;
    host.frames(2);
    EXPECT_FALSE(bubble("ChatBubbleOpp").activeInHierarchy());
    EXPECT_EQ(popUps(), 0);
}

TEST_F(Chat, ThePauseScreenCoversTheChat)
{
    open(1);
    ASSERT_TRUE(host.tap("Pause"));
    std::string why;
    EXPECT_FALSE(host.tap("Chat", &why));
}

}  // namespace
