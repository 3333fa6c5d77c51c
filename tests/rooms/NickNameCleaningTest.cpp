#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "protocol/TextRules.h"
#include "server/names/PlayerName.h"
#include "support/Polling.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

// What a player typed as a nickname, and what the client sends of it.
struct NickCase {
    const char* name;
    std::string typed;
    std::string sent;
};

void PrintTo(const NickCase& row, std::ostream* out)
{
    *out << row.name;
}

class NickNameCleaning : public testing::TestWithParam<NickCase> {};

// The server refuses a hello whose nickname breaks the player-name rules, and that refusal
// ends the connection: whatever the client sends must pass them, or be empty.
TEST_P(NickNameCleaning, TheClientSendsOnlyWhatTheServersNameRulesAccept)
{
    const NickCase& row = GetParam();
    const std::string sent = TextRules::cleanNickName(row.typed);
    EXPECT_EQ(sent, row.sent);
    EXPECT_TRUE(sent.empty() || checkPlayerName(sent) == NameFault::None) << "sent: " << sent;
    EXPECT_TRUE(TextRules::isValidNickName(sent));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NickNameCleaning,
    testing::Values(
        NickCase{"Plain", "Player 12", "Player 12"},
        NickCase{"Accents", "Zo\xC3\xAB", "Zo\xC3\xAB"},
        NickCase{"Cjk", "\xE5\xB1\xB1\xE7\x94\xB0", "\xE5\xB1\xB1\xE7\x94\xB0"},
        NickCase{"Emoji", "Ann \xF0\x9F\x91\x8D", "Ann \xF0\x9F\x91\x8D"},
        // A family emoji is three emoji joined by zero-width joiners: the joiners go.
        NickCase{"EmojiJoinedByZwj", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                 "\xF0\x9F\x91\xA8\xF0\x9F\x91\xA9"},
        NickCase{"TabAndNewline", "Ann\tBob\n", "AnnBob"},
        NickCase{"C1Controls", "Ann\xC2\x85\xC2\x9B", "Ann"},
        NickCase{"LineSeparator", "Ann\xE2\x80\xA8", "Ann"},
        NickCase{"RightToLeftOverride", "\xE2\x80\xAE" "evil", "evil"},
        NickCase{"ZeroWidthSpaces", "A\xE2\x80\x8B" "B\xEF\xBB\xBF", "AB"},
        NickCase{"SoftHyphen", "An\xC2\xADn", "Ann"},
        NickCase{"OnlyInvisible", "\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D", ""},
        NickCase{"OnlySpaces", "   ", ""},
        NickCase{"OnlyACombiningMark", "\xCC\x81", ""},
        NickCase{"HangulFillerAlone", "\xE3\x85\xA4", ""},
        NickCase{"BrokenUtf8", "Ann\xC3", "Ann"},
        NickCase{"Empty", "", ""}));

TEST(NickNameCleaning, ANicknameWithAJoinedEmojiStillConnectsAndTravelsWithoutTheJoiner)
{
    TestServer server;
    TestClient a("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 Kim"), b("\xE2\x80\xAE\xE2\x80\x8B");
    ASSERT_TRUE(a.connect(server));
    ASSERT_TRUE(b.connect(server));
    ASSERT_TRUE(a.create("Family"));
    ASSERT_TRUE(b.join("Family"));
    ASSERT_TRUE(pollUntil({&a.rooms, &b.rooms}, [&] { return a.rooms.currentRoom().playerCount() == 2; }));
    EXPECT_EQ(b.rooms.currentRoom().players.front().nickName, "\xF0\x9F\x91\xA8\xF0\x9F\x91\xA9 Kim");
    const RoomPlayer* second = a.rooms.currentRoom().findPlayer(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->nickName, "");
}

}  // namespace
