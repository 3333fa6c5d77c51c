/*
 * Finds the best line by playing each free line on the given board, searching what follows and
 * undoing it. solve clears the table, orders the root lines and calls search, which recurses with
 * the window shifted by the points just won and turned round only when the turn passes. A position
 * met before either answers at once from the table or supplies the line to try first.
 */
#include "ai/search/ExactSolver.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kTableBits = 20;
constexpr int kInfinity = 1000;

std::size_t slotOf(std::uint64_t key)
{
    // Keeps the top 20 bits of the product, so the slot is always inside the table's 2^20 entries;
    // keys that share a slot overwrite each other.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kTableBits));
}

}  // namespace

ExactSolver::ExactSolver() : m_table(std::size_t{1} << kTableBits) {}

int ExactSolver::orderMoves(const SearchBoard& board, std::int8_t* moves, int hint) const
{
    // Ranks: 0 the remembered best, 1 takes a box, 2 gives nothing, 3 hands over one
    // box's side, 4 two.
    std::array<std::int8_t, SearchBoard::kLines> free{};
    const int n = board.freeLineList(free);
    std::array<int, SearchBoard::kLines> rank{};
    for (int i = 0; i < n; ++i) {
        const int line = free[static_cast<std::size_t>(i)];
        int r;
        if (line == hint) r = 0;
        else if (board.closes(line) > 0) r = 1;
        else {
            int twos = 0;
            for (auto b : SearchBoard::boxesOf(line))
                if (b != SearchBoard::kNoBox && board.sides(b) == 2) ++twos;
            r = 2 + twos;
        }
        rank[static_cast<std::size_t>(i)] = r * 64 + line;
    }
    std::array<int, SearchBoard::kLines> idx{};
    for (int i = 0; i < n; ++i) idx[static_cast<std::size_t>(i)] = i;
    std::sort(idx.begin(), idx.begin() + n, [&](int a, int b) { return rank[static_cast<std::size_t>(a)] < rank[static_cast<std::size_t>(b)]; });
    for (int i = 0; i < n; ++i) moves[i] = free[static_cast<std::size_t>(idx[static_cast<std::size_t>(i)])];
    return n;
}

int ExactSolver::search(SearchBoard& board, int alpha, int beta)
{
    if (board.over()) return 0;
    ++m_nodes;
    // The mask is enough to identify a position because values are relative to the side to move.
    // Adding 1 keeps a mask of 0 from matching an empty entry, whose key is 0.
    const std::uint64_t key = board.drawnMask() + 1;
    Entry& e = m_table[slotOf(key)];
    int hint = -1;
    if (e.key == key) {
        hint = e.best;
        if (e.bound == 1) return e.value;
        if (e.bound == 2 && e.value >= beta) return e.value;
        if (e.bound == 3 && e.value <= alpha) return e.value;
    }
    // The loop raises alpha, while the bound stored below is judged against the window as it came
    // in.
    const int alpha0 = alpha;
    std::int8_t moves[SearchBoard::kLines];
    const int n = orderMoves(board, moves, hint);
    int best = -kInfinity;
    int bestLine = moves[0];
    for (int i = 0; i < n; ++i) {
        const PlayerTurn mover = board.toMove();
        const int points = board.play(moves[i]);
        int v;
        // With alpha 2, beta 5 and 1 point won, the same mover is searched in (1, 4) and the other
        // side in (-4, -1).
        if (board.toMove() == mover) v = points + search(board, alpha - points, beta - points);
        else v = points - search(board, points - beta, points - alpha);
        board.undo();
        if (v > best) {
            best = v;
            bestLine = moves[i];
        }
        alpha = std::max(alpha, v);
        if (alpha >= beta) break;
    }
    Entry& slot = m_table[slotOf(key)];
    slot.key = key;
    slot.value = static_cast<std::int8_t>(best);
    slot.best = static_cast<std::int8_t>(bestLine);
    slot.bound = best <= alpha0 ? 3 : best >= beta ? 2 : 1;
    return best;
}

ExactSolver::Result ExactSolver::solve(SearchBoard& board)
{
    m_nodes = 0;
    // The key holds no box values, so entries left from a board with other values would give wrong
    // answers.
    std::fill(m_table.begin(), m_table.end(), Entry{});
    Result result;
    int alpha = -kInfinity;
    std::int8_t moves[SearchBoard::kLines];
    const int n = orderMoves(board, moves, -1);
    for (int i = 0; i < n; ++i) {
        const PlayerTurn mover = board.toMove();
        const int points = board.play(moves[i]);
        int v;
        // A window one point above the best so far tells whether this line does better.
        if (board.toMove() == mover) v = points + search(board, alpha - points, kInfinity);
        else v = points - search(board, -kInfinity, points - alpha);
        board.undo();
        if (result.line < 0 || v > alpha) {
            alpha = v;
            result = {moves[i], v};
        }
    }
    return result;
}

int ExactSolver::value(SearchBoard& board)
{
    if (board.over()) return 0;
    return solve(board).value;
}
