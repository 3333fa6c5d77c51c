#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

class Node;

enum class Ease { Linear, InQuad, OutQuad, OutBack };
float applyEase(Ease e, float t);

// How an element enters or leaves the screen.
struct UiAnimation {
    enum class Kind { SlideFromLeft, SlideFromRight, SlideFromTop, SlideFromBottom, Pop, Fade };
    Kind kind = Kind::Pop;
    float duration = 0.45f;  // real seconds
    float delay = 0;
};

// Runs the screen's tweens in real time, so menus keep animating while a match is paused.
// A tween of a node that is destroyed simply ends.
class Tweens {
public:
    void move(Node& n, Vec2 from, Vec2 to, float duration, Ease ease, float delay = 0,
              std::function<void()> done = {});
    void scaleTo(Node& n, Vec2 from, Vec2 to, float duration, Ease ease, float delay = 0,
                 std::function<void()> done = {});
    void fade(Node& n, float from, float to, float duration, Ease ease, float delay = 0,
              std::function<void()> done = {});
    // Ends every tween of n where it stands, without their done callbacks.
    void cancel(const Node& n);
    void tick(float udt);
    std::size_t running() const { return m_items.size(); }

private:
    enum class What { Position, Scale, Alpha };
    struct Item {
        std::weak_ptr<void> alive;
        Node* node;
        What what;
        Vec2 from, to;
        float duration, delay, clock = 0;
        Ease ease;
        std::function<void()> done;
    };
    void add(Node& n, What w, Vec2 from, Vec2 to, float duration, Ease e, float delay, std::function<void()> done);
    std::vector<Item> m_items;
};
