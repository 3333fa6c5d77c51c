/*
 * Checks the rules for player names at three levels: the checker and key functions called
 * directly, the backend's HTTP calls, and the room server's hello. One table of names with their
 * expected faults feeds both the direct check and the HTTP check, though the HTTP loop skips the
 * accepted and the broken UTF-8 rows. Names clash by their key rather than their spelling, which a
 * table of pairs tests directly and the HTTP test repeats between two logged-in players. The room
 * server has its own table, since it takes an empty nickname that the name checker refuses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/names/PlayerName.h"
#include "support/BackendFixture.h"
#include "support/Stores.h"
#include "protocol/ProtocolLimits.h"
#include "support/RawSocket.h"
#include "support/TestClient.h"
#include "support/TestServer.h"

namespace {

struct NameCase {
    const char* what;
    std::string name;
    // None marks a name that must be accepted.
    NameFault fault;
};

// Literals are split where the next letter is a hex digit, because \x takes every hex digit that
// follows: "A\x7F" "B" is three bytes, while \x7FB would be read as one oversized escape. The
// U+202E row needs no split, as n is no hex digit.
const NameCase kNames[] = {
    {"plain", "Ada", NameFault::None},
    {"accents", "Zoë Müller", NameFault::None},
    {"other scripts", "Ζωή 李雷 Алиса", NameFault::None},
    {"emoji", "Ann \xF0\x9F\x99\x82", NameFault::None},
    {"combining mark after a letter", "Zoe\xCC\x88", NameFault::None},
    {"tab", "A\tB", NameFault::Control},
    {"newline", "A\nB", NameFault::Control},
    {"DEL", "A\x7F" "B", NameFault::Control},
    {"C1 next line U+0085", "A\xC2\x85" "B", NameFault::Control},
    {"C1 CSI U+009B", "A\xC2\x9B" "B", NameFault::Control},
    {"line separator U+2028", "A\xE2\x80\xA8" "B", NameFault::Control},
    {"paragraph separator U+2029", "A\xE2\x80\xA9" "B", NameFault::Control},
    {"zero-width space U+200B", "A\xE2\x80\x8B" "B", NameFault::Format},
    {"zero-width joiner U+200D", "A\xE2\x80\x8D" "B", NameFault::Format},
    {"right-to-left override U+202E", "\xE2\x80\xAEnimda", NameFault::Format},
    {"left-to-right embedding U+202A", "\xE2\x80\xAA" "Ann", NameFault::Format},
    {"first strong isolate U+2068", "\xE2\x81\xA8" "Ann", NameFault::Format},
    {"right-to-left mark U+200F", "Ann\xE2\x80\x8F", NameFault::Format},
    {"byte order mark U+FEFF", "\xEF\xBB\xBF" "Ann", NameFault::Format},
    {"soft hyphen U+00AD", "An\xC2\xADn", NameFault::Format},
    {"only spaces", "   ", NameFault::NoVisible},
    {"only no-break and ideographic spaces", "\xC2\xA0\xE3\x80\x80", NameFault::NoVisible},
    {"only Hangul fillers U+3164", "\xE3\x85\xA4\xE3\x85\xA4\xE3\x85\xA4", NameFault::NoVisible},
    {"only combining marks", "\xCC\x88\xCC\x81\xCC\x82", NameFault::NoVisible},
    {"only a variation selector", "\xEF\xB8\x8F\xEF\xB8\x8F\xEF\xB8\x8F", NameFault::NoVisible},
    {"empty", "", NameFault::NoVisible},
    {"broken UTF-8", "A\xC3", NameFault::NotUtf8},
    {"overlong UTF-8", "A\xC0\xAF", NameFault::NotUtf8},
    {"encoded surrogate", "A\xED\xA0\x80", NameFault::NotUtf8},
};

TEST(PlayerNames, EachCharacterRuleHasItsFault)
{
    for (const NameCase& c : kNames) EXPECT_EQ(checkPlayerName(c.name), c.fault) << c.what;
}

TEST(PlayerNames, TheKeyFoldsCaseAndCompatibilityForms)
{
    struct Same {
        const char* a;
        const char* b;
        bool same;
    };
    // A true pair must give equal keys, a false pair different ones. The false rows mark where
    // folding ends: case and width vanish, but an accent counts, so Zoë and Zoe are two names.
    const Same pairs[] = {
        {"Zoë", "ZOË", true},
        {"Zoë", "Zoe\xCC\x88", true},             // composed and decomposed
        {"Straße", "STRASSE", true},              // full folding: ß is ss
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},             // final sigma
        {"ｚｏｅ", "ZOE", true},                  // fullwidth letters
        {"ﬁsh", "FISH", true},                    // ligature
        {"Ⅻ", "xii", true},                       // roman numeral
        {"Zoë", "Zoe", false},
        {"Ann", "Anne", false},
        {"Ilya", "ılya", false},                   // dotless i stays apart
    };
    for (const Same& p : pairs) {
        const auto a = playerNameKey(p.a), b = playerNameKey(p.b);
        // Both keys must exist before they are dereferenced below.
        ASSERT_TRUE(a && b) << p.a;
        EXPECT_EQ(*a == *b, p.same) << p.a << " / " << p.b;
    }
    // C3 opens a two-byte UTF-8 sequence that never gets its second byte, so there is no key at
    // all, not an empty one.
    EXPECT_FALSE(playerNameKey("A\xC3").has_value());
}

class DisplayNames : public BackendTest {};

TEST_P(DisplayNames, RefusedNamesChangeNothingAndClashesFollowTheKey)
{
    start();
    auto players = loginPlayers({{"Ann"}, {"Ben"}});
    // Stops here if a login is missing, since both elements are indexed next.
    ASSERT_EQ(players.size(), 2u);
    const std::string ann = rawTicket(players[0]), ben = rawTicket(players[1]);
    auto setName = [&](const std::string& ticket, const std::string& name) {
        return raw("/Client/UpdateUserTitleDisplayName", nlohmann::json{{"DisplayName", name}}.dump(), ticket);
    };
    for (const NameCase& c : kNames) {
        // Accepted names have no refusal to look for, and dump() throws on text that is not UTF-8,
        // so those rows could not be sent this way.
        if (c.fault == NameFault::None || c.fault == NameFault::NotUtf8) continue;
        // Padded to the length rule, so that only the character rule can refuse it.
        const std::string name = c.name.size() < 3 ? c.name + "xyz" : c.name;
        // NoVisible names go out unpadded, because xyz would give them visible letters and lift
        // the very fault under test.
        Raw r = setName(ann, c.fault == NameFault::NoVisible ? c.name : name);
        EXPECT_EQ(r.status, 400) << c.what;
        EXPECT_EQ(r.body.value("error", ""), "InvalidParams") << c.what;
        EXPECT_TRUE(r.body["errorDetails"].contains("DisplayName")) << c.what;
    }
    ASSERT_EQ(setName(ann, "Zoë").status, 200);
    // All three fold to the key of Zoë, which Ann now holds: by case, by a decomposed ë, and by
    // fullwidth letters.
    for (const char* clash : {"ZOË", "zoe\xCC\x88", "ｚｏë"}) {
        Raw r = setName(ben, clash);
        EXPECT_EQ(r.status, 400) << clash;
        EXPECT_EQ(r.body.value("error", ""), "NameNotAvailable") << clash;
    }
    // Without the accent the key differs, so Ben gets this name although Ann holds Zoë.
    EXPECT_EQ(setName(ben, "Zoe").status, 200);
    // The account shows the name as Ann spelled it, not its folded key.
    Raw info = raw("/Client/GetAccountInfo", "{}", ann);
    EXPECT_EQ(info.body["data"]["AccountInfo"]["TitleInfo"].value("DisplayName", ""), "Zoë");
}

TAVO_ON_EVERY_STORE(DisplayNames);

TEST(RoomNickNames, TheRoomServerRefusesInvisibleAndControlNicknamesInTheHello)
{
    TestServer server;
    struct Case {
        const char* what;
        std::string nick;
        // False means that the last message received must not be a Welcome.
        bool welcome;
    };
    const Case cases[] = {
        {"plain", "Ann", true},
        {"empty", "", true},
        {"accents and emoji", "Zoë \xF0\x9F\x99\x82", true},
        {"right-to-left override", "\xE2\x80\xAEnimda", false},
        {"zero-width only", "\xE2\x80\x8B\xE2\x80\x8B", false},
        {"C1 control", "A\xC2\x85" "B", false},
        {"line separator", "A\xE2\x80\xA8" "B", false},
        {"only spaces", "   ", false},
    };
    // The hello is sent raw: the game's own client cleans a nickname before it travels.
    for (const Case& c : cases) {
        // A new connection for each row keeps one refusal from affecting the next nickname, while
        // the server is shared.
        RawSocket raw(server.port());
        raw.send(ClientMessage{ClientMessage::Hello{ProtocolLimits::kProtocolVersion, "1", c.nick, ""}});
        // Either reply ends the wait, so a wrong verdict shows up in the last check and not as a
        // timeout.
        EXPECT_TRUE(raw.waitForAny({ServerMessage::Op::Welcome, ServerMessage::Op::Error})) << c.what;
        // back() on an empty list is undefined, so a row without a reply must stop the test here.
        ASSERT_FALSE(raw.received.empty()) << c.what;
        EXPECT_EQ(std::holds_alternative<ServerMessage::Welcome>(raw.received.back().body), c.welcome) << c.what;
    }
}

}  // namespace
