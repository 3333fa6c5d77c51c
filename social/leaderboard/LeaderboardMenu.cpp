/*
 * Shows the leaderboard as a list that grows page by page. GetLeaderboard() asks for a page and
 * GetLeaderboardCallback() appends its rows; scrolling to the end asks for the next one. Changing
 * the filter, or looking for a player's row that is not loaded, empties the list and starts a new
 * board. Each board has a number, m_board, which a request remembers, so that an answer for an
 * earlier board is ignored.
 */
#include "social/leaderboard/LeaderboardMenu.h"

#include <algorithm>

#include "common/BackKey.h"
#include "common/Constants.h"
#include "common/FacebookAndPlayFabManager.h"
#include "common/GraphResult.h"
#include "common/ImageUtils.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

void LeaderboardMenu::start()
{
    // Climbs from the list's parent to the nearest ScrollView; one that is already set is kept.
    for (Node* n = _leaderboardEntryParent ? _leaderboardEntryParent->parent() : nullptr; n && !_scrollRect; n = n->parent())
        _scrollRect = dynamic_cast<ScrollView*>(n);
    // A tab tapped before the screen started has asked for its board already, and its answer
    // may be in: a frame reads input and polls the network before it starts new screens.
    // Asking again would add the same page twice.
    if (!m_asked) GetLeaderboard(Constants::LeaderboardName, friendsShown(), 0);
    describe();
}

void LeaderboardMenu::update()
{
    leaveOnBackKey(*this, "MainMenu", m_sound);
}

bool LeaderboardMenu::friendsShown() const
{
    // Without a slider the board counts as the friends' one.
    return !_filterSlider || _filterSlider->value() == 0;
}

void LeaderboardMenu::setFilterUsable(bool usable)
{
    if (_filterSlider) _filterSlider->inputEnabled = usable;
    if (mFriendsTab) mFriendsTab->interactable = usable;
    if (mGlobalTab) mGlobalTab->interactable = usable;
}

void LeaderboardMenu::describe()
{
    if (!mStatus) return;
    const auto& manager = m_social;
    std::string text;
    // The order matters: being logged out hides every other message, and "Loading..." shows only
    // while the list is empty, not while a further page loads. If no case fits, the text is
    // cleared.
    if (!manager.IsLoggedOnPlayFab)
        text = "Log in to see the leaderboard.";
    else if (m_loading && m_rows.empty())
        text = "Loading...";
    else if (friendsShown() && !manager.FriendsPermissionGranted())
        text = "You did not let the game see your friends, so this board shows only you.";
    else if (m_rows.empty())
        text = "No scores yet. Win a match to be the first!";
    mStatus->text = text;
}

void LeaderboardMenu::GetLeaderboard(const std::string& name, bool friendsOnly, int start)
{
    if (_scrollRect) _scrollRect->inputEnabled = false;
    m_loading = true;
    m_asked = true;
    // ClearLeaderboard() raises m_board. If page one of board 3 is still out when a tab is tapped,
    // its answer finds 4 and is dropped, instead of mixing its rows into the new list.
    const int board = m_board;
    m_social.GetLeaderboard(
        name, friendsOnly, _maxResultsCount, guard([this, board](const std::vector<PlayerLeaderboardEntry>& rows) {
            if (board == m_board) GetLeaderboardCallback(rows);
        }),
        start);
}

void LeaderboardMenu::GetLeaderboardCallback(const std::vector<PlayerLeaderboardEntry>& answer)
{
    m_loading = false;
    if (_scrollRect) _scrollRect->inputEnabled = true;
    setFilterUsable(true);
    // A page that is not full is the last one: with a limit of 10, 9 rows end the loading.
    if (static_cast<int>(answer.size()) < _maxResultsCount) _canLoadMoreEntries = false;
    auto& manager = m_social;
    for (const PlayerLeaderboardEntry& e : answer) {
        if (!rowTemplate || !_leaderboardEntryParent) break;
        Node& row = _leaderboardEntryParent->adopt(rowTemplate->clone());
        const std::string n = std::to_string(e.position + 1);
        row.name = "Row_" + n;
        row.setActive(true);
        row.anchor = {0.5f, 0};
        row.pivot = {0.5f, 0};
        // Rows are placed by their count in the list, not by rank, so a list that begins at rank
        // 41 still starts at the top.
        row.position = {0, _entries * kRowHeight};
        auto entry = std::make_unique<LeaderboardEntry>(row);
        // Each row's parts get the row's number, so that scripts can name them.
        for (Node* part : {static_cast<Node*>(entry->userNameText), static_cast<Node*>(entry->userScoreText),
                           static_cast<Node*>(entry->userPositionText), static_cast<Node*>(entry->userPictureImage)})
            if (part) part->name += "_" + n;
        entry->SetUserPosition(e.position + 1);
        entry->SetUserScore(std::to_string(e.statValue));
        LeaderboardEntry* raw = entry.get();
        // The display name is compared with the player's social network id. The check for an empty
        // id keeps a logged-out player from matching rows without a name.
        if (!manager.FacebookUserId.empty() && e.displayName == manager.FacebookUserId) {
            entry->SetUserName(manager.FacebookUserName);
            entry->SetUserPictureSprite(manager.FacebookUserPictureSprite);
            // Taken before the push below, so the size is the index this row is about to get.
            m_ownRow = static_cast<int>(m_rows.size());
        } else if (!e.displayName.empty()) {
            // raw is a plain pointer, and the row can be cleared while the menu lives on, so the
            // answer is tied to both the menu and the row.
            manager.GetFacebookUserName(e.displayName, guard(raw->life.guard([raw](const GraphResult& r) {
                                            raw->SetUserName(r.result.value("name", ""));
                                        })));
            manager.GetFacebookUserPicture(e.displayName, 100, 100, guard(raw->life.guard([raw](const GraphResult& r) {
                                               raw->SetUserPictureSprite(
                                                   ImageUtils::CreateSprite(r.texture, {0, 0, 100, 100}, {0, 0}));
                                           })));
        }
        m_rows.push_back(std::move(entry));
        _entries += 1;
    }
    // Positions count from 0: a last row at 9 makes the next page start at 10. The row count would
    // not do, since a list around the player can begin mid-board.
    if (!answer.empty()) m_nextStart = answer.back().position + 1;
    if (_leaderboardEntryParent) _leaderboardEntryParent->size.y = _entries * kRowHeight;
    describe();
    // Comes last because ShowMyRow() needs m_loading off and the new rows in; it may clear this
    // list and ask again.
    if (m_myRowWanted) ShowMyRow();
}

void LeaderboardMenu::ClearLeaderboard()
{
    // Outdates any request still out. _entries and _canLoadMoreEntries are left for the caller to
    // reset before it asks for new rows.
    ++m_board;
    for (auto& r : m_rows)
        if (r->row) r->row->destroy();
    m_rows.clear();
    m_ownRow = -1;
    m_nextStart = 0;
    m_myRowWanted = false;
    if (_leaderboardEntryParent) _leaderboardEntryParent->size.y = 0;
    if (_scrollRect) _scrollRect->setNormalizedPosition(1);
}

void LeaderboardMenu::OnScrollbarValueChanged()
{
    if (!_leaderboardScrollbar || m_loading) return;
    // Position 0 is the end of the list and 1 its top.
    if (_leaderboardScrollbar->normalizedPosition() == 0 && _canLoadMoreEntries)
        GetLeaderboard(Constants::LeaderboardName, friendsShown(), m_nextStart);
}

void LeaderboardMenu::OnFilterChanged()
{
    if (!m_social.IsLoggedOnPlayFab) return;
    ClearLeaderboard();
    _entries = 0;
    _canLoadMoreEntries = true;
    setFilterUsable(false);
    GetLeaderboard(Constants::LeaderboardName, friendsShown(), 0);
    describe();
}

void LeaderboardMenu::Back()
{
    engine().loadScene("MainMenu");
}

void LeaderboardMenu::Share()
{
    m_social.ShareOnFacebook();
}

void LeaderboardMenu::ShowMyRow()
{
    m_myRowWanted = false;
    // A loaded row is just scrolled to; otherwise a request already running is waited for, and
    // only then is the list replaced.
    if (m_ownRow >= 0) {
        scrollToOwnRow();
        return;
    }
    auto& manager = m_social;
    if (!manager.IsLoggedOnPlayFab) return;
    if (m_loading) {
        // A page is on its way: the player's row is looked for once it is in.
        m_myRowWanted = true;
        return;
    }
    // The player's row is on a page not loaded: the list becomes the rows around it.
    ClearLeaderboard();
    _entries = 0;
    _canLoadMoreEntries = true;
    // This request does not go through GetLeaderboard(), so the same flags and input locks are set
    // by hand.
    m_loading = true;
    m_asked = true;
    setFilterUsable(false);
    if (_scrollRect) _scrollRect->inputEnabled = false;
    const int board = m_board;
    const bool friends = friendsShown();
    manager.GetLeaderboardAroundPlayer(
        Constants::LeaderboardName, friends, _maxResultsCount,
        guard([this, board, friends](const std::vector<PlayerLeaderboardEntry>& rows) {
            if (board != m_board) return;
            if (rows.empty()) {
                // No score of the player's own yet: the board from its top again.
                m_loading = false;
                GetLeaderboard(Constants::LeaderboardName, friends, 0);
                return;
            }
            GetLeaderboardCallback(rows);
            scrollToOwnRow();
        }));
    describe();
}

void LeaderboardMenu::scrollToOwnRow()
{
    if (!_scrollRect || m_ownRow < 0) return;
    const float listHeight = _entries * kRowHeight;
    const float view = _scrollRect->size.y;
    // A list that fits needs no scrolling, and leaving here also keeps the divisor below above
    // zero.
    if (listHeight <= view) return;
    // The row goes to the top of the view unless the list ends first. With rows 100 high, 20 rows
    // and a view of 800, row index 6 gives 1 - 600 / 1200 = 0.5; index 15 is capped at 1200 and
    // gives 0, the end.
    const float top = std::min(static_cast<float>(m_ownRow) * kRowHeight, listHeight - view);
    _scrollRect->setNormalizedPosition(1 - top / (listHeight - view));
}
