/*
 * Replays a finished match on the board pictures and shows the analysis of the line on view beside
 * it. start() copies the chosen match, works out in m_movers who drew each line and starts the
 * analyser. Stepping, jumping to a mark and tapping a line all come down to setting m_step, which
 * runs from 0 to m_movers.size(), and calling show(). show() redraws the board from m_step alone
 * and ends with showVerdict(). update() also calls show() whenever poll() brings in new verdicts.
 */
#include "shell/review/Review.h"

#include "common/SoundManager.h"
#include "core/board/MatchHistory.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Key.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Assets.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

// Gives a plus sign to gains only: 3 becomes "+3", 0 stays "0" and -2 brings its own minus.
std::string signedText(int v)
{
    return v > 0 ? "+" + std::to_string(v) : std::to_string(v);
}

std::string pointsText(int v)
{
    return std::to_string(v) + (v == 1 ? " point" : " points");
}

// Vertical and horizontal lines are kept in separate grids, so the kind picks the grid before row
// and column are used. Callers skip the picture when the result is null.
Image* lineImage(const std::vector<ImageRow>& ver, const std::vector<ImageRow>& hor, const Line& l)
{
    return imageAt(l.kind == LineKind::Vertical ? ver : hor, l.row, l.col);
}

}  // namespace

void Review::start()
{
    m_history.load(*services().settings, *services().log);
    const auto& list = m_history.matches();
    // An index of -1, or one past the end, leaves m_match empty, and that is the no-match case
    // below. m_match is a copy, so later changes to the list do not reach it.
    if (m_history.reviewIndex >= 0 && static_cast<std::size_t>(m_history.reviewIndex) < list.size())
        m_match = list[static_cast<std::size_t>(m_history.reviewIndex)];
    if (mEmpty) mEmpty->setActive(!m_match);
    if (!m_match) {
        if (mStep) mStep->text = "No match to review yet.";
        return;
    }
    m_analyser = std::make_unique<ReviewAnalyser>(*m_match, slicesOnly ? ReviewAnalyser::Mode::Slices
                                                                        : ReviewAnalyser::platformMode());
    // Who drew each line, by the rules, as the analysis replays it.
    SearchBoard board(Board{}, BoxValues{}, m_match->firstMover);
    // toMove() has to be read before play(), which may change whose turn it is. A line that is
    // already drawn ends the replay, so m_movers can be shorter than m_match->lines; the steps and
    // the loops over the lines are therefore bounded by m_movers.size().
    for (const Line& l : m_match->lines) {
        const int n = SearchBoard::lineIndex(l);
        if (board.drawn(n)) break;
        m_movers.push_back(board.toMove());
        board.play(n);
    }
    if (mName1) mName1->text = nameOf(PlayerTurn::player1);
    if (mName2) mName2->text = nameOf(PlayerTurn::player2);
    m_step = static_cast<int>(m_movers.size());
    // The review opens on the final position. Polling first lets the first show() already use what
    // the analyser published when it was made; the result is not needed because show() follows
    // anyway.
    m_analyser->poll();
    show();
}

std::string Review::nameOf(PlayerTurn side) const
{
    if (!m_match) return {};
    const std::string& n = m_match->names[side == PlayerTurn::player1 ? 0 : 1];
    if (!n.empty()) return n;
    return side == PlayerTurn::player1 ? "Player 1" : "Player 2";
}

// The analyser's done() is what the last poll() copied, so frames keep coming until the final
// verdicts have been picked up and not merely worked out.
bool Review::needsFrames() const
{
    return m_analyser && !m_analyser->done();
}

// Right and Left in the same frame cancel out, except at the last step, where Right does nothing
// and Left still moves.
void Review::update()
{
    if (engine().takeBackPress()) {
        goBack();
        return;
    }
    if (engine().keyPressed(Key::Right)) stepForward();
    if (engine().keyPressed(Key::Left)) stepBack();
    if (m_analyser && m_analyser->poll()) show();
}

void Review::stepForward()
{
    if (!m_match || m_step >= static_cast<int>(m_movers.size())) return;
    ++m_step;
    show();
}

void Review::stepBack()
{
    if (!m_match || m_step <= 0) return;
    --m_step;
    show();
}

// Pending and unknown verdicts do not count, nor does a line beyond the end of the verdicts. A
// marked line either lost points by the exact value or gave away control by the count.
bool Review::marked(std::size_t line) const
{
    if (!m_analyser || line >= m_analyser->verdicts().size()) return false;
    const LineVerdict& v = m_analyser->verdicts()[line];
    return v.state == LineVerdict::State::Done && ((v.exact && v.lost > 0) || (!v.exact && v.gaveControl));
}

void Review::nextMark()
{
    if (!m_match) return;
    const std::size_t n = m_movers.size();
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t line = (static_cast<std::size_t>(m_step) + k - 1) % n;  // line shown at step line+1
        if (line + 1 == static_cast<std::size_t>(m_step)) continue;
        if (marked(line)) {
            m_step = static_cast<int>(line) + 1;
            show();
            return;
        }
    }
}

void Review::showLine(LineKind kind, const std::string& rc)
{
    Line line;
    if (!m_match || !readGridAddress(rc, kind, line)) return;
    // The whole replay is searched, also past the step on view, so a line played later moves the
    // review forward. start() stops at a repeated line, so at most one entry can match.
    for (std::size_t i = 0; i < m_movers.size(); ++i) {
        const Line& l = m_match->lines[i];
        if (l.kind != line.kind || l.row != line.row || l.col != line.col) continue;
        m_step = static_cast<int>(i) + 1;
        show();
        return;
    }
}

void Review::goBack()
{
    m_sound.ClickSound();
    engine().loadScene(m_history.reviewBack.empty() ? "MainMenu" : m_history.reviewBack);
}

// Builds owners, scores and pictures up from an empty board each time, so stepping back needs no
// undo: lines from m_step on simply get their free picture again.
void Review::show()
{
    if (!m_match) return;
    Assets& assets = engine().assets();
    const std::size_t shown = static_cast<std::size_t>(m_step);
    int scores[2] = {0, 0};
    int owner[25];
    for (int& o : owner) o = -1;
    // This board only tells which boxes are closed. It carries default box values, so the points
    // are added up from m_match->values.
    SearchBoard board(Board{}, BoxValues{}, m_match->firstMover);
    for (std::size_t i = 0; i < m_movers.size(); ++i) {
        const Line& l = m_match->lines[i];
        const int n = SearchBoard::lineIndex(l);
        const int side = m_movers[i] == PlayerTurn::player1 ? 0 : 1;
        const bool drawnNow = i < shown;
        if (Image* img = lineImage(lineVer, lineHor, l)) {
            const std::string kind = l.kind == LineKind::Vertical ? "v" : "h";
            img->setPicture(assets.picture("match/line_" + kind + (drawnNow ? side == 0 ? "_p1" : "_p2" : "_free")));
            img->setNativeSize();
        }
        if (!drawnNow) continue;
        board.play(n);
        // A side of the line without a box gives kNoBox. The owner check counts a box once, for
        // the side whose line closed it: a box worth 2 adds two points, one worth -1 takes a point
        // off.
        for (auto b : SearchBoard::boxesOf(n))
            if (b != SearchBoard::kNoBox && board.taken(b) && owner[b] < 0) {
                owner[b] = side;
                scores[side] += m_match->values[static_cast<std::size_t>(b)];
            }
    }
    // Boxes in the colours of the side that took them; the markers on the special boxes still open.
    std::size_t marker = 0;
    // Boxes are numbered row by row, five to a row: box 13 is row 2, column 3.
    for (int b = 0; b < 25; ++b) {
        Image* img = imageAt(boxes, b / 5, b % 5);
        const int worth = m_match->values[static_cast<std::size_t>(b)];
        if (img) {
            if (owner[b] < 0) img->setPicture(assets.picture("match/box_open"));
            else
                img->setPicture(assets.picture(std::string("match/box_") + (owner[b] == 0 ? "p1" : "p2") +
                                               (worth == 2 ? "_power" : worth == -1 ? "_bomb" : "")));
        }
        // Plain boxes have no marker. The counter below also goes up for power boxes already
        // taken, so a marker belongs to the same box at every step.
        if (worth == 1) continue;
        // The bomb's marker is the first; the power boxes take the others in reading order.
        const std::size_t index = worth == -1 ? 0 : ++marker;
        if (index < markers.size() && markers[index] && img) {
            markers[index]->setWorldPosition(img->worldPosition());
            markers[index]->setActive(owner[b] < 0);
        }
    }
    if (mScore1) mScore1->text = std::to_string(scores[0]);
    if (mScore2) mScore2->text = std::to_string(scores[1]);
    // At step 0 nobody has drawn yet, so the side that is to start is lit; after that it is the
    // side that drew the line on view.
    const PlayerTurn lit = shown == 0 ? m_match->firstMover : m_movers[shown - 1];
    if (mSelBgP1) mSelBgP1->setActive(lit == PlayerTurn::player1);
    if (mSelBgP2) mSelBgP2->setActive(lit == PlayerTurn::player2);

    // The line just drawn, in a glow.
    if (mLast) mLast->setActive(false);
    // Both are hidden on every redraw, because showVerdict() only ever turns them on.
    if (mBest) mBest->setActive(false);
    if (mMark) mMark->setActive(false);
    if (shown > 0) {
        const Line& l = m_match->lines[shown - 1];
        if (Image* img = lineImage(lineVer, lineHor, l); img && mLast) {
            mLast->setPicture(assets.picture(l.kind == LineKind::Vertical ? "review/last_v" : "review/last_h"));
            mLast->setNativeSize();
            mLast->setWorldPosition(img->worldPosition());
            mLast->setActive(true);
        }
    }
    showVerdict();
}

// Relies on show() having checked m_match and hidden the marks; each early return below leaves
// them hidden.
void Review::showVerdict()
{
    Assets& assets = engine().assets();
    const std::size_t total = m_movers.size();
    const std::size_t shown = static_cast<std::size_t>(m_step);
    auto set = [](Text* t, const std::string& s) {
        if (t) t->text = s;
    };
    if (mDone) mDone->setActive(m_analyser && m_analyser->done());
    if (m_analyser) {
        if (!m_analyser->done())
            set(mProgress, "Working out the lines: " + std::to_string(m_analyser->finished()) + " of " +
                               std::to_string(m_analyser->total()));
        else {
            int lostLines = 0, controlLines = 0;
            for (std::size_t i = 0; i < m_analyser->verdicts().size(); ++i)
                if (marked(i)) ++(m_analyser->verdicts()[i].exact ? lostLines : controlLines);
            auto lines = [](int n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); };
            set(mProgress, lines(lostLines) + " lost points, " + lines(controlLines) + " gave away control");
        }
    }
    if (shown == 0) {
        set(mStep, "Start: " + nameOf(m_match->firstMover) + " draws first");
        set(mValue, "");
        set(mVerdict, "Step through the match with the arrows.");
        set(mNote, "");
        return;
    }
    const std::size_t line = shown - 1;
    const PlayerTurn mover = m_movers[line];
    set(mStep, "Line " + std::to_string(shown) + " of " + std::to_string(total) + ": " + nameOf(mover));
    // A line the verdicts do not reach is treated like one still pending.
    const LineVerdict* v = m_analyser && line < m_analyser->verdicts().size() ? &m_analyser->verdicts()[line] : nullptr;
    if (!v || v->state == LineVerdict::State::Pending) {
        set(mValue, "");
        set(mVerdict, "Working it out...");
        set(mNote, "");
        return;
    }
    const Line& played = m_match->lines[line];
    auto mark = [&](const char* picture) {
        if (!mMark) return;
        if (Image* img = lineImage(lineVer, lineHor, played)) {
            mMark->setPicture(assets.picture(picture));
            mMark->setWorldPosition(img->worldPosition());
            mMark->setActive(true);
        }
    };
    // linesLeft counts the line itself: of 60 lines, the 31st is drawn with 30 left and falls
    // here, while the 30th has 31 left and gets the rule of thumb.
    if (v->linesLeft <= MatchAnalysis::kExactLines) {
        set(mNote, "Exact, with this match's box values.");
        if (!v->exact) {
            set(mValue, "");
            set(mVerdict, "Not worked out in time.");
            return;
        }
        set(mValue, "Best play from here: " + nameOf(mover) + " " + signedText(v->value));
        if (v->lost <= 0) {
            set(mVerdict, "A best line.");
            return;
        }
        set(mVerdict, "Lost " + pointsText(v->lost) + ". Best: green line.");
        mark("review/mark_lost");
        // bestLine is -1 when there is no line to point at; otherwise its number is turned back
        // into kind, row and column to find the picture.
        if (v->bestLine >= 0 && mBest) {
            const Line best = SearchBoard::lineAt(v->bestLine);
            if (Image* img = lineImage(lineVer, lineHor, best)) {
                mBest->setPicture(assets.picture(best.kind == LineKind::Vertical ? "review/best_v" : "review/best_h"));
                mBest->setNativeSize();
                mBest->setWorldPosition(img->worldPosition());
                mBest->setActive(true);
            }
        }
        return;
    }
    set(mNote, "Rule of thumb (string-and-coin count), not exact.");
    set(mValue, std::to_string(v->linesLeft) + " lines were left.");
    if (!v->controlKnown) set(mVerdict, "Control: too early to count.");
    else if (v->gaveControl) {
        set(mVerdict, "Gave away control of the chains.");
        mark("review/mark_control");
    } else {
        set(mVerdict, "Kept control, or had none to lose.");
    }
}
