#include "ai/opponent/MatchUndo.h"

#include "ai/opponent/MatchHint.h"
#include "ai/opponent/Opponent.h"
#include "core/match/GameHandler.h"
#include "core/match/Leaf_Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace {

// The control's look while an undo would be refused: a grey, faded button with a grey
// caption and no shadow, so it cannot be taken for the bright blue one with its white text.
const Color kDimmed{96, 104, 120, 150};
const Color kLit{255, 255, 255, 255};
const Color kCaptionDimmed{210, 214, 224, 150};
const Color kCaptionLit{255, 255, 255, 255};

}  // namespace

MatchUndo::MatchUndo(GameHandler& game, Opponent& computer) : m_game(game), m_computer(computer) {}

void MatchUndo::start()
{
    m_game.beforePlayersLine = guard([this] { remember(); });
}

void MatchUndo::update()
{
    const bool paused = mPauseScreen && mPauseScreen->active();
    if (mUndoButton) {
        mUndoButton->setActive(!paused);
        const bool lit = canUndo();
        mUndoButton->tint = lit ? kLit : kDimmed;
        if (auto* button = dynamic_cast<Button*>(mUndoButton)) {
            button->labelStyle.colour = lit ? kCaptionLit : kCaptionDimmed;
            button->labelStyle.shadow = lit;
        }
    }
}

void MatchUndo::collect(Node* node, std::vector<Look>& into) const
{
    if (!node) return;
    Look look;
    look.node = node;
    look.image = dynamic_cast<Image*>(node);
    look.active = node->active();
    look.position = node->position;
    look.size = node->size;
    if (look.image) look.picture = look.image->picture();
    into.push_back(std::move(look));
}

std::vector<MatchUndo::Look> MatchUndo::lookOfBoard() const
{
    std::vector<Look> looks;
    auto grid = [&](const std::vector<ImageRow>& rows) {
        for (const ImageRow& row : rows)
            for (Image* image : row.item) collect(image, looks);
    };
    // Both sides point at the same board objects; the player's side names them all.
    grid(m_game.lineVer);
    grid(m_game.lineHor);
    grid(m_game.mTavo);
    if (m_game.leaf_Animation) {
        grid(m_game.leaf_Animation->lineVer);
        grid(m_game.leaf_Animation->lineHor);
    }
    for (Image* marker : m_game.mPower) collect(marker, looks);
    collect(m_game.fierFiles_Ver, looks);
    collect(m_game.fierFiles_Hor, looks);
    return looks;
}

void MatchUndo::remember()
{
    Snapshot snap{m_game.record(), lookOfBoard()};
    // The board as it stood before the player asked for the line.
    Tavo_Array& r = snap.record;
    for (auto& row : r.LineV)
        for (auto& v : row)
            if (v == 1) v = 0;
    for (auto& row : r.LineH)
        for (auto& v : row)
            if (v == 1) v = 0;
    r.drawLineV = r.drawLineH = false;
    r.isClick = false;
    r.mTurn = PlayerTurn::player1;
    m_history.push_back(std::move(snap));
}

bool MatchUndo::canUndo() const
{
    if (m_history.empty()) return false;
    if (mPauseScreen && mPauseScreen->active()) return false;
    const Tavo_Array& tavo = m_game.record();
    if (tavo.mTurn != PlayerTurn::player1 || tavo.isClick || tavo.drawLineV || tavo.drawLineH) return false;
    if (m_game.busy() || m_computer.busy()) return false;
    return !m_game.isGoingOver && !m_computer.isGoingOver && !m_game.matchEnding().claimed();
}

bool MatchUndo::undo()
{
    if (!canUndo()) return false;
    Snapshot snap = std::move(m_history.back());
    m_history.pop_back();

    Tavo_Array& tavo = m_game.record();
    tavo = snap.record;
    tavo.assisted = true;

    for (const Look& look : snap.looks) {
        look.node->position = look.position;
        look.node->size = look.size;
        if (look.image) look.image->setPicture(look.picture);
        look.node->setActive(look.active);
    }
    // The badges and the crack belong to scoring that no longer happened.
    for (Node* badge : m_game.mPoint)
        if (badge) badge->setActive(false);
    if (m_game.CrackAnim) m_game.CrackAnim->setActive(false);
    // Neither side's line is running (canUndo), so neither holds a taken box or a pending
    // move: the computer waits for its turn as it did before the player's line.
    if (mHint) mHint->hide();
    return true;
}
