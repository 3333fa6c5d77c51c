#include "ai/opponent/Opponent.h"

#include <algorithm>
#include <charconv>

#include "ai/search/MoveChooser.h"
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

namespace {

constexpr int kBoxTexts = 36;

std::string boxText(int row, int col)
{
    return std::to_string(row) + "," + std::to_string(col);
}

// Reads the decimal numbers of a text such as "2,3" or "1,2,3"; false unless there are
// exactly as many as asked for.
bool readNumbers(const std::string& text, int* out, int count)
{
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < count; ++i) {
        auto [next, ec] = std::from_chars(p, end, out[i]);
        if (ec != std::errc()) return false;
        p = next;
        if (i + 1 < count) {
            if (p == end || *p != ',') return false;
            ++p;
        }
    }
    return p == end;
}

}  // namespace

Opponent::Opponent(Tavo_Array& record, MatchEnding& ending)
    : BoardSide(record, PlayerTurn::player2, ending), value(kBoxTexts), m_tavo(record)
{
}

Opponent::~Opponent() = default;

void Opponent::setLevel(Level level)
{
    m_level = level;
    if (level == Level::Normal) m_chooser.reset();
    else m_chooser = std::make_unique<MoveChooser>(level, [this](int n) { return random().range(0, n); });
}

void Opponent::start()
{
    Node* holder = ui().find("Interstitial");
    if (auto* ad = scene().findComponent<Interstitial>(); holder && ad && ad->node == holder) mIntersitital = ad;
    if (!mIntersitital) services().log->error("Opponent: this screen has no \"Interstitial\" object; no advert at the match end");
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
    if (time().deltaTime > 0) startSequence(gameLogic());
}

bool Opponent::checkLineNotDrawHor(int row, int col) const
{
    return m_tavo.LineH[row][col] == 0;
}

bool Opponent::checkLineNotDrawVer(int row, int col) const
{
    return m_tavo.LineV[row][col] == 0;
}

int Opponent::numberOfLineInBox(int row, int col)
{
    num = sidesDrawn(m_tavo, row, col);
    return num;
}

bool Opponent::CheckThreeLineInBox(int row, int col)
{
    return numberOfLineInBox(row, col) == 3;
}

std::string Opponent::boxCreateCheck()
{
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            if (m_tavo.Box[r][c] != 1 && CheckThreeLineInBox(r, c)) return boxText(r, c);
    return "null";
}

int Opponent::getEmptyBoxCount()
{
    counter = 0;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c)
            if (numberOfLineInBox(r, c) == 0) value[static_cast<std::size_t>(counter++)] = boxText(r, c);
    return counter;
}

std::string Opponent::minimumLineOnBox()
{
    min = 4;
    tempMin = 4;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            int count = numberOfLineInBox(r, c);
            min = std::min(min, count);
            if (min != tempMin) {
                tempMin = min;
                str = std::to_string(count) + "," + boxText(r, c);
            }
        }
    return str;
}

int Opponent::neighbourCount(int row, int col, int side)
{
    const int last = Board::kBoxes - 1;
    // An edge line weighs like a neighbour: 4 once drawn, 0 while free.
    switch (side) {
    case 0: return row > 0 ? numberOfLineInBox(row - 1, col) : (m_tavo.LineH[0][col] != 0 ? 4 : 0);
    case 1: return col > 0 ? numberOfLineInBox(row, col - 1) : (m_tavo.LineV[row][0] != 0 ? 4 : 0);
    case 2: return row < last ? numberOfLineInBox(row + 1, col) : (m_tavo.LineH[last + 1][col] != 0 ? 4 : 0);
    default: return col < last ? numberOfLineInBox(row, col + 1) : (m_tavo.LineV[row][last + 1] != 0 ? 4 : 0);
    }
}

int Opponent::minimumLineOnBoxOnPos(int row, int col)
{
    chota.fill(0);
    pos = 0;
    for (int side = 0; side < 4; ++side) chota[static_cast<std::size_t>(side)] = neighbourCount(row, col, side);
    for (int side = 0; side < 4; ++side)
        if (!sideDrawn(m_tavo, row, col, side)) {
            pos = side;
            break;
        }
    for (int i = 0; i < 4; ++i)
        if (chota[static_cast<std::size_t>(i)] < chota[static_cast<std::size_t>(pos)] && !sideDrawn(m_tavo, row, col, i)) pos = i;
    return pos;
}

int Opponent::getFillCountHori() const
{
    int n = 0;
    for (auto& row : m_tavo.LineH)
        for (int v : row) n += v != 0;
    return n;
}

int Opponent::getFillCountVer() const
{
    int n = 0;
    for (auto& row : m_tavo.LineV)
        for (int v : row) n += v != 0;
    return n;
}

Sequence Opponent::gameLogic()
{
    co_await wait(10.0);
    if (m_tavo.mTurn != PlayerTurn::player2 || !runAgain) co_return;
    runAgain = false;
    decide();
}

void Opponent::drawSide(int row, int col, int side)
{
    switch (side) {
    case 0: checkLineDrawHor(row, col); break;
    case 1: checkLineDrawVer(row, col); break;
    case 2: checkLineDrawHor(row + 1, col); break;
    default: checkLineDrawVer(row, col + 1); break;
    }
}

void Opponent::decide()
{
    if (m_chooser) {
        decideByLevel();
        return;
    }
    int rcNum[3] = {};
    rc = boxCreateCheck();
    if (rc != "null") {
        if (!readNumbers(rc, rcNum, 2)) return;
        int r = rcNum[0], c = rcNum[1];
        // The missing side, looked for top, left, right and then bottom.
        if (checkLineNotDrawHor(r, c)) checkLineDrawHor(r, c);
        else if (checkLineNotDrawVer(r, c)) checkLineDrawVer(r, c);
        else if (checkLineNotDrawVer(r, c + 1)) checkLineDrawVer(r, c + 1);
        else if (checkLineNotDrawHor(r + 1, c)) checkLineDrawHor(r + 1, c);
        return;
    }

    int k = getEmptyBoxCount();
    if (k >= 1) {
        int pick = random().range(0, k);
        if (!readNumbers(value[static_cast<std::size_t>(pick)], rcNum, 2)) return;
        drawSide(rcNum[0], rcNum[1], minimumLineOnBoxOnPos(rcNum[0], rcNum[1]));
        return;
    }

    rc = minimumLineOnBox();
    if (rc == "null" || !readNumbers(rc, rcNum, 3)) return;
    int m = rcNum[0], r = rcNum[1], c = rcNum[2];
    if (m != 1 && m != 2) return;
    int s = minimumLineOnBoxOnPos(r, c);
    if (!sideDrawn(m_tavo, r, c, s)) drawSide(r, c, s);
}

BoxValues Opponent::boxValues() const
{
    if (mTavo.empty()) return boxValuesOf(m_tavo);
    BoxValues values;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            values.points[r][c] = pointsOf(BoxKind::Plain);
            Image* box = imageAt(mTavo, r, c);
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
    const int line = m_chooser->choose(board);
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
    services().settings->setInt(SettingKeys::Version, 2);
    services().settings->setInt(SettingKeys::LeaveRoom, 0);
    services().rooms->leaveRoom(true);
    services().rooms->disconnect();
    if (mIntersitital) mIntersitital->showInterstitial();
    SoundManager::instance->GameOverSound();
    engine().loadScene("GameOver");
}
