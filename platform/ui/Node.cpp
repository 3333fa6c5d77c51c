/*
 * Keeps a tree of owned rectangles and works out placement, activity and drawing by walking it.
 * World rectangles, scales and the owning Ui are found through the parent pointers at each call,
 * so a change high in the tree shows at once below. Children enter through adopt and leave through
 * detach, which keep the parent pointers and the layer order right; reordering and cloning build
 * on them.
 */
#include "platform/ui/Node.h"

#include <algorithm>

#include "platform/ui/Renderer.h"
#include "platform/ui/Ui.h"

Node::Node(std::string n) : name(std::move(n)) {}

Node::~Node()
{
    if (Ui* u = ui()) u->forget(this);
}

// A negative or too large index means the end; the result is then clamped to the child's layer.
// With children a, b and popup P, split is 2: an ordinary child added with -1 drops from 3 to 2,
// under P, while a popup asking for 0 is raised to 2.
Node& Node::adopt(std::unique_ptr<Node> child, int index)
{
    Node& ref = *child;
    child->m_parent = this;
    // The popups of this node come last; a child keeps to its own layer.
    const auto firstPopup = std::find_if(m_children.begin(), m_children.end(), [](auto& c) { return c->m_popup; });
    const int split = static_cast<int>(firstPopup - m_children.begin());
    const int count = static_cast<int>(m_children.size());
    int at = index < 0 || index > count ? count : index;
    if (child->m_popup) at = std::max(at, split);
    else at = std::min(at, split);
    m_children.insert(m_children.begin() + at, std::move(child));
    return ref;
}

bool Node::back()
{
    if (!onBack) return false;
    onBack();
    return true;
}

void Node::setPopup(bool on)
{
    if (m_popup == on) return;
    m_popup = on;
    // Into the top of its layer: a new popup covers the earlier ones.
    if (m_parent) setSiblingIndex(on ? -1 : static_cast<int>(m_parent->m_children.size()));
}

std::unique_ptr<Node> Node::detach(Node& child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](auto& c) { return c.get() == &child; });
    if (it == m_children.end()) return nullptr;
    auto owned = std::move(*it);
    m_children.erase(it);
    owned->m_parent = nullptr;
    return owned;
}

// With a Ui the node lives on until the flush, so its own handler may call this. Without one, the
// pointer detach returns is dropped and this node is deleted before destroy returns.
void Node::destroy()
{
    if (Ui* u = ui()) u->destroyLater(this);
    else if (m_parent) m_parent->detach(*this);
}

int Node::siblingIndex() const
{
    if (!m_parent) return 0;
    auto& v = m_parent->m_children;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index counts the siblings without this node, as it is detached first: in a, b, c, moving a
// to 1 gives b, a, c.
void Node::setSiblingIndex(int index)
{
    if (!m_parent) return;
    Node* p = m_parent;
    auto me = p->detach(*this);
    p->adopt(std::move(me), index);
}

Node* Node::find(const std::string& n)
{
    if (name == n) return this;
    for (auto& c : m_children)
        if (Node* f = c->find(n)) return f;
    return nullptr;
}

void Node::setActive(bool on)
{
    if (m_active == on) return;
    bool before = activeInHierarchy();
    m_active = on;
    bool after = activeInHierarchy();
    // Under an inactive ancestor only the flag changes, so no one is notified.
    if (before != after) notifyActivation(after);
}

void Node::notifyActivation(bool nowActive)
{
    onActiveChanged(nowActive);
    for (auto& c : m_children)
        if (c->m_active) c->notifyActivation(nowActive);
}

bool Node::activeInHierarchy() const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_active) return false;
    return true;
}

bool Node::inputInHierarchy() const
{
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->inputEnabled) return false;
    return true;
}

Rect Node::parentRect() const
{
    if (!m_parent) return {0, 0, kScreenWidth, kScreenHeight};
    return m_parent->worldRect();
}

Vec2 Node::worldScale() const
{
    Vec2 s = scale;
    for (const Node* p = m_parent; p; p = p->m_parent) {
        float cs = p->childScale();
        s.x *= p->scale.x * cs;
        s.y *= p->scale.y * cs;
    }
    return s;
}

Vec2 Node::parentScale() const
{
    if (!m_parent) return {1, 1};
    Vec2 ps = m_parent->worldScale();
    float cs = m_parent->childScale();
    return {ps.x * cs, ps.y * cs};
}

Rect Node::worldRect() const
{
    Rect pr = parentRect();
    if (stretch) return pr;
    // Position takes the parents' scale, size also the node's own. In a parent at x 0, 720 wide,
    // with scales 1, anchor and pivot 0.5, position 10 and width 100, the pivot lands at 370 and
    // the left edge at 320.
    Vec2 ps = parentScale();
    Vec2 ws{ps.x * scale.x, ps.y * scale.y};
    Vec2 anchorPoint{pr.x + pr.w * anchor.x, pr.y + pr.h * anchor.y};
    Vec2 pivotPoint{anchorPoint.x + position.x * ps.x, anchorPoint.y + position.y * ps.y};
    float w = size.x * ws.x, h = size.y * ws.y;
    return {pivotPoint.x - w * pivot.x, pivotPoint.y - h * pivot.y, w, h};
}

Vec2 Node::worldPosition() const
{
    Rect r = worldRect();
    return {r.x + r.w * pivot.x, r.y + r.h * pivot.y};
}

void Node::setWorldPosition(Vec2 p)
{
    Vec2 now = worldPosition();
    Vec2 ps = parentScale();
    // Screen distance becomes parent units: at parent scale 0.5, 10 pixels add 20.
    if (ps.x != 0) position.x += (p.x - now.x) / ps.x;
    if (ps.y != 0) position.y += (p.y - now.y) / ps.y;
}

void Node::copyBaseTo(Node& n) const
{
    n.name = name;
    n.anchor = anchor;
    n.pivot = pivot;
    n.position = position;
    n.size = size;
    n.scale = scale;
    n.alpha = alpha;
    n.stretch = stretch;
    n.inputEnabled = inputEnabled;
    n.raycastTarget = raycastTarget;
    n.m_active = m_active;
    n.m_popup = m_popup;
    n.onBack = onBack;
}

std::unique_ptr<Node> Node::cloneSelf() const
{
    auto n = std::make_unique<Node>();
    copyBaseTo(*n);
    return n;
}

// Each class copies its own fields in cloneSelf; afterClone runs once the children are in place,
// but before the copy has a parent or a Ui.
std::unique_ptr<Node> Node::clone() const
{
    auto n = cloneSelf();
    for (auto& c : m_children) n->adopt(c->clone());
    n->afterClone();
    return n;
}

void Node::tick(float, float) {}

void Node::draw(Renderer&, const Rect&, float) const {}

void Node::drawTree(Renderer& r, float opacity) const
{
    if (!m_active) return;
    float o = opacity * alpha;
    if (o <= 0.001f) return;
    Rect w = worldRect();
    draw(r, w, o);
    if (!childrenVisible()) return;
    if (clipsChildren()) r.pushClip(w);
    for (auto& c : m_children) c->drawTree(r, o);
    if (clipsChildren()) r.popClip();
}

Ui* Node::ui() const
{
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return n->m_ui;
}
