/*
 * Carries one phone's side of the match to the other through the state stream. While the stream
 * writes, the owner's values go out in a fixed order; while it reads, they are taken back in the
 * same order, checked whole, and only then applied to the shared match record and the controller.
 * A line in an update goes through its cell in the record, which moves from 0 to 1 to 2, so
 * repeated copies draw nothing more. start() must find the controller first, since the view is
 * attached only once it is there.
 */
#include "online/multiplayer/Player.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "common/FacebookAndPlayFabManager.h"
#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "core/board/BoardRules.h"
#include "core/board/Tavo_Array_Multiplayer.h"
#include "core/match/Leaf_Animation.h"
#include "core/match/TimeManager.h"
#include "online/multiplayer/GameHandler_Multiplayer.h"
#include "platform/Services.h"
#include "platform/device/Log.h"
#include "platform/rooms/RoomService.h"
#include "platform/settings/SettingsStore.h"
#include "platform/engine/Scene.h"
#include "platform/ui/Ui.h"

namespace {

constexpr int kBoxValues = Board::kBoxes * Board::kBoxes;

// A line message other than "null": four decimal integers joined by commas, naming a cell
// inside its array, with the value 1 that the writer always sends.
bool parseLineMessage(const std::string& text, Line& line, int& value)
{
    int parts[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        // The fourth part runs to the end of the text rather than to a comma, so "0,2,3,1" splits
        // into 0, 2, 3 and 1, while a fifth number stays inside the last part and fails below.
        const std::size_t to = i < 3 ? text.find(',', from) : text.size();
        if (to == std::string::npos || to == from) return false;
        auto [p, ec] = std::from_chars(text.data() + from, text.data() + to, parts[i]);
        if (ec != std::errc() || p != text.data() + to) return false;
        from = to + 1;
    }
    if (parts[0] != 0 && parts[0] != 1) return false;
    line = Line{static_cast<LineKind>(parts[0]), parts[1], parts[2]};
    value = parts[3];
    return lineExists(line) && value == 1;
}

}  // namespace

void Player::start()
{
    if (Node* n = ui().find("GameHandler")) gameHandler = scene().findComponentOn<GameHandler_Multiplayer>(n);
    if (!gameHandler) {
        services().log->error("Player: the screen has no GameHandler; the networked player stays idle");
        return;
    }
    m_view = services().rooms->attachView(pv.id, *this);
    gameHandler->SetName(pv);
}

void Player::onSerializeView(StateStream& stream, std::int32_t)
{
    if (!gameHandler) return;
    if (stream.isWriting()) SendMessage(stream);
    else if (stream.isReading()) ReciveMessage(stream);
}

void Player::onRemoteCall(const RemoteCall& call)
{
    if (gameHandler && !pv.isMine) gameHandler->onMatchCall(call, *this);
}

// Writes in the order that ReciveMessage reads, so a value added or moved here must be added or
// moved there too. This phone's score1 becomes the other's score2.
void Player::SendMessage(StateStream& stream)
{
    stream.write(m_online.score1);
    auto& social = FacebookAndPlayFabManager::Instance();
    stream.write(social.IsLoggedOnFacebook ? social.FacebookUserId : std::string("null"));
    stream.write(m_online.chatID);
    stream.write(gameHandler->MessageText);
    // Code 4 flips the turn on the reading side, so it is cleared as soon as it is written; a
    // second copy would flip the turn back. Other codes are not cleared here and go out again with
    // the next update.
    if (m_online.sendAscliData == 4) {
        stream.write(std::int32_t{4});
        m_online.sendAscliData = 0;
    } else {
        stream.write(m_online.sendAscliData);
    }
    stream.write(m_online.time_player1);
    stream.write(std::int32_t{gameHandler->isPaused() ? 1 : 0});
    // The box values come last and only from the room master, so a reader that does not want them
    // can leave them unread.
    if (gameHandler->isRoomMaster())
        for (auto& row : m_online.Box)
            for (std::int32_t v : row) stream.write(v);
}

void Player::reject(const std::string& kind)
{
    ++m_malformed;
    if (m_loggedKinds.insert(kind).second)
        services().log->error("Player: an update from the other phone was ignored whole (" + kind +
                              "); later ones like it are ignored without a word");
}

void Player::ReciveMessage(StateStream& stream)
{
    // The whole update is read and checked before anything of it is applied.
    std::int32_t score = 0, chat = 0, code = 0, paused = 0;
    std::string userId, message;
    float turnTime = 0;
    if (stream.remaining() < 7) return reject("a short update");
    if (!stream.read(score) || !stream.read(userId) || !stream.read(chat) || !stream.read(message) ||
        !stream.read(code) || !stream.read(turnTime) || !stream.read(paused))
        return reject("a value of the wrong type");
    if (paused != 0 && paused != 1) return reject("a pause flag other than 0 or 1");
    Line line;
    int value = 0;
    if (message != "null" && !parseLineMessage(message, line, value)) return reject("a bad line message");
    // isfinite catches NaN, which would pass both comparisons.
    if (!std::isfinite(turnTime) || turnTime < 0 || turnTime > 1) return reject("a turn time outside 0 to 1");
    if (chat < 0) return reject("a chat picture number below 0");

    // Only a phone that is not the master wants the layout, and only while the setting is still 0.
    // An update without all 25 values is then refused whole, its line and score included.
    const bool takeLayout = !gameHandler->isRoomMaster() && services().settings->getInt(SettingKeys::getValue) == 0;
    std::vector<std::int32_t> boxes;
    if (takeLayout) {
        if (stream.remaining() < static_cast<std::size_t>(kBoxValues)) return reject("a short update");
        boxes.resize(kBoxValues);
        for (auto& v : boxes)
            if (!stream.read(v)) return reject("a value of the wrong type");
        for (std::int32_t v : boxes)
            if (v < 0 || v > 3) return reject("a box value outside 0 to 3");
    }

    m_online.score2 = score;
    m_online.oppId = userId;
    m_online.oppChatID = chat;
    // The line is handled before the event code, so a turn passed on in the same update changes
    // hands after boxCreate() has run for that line.
    DrawLineHandler(message);
    if (code == 3) {
        if (TimeManager* timer = gameHandler->timeManager) {
            timer->isTimeOver = true;
            timer->isIWin = true;
        }
    } else if (code == 4) {
        m_online.mTurn = otherSide(m_online.mTurn);
    }
    m_online.time_player1 = turnTime;
    gameHandler->opponentPaused = paused == 1;
    gameHandler->opponentUpdated();
    if (!takeLayout) return;

    // The special-box layout, taken once: markers go on the special boxes in reading order.
    int i = 0;
    for (int r = 0; r < Board::kBoxes; ++r)
        for (int c = 0; c < Board::kBoxes; ++c) {
            // The values lie row by row: with five boxes a side, row 2 and column 3 is value 13.
            const std::int32_t v = boxes[static_cast<std::size_t>(r * Board::kBoxes + c)];
            m_online.Box[r][c] = v;
            if (v != 2 && v != 3) continue;
            auto& markers = gameHandler->mPower;
            if (static_cast<std::size_t>(i) < markers.size() && markers[static_cast<std::size_t>(i)])
                if (Image* box = imageAt(gameHandler->mTavo, r, c)) {
                    markers[static_cast<std::size_t>(i)]->setWorldPosition(box->worldPosition());
                    markers[static_cast<std::size_t>(i)]->setActive(true);
                }
            // Set only when a 2 or 3 turns up, so a layout without them leaves the setting at 0
            // and the next update's layout is read as well.
            services().settings->setInt(SettingKeys::getValue, 1);
            // Special boxes are counted even past the last marker: four boxes with three markers
            // give a pCount of 4.
            ++i;
        }
    m_online.pCount = i;
}

void Player::DrawLineHandler(const std::string& message)
{
    mHandler = message;
    if (mHandler == "null") return;
    Line line;
    int value = 0;
    if (!parseLineMessage(mHandler, line, value)) return;
    std::int32_t& cell = lineValue(m_online, line);
    if (cell == 0) cell = value;
    // The writer repeats its message for the whole drawing; the first copy turns the cell to 2.
    if (cell != 1) return;
    SoundManager::instance->ClickDrawLine();
    const bool vertical = line.kind == LineKind::Vertical;
    if (Leaf_Animation* leaves = gameHandler->leaf_Animation)
        if (Image* leaf = imageAt(vertical ? leaves->lineVer : leaves->lineHor, line.row, line.col)) leaf->setActive(true);
    Image* image = imageAt(vertical ? gameHandler->lineVer : gameHandler->lineHor, line.row, line.col);
    startSequence(vertical ? gameHandler->DrawVerticleLineStatic(image) : gameHandler->DrawHorizontalLineStatic(image));
    cell = 2;
    gameHandler->boxCreate();
}
