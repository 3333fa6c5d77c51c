#include "shell/review/MatchAnalysis.h"

namespace {

BoxValues valuesOf(const PlayedMatch& m)
{
    BoxValues v;
    for (int i = 0; i < 25; ++i) v.points[i / 5][i % 5] = m.values[static_cast<std::size_t>(i)];
    return v;
}

bool nimberWins(int nimber)
{
    return nimber != 0;
}

}  // namespace

MatchAnalysis::MatchAnalysis(const PlayedMatch& match, Limits limits) : m_limits(limits)
{
    const Board empty;
    SearchBoard board(empty, valuesOf(match), match.firstMover);
    m_boards.push_back(board);
    for (const Line& line : match.lines) {
        const int n = SearchBoard::lineIndex(line);
        LineVerdict v;
        v.mover = board.toMove();
        v.linesLeft = board.freeLines();
        if (board.drawn(n)) {
            // Only a damaged record could hold a line twice; the rest cannot be replayed.
            break;
        }
        v.points = board.play(n);
        m_verdicts.push_back(v);
        m_boards.push_back(board);
    }
    const std::size_t positions = m_boards.size();
    m_value.assign(positions, 0);
    m_valueKnown.assign(positions, 0);
    m_nimber.assign(positions, Nimstring::kUnknown);
    m_nimberTried.assign(positions, 0);
    m_best.assign(positions, -1);

    // Exact values from the last position back to the first with kExactLines lines left.
    for (std::size_t p = positions; p-- > 0;) {
        if (m_boards[p].freeLines() > kExactLines) break;
        if (m_boards[p].over()) {
            m_valueKnown[p] = 1;  // nothing left to play: worth 0
            continue;
        }
        m_tasks.push_back({true, p});
    }
    // The count for control on the positions before and after each earlier line (the last
    // of them has kExactLines lines left).
    for (std::size_t p = positions; p-- > 0;)
        if (m_boards[p].freeLines() >= kExactLines) m_tasks.push_back({false, p});

    // Lines whose both positions are already known (the last line onto a full board, say).
    for (std::size_t i = 0; i < m_verdicts.size(); ++i) settleExact(i);
}

bool MatchAnalysis::step(std::chrono::microseconds budget)
{
    if (done()) return false;
    const Task task = m_tasks[m_next];
    // The tables are large: each is made in a piece of its own, when first needed.
    if (task.exact && !m_solver) {
        m_solver = std::make_unique<ExactSolver>(m_limits.tableBits);
        return true;
    }
    if (!task.exact && !m_nimstring) {
        m_nimstring = std::make_unique<Nimstring>(m_limits.partsPerStep);
        return true;
    }
    SearchBoard board = m_boards[task.position];
    const auto started = std::chrono::steady_clock::now();
    bool finished = false;
    if (task.exact) {
        const ExactSolver::Result r = m_solver->solve(board, budget, m_best[task.position]);
        if (r.exact) {
            m_value[task.position] = r.value;
            m_valueKnown[task.position] = 1;
            m_best[task.position] = r.line;
            finished = true;
        } else {
            m_best[task.position] = r.line;
        }
    } else if (m_unknownInARow >= 2) {
        // Two positions in a row too big for the count: the earlier ones, with more lines
        // free, are bigger still.
        m_nimberTried[task.position] = 1;
        finished = true;
    } else {
        const int nimber = m_nimstring->value(board);
        ++m_tries;
        if (nimber != Nimstring::kUnknown) {
            m_nimber[task.position] = nimber;
            m_unknownInARow = 0;
            finished = true;
        } else if (m_tries >= m_limits.triesPerPosition) {
            ++m_unknownInARow;
        }
        if (finished || m_tries >= m_limits.triesPerPosition) {
            m_nimberTried[task.position] = 1;
            finished = true;
        }
    }
    m_spentOnTask += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    if (!finished && m_spentOnTask < kGiveUp) return true;
    m_tries = 0;

    // Done, or given up: on to the next position, and settle the lines beside this one.
    m_spentOnTask = std::chrono::microseconds{0};
    ++m_next;
    ++m_finishedTasks;
    const std::size_t p = task.position;
    if (task.exact) {
        if (p > 0) settleExact(p - 1);
        settleExact(p);
    } else {
        if (p > 0) settleControl(p - 1);
        settleControl(p);
    }
    if (done())
        for (auto& v : m_verdicts)
            if (v.state == LineVerdict::State::Pending) v.state = LineVerdict::State::Unknown;
    return !done();
}

void MatchAnalysis::settleExact(std::size_t line)
{
    if (line >= m_verdicts.size()) return;
    LineVerdict& v = m_verdicts[line];
    if (v.linesLeft > kExactLines) return;
    const std::size_t before = line, after = line + 1;
    if (!m_valueKnown[before] || !m_valueKnown[after]) return;
    const bool keeps = m_boards[after].toMove() == v.mover && !m_boards[after].over();
    const int played = v.points + (keeps ? m_value[after] : -m_value[after]);
    v.exact = true;
    v.value = m_value[before];
    v.lost = v.value - played;
    if (v.lost < 0) v.lost = 0;  // a value proved only within its bounds cannot be beaten
    v.bestLine = v.lost > 0 ? m_best[before] : -1;
    v.state = LineVerdict::State::Done;
}

void MatchAnalysis::settleControl(std::size_t line)
{
    if (line >= m_verdicts.size()) return;
    LineVerdict& v = m_verdicts[line];
    if (v.linesLeft <= kExactLines) return;
    const std::size_t before = line, after = line + 1;
    if (!m_nimberTried[before] || !m_nimberTried[after]) return;
    v.state = LineVerdict::State::Done;
    if (m_nimber[before] == Nimstring::kUnknown || m_nimber[after] == Nimstring::kUnknown) return;
    v.controlKnown = true;
    // The mover held control before the line and no longer does after it: with the turn
    // kept it now stands on a position it loses, or it handed the other side one it wins.
    const bool heldBefore = nimberWins(m_nimber[before]);
    const bool keeps = m_boards[after].toMove() == v.mover;
    const bool holdsAfter = keeps ? nimberWins(m_nimber[after]) : !nimberWins(m_nimber[after]);
    v.gaveControl = heldBefore && !holdsAfter;
}
