#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ai/search/SearchBoard.h"
#include "common/SettingKeys.h"
#include "core/board/MatchHistory.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/review/MatchAnalysis.h"
#include "shell/review/Review.h"
#include "shell/review/ReviewAnalyser.h"
#include "support/HeadlessHost.h"

namespace {

Line H(int r, int c)
{
    return {LineKind::Horizontal, r, c};
}
Line V(int r, int c)
{
    return {LineKind::Vertical, r, c};
}
bool same(Line a, Line b)
{
    return a.kind == b.kind && a.row == b.row && a.col == b.col;
}

// An end of a match where the losing line is known. Every line is drawn but three: the top
// of the corner box (0,4), whose other three sides are drawn ("a"), and the left and bottom
// of the corner box (4,0), which has two sides ("b" and "c"). Boxes (0,4) and (4,0) are
// plain. The side to move at a, b, c:
// - takes (0,4) with a, then has to hand (4,0) over: 1 - 1 = 0, the best it can do;
// - plays b or c first: the other side takes (4,0) and then (0,4): -2, two points lost.
// With (0,4) the bomb instead, taking it is the mistake: a then b gives -1 - 1 = -2, while
// b hands over (4,0) and leaves the bomb to the other side: +1 - 1 = 0 for it, 0 here.
const Line kA = H(0, 4), kB = V(4, 0), kC = H(5, 0);

PlayedMatch endgame(std::vector<Line> tail, bool bombInCorner)
{
    PlayedMatch m;
    m.names = {"Ana", "Ben"};
    m.values.fill(1);
    // Three power boxes and a bomb away from the two corners (or the bomb in the corner).
    m.values[6] = 2;
    m.values[12] = 2;
    m.values[18] = 2;
    m.values[bombInCorner ? 4 : 16] = -1;
    for (int n = 0; n < 60; ++n) {
        const Line l = SearchBoard::lineAt(n);
        if (same(l, kA) || same(l, kB) || same(l, kC)) continue;
        m.lines.push_back(l);
    }
    for (const Line& l : tail) m.lines.push_back(l);
    return m;
}

MatchAnalysis analysed(const PlayedMatch& m, MatchAnalysis::Limits limits = {})
{
    MatchAnalysis a(m, limits);
    while (a.step(std::chrono::milliseconds(50))) {
    }
    return a;
}

}  // namespace

// The review's marks at the end of a match where the losing line is known.
TEST(ReviewMarks, TheLineThatLostPointsIsMarkedWithTheBestLineInstead)
{
    struct Case {
        const char* what;
        std::vector<Line> tail;
        bool bomb;
        int lostAt;  // index in the tail of the line that lost points, -1 for none
        int lost;
        Line best;
    };
    const Case cases[] = {
        {"hands the corner over instead of taking the free box", {kB, kC, kA}, false, 0, 2, kA},
        {"the other side of the same box is as bad", {kC, kB, kA}, false, 0, 2, kA},
        {"takes the free box, then hands over the last", {kA, kB, kC}, false, -1, 0, kA},
        {"takes the bomb, then hands over the last box", {kA, kB, kC}, true, 0, 2, kB},
        {"leaves the bomb to the other side", {kB, kC, kA}, true, -1, 0, kA},
    };
    for (const Case& c : cases) {
        const PlayedMatch m = endgame(c.tail, c.bomb);
        for (auto limits : {MatchAnalysis::Limits{}, MatchAnalysis::Limits{18, 600, 3}}) {
            const MatchAnalysis a = analysed(m, limits);
            ASSERT_EQ(a.verdicts().size(), 60u) << c.what;
            for (int t = 0; t < 3; ++t) {
                const LineVerdict& v = a.verdicts()[57 + static_cast<std::size_t>(t)];
                ASSERT_EQ(v.state, LineVerdict::State::Done) << c.what;
                EXPECT_TRUE(v.exact) << c.what;
                EXPECT_EQ(v.linesLeft, 3 - t);
                if (t == c.lostAt) {
                    EXPECT_EQ(v.lost, c.lost) << c.what;
                    ASSERT_GE(v.bestLine, 0) << c.what;
                    const Line best = SearchBoard::lineAt(v.bestLine);
                    // Both free sides of the corner box are equally good where b is best.
                    const bool ok = same(best, c.best) || (same(c.best, kB) && same(best, kC));
                    EXPECT_TRUE(ok) << c.what << ": best line " << v.bestLine;
                } else {
                    EXPECT_EQ(v.lost, 0) << c.what << " line " << t;
                    EXPECT_EQ(v.bestLine, -1) << c.what << " line " << t;
                }
            }
        }
    }
}

// The value shown before the losing line is the best the mover could still get: 0 in both
// boards above; the line after it, for the other side, is worth +2.
TEST(ReviewMarks, ValuesAreForTheSideToMoveUnderTheMatchsBoxValues)
{
    const MatchAnalysis a = analysed(endgame({kB, kC, kA}, false));
    const auto& v = a.verdicts();
    EXPECT_EQ(v[57].value, 0);
    EXPECT_EQ(v[58].value, 2);
    EXPECT_NE(v[57].mover, v[58].mover) << "a line that takes nothing passes the turn";
    EXPECT_EQ(v[58].mover, v[59].mover) << "a line that takes a box keeps it";
    EXPECT_EQ(v[59].value, 1);
}

// Before 30 lines left nothing is exact: the lines there carry the control count only,
// which the screen calls a rule of thumb.
TEST(ReviewMarks, LinesBeforeThirtyLeftGetTheControlCountNotExactValues)
{
    const MatchAnalysis a = analysed(endgame({kB, kC, kA}, false));
    for (const LineVerdict& v : a.verdicts()) {
        EXPECT_NE(v.state, LineVerdict::State::Pending);
        if (v.linesLeft > MatchAnalysis::kExactLines) {
            EXPECT_FALSE(v.exact);
            EXPECT_EQ(v.lost, 0);
            EXPECT_FALSE(v.gaveControl && !v.controlKnown);
        } else {
            EXPECT_TRUE(v.exact) << v.linesLeft;
            EXPECT_FALSE(v.controlKnown);
        }
    }
}

TEST(ReviewAnalyser, TheThreadAndTheSlicesGiveTheSameVerdicts)
{
    const PlayedMatch m = endgame({kB, kC, kA}, true);
    ReviewAnalyser thread(m, ReviewAnalyser::Mode::Thread);
    ReviewAnalyser slices(m, ReviewAnalyser::Mode::Slices);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!thread.done() || !slices.done()) && std::chrono::steady_clock::now() < until) {
        thread.poll();
        slices.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(thread.done() && slices.done());
    ASSERT_EQ(thread.verdicts().size(), slices.verdicts().size());
    for (std::size_t i = 0; i < thread.verdicts().size(); ++i) {
        if (!thread.verdicts()[i].exact) continue;
        EXPECT_EQ(thread.verdicts()[i].value, slices.verdicts()[i].value) << i;
        EXPECT_EQ(thread.verdicts()[i].lost, slices.verdicts()[i].lost) << i;
    }
}

namespace {

std::string textOf(HeadlessHost& host, const char* name)
{
    auto* t = host.findAs<Text>(name);
    return t ? t->text : std::string("(none)");
}

}  // namespace

// The review screen, in the browser's way of working (slices on the frames): it opens on
// the last line, steps back and forward, and jumps to the marked line with the best one.
TEST(ReviewScreen, StepsThroughTheMatchAndShowsTheMarkedLine)
{
    HeadlessHost host(1);
    MatchHistory& history = host.world.records.history;
    history.add(host.settings, host.log, endgame({kB, kC, kA}, false));
    history.reviewIndex = 0;
    ASSERT_TRUE(host.engine.loadSceneNow("Review"));
    auto* review = host.engine.scene().findComponent<Review>();
    ASSERT_NE(review, nullptr);
    review->slicesOnly = true;
    host.frames(1);
    EXPECT_EQ(review->step(), 60);
    EXPECT_EQ(textOf(host, "ReviewStep"), "Line 60 of 60: Ben");
    for (int i = 0; i < 2000 && !review->analyser()->done(); ++i) host.frames(1);
    ASSERT_TRUE(review->analyser()->done());
    ASSERT_NE(host.find("ReviewDone"), nullptr);
    EXPECT_TRUE(host.find("ReviewDone")->activeInHierarchy());

    ASSERT_TRUE(host.tap("StepBack"));
    ASSERT_TRUE(host.tap("StepBack"));
    EXPECT_EQ(review->step(), 58);
    EXPECT_EQ(textOf(host, "ReviewVerdict"), "Lost 2 points. Best: green line.");
    const std::string value = textOf(host, "ReviewValue");
    EXPECT_EQ(value.rfind("Best play from here: ", 0), 0u) << value;
    EXPECT_EQ(value.substr(value.size() - 2), " 0") << value;
    // The best line's glow lies on the top of the corner box.
    Image* best = host.findAs<Image>("ReviewBest");
    Image* top = host.findAs<Image>("LineImgH_0_4");
    ASSERT_TRUE(best && top);
    EXPECT_TRUE(best->activeInHierarchy());
    EXPECT_EQ(best->worldPosition().x, top->worldPosition().x);
    EXPECT_EQ(best->worldPosition().y, top->worldPosition().y);

    ASSERT_TRUE(host.tap("StepForward"));
    EXPECT_EQ(review->step(), 59);
    EXPECT_EQ(textOf(host, "ReviewVerdict"), "A best line.");
    EXPECT_FALSE(best->activeInHierarchy());
    // Keys step too; from just before it, the next mark is the line that lost points.
    host.engine.keyDown(Key::Left);
    host.frames(1);
    host.engine.keyDown(Key::Left);
    host.frames(1);
    EXPECT_EQ(review->step(), 57);
    ASSERT_TRUE(host.tap("NextMark"));
    EXPECT_EQ(review->step(), 58);
    // A tap on a line shows the step it was drawn at: the top of the corner box came last.
    ASSERT_TRUE(host.tap("LineH_0_4"));
    EXPECT_EQ(review->step(), 60);
    ASSERT_TRUE(host.tap("LineV_4_0"));
    EXPECT_EQ(review->step(), 58);
    ASSERT_TRUE(host.tap("ReviewBack"));
    host.frames(1);
    EXPECT_EQ(host.sceneName(), "MainMenu");
}

TEST(ReviewScreen, WithNothingToReviewItSaysSo)
{
    HeadlessHost host(1);
    ASSERT_TRUE(host.engine.loadSceneNow("Review"));
    host.frames(2);
    EXPECT_TRUE(host.find("ReviewEmpty")->activeInHierarchy());
    EXPECT_EQ(textOf(host, "ReviewStep"), "No match to review yet.");
    ASSERT_TRUE(host.tap("StepForward"));
    ASSERT_TRUE(host.tap("NextMark"));
}
