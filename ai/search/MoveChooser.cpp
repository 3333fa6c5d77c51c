#include "ai/search/MoveChooser.h"

#include <algorithm>
#include <climits>
#include <map>
#include <numeric>
#include <string>

#include "ai/search/ControlWorth.h"

namespace {

// The box on the other side of a line from box b, or kNoBox on the border.
int across(int line, int b)
{
    const auto& two = SearchBoard::boxesOf(line);
    return two[0] == b ? two[1] : two[0];
}

// Finds the line of a that leads to b; -1 when the two boxes do not touch.
int sharedLine(int a, int b)
{
    for (auto l : SearchBoard::linesOf(a))
        if (across(l, a) == b) return l;
    return -1;
}

bool anySafeLine(const SearchBoard& board);
int longChains(const SearchBoard& board);
int openBoxes(const SearchBoard& board);

int sum(const std::vector<int>& v, std::size_t from, std::size_t to)
{
    int s = 0;
    for (std::size_t i = from; i < to; ++i) s += v[i];
    return s;
}

// What the side answering an opened component nets from it and the rest, rest being what
// the side that moves on the rest nets from there. For a chain, `first` is the end where
// taking starts; for a loop, the four boxes handed back start at `first`.
int answerValue(const MoveChooser::Component& part, std::size_t first, int rest)
{
    const auto& v = part.values;
    const std::size_t n = v.size();
    const int all = sum(v, 0, n);
    const int takeAll = all + rest;
    if (!part.loop) {
        // One or two boxes are simply all taken: openComponent prefers to open a pair by its
        // middle line, which leaves no way to hand it back.
        if (n <= 2) return takeAll;
        std::vector<int> seq(v);
        // Puts the end where taking starts at the front, so the pair handed back is always the
        // last two.
        if (first != 0) std::reverse(seq.begin(), seq.end());
        const int lastTwo = seq[n - 1] + seq[n - 2];
        // Handing back costs the last two boxes twice, once not won and once won by the other
        // side, who must then move on the rest. Three boxes worth 1 with rest -4 give 3 - 4 = -1
        // for taking all, but 3 - 2 * 2 + 4 = 3 for handing back.
        return std::max(takeAll, all - 2 * lastTwo - rest);
    }
    if (n < 4) return takeAll;
    int lastFour = 0;
    for (std::size_t k = 0; k < 4; ++k) lastFour += v[(first + k) % n];
    return std::max(takeAll, all - 2 * lastFour - rest);
}

// The number of values `first` can take in answerValue: any box of a loop, either end of a chain
// of three or more, and a single choice for shorter chains.
std::size_t choicesOf(const MoveChooser::Component& part)
{
    if (part.loop) return part.values.size();
    return part.values.size() >= 3 ? 2 : 1;
}

// A key for equal components. A chain reads the same from both ends because the smaller of the two
// spellings is kept: values 1, 2 and 2, 1 both give "Ccd". A loop is spelled from its first box
// only, so a turned copy may be valued again, with the same result.
std::string signature(const MoveChooser::Component& part)
{
    std::string s(1, part.loop ? 'L' : 'C');
    std::string a, b;
    for (int x : part.values) a += static_cast<char>('a' + x + 1);
    b.assign(a.rbegin(), a.rend());
    return s + (part.loop ? a : std::min(a, b));
}

// What the side that must open a part nets: it tries each distinct part, and the answering side
// replies as answerValue says. With two chains of three boxes worth 1, the last chain alone nets
// -3; opening the first then lets the other side choose between 3 - 3 = 0 and 3 - 4 + 3 = 2, so
// the result is -2.
int opener(const std::vector<MoveChooser::Component>& parts, std::map<std::string, int>& memo)
{
    if (parts.empty()) return 0;
    std::vector<std::string> sigs;
    for (auto& p : parts) sigs.push_back(signature(p));
    // Sorted so that the same parts in another order find the same memo entry.
    std::vector<std::string> sorted = sigs;
    std::sort(sorted.begin(), sorted.end());
    std::string key;
    for (auto& s : sorted) key += s + "|";
    if (auto it = memo.find(key); it != memo.end()) return it->second;
    int best = INT_MIN;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i; ++j) seen = seen || sigs[j] == sigs[i];
        if (seen) continue;
        std::vector<MoveChooser::Component> rest = parts;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        const int r = opener(rest, memo);
        int answer = INT_MAX;
        // The opener also chooses where to open, so the lowest answer over the choices counts.
        for (std::size_t f = 0; f < choicesOf(parts[i]); ++f) answer = std::min(answer, answerValue(parts[i], f, r));
        best = std::max(best, -answer);
    }
    memo[key] = best;
    return best;
}

}  // namespace

ExactSolver& MoveChooserTables::exact()
{
    if (!m_exact) m_exact = std::make_unique<ExactSolver>();
    return *m_exact;
}

Nimstring& MoveChooserTables::nimbers()
{
    if (!m_nimbers) m_nimbers = std::make_unique<Nimstring>();
    return *m_nimbers;
}

std::size_t MoveChooserTables::bytes() const
{
    return (m_exact ? m_exact->tableBytes() : 0) + (m_nimbers ? m_nimbers->memoBytes() : 0);
}

void MoveChooserTables::newMatch()
{
    if (m_exact) m_exact->newMatch();
}

MoveChooser::MoveChooser(Level level, Random random, int exactLines)
    : MoveChooser(level, std::move(random), exactLines, Budgets{})
{
}

MoveChooser::MoveChooser(Level level, Random random, int exactLines, Budgets budgets, std::shared_ptr<Tables> tables)
    : m_level(level), m_random(std::move(random)), m_exactLines(exactLines), m_budgets(budgets), m_tables(std::move(tables))
{
    if (!m_tables) m_tables = std::make_shared<Tables>();
}

int MoveChooser::choose(const SearchBoard& board)
{
    begin(board);
    while (!step()) {
    }
    return line();
}

void MoveChooser::begin(const SearchBoard& board)
{
    m_work.board = board;
    m_work.line = -1;
    m_work.stage = Stage::Done;
    m_work.options.clear();
    m_work.nimberSpent = 0;
    m_work.exactAfter = false;
    if (board.over()) return;
    if (m_level == Level::Easy) {
        m_work.line = easy(board);
        return;
    }
    if (m_level != Level::Expert) {
        const int rules = simpleRules(board);
        // The endgame: every line hands something over, so the chains decide. Played
        // exactly, with what each box is worth.
        if (board.freeLines() > kHardExactLines && anySafeLine(board)) {
            m_work.line = rules;
            return;
        }
        startExact(m_budgets.hard, rules);
        return;
    }
    m_work.exactAfter = board.freeLines() <= m_exactLines;
    bool needNimbers = false;
    const int quick = controlWithoutNimbers(board, m_work.options, needNimbers);
    if (!needNimbers) {
        m_work.line = quick >= 0 ? quick : controlPick(board, m_work.options, true);
        if (m_work.exactAfter) startExact(m_budgets.expert, m_work.line);
        return;
    }
    m_work.stage = Stage::Nimbers;
    m_work.nimberBudget = m_work.exactAfter ? m_budgets.nimberBeforeExact : m_budgets.nimber;
}

void MoveChooser::startExact(std::uint64_t positions, int fallback)
{
    m_work.line = fallback;
    m_work.stage = Stage::Exact;
    m_tables->exact().begin(m_work.board, positions, fallback);
}

bool MoveChooser::step()
{
    switch (m_work.stage) {
    case Stage::Done: return true;
    case Stage::Nimbers: {
        // A slice of the nimbers: the memo keeps what earlier slices worked out, so each
        // goes on where the last stopped.
        const std::size_t slice = std::min(kPartsPerStep, m_work.nimberBudget - m_work.nimberSpent);
        Nimstring& nim = m_tables->nimbers();
        m_work.options = nim.options(m_work.board, slice, m_work.options);
        m_work.nimberSpent += std::min(nim.worked(), slice);
        bool unknown = false;
        for (const auto& o : m_work.options) unknown = unknown || (o.safe && o.nimber == Nimstring::kUnknown);
        if (unknown && m_work.nimberSpent < m_work.nimberBudget) return false;
        m_work.line = controlPick(m_work.board, m_work.options, true);
        if (m_work.exactAfter) {
            startExact(m_budgets.expert, m_work.line);
            return false;
        }
        m_work.stage = Stage::Done;
        return true;
    }
    case Stage::Exact: {
        ExactSolver& exact = m_tables->exact();
        if (!exact.step(kPositionsPerStep)) return false;
        m_work.line = exact.result().line;
        m_work.stage = Stage::Done;
        return true;
    }
    }
    return true;
}

int MoveChooser::pick(const std::vector<int>& lines)
{
    if (lines.empty()) return -1;
    const int n = static_cast<int>(lines.size());
    // The clamp keeps an out-of-range random result from reading past the list.
    const int i = std::clamp(m_random ? m_random(n) : 0, 0, n - 1);
    return lines[static_cast<std::size_t>(i)];
}

int MoveChooser::easy(const SearchBoard& board)
{
    std::vector<int> keep, all;
    for (int l = 0; l < SearchBoard::kLines; ++l) {
        if (board.drawn(l)) continue;
        all.push_back(l);
        if (!board.givesBox(l)) keep.push_back(l);
    }
    return pick(keep.empty() ? all : keep);
}

// Returns -1 when no free line avoids both closing a box and giving one away; hard takes that as
// the sign that chains must be opened.
int MoveChooser::safeLine(const SearchBoard& board)
{
    std::vector<int> safe;
    for (int l = 0; l < SearchBoard::kLines; ++l)
        if (!board.drawn(l) && board.closes(l) == 0 && !board.givesBox(l)) safe.push_back(l);
    return pick(safe);
}

namespace {

// Capturable when the walk meets a second box with three sides, as in an opened loop; Open when it
// stops anywhere else.
enum class RunEnd { Open, Capturable };

// Boxes the side to move can take one after another, starting at a box with three sides.
struct Run {
    std::vector<int> boxes;
    int takeLine = -1;  // the line that takes the first box
    int farLine = -1;   // the line leading out past the last box
    RunEnd end = RunEnd::Open;
    int worth = 0;
};

// Follows the free lines from box to box. Boxes with 3, 2, 2 and 1 sides in a row give a run of
// the first three, with farLine between the third and the fourth.
Run runFrom(const SearchBoard& board, int start)
{
    Run run;
    run.boxes.push_back(start);
    int cur = start, came = -1;
    for (;;) {
        int next = -1;
        for (auto l : SearchBoard::linesOf(cur))
            if (!board.drawn(l) && l != came) {
                next = l;
                break;
            }
        if (next < 0) break;
        if (run.takeLine < 0) run.takeLine = next;
        run.farLine = next;
        const int nb = across(next, cur);
        if (nb == SearchBoard::kNoBox) break;
        // The shared line is the only one this neighbour still lacks, so drawing it closes both
        // boxes and the run ends here.
        if (board.sides(nb) == 3) {
            run.boxes.push_back(nb);
            run.end = RunEnd::Capturable;
            break;
        }
        // A box with fewer than two sides cannot be closed by walking on into it, and a box
        // already in the run would send the walk round for ever.
        if (board.sides(nb) != 2 || std::find(run.boxes.begin(), run.boxes.end(), nb) != run.boxes.end()) break;
        run.boxes.push_back(nb);
        came = next;
        cur = nb;
    }
    for (int b : run.boxes) run.worth += board.value(b);
    return run;
}

// Whether the side taking this run could hand its last boxes back and keep control: two
// boxes at the end of a chain, or the last four of an opened loop.
bool decisionPoint(const Run& run)
{
    // Longer runs are taken a line at a time until they shrink to this size, since capture looks
    // at the board afresh on each call: an open run of five is decided once three boxes are gone.
    return run.end == RunEnd::Open ? run.boxes.size() == 2 && run.farLine >= 0 : run.boxes.size() == 4;
}

}  // namespace

int MoveChooser::capture(const SearchBoard& board, bool safeLeft)
{
    std::vector<Run> runs;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b)
        if (board.sides(b) == 3) runs.push_back(runFrom(board, b));
    if (runs.empty()) return -1;
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.worth > b.worth; });
    // While safe lines remain nobody has to open a chain, so boxes are taken only for their worth;
    // -1 leaves a run worth nothing or less and lets hard play the safe line.
    if (safeLeft) return runs.front().worth > 0 ? runs.front().takeLine : -1;

    for (const Run& r : runs)
        if (!decisionPoint(r)) return r.takeLine;
    const Run& run = runs.front();
    for (const Run& r : runs) {
        // An opened loop is found from both its ends, as the same boxes in opposite order; sorting
        // makes the two count as one run.
        std::vector<int> a = r.boxes, b = run.boxes;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) return run.takeLine;  // several runs left: take one before deciding
    }
    const int rest = openerValue(components(board, run.boxes));
    const int takeAll = run.worth + rest;
    // The other side gains the run and must then open the rest. A run worth 2 with rest -3 gives
    // -1 for taking all and 1 for handing back, so it is handed back; a tie takes the boxes.
    const int handBack = -run.worth - rest;
    if (handBack <= takeAll) return run.takeLine;
    if (run.end == RunEnd::Open) return run.farLine;
    // The middle line of the four splits them into two pairs, each closed by a single line.
    return sharedLine(run.boxes[1], run.boxes[2]);
}

// Groups the untaken boxes, leaving out `without`, by the undrawn lines between them, and lists
// each group in walking order, which answerValue needs to know which boxes come last.
std::vector<MoveChooser::Component> MoveChooser::components(const SearchBoard& board, const std::vector<int>& without)
{
    std::vector<char> out(SearchBoard::kBoxCount, 0);
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) out[static_cast<std::size_t>(b)] = board.taken(b);
    for (int b : without) out[static_cast<std::size_t>(b)] = 1;
    auto linked = [&](int b) {
        std::vector<int> n;
        for (auto l : SearchBoard::linesOf(b)) {
            if (board.drawn(l)) continue;
            const int o = across(l, b);
            if (o != SearchBoard::kNoBox && !out[static_cast<std::size_t>(o)]) n.push_back(o);
        }
        return n;
    };
    std::vector<Component> parts;
    std::vector<char> seen(SearchBoard::kBoxCount, 0);
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) {
        if (out[static_cast<std::size_t>(b)] || seen[static_cast<std::size_t>(b)]) continue;
        std::vector<int> group{b};
        seen[static_cast<std::size_t>(b)] = 1;
        // An index loop, because the group grows while it is being read.
        for (std::size_t i = 0; i < group.size(); ++i)
            for (int o : linked(group[i]))
                if (!seen[static_cast<std::size_t>(o)]) {
                    seen[static_cast<std::size_t>(o)] = 1;
                    group.push_back(o);
                }
        Component part;
        // A loop needs at least four boxes, each with two drawn sides and two neighbours in the
        // group; the check below clears the flag otherwise.
        part.loop = group.size() >= 4;
        int startBox = group[0];
        std::size_t fewest = 5;
        for (int g : group) {
            const auto n = linked(g).size();
            if (n != 2 || 4 - board.sides(g) != 2) part.loop = false;
            // Starting at the box with the fewest neighbours puts a chain's end first.
            if (n < fewest) {
                fewest = n;
                startBox = g;
            }
        }
        // Walk along the chain (or round the loop) from one end.
        std::vector<char> walked(SearchBoard::kBoxCount, 0);
        std::vector<int> order{startBox};
        walked[static_cast<std::size_t>(startBox)] = 1;
        for (std::size_t i = 0; i < order.size() && order.size() < group.size(); ++i)
            for (int o : linked(order[i]))
                if (!walked[static_cast<std::size_t>(o)]) {
                    walked[static_cast<std::size_t>(o)] = 1;
                    order.push_back(o);
                    // Follows one neighbour only; adding both would mix the two directions round a
                    // loop.
                    break;
                }
        // Where a group branches the walk misses some boxes; they are added at the end so that
        // their values still count.
        for (int g : group)
            if (!walked[static_cast<std::size_t>(g)]) order.push_back(g);
        part.boxes = order;
        for (int g : order) part.values.push_back(board.value(g));
        parts.push_back(std::move(part));
    }
    return parts;
}

int MoveChooser::openerValue(const std::vector<Component>& parts)
{
    std::map<std::string, int> memo;
    return opener(parts, memo);
}

// Makes the same choice as opener, but remembers which part and which end or loop box won, and
// turns that into a line to draw.
int MoveChooser::openComponent(const SearchBoard& board)
{
    const auto parts = components(board, {});
    std::map<std::string, int> memo;
    int bestPart = -1, bestFirst = 0, bestValue = INT_MIN;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<Component> rest = parts;
        rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
        const int r = opener(rest, memo);
        for (std::size_t f = 0; f < choicesOf(parts[i]); ++f) {
            const int v = -answerValue(parts[i], f, r);
            if (v > bestValue) {
                bestValue = v;
                bestPart = static_cast<int>(i);
                bestFirst = static_cast<int>(f);
            }
        }
    }
    if (bestPart < 0) return easy(board);
    const Component& part = parts[static_cast<std::size_t>(bestPart)];
    const auto& boxes = part.boxes;
    const std::size_t n = boxes.size();
    auto anyFree = [&](int b) {
        for (auto l : SearchBoard::linesOf(b))
            if (!board.drawn(l)) return static_cast<int>(l);
        return -1;
    };
    if (n == 1) return anyFree(boxes[0]);
    if (n == 2) {
        // The middle line leaves each box to be taken on its own. An outer line would let the
        // other side take neither and hand both back.
        const int mid = sharedLine(boxes[0], boxes[1]);
        return mid >= 0 && !board.drawn(mid) ? mid : anyFree(boxes[0]);
    }
    if (part.loop) {
        // The four boxes handed back start at bestFirst; open across from them.
        const std::size_t a = (static_cast<std::size_t>(bestFirst) + 4 + (n - 4) / 2) % n;
        const int l = sharedLine(boxes[(a + n - 1) % n], boxes[a]);
        return l >= 0 && !board.drawn(l) ? l : anyFree(boxes[0]);
    }
    // A chain opened at the end where the taking starts: its line leading out of the chain.
    const int end = bestFirst == 0 ? boxes.front() : boxes.back();
    const int inner = bestFirst == 0 ? boxes[1] : boxes[n - 2];
    for (auto l : SearchBoard::linesOf(end))
        if (!board.drawn(l) && across(l, end) != inner) return l;
    // Reached when the end box has no free line except the one to its neighbour.
    const int l = sharedLine(end, inner);
    return l >= 0 && !board.drawn(l) ? l : anyFree(end);
}

int MoveChooser::simpleRules(const SearchBoard& board)
{
    const int safe = safeLine(board);
    bool canTake = false;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) canTake = canTake || board.sides(b) == 3;
    if (canTake) {
        const int line = capture(board, safe >= 0);
        if (line >= 0) return line;
    }
    if (safe >= 0) return safe;
    return openComponent(board);
}

ExactSolver& MoveChooser::solver()
{
    return m_tables->exact();
}

void MoveChooser::newMatch()
{
    m_tables->newMatch();
}

namespace {

bool anySafeLine(const SearchBoard& board)
{
    for (int l = 0; l < SearchBoard::kLines; ++l)
        if (!board.drawn(l) && board.closes(l) == 0 && !board.givesBox(l)) return true;
    return false;
}

// Long chains as they stand: parts of three boxes or more, none of which has a line left
// to draw safely.
int longChains(const SearchBoard& board)
{
    int n = 0;
    for (const auto& part : MoveChooser::components(board, {})) {
        if (part.loop || part.boxes.size() < 3) continue;
        bool formed = true;
        for (int b : part.boxes) formed = formed && board.sides(b) >= 2;
        n += formed;
    }
    return n;
}

int openBoxes(const SearchBoard& board)
{
    int n = 0;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) n += !board.taken(b);
    return n;
}

}  // namespace

int MoveChooser::hard(const SearchBoard& board)
{
    if (m_level != Level::Hard) return MoveChooser(Level::Hard, m_random, m_exactLines, m_budgets, m_tables).choose(board);
    return choose(board);
}

int MoveChooser::controlWithoutNimbers(const SearchBoard& board, std::vector<Nimstring::Option>& unknown, bool& needNimbers)
{
    needNimbers = false;
    unknown.clear();
    bool canTake = false;
    for (int b = 0; b < SearchBoard::kBoxCount; ++b) canTake = canTake || board.sides(b) == 3;
    const bool safeLeft = anySafeLine(board);
    if (canTake) {
        const int line = capture(board, safeLeft);
        if (line >= 0) return line;
    }
    if (!safeLeft) return openComponent(board);
    if (board.freeLines() <= kNimberLines) {
        needNimbers = true;
        return -1;
    }
    for (int l = 0; l < SearchBoard::kLines; ++l)
        if (!board.drawn(l) && board.closes(l) == 0 && !board.givesBox(l)) unknown.push_back({l, Nimstring::kUnknown, 0, true});
    return -1;
}

int MoveChooser::control(const SearchBoard& board, std::chrono::microseconds nimberLimit, bool sacrifices)
{
    std::vector<Nimstring::Option> options;
    bool needNimbers = false;
    const int quick = controlWithoutNimbers(board, options, needNimbers);
    if (quick >= 0) return quick;
    if (needNimbers) options = m_tables->nimbers().options(board, nimberLimit);
    return controlPick(board, options, sacrifices);
}

bool MoveChooser::valuesGiveUpControl(const SearchBoard& board) const
{
    if (!m_budgets.valuesInControl || board.freeLines() > kNimberLines || !boxValuesDiffer(board)) return false;
    return controlWorthOf(board, kControlPlayouts).valuesFlipControl(kControlMargin);
}

int MoveChooser::controlPick(const SearchBoard& board, const std::vector<Nimstring::Option>& options, bool sacrifices)
{
    std::vector<int> winning, unknown, other;
    const Nimstring::Option* sacrifice = nullptr;
    for (const auto& o : options) {
        if (o.safe) {
            if (o.nimber == 0) winning.push_back(o.line);
            else if (o.nimber == Nimstring::kUnknown) unknown.push_back(o.line);
            else if (o.nimber != Nimstring::kLoony) other.push_back(o.line);
        } else if (o.nimber == 0 && (!sacrifice || o.handed < sacrifice->handed)) {
            sacrifice = &o;
        }
    }
    // With the boxes' real worth the side in control may come out behind (a bomb in a long
    // chain, power boxes in the short ones): then the fight for control is not worth
    // winning, and the lines that leave the other side a position it can win are played
    // instead. Asked only where there is a choice to make.
    const bool choice = (!winning.empty() && !other.empty()) || (sacrifice && winning.empty() && unknown.empty()) ||
                        unknown.size() > 1;
    const bool giveUp = choice && valuesGiveUpControl(board);
    if (!winning.empty()) return pick(giveUp && !other.empty() ? other : winning);
    // Control won by handing over a box: worth it for a plain box at most, and a bargain
    // when the box handed over is the bomb (the other side's -1). Box values decide here.
    if (sacrifices && sacrifice && unknown.empty() && sacrifice->handed <= 1 && !giveUp) return sacrifice->line;
    if (!unknown.empty()) {
        // Past the budget: the long-chain rule. The side to move loses control when the
        // lines still to be drawn without taking a box come out odd for it: free lines,
        // less open boxes, plus long chains, less one, odd after our line is good for us
        // (even, when the box values make control not worth having).
        std::vector<int> parity;
        for (int l : unknown) {
            SearchBoard after = board;
            after.play(l);
            const int rest = after.freeLines() - openBoxes(after) + longChains(after) - 1;
            if ((rest % 2 != 0) != giveUp) parity.push_back(l);
        }
        return pick(parity.empty() ? unknown : parity);
    }
    // Control is lost as far as strings and coins go: keep the position as long as
    // possible and hope for a mistake.
    if (!other.empty()) return pick(other);
    return simpleRules(board);
}

int MoveChooser::expert(const SearchBoard& board)
{
    if (m_level != Level::Expert) return MoveChooser(Level::Expert, m_random, m_exactLines, m_budgets, m_tables).choose(board);
    return choose(board);
}
