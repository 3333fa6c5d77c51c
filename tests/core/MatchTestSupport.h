#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ai/Opponent.h"
#include "core/GameHandler.h"
#include "core/Tavo_Array.h"
#include "core/TimeManager.h"
#include "core/TouchHandler.h"
#include "online/Tavo_Array_Multiplayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "shell/Constant.h"
#include "support/HeadlessHost.h"

using Cell = std::pair<int, int>;

// The process-wide records and switches as a freshly started app has them.
inline void resetProcessState()
{
    auto clear = [](auto& grid) {
        for (auto& row : grid)
            for (auto& v : row) v = 0;
    };
    clear(Tavo_Array::LineV);
    clear(Tavo_Array::LineH);
    clear(Tavo_Array::Box);
    Tavo_Array::drawLineV = Tavo_Array::drawLineH = Tavo_Array::isClick = false;
    Tavo_Array::pCount = Tavo_Array::score1 = Tavo_Array::score2 = 0;
    Tavo_Array::mTurn = PlayerTurn::player1;

    using M = Tavo_Array_Multiplayer;
    clear(M::LineV);
    clear(M::LineH);
    clear(M::Box);
    M::drawLineV = M::drawLineH = M::isClick = M::isFirst = false;
    M::pCount = M::score1 = M::score2 = M::sendAscliData = M::chatID = M::oppChatID = 0;
    M::time_player1 = 1.0f;
    M::Pid.clear();
    M::oppId.clear();
    M::mTurn = PlayerTurn::player1;

    Constant::Sound = false;
    Constant::Music = false;
}

// The cell of a horizontal ('H') or vertical ('V') line.
inline std::int32_t& lineCell(char kind, int r, int c)
{
    return kind == 'H' ? Tavo_Array::LineH[r][c] : Tavo_Array::LineV[r][c];
}

inline std::string cellName(const char* kind, int r, int c)
{
    return std::string(kind) + "_" + std::to_string(r) + "_" + std::to_string(c);
}

// Draws every side of box (r, c) except the ones listed ("top", "left", "bottom", "right").
inline void drawSidesExcept(int r, int c, std::vector<std::string> missing)
{
    auto keep = [&](const char* side) { return std::find(missing.begin(), missing.end(), side) == missing.end(); };
    if (keep("top")) Tavo_Array::LineH[r][c] = 2;
    if (keep("left")) Tavo_Array::LineV[r][c] = 2;
    if (keep("bottom")) Tavo_Array::LineH[r + 1][c] = 2;
    if (keep("right")) Tavo_Array::LineV[r][c + 1] = 2;
}

inline int takenBoxes()
{
    int n = 0;
    for (auto& row : Tavo_Array::Box)
        for (int v : row) n += v == 1;
    return n;
}

inline int drawnLines()
{
    int n = 0;
    for (auto& row : Tavo_Array::LineV)
        for (int v : row) n += v != 0;
    for (auto& row : Tavo_Array::LineH)
        for (int v : row) n += v != 0;
    return n;
}

// The offline match screen on the headless host, started and one frame old.
struct MatchScreen : ::testing::Test {
    explicit MatchScreen(std::uint64_t seed = 1) : host(seed) {}

    HeadlessHost host;

    void SetUp() override
    {
        resetProcessState();
        Constant::Sound = true;
    }
    void TearDown() override { resetProcessState(); }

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
        for (auto& row : Tavo_Array::Box)
            for (auto& v : row) v = 0;
        std::sort(specials.begin(), specials.end());
        for (std::size_t i = 0; i < specials.size(); ++i) {
            auto [r, c] = specials[i];
            Tavo_Array::Box[r][c] = i == 0 ? 2 : 3;
            Image& marker = image("Power_" + std::to_string(i));
            marker.setWorldPosition(box(r, c).worldPosition());
            marker.setActive(true);
        }
        Tavo_Array::pCount = static_cast<int>(specials.size());
    }

    // The four specials in the bottom row, out of the way of the fixtures above them.
    void specialsOutOfTheWay() { placeSpecials({{4, 0}, {4, 1}, {4, 3}, {4, 4}}); }

    // The player's turn comes when the computer hands it back; the first free line in
    // scan order is tapped through the real input path.
    bool tapFirstFreeLine()
    {
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if (Tavo_Array::LineH[r][c] == 0) return host.tap(cellName("LineH", r, c));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                if (Tavo_Array::LineV[r][c] == 0) return host.tap(cellName("LineV", r, c));
        return false;
    }
};
