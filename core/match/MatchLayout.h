#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/match/ImageRow.h"
#include "platform/ui/Image.h"

class BoardSide;
class CrackAnim;
class KeyboardFocus;
class Component;
class Leaf_Animation;
class Panel;
class Scene;
class Text;

// The layout that both match screens share: the two side cards and the board with its
// boxes, markers, lines, leaves, dots, effects, line controls and point badges.
namespace matchLayout {

// One side's card: highlight, avatar, name, score and timer bar.
struct Side {
    Image* card;
    Image* highlight;
    Image* avatar;
    Text* name;
    Text* score;
    Image* bar;
};

// The card of this player (left, player true) or of the other side (right).
Side buildSideCard(Scene& scene, const std::string& suffix, bool player);

// What the board hands to the match components.
struct BoardParts {
    std::vector<ImageRow> boxes, linesV, linesH, leavesV, leavesH;
    std::vector<Image*> markers;
    std::vector<Node*> badges;
    Image* fireV = nullptr;
    Image* fireH = nullptr;
    Image* crack = nullptr;
};

// Where a line control sends its tap, with the line's grid address "row,col"; touch is the
// component the controls belong to, so a tap after it is gone does nothing.
using LineTap = std::function<void(const std::string& rc)>;

// The board in the middle of the screen. The leaves go to leaves, the crack to crack.
BoardParts buildBoard(Scene& scene, Leaf_Animation& leaves, CrackAnim& crack, const Component& touch, LineTap lineV,
                      LineTap lineH);

// Points side at the board's images, markers, badges and effects, and at the leaves.
void attachBoard(BoardSide& side, const BoardParts& board, Leaf_Animation& leaves);

// Lays the keyboard's focus frame "LineFocus" over the board's lines.
void attachKeyboard(KeyboardFocus& keyboard, const BoardParts& board, Scene& scene);

// The pause panel with its Resume and Leave controls, bound through owner.
Panel& buildPauseScreen(Scene& scene, const Component& owner, std::function<void()> resume,
                        std::function<void()> leave);

// The line controls' object names: LineV_r_c and LineH_r_c.
std::string cellName(const char* kind, int r, int c);

}  // namespace matchLayout
