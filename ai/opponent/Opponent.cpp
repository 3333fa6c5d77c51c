/*
 * Runs the computer's side of an offline match, from waiting for its turn to opening the result
 * screen. Each frame with game time starts a delayed tick, and a tick that comes due in the
 * computer's turn with runAgain set picks a line. The greedy choice draws at once, while a level's
 * chooser searches through Thinking and is polled until its answer can be drawn. That answer is
 * used only if the board is still the one it was worked out for.
 */
#include "ai/opponent/Opponent.h"

#include <algorithm>
#include <climits>

#include "ai/search/MoveChooser.h"
#include "ai/search/Thinking.h"
#include "common/Interstitial.h"
#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/Tavo_Array.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameTime.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Image.h"

Opponent::Opponent(Tavo_Array& record, MatchEnding& ending)
    : BoardSide(record, PlayerTurn::player2, ending),
      MoveChoice(record),
      m_tavo(record),
      m_tables(std::make_shared<MoveChooserTables>()),
      m_thinking(std::make_shared<Thinking>())
{
}

Opponent::~Opponent()
{
    // A search may still be using m_chooser and m_moveRandom, so it is stopped before they are
    // destroyed.
    m_thinking->stop(this);
}

void Opponent::setLevel(Level level)
{
    // Stopped first because a running search uses the chooser that is replaced below.
    m_thinking->stop(this);
    m_level = level;
    if (level == Level::Normal) {
        m_chooser.reset();
        return;
    }
    // The level's random choices follow from this and the board alone, not from when the
    // move was worked out.
    m_matchSeed = static_cast<std::uint32_t>(random().range(0, INT_MAX));
    // The lambda yields 0 to n - 1, so n = 6 gives 0 to 5; an n below 1 counts as 1 and gives 0.
    m_chooser = std::make_unique<MoveChooser>(
        level, [this](int n) { return std::uniform_int_distribution<int>(0, std::max(n, 1) - 1)(m_moveRandom); },
        MoveChooser::kExactLines, MoveChooser::Budgets{}, m_tables);
}

bool Opponent::deciding() const
{
    return m_thinking->thinking(this);
}

void Opponent::start()
{
    Node* holder = ui().find("Interstitial");
    if (auto* ad = scene().findComponent<Interstitial>(); holder && ad && ad->node == holder) mIntersitital = ad;
    if (!mIntersitital) services().log->error("Opponent: this screen has no \"Interstitial\" object; no advert at the match end");
}

bool Opponent::needsFrames() const
{
    return time().timeScale > 0;
}

void Opponent::update()
{
    if (m_tavo.mTurn == PlayerTurn::player2) {
        if (mSelBgP2) mSelBgP2->setActive(true);
    } else if (m_tavo.mTurn == PlayerTurn::player1) {
        if (mSelBgP2) mSelBgP2->setActive(false);
    }
    // A frame without game time (the match is paused) would only add a tick that comes due
    // together with the one before it; skipping it keeps a long pause from piling them up.
    if (time().deltaTime > 0) {
        playWhenDecided();
        startSequence(gameLogic());
    }
}

Sequence Opponent::gameLogic()
{
    co_await wait(10.0);
    // The turn is checked after the wait, so a tick started in the player's turn can still move
    // for the computer.
    if (m_tavo.mTurn != PlayerTurn::player2 || !runAgain) co_return;
    // Cleared before deciding, since ticks overlap and the next one due would otherwise ask for a
    // second move; lineOver() sets it again.
    runAgain = false;
    decide();
}

void Opponent::decide()
{
    if (m_chooser) decideByLevel();
    else MoveChoice::decide(random());
}

BoxValues Opponent::boxValues() const
{
    if (mTavo.empty()) return boxValuesOf(m_tavo);
    BoxValues values;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            values.points[r][c] = pointsOf(BoxKind::Plain);
            Image* box = imageAt(mTavo, r, c);
            // Both limits apply: with pCount 5 and three images, only markers 0 to 2 are looked
            // at. If two stand on one box, the later one sets its worth.
            for (int i = 0; i < m_tavo.pCount && static_cast<std::size_t>(i) < mPower.size(); ++i) {
                Image* m = mPower[static_cast<std::size_t>(i)];
                if (m && box && standsOn(*m, *box)) values.points[r][c] = pointsOf(kindOfMarker(i));
            }
        }
    return values;
}

void Opponent::decideByLevel()
{
    const BoxValues values = boxValues();
    const SearchBoard board(m_tavo, values, PlayerTurn::player2, m_tavo.score1, m_tavo.score2);
    if (board.over()) return;
    const std::uint64_t drawn = board.drawnMask();
    // The 64-bit mask goes in as two halves, low one first, so 0x100000003 adds 3 and then 1.
    // Seeding comes before start(), as the search draws from m_moveRandom.
    std::seed_seq seed{m_matchSeed, static_cast<std::uint32_t>(drawn), static_cast<std::uint32_t>(drawn >> 32)};
    m_moveRandom.seed(seed);
    m_decidingOn = board.drawnMask();
    m_thinking->start(*m_chooser, board, this);
    // A move that needs no search is known at once and drawn in this frame.
    playWhenDecided();
}

void Opponent::playWhenDecided()
{
    if (!m_thinking->poll(this)) return;
    const int line = m_thinking->line();
    // The board must be the one the move was worked out for, and the turn still ours.
    if (m_tavo.mTurn != PlayerTurn::player2) return;
    const SearchBoard board(m_tavo, boxValues(), PlayerTurn::player2, m_tavo.score1, m_tavo.score2);
    if (board.drawnMask() != m_decidingOn) {
        // The stale answer is dropped, and the next tick due in this turn decides afresh on the
        // current board.
        runAgain = true;
        return;
    }
    if (line < 0 || board.drawn(line)) return;
    const Line l = SearchBoard::lineAt(line);
    if (l.kind == LineKind::Horizontal) checkLineDrawHor(l.row, l.col);
    else checkLineDrawVer(l.row, l.col);
}

bool Opponent::checkLineDrawHor(int row, int col)
{
    m_tavo.LineH[row][col] = 1;
    drawLineHorizontal();
    return true;
}

bool Opponent::checkLineDrawVer(int row, int col)
{
    m_tavo.LineV[row][col] = 1;
    drawLineVerticle();
    return true;
}

void Opponent::lineDrawn(Line)
{
    SoundManager::instance->ClickDrawLine();
}

void Opponent::showResult()
{
    // Only the advert is optional here; the settings, the rooms and the sound manager must exist.
    services().settings->setInt(SettingKeys::Version, 2);
    services().settings->setInt(SettingKeys::LeaveRoom, 0);
    services().rooms->leaveRoom(true);
    services().rooms->disconnect();
    if (mIntersitital) mIntersitital->showInterstitial();
    SoundManager::instance->GameOverSound();
    engine().loadScene("GameOver");
}
