/*
 * Lists the saved matches and opens the review of the one tapped. buildRecentMatches lays out the
 * page with an empty list and one hidden template row; start then loads the history, writes the
 * status line and clones the template once per match. The choice travels to the review screen
 * through the shared MatchHistory, not through the scene change.
 */
#include "shell/recent/RecentMatches.h"

#include "common/BackKey.h"
#include "common/MenuKit.h"
#include "common/SoundManager.h"
#include "core/board/MatchHistory.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace {

// The distance from one row's top to the next; the row itself is 12 less, which leaves the gap.
constexpr float kRowHeight = 108;
constexpr float kListWidth = 640, kListHeight = 900;

}  // namespace

// An empty name becomes "Player 1" or "Player 2" by its stored place, before the order is turned
// round. With Ana and Ben stored and player2 on this phone, the title is "Ben vs Ana".
std::string RecentMatches::titleOf(const PlayedMatch& m)
{
    const std::string first = m.names[0].empty() ? "Player 1" : m.names[0];
    const std::string second = m.names[1].empty() ? "Player 2" : m.names[1];
    // This phone's player first.
    return m.you == PlayerTurn::player2 ? second + " vs " + first : first + " vs " + second;
}

std::string RecentMatches::resultOf(const PlayedMatch& m)
{
    const int you = m.you == PlayerTurn::player1 ? 0 : 1;
    // This phone's score comes first: stored scores of 14 and 12 read "12:14" for player2.
    const std::string score = std::to_string(m.scores[static_cast<std::size_t>(you)]) + ":" +
                              std::to_string(m.scores[static_cast<std::size_t>(1 - you)]);
    if (m.mode == PlayedMatch::Mode::TwoPlayers) {
        // Without a winner, equal scores mean a tie and unequal ones a match that was broken off.
        // This must come before the next line, which uses winner as an index.
        if (m.winner == PlayedMatch::kNobody) return (m.scores[0] == m.scores[1] ? "Tie " : "Stopped ") + score;
        return m.names[static_cast<std::size_t>(m.winner)] + " won " + score;
    }
    // Outside the two-player mode there is no tie: whatever is not this player's win reads as
    // lost.
    return (m.winner == you ? "You won " : "You lost ") + score;
}

void RecentMatches::start()
{
    // Loaded before anything is read, since the status line and the rows both come from this list.
    m_history.load(*services().settings, *services().log);
    const auto& list = m_history.matches();
    if (mStatus) {
        std::string status = list.empty() ? "No matches yet. Play one, then review it here."
                   : list.size() == 1 ? std::string("Your last match. Tap it to review it.")
                                      : "Your last " + std::to_string(list.size()) + " matches. Tap one to review it.";
        if (m_history.unreadable() > 0) status = "Some saved matches could not be read. " + status;
        mStatus->text = status;
    }
    // Without a list or a template the page still shows its status line.
    if (!mContent || !mRowTemplate) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Node& row = mContent->adopt(mRowTemplate->clone());
        const std::string n = std::to_string(i);
        row.name = "RecentRow" + n;
        // The template is hidden, so its copy has to be switched on.
        row.setActive(true);
        row.anchor = {0.5f, 0};
        row.pivot = {0.5f, 0};
        // Row 0 is at the top, row 2 at 216.
        row.position = {0, static_cast<float>(i) * kRowHeight};
        // Found by the template's name first and renamed after, so that each row's texts have
        // names of their own, such as "RecentRow3Title".
        if (auto* t = row.findAs<Text>("RecentRowTitle")) {
            t->text = titleOf(list[i]);
            t->name = "RecentRow" + n + "Title";
        }
        if (auto* t = row.findAs<Text>("RecentRowResult")) {
            t->text = resultOf(list[i]);
            t->name = "RecentRow" + n + "Result";
        }
        if (auto* b = dynamic_cast<Button*>(&row)) {
            const int index = static_cast<int>(i);
            // The index is captured by value, because the loop variable is gone when the row is
            // tapped.
            b->onClick = guard([this, index] { open(index); });
        }
    }
    // Ten matches make 1080, more than the view's 900, so the list scrolls; five make 540 and fit.
    mContent->size.y = static_cast<float>(list.size()) * kRowHeight;
}

void RecentMatches::update()
{
    leaveOnBackKey(*this, "MainMenu", m_sound);
}

// Both fields are set before the scene is asked for, so they are in place when the review starts.
// The index is not checked here and must be that of a listed match.
void RecentMatches::open(int index)
{
    m_history.reviewIndex = index;
    m_history.reviewBack = "RecentMatches";
    m_sound.ClickSound();
    engine().loadScene("Review");
}

void RecentMatches::goBack()
{
    m_sound.ClickSound();
    engine().loadScene("MainMenu");
}

void buildRecentMatches(Scene& scene, MatchHistory& history, SoundManager& sound)
{
    Assets& assets = scene.engine().assets();
    Node& root = scene.ui().root();
    menu::background(scene);
    auto& logic = scene.add<RecentMatches>(history, sound);
    menu::title(scene, root, "Recent matches", -500, 52);
    auto& back = root.add<Button>("RecentBack", assets.picture("menu/icon_back"));
    back.anchor = {0, 0};
    back.pivot = {0.5f, 0.5f};
    back.position = {70, 60};
    back.size = {96, 96};
    back.onClick = logic.guard([&logic] { logic.goBack(); });

    auto& status = root.add<Text>("RecentStatus", "", 28);
    status.size = {640, 40};
    status.position = {0, -430};
    status.style.shadow = true;
    logic.mStatus = &status;

    auto& view = root.add<ScrollView>("RecentScroll", Vec2{kListWidth, kListHeight});
    view.position = {0, 70};
    view.scrollbarColour = Color::rgb(0x2f80ed, 160);
    // No height yet: start sets it once the number of matches is known.
    view.content().size = {kListWidth, 0};
    logic.mContent = &view.content();

    // The names of the two texts are the ones start looks up in each copy, so they must change
    // together.
    auto& row = root.add<Button>("RecentRowTemplate", assets.picture("review/row"));
    row.size = {kListWidth - 16, kRowHeight - 12};
    auto& title = row.add<Text>("RecentRowTitle", "", 30);
    title.size = {560, 40};
    title.position = {0, -18};
    title.style.bold = true;
    title.style.colour = Color::rgb(0x24284e);
    auto& result = row.add<Text>("RecentRowResult", "", 24);
    result.size = {560, 34};
    result.position = {0, 22};
    result.style.colour = Color::rgb(0x6a7098);
    row.setActive(false);
    logic.mRowTemplate = &row;
}
