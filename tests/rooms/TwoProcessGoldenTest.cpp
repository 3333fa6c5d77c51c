#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/board/Board.h"
#include "core/board/BoardRules.h"
#include "platform/TempDir.h"
#include "support/GameProcess.h"
#include "support/Screenshots.h"
#include "support/TestServer.h"

// One whole online match between two game processes, played move for move the same way every
// time, held against references kept in tests/golden/online/: the order of the lines and who
// drew each, both phones' scores before every move and at the end, the board as each phone
// shows it at fixed moments (its lines, boxes, markers and badges) and both result screens.
//
// The moves are every line in reading order, the horizontal rows first. Which phone draws a
// line follows from the rules (a line that closes a box keeps the turn), so each phone's script
// knows its own moves beforehand: it waits until its turn's highlight shows, taps its line and
// waits for the line to be drawn and the turn to be decided. Nothing hangs on the timing of the
// two processes, so a rerun plays the same match. A reference is refreshed on purpose only:
// run the test, then copy what it wrote into tests/golden/online/.
namespace {

namespace fs = std::filesystem;

struct Move {
    std::string line;  // the line control's name
    int phone = 0;     // 0: the room master ("one"), 1: the other phone ("two")
};

// Every line in reading order, with the phone that draws it. The room master draws first.
std::vector<Move> matchMoves()
{
    std::vector<Move> moves;
    Board board;
    int mover = 0;
    auto play = [&](Line line, const std::string& name) {
        const bool took = boxesClosedBy(board, line) > 0;
        lineValue(board, line) = 2;
        moves.push_back({name, mover});
        if (!took) mover = 1 - mover;
    };
    for (int r = 0; r < Board::kDots; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            play({LineKind::Horizontal, r, c}, "LineH_" + std::to_string(r) + "_" + std::to_string(c));
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kDots; ++c)
            play({LineKind::Vertical, r, c}, "LineV_" + std::to_string(r) + "_" + std::to_string(c));
    return moves;
}

const char* kPhones[] = {"one", "two"};

// The moves after which a phone takes a picture of its board: its first own moves from the
// 20th and the 40th on, and its last. Each is taken 2.5 s after the tap, when the line shows,
// its boxes have their pictures and badges, and the line's flame has run a known time.
std::vector<std::size_t> shotMoves(const std::vector<Move>& moves, int phone)
{
    std::vector<std::size_t> shots;
    for (std::size_t from : {std::size_t{20}, std::size_t{40}})
        for (std::size_t k = from; k < moves.size(); ++k)
            if (moves[k].phone == phone) {
                shots.push_back(k);
                break;
            }
    for (std::size_t k = moves.size(); k-- > 0;)
        if (moves[k].phone == phone) {
            if (shots.empty() || shots.back() != k) shots.push_back(k);
            break;
        }
    return shots;
}

std::string shotName(int phone, std::size_t move)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-move-%02zu.png", kPhones[phone], move + 1);
    return name;
}

std::string resultName(int phone)
{
    return std::string(kPhones[phone]) + "-result.png";
}

std::string phoneScript(const std::vector<Move>& moves, int phone, const fs::path& dir)
{
    const auto shots = shotMoves(moves, phone);
    std::ostringstream s;
    // The room master is on the match screen before the other phone has arrived: a tap then
    // would only wait as a request. Each starts once the opponent's name is on its card
    // (a joining phone is named P and its seed).
    s << "wait-scene Multiplayer 30\nwait-text OppName P" << 31 + (1 - phone) << " 60\n";
    for (std::size_t k = 0; k < moves.size(); ++k) {
        if (moves[k].phone != phone) continue;
        // The highlight shows on this phone's turn; both cards' scores are final by then.
        s << "wait-active SelBgP1 60\nprint ScoreP1\nprint ScoreP2\ntap " << moves[k].line << "\n";
        // The line shows after 1 s and the turn is decided 2 s later.
        // Where the line's flame is: it runs a loop begun when the last line of its
        // orientation showed, which may be the other phone's, at a time the network chose.
        if (std::find(shots.begin(), shots.end(), k) != shots.end())
            s << "wait 2.5\nshot " << (dir / shotName(phone, k)).string() << "\nwhere "
              << (moves[k].line.starts_with("LineV") ? "FireV" : "FireH") << "\nwait 0.7\n";
        else
            s << "wait 3.2\n";
    }
    s << "wait-scene GameOver 300\nwait 0.5\nprint YourScore\nprint OppScore\nprint EndReason\nshot "
      << (dir / resultName(phone)).string() << "\nquit\n";
    return s.str();
}

// The NAME=value lines a script printed, in order.
std::vector<std::pair<std::string, std::string>> printedLines(const std::string& output)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (auto eq = line.find('='); eq != std::string::npos && line.substr(0, eq).find(' ') == std::string::npos)
            out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    return out;
}

// The match as text: one line a move (its number, the line, the phone that drew it and the
// scores that phone showed just before, its own first), then each phone's result screen.
std::string matchLog(const std::vector<Move>& moves, const GameRun runs[2])
{
    std::vector<std::pair<std::string, std::string>> printed[2];
    for (int p = 0; p < 2; ++p)
        for (auto& line : printedLines(runs[p].output))
            if (!line.first.starts_with("Fire")) printed[p].push_back(std::move(line));
    std::size_t next[2] = {0, 0};
    auto take = [&](int phone, const std::string& name) {
        auto& lines = printed[phone];
        if (next[phone] >= lines.size() || lines[next[phone]].first != name) return std::string("?");
        return lines[next[phone]++].second;
    };
    std::ostringstream log;
    for (std::size_t k = 0; k < moves.size(); ++k) {
        const int p = moves[k].phone;
        const std::string own = take(p, "ScoreP1");
        const std::string opp = take(p, "ScoreP2");
        log << k + 1 << " " << moves[k].line << " by " << kPhones[p] << " at " << own << ":" << opp << "\n";
    }
    for (int p = 0; p < 2; ++p) {
        const std::string your = take(p, "YourScore");
        const std::string opp = take(p, "OppScore");
        const std::string why = take(p, "EndReason");
        log << kPhones[p] << " result " << your << ":" << opp << " '" << why << "'\n";
    }
    return log.str();
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The flames' rectangles that a phone's script printed, in the order of its board pictures,
// each widened to whole pixels and a pixel more on every side.
std::vector<PixelArea> flames(const std::string& output)
{
    std::vector<PixelArea> out;
    for (const auto& [name, rect] : printedLines(output)) {
        if (!name.starts_with("Fire")) continue;
        float x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(rect.c_str(), "%f,%f,%f,%f", &x, &y, &w, &h) != 4) continue;
        const int left = static_cast<int>(x) - 1, top = static_cast<int>(y) - 1;
        out.push_back({left, top, static_cast<int>(x + w) + 2 - left, static_cast<int>(y + h) + 2 - top});
    }
    return out;
}

// The board on the match screen, in screenshot pixels: the cards above it carry running
// clocks that no two runs stop at the same pixel.
constexpr PixelArea kBoard{20, 398, 680, 680};

class TwoProcessGolden : public ::testing::Test {
protected:
    TestServer server;
    // One folder per run, kept when something differed: other builds on the machine may be
    // playing this match at the same time.
    const fs::path dir = fs::path(::testing::TempDir()) / ("tavo-online-golden-" + std::to_string(::getpid()));
    void SetUp() override
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    std::future<GameRun> start(int phone, const std::string& script)
    {
        const std::string name = kPhones[phone];
        const auto data = dir / name;
        fs::create_directories(data);
        TempDir::writeFile(data / "deployment.json", "{\"rooms\": {\"address\": \"ws://127.0.0.1:" +
                                                         std::to_string(server.port()) +
                                                         "\", \"region\": \"test\"}}\n");
        TempDir::writeFile(dir / (name + ".tavo"), script);
        const std::string args = "--headless --seed " + std::to_string(31 + phone) + " --data-dir '" + data.string() +
                                 "' --join-room golden --speed 10 --script '" + (dir / (name + ".tavo")).string() + "'";
        return std::async(std::launch::async, [args] { return runGameBinary(args); });
    }

    // Waits until the first phone has made the room, so that it is the room master.
    bool roomMade()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            for (const auto& line : server.logLines())
                if (line.find("created room golden") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

TEST_F(TwoProcessGolden, AWholeOnlineMatchLooksAndScoresAsItsReference)
{
    const auto moves = matchMoves();
    ASSERT_EQ(moves.size(), 60u);
    const fs::path out = dir / "shots";
    fs::create_directories(out);
    auto one = start(0, phoneScript(moves, 0, out));
    ASSERT_TRUE(roomMade()) << "the first phone never made the room";
    auto two = start(1, phoneScript(moves, 1, out));
    const GameRun runs[2] = {one.get(), two.get()};
    for (int p = 0; p < 2; ++p) TempDir::writeFile(out / (std::string(kPhones[p]) + ".out"), runs[p].output);
    ASSERT_EQ(runs[0].exitCode, 0) << runs[0].output;
    ASSERT_EQ(runs[1].exitCode, 0) << runs[1].output;

    const fs::path golden = fs::path(TAVO_SOURCE_DIR) / "tests" / "golden" / "online";
    const std::string log = matchLog(moves, runs);
    TempDir::writeFile(out / "moves.txt", log);
    EXPECT_EQ(log, readText(golden / "moves.txt")) << "the match differs from its reference; see " << out;

    struct Shot {
        std::string name;
        bool boardOnly = false;
        PixelArea flame;
    };
    std::vector<Shot> shots;
    for (int p = 0; p < 2; ++p) {
        const auto where = flames(runs[p].output);
        const auto at = shotMoves(moves, p);
        ASSERT_EQ(where.size(), at.size()) << runs[p].output;
        for (std::size_t i = 0; i < at.size(); ++i) shots.push_back({shotName(p, at[i]), true, where[i]});
        shots.push_back({resultName(p), false, {}});
    }
    for (const Shot& shot : shots) {
        auto actual = readScreenshot(out / shot.name);
        auto expected = readScreenshot(golden / shot.name);
        ASSERT_TRUE(actual) << shot.name << " was not written";
        ASSERT_TRUE(expected) << shot.name << " has no reference in " << golden;
        const long differing = shot.boardOnly ? differingPixels(*actual, *expected, kBoard, {shot.flame})
                                              : differingPixels(*actual, *expected);
        EXPECT_EQ(differing, 0) << shot.name << " differs from its reference; see " << out / shot.name;
    }
    // Kept for a look (or a refresh of the references) when something differed.
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
