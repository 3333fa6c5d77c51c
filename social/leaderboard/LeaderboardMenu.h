#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/GameBackend.h"
#include "platform/engine/Component.h"
#include "social/leaderboard/LeaderboardEntry.h"

class Button;
class FacebookAndPlayFabManager;
class Node;
class ScrollView;
class Slider;
class SoundManager;
class Text;

// The leaderboard screen: the friends or the global board of the best score, a page at a
// time as the player scrolls to the end, with the player's own row and the filter between
// the two boards.
class LeaderboardMenu : public Component {
public:
    static constexpr float kRowHeight = 120;

    // sound, social: the world's sound player and social manager.
    LeaderboardMenu(SoundManager& sound, FacebookAndPlayFabManager& social) : m_sound(sound), m_social(social) {}

    int _entries = 0;
    bool _canLoadMoreEntries = true;
    ScrollView* _scrollRect = nullptr;
    Slider* _filterSlider = nullptr;
    // The row every entry is copied from (inactive itself).
    Node* rowTemplate = nullptr;
    Node* _leaderboardEntryParent = nullptr;
    // The scrolling list doubles as its scrollbar: its value 0 is the end of the list.
    ScrollView* _leaderboardScrollbar = nullptr;
    int _maxResultsCount = 10;
    // The two tabs that set the filter, a line that says what the board shows or why it is
    // empty, and the shortcut to the player's own row.
    Button* mFriendsTab = nullptr;
    Button* mGlobalTab = nullptr;
    Text* mStatus = nullptr;

    void start() override;
    void update() override;
    // update() only answers the back key, which is input.
    bool needsFrames() const override { return false; }

    void GetLeaderboard(const std::string& name, bool friendsOnly, int start);
    void GetLeaderboardCallback(const std::vector<PlayerLeaderboardEntry>& answer);
    void ClearLeaderboard();
    void OnScrollbarValueChanged();
    void OnFilterChanged();
    void Back();
    void Share();
    // Brings the player's own row into view: scrolls to it when it is loaded, otherwise the
    // list is replaced by the rows around it (and scrolling on continues from there).
    void ShowMyRow();

    const std::vector<std::unique_ptr<LeaderboardEntry>>& rows() const { return m_rows; }

private:
    bool friendsShown() const;
    void scrollToOwnRow();
    void setFilterUsable(bool usable);
    void describe();

    SoundManager& m_sound;
    FacebookAndPlayFabManager& m_social;
    std::vector<std::unique_ptr<LeaderboardEntry>> m_rows;
    // Answers for a board that was cleared since they were asked are dropped.
    int m_board = 0;
    bool m_loading = false;
    // A board has been asked for (by a tab, the Me button or the screen's start).
    bool m_asked = false;
    // Index of the player's own row among the rows, or -1.
    int m_ownRow = -1;
    // The Me button was pressed while a page was loading.
    bool m_myRowWanted = false;
    // The board position the next page starts at (the list may start mid-board).
    int m_nextStart = 0;
};
