/*
 * Finds and marks the line an Expert search would draw for the person. A request takes a snapshot
 * of the board, hands it to the Thinking shared with the computer and waits; each later frame
 * polls for the answer and gives up if the board or the turn has changed meanwhile. The answer is
 * shown as a mark over the line, which goes once it no longer applies.
 */
#include "ai/opponent/MatchHint.h"

#include "ai/opponent/Opponent.h"
#include "ai/search/Thinking.h"
#include "core/board/Tavo_Array.h"
#include "core/match/ImageRow.h"
#include "platform/ui/Image.h"

// The chooser's random source returns 0 every time, so a hint draws nothing from the game's
// generator.
MatchHint::MatchHint(Tavo_Array& record, Opponent& computer)
    : m_tavo(record),
      m_computer(computer),
      m_thinking(computer.thinking()),
      m_expert(Level::Expert, [](int) { return 0; }, MoveChooser::kExactLines, MoveChooser::Budgets{},
               computer.searchTables())
{
}

MatchHint::~MatchHint()
{
    // The Thinking is shared and can outlive this object, so a request made in its name is
    // withdrawn here.
    m_thinking->stop(this);
}

void MatchHint::start()
{
    m_tavo.assisted = false;
    hide();
}

bool MatchHint::paused() const
{
    return mPauseScreen && mPauseScreen->active();
}

bool MatchHint::mayHint() const
{
    return !paused() && m_tavo.mTurn == PlayerTurn::player1 && !m_tavo.isClick && !allBoxesTaken(m_tavo);
}

void MatchHint::update()
{
    if (mHintButton) mHintButton->setActive(!paused());
    if (m_asked) {
        const SearchBoard now(m_tavo, m_computer.boxValues(), PlayerTurn::player1);
        if (!mayHint() || now.drawnMask() != m_askedOn) {
            hide();
            return;
        }
        if (m_thinking->poll(this)) {
            m_asked = false;
            mark(m_thinking->line());
        }
        return;
    }
    if (m_line < 0) return;
    if (paused()) {
        hide();
        return;
    }
    if (m_tavo.mTurn != PlayerTurn::player1 || m_tavo.isClick || !lineFree(m_tavo, SearchBoard::lineAt(m_line))) hide();
}

void MatchHint::showHint()
{
    if (!mayHint() || m_asked) return;
    const SearchBoard board(m_tavo, m_computer.boxValues(), PlayerTurn::player1, m_tavo.score1, m_tavo.score2);
    if (board.over()) return;
    m_askedOn = board.drawnMask();
    m_asked = true;
    m_thinking->start(m_expert, board, this);
    // A line that needs no search is marked at once.
    if (m_thinking->poll(this)) {
        m_asked = false;
        mark(m_thinking->line());
    }
}

void MatchHint::mark(int line)
{
    if (line < 0 || !lineFree(m_tavo, SearchBoard::lineAt(line))) return;
    m_line = line;
    // Set only once a free line is found, so a request that yields none leaves the flag as it was.
    m_tavo.assisted = true;
    const Line l = SearchBoard::lineAt(line);
    Image* image = imageAt(l.kind == LineKind::Horizontal ? m_computer.lineHor : m_computer.lineVer, l.row, l.col);
    if (mHintMark && image) {
        // A thick mark a little longer than the line, so the hint is seen at a glance.
        mHintMark->setWorldPosition(image->worldPosition());
        mHintMark->size = l.kind == LineKind::Horizontal ? Vec2{image->size.x + kMarkOverhang, kMarkThickness}
                                                         : Vec2{kMarkThickness, image->size.y + kMarkOverhang};
        mHintMark->setActive(true);
    }
}

void MatchHint::hide()
{
    if (m_asked) m_thinking->stop(this);
    m_asked = false;
    // With -1 and no request running, update() has nothing to check until another line is marked.
    m_line = -1;
    if (mHintMark) mHintMark->setActive(false);
}
