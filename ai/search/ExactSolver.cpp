#include "ai/search/ExactSolver.h"

#include <algorithm>
#include <bit>

namespace {

constexpr int kInfinity = 1000;
constexpr std::int8_t kFull = 127;
constexpr int kSymmetries = 8;
constexpr int kDots = Board::kDots;  // 6

// Dot (r, c) under symmetry k of the square board: the identity, the three mirror images
// and turns that keep the rows as rows, and the four that swap rows and columns.
void mapDot(int k, int r, int c, int& outR, int& outC)
{
    const int m = kDots - 1;
    switch (k) {
    case 0: outR = r, outC = c; break;
    case 1: outR = r, outC = m - c; break;
    case 2: outR = m - r, outC = c; break;
    case 3: outR = m - r, outC = m - c; break;
    case 4: outR = c, outC = r; break;
    case 5: outR = c, outC = m - r; break;
    case 6: outR = m - c, outC = r; break;
    default: outR = m - c, outC = m - r; break;
    }
}

struct SymmetryTables {
    // Line l goes to line lines[k][l]; box b to boxes[k][b].
    std::array<std::array<std::int8_t, SearchBoard::kLines>, kSymmetries> lines{};
    std::array<std::array<std::int8_t, SearchBoard::kBoxCount>, kSymmetries> boxes{};
    // inverse[k] undoes k.
    std::array<int, kSymmetries> inverse{};
    // The mask image of each byte of a drawn-line mask, byte by byte.
    std::array<std::array<std::array<std::uint64_t, 256>, 8>, kSymmetries> bytes{};

    SymmetryTables()
    {
        for (int k = 0; k < kSymmetries; ++k) {
            for (int l = 0; l < SearchBoard::kLines; ++l) {
                const Line line = SearchBoard::lineAt(l);
                int r0 = line.row, c0 = line.col;
                int r1 = line.kind == LineKind::Horizontal ? r0 : r0 + 1;
                int c1 = line.kind == LineKind::Horizontal ? c0 + 1 : c0;
                int a, b, x, y;
                mapDot(k, r0, c0, a, b);
                mapDot(k, r1, c1, x, y);
                Line out;
                if (a == x) out = {LineKind::Horizontal, a, std::min(b, y)};
                else out = {LineKind::Vertical, std::min(a, x), b};
                lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)] =
                    static_cast<std::int8_t>(SearchBoard::lineIndex(out));
            }
            for (int bx = 0; bx < SearchBoard::kBoxCount; ++bx) {
                int a, b, x, y;
                mapDot(k, bx / Board::kBoxes, bx % Board::kBoxes, a, b);
                mapDot(k, bx / Board::kBoxes + 1, bx % Board::kBoxes + 1, x, y);
                boxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(bx)] =
                    static_cast<std::int8_t>(std::min(a, x) * Board::kBoxes + std::min(b, y));
            }
            for (int byte = 0; byte < 8; ++byte)
                for (int v = 0; v < 256; ++v) {
                    std::uint64_t m = 0;
                    for (int bit = 0; bit < 8; ++bit) {
                        const int l = byte * 8 + bit;
                        if (l < SearchBoard::kLines && ((v >> bit) & 1))
                            m |= std::uint64_t{1} << lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)];
                    }
                    bytes[static_cast<std::size_t>(k)][static_cast<std::size_t>(byte)][static_cast<std::size_t>(v)] = m;
                }
        }
        for (int k = 0; k < kSymmetries; ++k)
            for (int j = 0; j < kSymmetries; ++j) {
                bool undoes = true;
                for (int l = 0; l < SearchBoard::kLines && undoes; ++l)
                    undoes = lines[static_cast<std::size_t>(j)][static_cast<std::size_t>(
                                 lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(l)])] == l;
                if (undoes) inverse[static_cast<std::size_t>(k)] = j;
            }
    }
};

const SymmetryTables& symmetry()
{
    static const SymmetryTables t;
    return t;
}

int across(int line, int box)
{
    const auto& two = SearchBoard::boxesOf(line);
    return two[0] == box ? two[1] : two[0];
}

// The one free line of a box with three sides.
int freeSide(const SearchBoard& board, int box)
{
    for (auto l : SearchBoard::linesOf(box))
        if (!board.drawn(l)) return l;
    return -1;
}

// The boxes with two sides drawn, grouped into the chains (and loops) they form: two such
// boxes sharing a free line are in one chain. A line that gives a box its third side hands
// over the chain of that box.
struct Chains {
    std::array<std::int8_t, SearchBoard::kBoxCount> of{};
    std::array<std::int8_t, SearchBoard::kBoxCount> size{};
};

Chains chainsOf(const SearchBoard& board)
{
    Chains c;
    std::uint32_t two = 0;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b)
        if (board.sides(b) == 2) two |= 1u << b;
    int next = 0;
    while (two) {
        const int start = std::countr_zero(two);
        two &= two - 1;
        std::array<std::int8_t, SearchBoard::kBoxCount> stack{};
        int top = 0, count = 0;
        stack[static_cast<std::size_t>(top++)] = static_cast<std::int8_t>(start);
        while (top > 0) {
            const int cur = stack[static_cast<std::size_t>(--top)];
            c.of[static_cast<std::size_t>(cur)] = static_cast<std::int8_t>(next);
            ++count;
            for (auto l : SearchBoard::linesOf(cur)) {
                if (board.drawn(l)) continue;
                const int o = across(l, cur);
                if (o != SearchBoard::kNoBox && ((two >> o) & 1u)) {
                    two &= ~(1u << o);
                    stack[static_cast<std::size_t>(top++)] = static_cast<std::int8_t>(o);
                }
            }
        }
        c.size[static_cast<std::size_t>(next++)] = static_cast<std::int8_t>(count);
    }
    return c;
}

}  // namespace

ExactSolver::ExactSolver(int tableBits)
    : m_table(std::size_t{1} << tableBits), m_tableBits(tableBits)
{
}

void ExactSolver::newMatch()
{
    if (!m_clean) std::fill(m_table.begin(), m_table.end(), Entry{});
    m_clean = true;
    m_haveValues = false;
    m_symmetries = 1;
}

std::uint64_t ExactSolver::transform(int k, std::uint64_t drawn)
{
    const auto& t = symmetry().bytes[static_cast<std::size_t>(k)];
    std::uint64_t out = 0;
    for (std::size_t byte = 0; byte < 8; ++byte) out |= t[byte][(drawn >> (8 * byte)) & 0xFF];
    return out;
}

std::uint64_t ExactSolver::keyOf(std::uint64_t drawn) const
{
    if (m_symmetries == 1) return drawn;
    std::uint64_t best = drawn;
    for (int k = 1; k < kSymmetries; ++k)
        if ((m_symmetries >> k) & 1u) best = std::min(best, transform(k, drawn));
    return best;
}

void ExactSolver::prepare(const SearchBoard& board)
{
    std::array<std::int8_t, SearchBoard::kBoxCount> values{};
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) values[static_cast<std::size_t>(b)] = static_cast<std::int8_t>(board.value(b));
    if (m_haveValues && values == m_values) return;
    // Another match: what the table knows was worked out for other box values.
    if (!m_clean) std::fill(m_table.begin(), m_table.end(), Entry{});
    m_clean = false;
    m_values = values;
    m_haveValues = true;
    m_symmetries = 1;
    for (int k = 1; k < kSymmetries; ++k) {
        bool same = true;
        for (int b = 0; b < SearchBoard::kBoxCount && same; ++b)
            same = values[static_cast<std::size_t>(b)] ==
                   values[static_cast<std::size_t>(symmetry().boxes[static_cast<std::size_t>(k)][static_cast<std::size_t>(b)])];
        if (same) m_symmetries |= 1u << k;
    }
}

int ExactSolver::hintFor(const Entry& e, std::uint64_t drawn) const
{
    if (e.best < 0) return -1;
    if (m_symmetries == 1) return e.best;
    // The entry's line is in the frame of the smallest image; bring it into this one.
    for (int k = 0; k < kSymmetries; ++k)
        if (((m_symmetries >> k) & 1u) && transform(k, drawn) == e.key - 1) {
            const int line = symmetry().lines[static_cast<std::size_t>(symmetry().inverse[static_cast<std::size_t>(k)])]
                                             [static_cast<std::size_t>(e.best)];
            return (drawn >> line) & 1u ? -1 : line;
        }
    return -1;
}

int ExactSolver::forcedCapture(const SearchBoard& board) const
{
    for (std::uint32_t m = board.threeSided(); m; m &= m - 1) {
        const int b = std::countr_zero(m);
        if (board.value(b) < 0) continue;
        const int line = freeSide(board, b);
        const int n = across(line, b);
        // Taking the box hands nothing new over: always right.
        if (n == SearchBoard::kNoBox) return line;
        const int sn = board.sides(n);
        if (sn == 3) {
            if (board.value(n) >= 0) return line;
            continue;
        }
        if (sn != 2) return line;
        // The start of a chain: take it while two boxes stay behind to hand back later.
        int count = 1, cur = b, came = -1;
        bool capturableEnd = false, equal = true;
        while (count < SearchBoard::kBoxCount) {
            int next = -1;
            for (auto l : SearchBoard::linesOf(cur))
                if (!board.drawn(l) && l != came) {
                    next = l;
                    break;
                }
            if (next < 0) break;
            const int nb = across(next, cur);
            if (nb == SearchBoard::kNoBox || nb == b) break;
            const int s = board.sides(nb);
            if (s != 2 && s != 3) break;
            ++count;
            equal = equal && board.value(nb) == board.value(b);
            if (s == 3) {
                capturableEnd = true;
                break;
            }
            came = next;
            cur = nb;
        }
        if (!capturableEnd && count >= 3) return line;
        // Open at both ends (what is left of an opened loop): four must stay to hand back.
        if (capturableEnd && count >= 5 && equal) return line;
        // Three boxes taken from both ends: nothing to hand back any more.
        if (capturableEnd && count == 3 && equal) return line;
    }
    return -1;
}

int ExactSolver::orderMoves(const SearchBoard& board, std::int8_t* moves, int hint) const
{
    // Ranks: 0 the remembered best, 1 takes a box, 2 gives nothing away, then 3 plus the
    // number of boxes the sacrifice hands over.
    const Chains chains = chainsOf(board);
    std::array<int, SearchBoard::kLines> rank{};
    int n = 0;
    for (std::uint64_t m = board.freeMask(); m; m &= m - 1) {
        const int line = std::countr_zero(m);
        const int i = n++;
        int r;
        if (line == hint) r = 0;
        else if (board.closes(line) > 0) r = board.pointsFor(line) >= 0 ? 1 : 2;
        else {
            // The boxes handed over: the chains of two-sided boxes the line opens.
            const auto& two = SearchBoard::boxesOf(line);
            int handed = 0;
            if (two[0] != SearchBoard::kNoBox && board.sides(two[0]) == 2) handed += chains.size[chains.of[two[0]]];
            if (two[1] != SearchBoard::kNoBox && board.sides(two[1]) == 2 &&
                (two[0] == SearchBoard::kNoBox || board.sides(two[0]) != 2 || chains.of[two[0]] != chains.of[two[1]]))
                handed += chains.size[chains.of[two[1]]];
            r = handed == 0 ? 2 : 3 + handed;
        }
        // Among lines of one kind, those beside boxes with more sides first: they close
        // chains off, which settles the position sooner.
        int sides = 0;
        for (auto b : SearchBoard::boxesOf(line))
            if (b != SearchBoard::kNoBox) sides += board.sides(b);
        rank[static_cast<std::size_t>(i)] = (r << 10) | ((8 - sides) << 6) | line;
    }
    // Insertion sort: at most 60 lines, mostly in order already.
    for (int i = 1; i < n; ++i) {
        const int key = rank[static_cast<std::size_t>(i)];
        int j = i - 1;
        while (j >= 0 && rank[static_cast<std::size_t>(j)] > key) {
            rank[static_cast<std::size_t>(j + 1)] = rank[static_cast<std::size_t>(j)];
            --j;
        }
        rank[static_cast<std::size_t>(j + 1)] = key;
    }
    for (int i = 0; i < n; ++i) moves[i] = static_cast<std::int8_t>(rank[static_cast<std::size_t>(i)] % 64);
    return n;
}

ExactSolver::Entry* ExactSolver::find(std::uint64_t key)
{
    const std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - m_tableBits)) & ~std::size_t{1};
    Entry* pair = &m_table[slot];
    if (pair[0].key == key) return &pair[0];
    if (pair[1].key == key) return &pair[1];
    return nullptr;
}

void ExactSolver::store(std::uint64_t key, std::uint64_t drawn, int value, int bound, int bestLine, int depth, std::uint64_t work)
{
    const std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - m_tableBits)) & ~std::size_t{1};
    Entry* pair = &m_table[slot];
    const auto cost = static_cast<std::uint32_t>(std::min<std::uint64_t>(work, 0xFFFFFFFFu));
    // A position with fewer lines drawn than the board being solved is behind the match.
    auto stale = [&](const Entry& e) { return e.key == 0 || std::popcount(e.key - 1) < m_rootDrawn; };
    Entry* target;
    if (pair[0].key == key || pair[1].key == key) {
        target = pair[0].key == key ? &pair[0] : &pair[1];
        // A deeper result is not overwritten by a shallower one.
        if (target->depth > depth && depth != kFull) return;
    } else if (stale(pair[0]) || cost >= pair[0].work) {
        // The costlier position keeps the first place; the one it displaces the second.
        if (!stale(pair[0])) pair[1] = pair[0];
        target = &pair[0];
    } else {
        target = &pair[1];
    }
    target->key = key;
    target->value = static_cast<std::int8_t>(value);
    // Kept in the frame of the smallest image, so every image can use it.
    int stored = bestLine;
    if (m_symmetries != 1)
        for (int k = 0; k < kSymmetries; ++k)
            if (((m_symmetries >> k) & 1u) && transform(k, drawn) == key - 1) {
                stored = symmetry().lines[static_cast<std::size_t>(k)][static_cast<std::size_t>(bestLine)];
                break;
            }
    target->best = static_cast<std::int8_t>(stored);
    target->depth = static_cast<std::int8_t>(depth);
    target->bound = static_cast<std::int8_t>(bound);
    target->work = cost;
}

int ExactSolver::search(SearchBoard& board, int alpha, int beta, int depth)
{
    if (board.over()) return 0;
    if (depth == 0) return 0;
    if (++m_nodes > m_nodeLimit) throw Aborted{};
    if (m_timed && (m_nodes & 1023) == 0 && Clock::now() > m_deadline) {
        m_outOfTime = true;
        throw Aborted{};
    }
    const std::uint64_t nodesBefore = m_nodes;
    const std::uint64_t drawn = board.drawnMask();
    const std::uint64_t key = keyOf(drawn) + 1;
    int hint = -1;
    if (const Entry* e = find(key)) {
        hint = hintFor(*e, drawn);
        if (e->depth >= depth) {
            if (e->bound == 1) return e->value;
            if (e->bound == 2 && e->value >= beta) return e->value;
            if (e->bound == 3 && e->value <= alpha) return e->value;
        }
    }
    const int alpha0 = alpha;
    std::int8_t moves[SearchBoard::kLines];
    int n;
    bool ordered = true;
    const int forced = forcedCapture(board);
    if (forced >= 0) {
        moves[0] = static_cast<std::int8_t>(forced);
        n = 1;
    } else if (hint >= 0) {
        // The remembered line alone first: when it settles the question, the other lines
        // need not even be ordered.
        moves[0] = static_cast<std::int8_t>(hint);
        n = 1;
        ordered = false;
    } else {
        n = orderMoves(board, moves, hint);
    }
    // A capture made without choice costs no depth.
    const int below = forced >= 0 || depth == kFull ? depth : depth - 1;
    int best = -kInfinity;
    int bestLine = moves[0];
    for (int i = 0; i < n; ++i) {
        const PlayerTurn mover = board.toMove();
        const int points = board.play(moves[i]);
        const bool again = board.toMove() == mover;
        auto child = [&](int lo, int hi) {
            return again ? points + search(board, lo - points, hi - points, below)
                         : points - search(board, points - hi, points - lo, below);
        };
        int v;
        // The first line with the full window, the others only to see whether they beat
        // it, and again in full when they do.
        if (i == 0 || beta - alpha <= 1) v = child(alpha, beta);
        else {
            v = child(alpha, alpha + 1);
            if (v > alpha && v < beta) v = child(v, beta);
        }
        board.undo();
        if (v > best) {
            best = v;
            bestLine = moves[i];
        }
        alpha = std::max(alpha, v);
        if (alpha >= beta) break;
        if (!ordered) {
            // The rest, in order; the remembered line comes first there too.
            std::int8_t rest[SearchBoard::kLines];
            const int m = orderMoves(board, rest, hint);
            for (int j = 1; j < m; ++j) moves[n++] = rest[j];
            ordered = true;
        }
    }
    store(key, drawn, best, best <= alpha0 ? 3 : best >= beta ? 2 : 1, bestLine, depth, m_nodes - nodesBefore);
    return best;
}

ExactSolver::Result ExactSolver::solveRoot(SearchBoard& board, int depth, int first, Result* partial)
{
    Result result;
    int alpha = -kInfinity;
    std::int8_t moves[SearchBoard::kLines];
    int hint = first;
    if (hint < 0 || board.drawn(hint)) {
        hint = -1;
        if (const Entry* e = find(keyOf(board.drawnMask()) + 1)) hint = hintFor(*e, board.drawnMask());
    }
    const int n = orderMoves(board, moves, hint);
    const int below = depth == kFull ? depth : depth - 1;
    for (int i = 0; i < n; ++i) {
        const PlayerTurn mover = board.toMove();
        const int points = board.play(moves[i]);
        const bool again = board.toMove() == mover;
        auto child = [&](int lo, int hi) {
            return again ? points + search(board, lo - points, hi - points, below)
                         : points - search(board, points - hi, points - lo, below);
        };
        int v;
        // The first line in full; the others first only whether they beat the best so far,
        // and in full when they do.
        if (i == 0) v = child(-kInfinity, kInfinity);
        else {
            v = child(alpha, alpha + 1);
            if (v > alpha) v = child(v, kInfinity);
        }
        board.undo();
        if (result.line < 0 || v > alpha) {
            alpha = v;
            result = {moves[i], v, depth == kFull};
            if (partial) *partial = result;
        }
    }
    return result;
}

ExactSolver::Result ExactSolver::solve(SearchBoard& board)
{
    prepare(board);
    m_nodes = 0;
    m_nodeLimit = ~std::uint64_t{0};
    m_timed = false;
    m_rootDrawn = SearchBoard::kLines - board.freeLines();
    SearchBoard work = board;
    const Result r = solveRoot(work, kFull, -1, nullptr);
    m_job.spent = m_nodes;
    return r;
}

ExactSolver::Result ExactSolver::solve(SearchBoard& board, std::chrono::microseconds budget, int fallback)
{
    // Clearing the table for a new match counts against the budget too.
    m_deadline = Clock::now() + budget;
    begin(board, ~std::uint64_t{0}, fallback);
    m_timed = true;
    m_outOfTime = false;
    while (!step(~std::uint64_t{0})) {
    }
    m_timed = false;
    return result();
}

ExactSolver::Result ExactSolver::solveWithin(SearchBoard& board, std::uint64_t positions, int fallback)
{
    begin(board, positions, fallback);
    while (!step(positions)) {
    }
    return result();
}

void ExactSolver::begin(const SearchBoard& board, std::uint64_t positions, int fallback)
{
    prepare(board);
    m_job.board = board;
    // Where the box values allow all eight images of the board, every position looked at
    // costs about half again as much (seven images to key it by instead of one to three),
    // so it counts as much against the budget.
    m_job.budget = std::popcount(m_symmetries) == kSymmetries && positions != ~std::uint64_t{0} ? positions / 3 * 2 : positions;
    m_job.spent = 0;
    m_job.pass = 0;
    m_job.fallback = fallback >= 0 && !board.drawn(fallback) ? fallback : -1;
    m_job.best = Result{m_job.fallback, 0, false};
    m_job.partial = Result{-1, 0, false};
    m_job.done = board.over();
    m_outOfTime = false;
    m_rootDrawn = SearchBoard::kLines - board.freeLines();
    if (m_job.done) finish();
}

bool ExactSolver::step(std::uint64_t slice)
{
    // Shallow passes first: cheap, they order the moves of the full search and give an
    // answer if even that runs out of budget.
    static constexpr int kPasses[] = {2, 4, kFull};
    const int free = m_job.board.freeLines();
    std::uint64_t left = slice;
    while (!m_job.done) {
        const int depth = kPasses[m_job.pass];
        if (depth != kFull && depth >= free) {
            ++m_job.pass;
            continue;
        }
        m_nodes = 0;
        m_nodeLimit = std::min(left, m_job.budget - m_job.spent);
        SearchBoard work = m_job.board;
        Result partial{-1, 0, false};
        try {
            Result r = solveRoot(work, depth, m_job.best.line, &partial);
            m_job.spent += m_nodes;
            left -= std::min(left, m_nodes);
            if (depth == kFull || m_job.fallback < 0) m_job.best = r;
            if (depth != kFull) m_job.best.exact = false;
            if (depth == kFull) m_job.done = true;
            ++m_job.pass;
            m_job.partial = Result{-1, 0, false};
            if (!m_job.done && left == 0) return false;
        } catch (const Aborted&) {
            m_job.spent += std::min(m_nodes, m_nodeLimit);
            // In the full pass every line finished so far has its exact value, and the
            // first one tried was the best answer known before it.
            if (depth == kFull && partial.line >= 0) m_job.partial = {partial.line, partial.value, false};
            if (m_outOfTime || m_job.spent >= m_job.budget) {
                if (m_job.partial.line >= 0) m_job.best = m_job.partial;
                m_job.done = true;
                break;
            }
            // Only the slice is used up: the same pass again at the next step, the table
            // holding what this one worked out.
            return false;
        }
    }
    finish();
    return true;
}

void ExactSolver::finish()
{
    m_job.done = true;
    m_nodeLimit = ~std::uint64_t{0};
    if (m_job.best.line < 0 || m_job.board.drawn(m_job.best.line)) {
        std::array<std::int8_t, SearchBoard::kLines> lines{};
        if (m_job.board.freeLineList(lines) > 0) m_job.best.line = lines[0];
    }
}

int ExactSolver::value(SearchBoard& board)
{
    if (board.over()) return 0;
    return solve(board).value;
}
