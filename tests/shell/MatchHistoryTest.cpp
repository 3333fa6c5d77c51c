/*
 * Checks how played matches are turned into text, read back, kept in the settings and shown on the
 * list screen. The tests build their records with one helper, whose number marks each record, so
 * order and loss can be read from the scores. They go from a single record, through damaged ones,
 * to a history that is filled, reloaded and repaired, and end with the screen. State passes
 * between histories only through the settings store, so a second history loaded from the same
 * store stands for a restart.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/SettingKeys.h"
#include "core/board/MatchHistory.h"
#include "platform/device/RecordingLog.h"
#include "platform/ui/Text.h"
#include "platform/settings/InMemorySettingsStore.h"
#include "support/HeadlessHost.h"

namespace {

// The number goes into the second name and the first score, which tells records apart. The first
// name holds a bar and a percent sign, and the lines include the last vertical (4,5) and the last
// horizontal (5,4), so the round trip covers awkward text and the edge of the board.
PlayedMatch sample(int n)
{
    PlayedMatch m;
    m.mode = PlayedMatch::Mode::TwoPlayers;
    m.names = {"Ana|%", "Bö " + std::to_string(n)};
    m.you = PlayerTurn::player1;
    m.firstMover = PlayerTurn::player2;
    m.values.fill(1);
    m.values[3] = -1;
    m.values[7] = 2;
    m.lines = {{LineKind::Horizontal, 0, 0}, {LineKind::Vertical, 4, 5}, {LineKind::Horizontal, 5, 4}};
    m.scores = {n, -1};
    m.ending = 2;
    m.winner = 0;
    return m;
}

}  // namespace

TEST(MatchHistory, ARecordReadsBackAsItWasWritten)
{
    const PlayedMatch m = sample(7);
    const auto back = PlayedMatch::decode(m.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->names, m.names);
    EXPECT_EQ(back->mode, m.mode);
    EXPECT_EQ(back->firstMover, m.firstMover);
    EXPECT_EQ(back->values, m.values);
    EXPECT_EQ(back->scores, m.scores);
    EXPECT_EQ(back->ending, 2);
    EXPECT_EQ(back->winner, 0);
    ASSERT_EQ(back->lines.size(), 3u);
    EXPECT_EQ(back->lines[1].kind, LineKind::Vertical);
    EXPECT_EQ(back->lines[1].row, 4);
    EXPECT_EQ(back->lines[1].col, 5);
}

TEST(MatchHistory, DamagedRecordsAreRefused)
{
    const std::string good = sample(1).encode();
    std::string flipped = good;
    // The new character differs whatever stood there: a '1' becomes '0', anything else becomes
    // '1'.
    flipped[5] = flipped[5] == '1' ? '0' : '1';
    const std::string cases[] = {
        "",
        "garbage",
        good.substr(0, good.size() - 1),  // cut short
        flipped,                           // a changed field: the check sum no longer fits
        good + "|x",
    };
    for (const std::string& c : cases) EXPECT_FALSE(PlayedMatch::decode(c)) << c;

    // Well-formed but impossible: a line drawn twice, a line number off the board.
    PlayedMatch twice = sample(1);
    // Encoding happens after this change, so the check sum fits and the refusal has to come from
    // the repeated line itself.
    twice.lines.push_back(twice.lines.front());
    EXPECT_FALSE(PlayedMatch::decode(twice.encode()));
}

TEST(MatchHistory, KeepsTheLastTwentyNewestFirstAcrossRestarts)
{
    InMemorySettingsStore settings;
    RecordingLog log;
    MatchHistory history;
    // Scores 0 to 24 go in one by one; the five oldest, 0 to 4, drop out, leaving 24 at the front
    // and 5 at the back.
    for (int i = 0; i < 25; ++i) history.add(settings, log, sample(i));
    ASSERT_EQ(history.matches().size(), MatchHistory::kKept);
    EXPECT_EQ(history.matches().front().scores[0], 24);
    EXPECT_EQ(history.matches().back().scores[0], 5);

    MatchHistory afterRestart;
    afterRestart.load(settings, log);
    ASSERT_EQ(afterRestart.matches().size(), MatchHistory::kKept);
    EXPECT_EQ(afterRestart.matches().front().scores[0], 24);
    EXPECT_EQ(afterRestart.unreadable(), 0);
    EXPECT_FALSE(settings.hasKey(SettingKeys::MatchHistoryAside));
}

// A damaged store loses nothing: the good records stay, the text as it was is kept aside,
// the log says what happened, and the list is written back clean.
TEST(MatchHistory, ADamagedListKeepsItsGoodRecordsAndTheTextAside)
{
    struct Case {
        std::string stored;
        std::size_t kept;
        int unreadable;
    };
    const std::string a = sample(1).encode(), b = sample(2).encode();
    // Each unusable line counts once. In the first case the cut copy of b is skipped and the whole
    // one after it is still kept; in the last, the header does not fit, so it and the intact
    // record both count, giving 2.
    const Case cases[] = {
        {"tavo-matches 1\n" + a + "\n" + b.substr(0, 20) + "\n" + b, 2, 1},
        {"tavo-matches 1\n\xff\xfe\n" + a, 1, 1},
        {"not a list at all", 0, 1},
        {"tavo-matches 9\n" + a, 0, 2},
    };
    for (const Case& c : cases) {
        InMemorySettingsStore settings;
        RecordingLog log;
        settings.setString(SettingKeys::MatchHistory, c.stored);
        MatchHistory history;
        history.load(settings, log);
        EXPECT_EQ(history.matches().size(), c.kept) << c.stored;
        EXPECT_EQ(history.unreadable(), c.unreadable) << c.stored;
        EXPECT_EQ(settings.getString(SettingKeys::MatchHistoryAside), c.stored);
        EXPECT_TRUE(log.hasError("could not be read"));
        // Loading again from the same store shows that the first load saved its repaired list.
        MatchHistory again;
        again.load(settings, log);
        EXPECT_EQ(again.unreadable(), 0) << "written back clean";
        EXPECT_EQ(again.matches().size(), c.kept);
    }
}

// The list screen says when records were left out, and a row opens the review.
TEST(MatchHistory, TheRecentListShowsTheMatchesAndOpensTheirReview)
{
    HeadlessHost host(1);
    host.settings.setString(SettingKeys::MatchHistory,
                            "tavo-matches 1\n" + sample(3).encode() + "\nbroken\n" + sample(4).encode());
    ASSERT_TRUE(host.engine.loadSceneNow("RecentMatches"));
    host.frames(2);
    auto* status = host.findAs<Text>("RecentStatus");
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->text.find("could not be read"), std::string::npos) << status->text;
    auto* title = host.findAs<Text>("RecentRow1Title");
    auto* result = host.findAs<Text>("RecentRow1Result");
    ASSERT_TRUE(title && result);
    // Rows count from 0 and follow the stored order. The broken line takes no row, so row 1 is the
    // second good record, sample(4), and the review index below is 1.
    EXPECT_EQ(title->text, "Ana|% vs Bö 4");
    EXPECT_EQ(result->text, "Ana|% won 4:-1");
    ASSERT_TRUE(host.tap("RecentRow1"));
    host.frames(1);
    EXPECT_EQ(host.sceneName(), "Review");
    EXPECT_EQ(host.world.records.history.reviewIndex, 1);
    host.frames(1);
    EXPECT_EQ(host.findAs<Text>("PlayerName")->text, "Ana|%");
}
