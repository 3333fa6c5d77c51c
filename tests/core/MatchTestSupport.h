#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ai/opponent/Opponent.h"
#include "core/match/GameHandler.h"
#include "core/board/Tavo_Array.h"
#include "core/match/TimeManager.h"
#include "core/match/TouchHandler.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "common/Constant.h"
#include "support/HeadlessHost.h"

using Cell = std::pair<int, int>;

// The cell of a horizontal ('H') or vertical ('V') line.
inline std::int32_t& lineCell(Board& board, char kind, int r, int c)
{
    return kind == 'H' ? board.LineH[r][c] : board.LineV[r][c];
}

inline std::string cellName(const char* kind, int r, int c)
{
    return std::string(kind) + "_" + std::to_string(r) + "_" + std::to_string(c);
}

// Draws every side of box (r, c) except the ones listed ("top", "left", "bottom", "right").
inline void drawSidesExcept(Board& board, int r, int c, std::vector<std::string> missing)
{
    auto keep = [&](const char* side) { return std::find(missing.begin(), missing.end(), side) == missing.end(); };
    if (keep("top")) board.LineH[r][c] = 2;
    if (keep("left")) board.LineV[r][c] = 2;
    if (keep("bottom")) board.LineH[r + 1][c] = 2;
    if (keep("right")) board.LineV[r][c + 1] = 2;
}

inline int takenBoxes(const Board& board)
{
    int n = 0;
    for (auto& row : board.Box)
        for (int v : row) n += v == 1;
    return n;
}

inline int drawnLines(const Board& board)
{
    int n = 0;
    for (auto& row : board.LineV)
        for (int v : row) n += v != 0;
    for (auto& row : board.LineH)
        for (int v : row) n += v != 0;
    return n;
}

// The offline match screen on the headless host, started and one frame old.
struct MatchScreen : ::testing::Test {
    explicit MatchScreen(std::uint64_t seed = 1) : host(seed) {}

    HeadlessHost host;
    Tavo_Array& tavo = host.world.records.offline;
    Tavo_Array_Multiplayer& online = host.world.records.online;
    Constant& constant = host.world.constant;

    void SetUp() override { constant.Sound = true; }

    void start(int multi = 2)
    {
        host.settings.setInt("Multi", multi);
        ASSERT_TRUE(host.engine.loadSceneNow("SampleScene"));
        host.frames(1);
        host.settings.clearWrites();
    }

    GameHandler& game() { return *host.engine.scene().findComponent<GameHandler>(); }
    Opponent& computer() { return *host.engine.scene().findComponent<Opponent>(); }
    TouchHandler& touch() { return *host.engine.scene().findComponent<TouchHandler>(); }
    TimeManager& timer() { return *host.engine.scene().findComponent<TimeManager>(); }
    Image& image(const std::string& name) { return *host.findAs<Image>(name); }
    Image& box(int r, int c) { return image(cellName("Box", r, c)); }
    std::string text(const std::string& name) { return host.findAs<Text>(name)->text; }
    float bar1() { return timer().Fillbar_Player1->fillAmount(); }
    float bar2() { return timer().Fillbar_Player2->fillAmount(); }
    int plays(const std::string& clip) { return host.audio.playCount(clip); }

    // Lays the special boxes out by hand: every other box plain, the markers moved onto the
    // listed boxes in row-major order, so the first of them is the bomb.
    void placeSpecials(std::vector<Cell> specials)
    {
        for (auto& row : tavo.Box)
            for (auto& v : row) v = 0;
        std::sort(specials.begin(), specials.end());
        for (std::size_t i = 0; i < specials.size(); ++i) {
            auto [r, c] = specials[i];
            tavo.Box[r][c] = i == 0 ? 2 : 3;
            Image& marker = image("Power_" + std::to_string(i));
            marker.setWorldPosition(box(r, c).worldPosition());
            marker.setActive(true);
        }
        tavo.pCount = static_cast<int>(specials.size());
    }

    // The four specials in the bottom row, out of the way of the fixtures above them.
    void specialsOutOfTheWay() { placeSpecials({{4, 0}, {4, 1}, {4, 3}, {4, 4}}); }

    // The player's turn comes when the computer hands it back; the first free line in
    // scan order is tapped through the real input path.
    bool tapFirstFreeLine()
    {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (tavo.LineH[r][c] == 0) return host.tap(cellName("LineH", r, c));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                if (tavo.LineV[r][c] == 0) return host.tap(cellName("LineV", r, c));
        return false;
    }
};
