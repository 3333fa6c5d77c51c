/*
 * Owns the root of the UI tree and turns pointer, key and text events into calls on its nodes. A
 * press is hit-tested once and remembered as the pressed control, the scroll view and the slider
 * it concerns; later moves and the release work from those, while typed text goes to the focused
 * field. Each frame, tick runs the tweens and then the nodes, and draw paints the tree. Nodes to
 * be destroyed wait in a list that tick does not empty; flushDestroyed must be called for that.
 */
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"

namespace {
// Vertical screen pixels a press may wander and still be a tap; exactly 12 is still a tap.
constexpr float kDragThreshold = 12;
}

Ui::Ui() : m_root(std::make_unique<Node>("Canvas"))
{
    m_root->size = {kScreenWidth, kScreenHeight};
    // Anchor and pivot at the top-left make the root's rectangle start at 0,0, so the tree's
    // coordinates are screen coordinates.
    m_root->anchor = {0, 0};
    m_root->pivot = {0, 0};
    m_root->m_ui = this;
}

Ui::~Ui()
{
    // Every node still in the tree calls forget as it dies; the flag makes those calls return at
    // once during teardown.
    m_dying = true;
    m_root.reset();
}

Node& Ui::instantiate(const Node& templ, Node* parent)
{
    auto copy = templ.clone();
    // The copy is switched on before it has a parent, so any activation hook runs while its ui()
    // is still null. The template keeps its own state.
    copy->setActive(true);
    return (parent ? *parent : *m_root).adopt(std::move(copy));
}

void Ui::setInputEnabled(bool on)
{
    m_inputEnabled = on;
    if (!on && m_pressed) {
        if (auto* b = dynamic_cast<Button*>(m_pressed)) b->pointerUp(false);
        m_pressed = nullptr;
    }
}

// Searches in the reverse of drawing order, children before their parent, so the top-most target
// wins. Only nodes with raycastTarget can be returned. A subtree with input off lets the hit
// through to what lies below, and children outside their parent's rectangle can be hit unless the
// parent clips.
Node* Ui::hitTestTree(Node& n, Vec2 p)
{
    if (!n.active() || !n.inputEnabled) return nullptr;
    Rect r = n.worldRect();
    if (n.childrenVisible() && (!n.clipsChildren() || r.contains(p))) {
        auto& kids = n.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Node* h = hitTestTree(**it, p)) return h;
    }
    if (n.raycastTarget && n.childrenVisible() && r.contains(p)) return &n;
    return nullptr;
}

Node* Ui::hitTest(Vec2 p)
{
    return hitTestTree(*m_root, p);
}

namespace {
// The popups showing now, top-most first: later siblings and children lie on top.
void openPopups(Node& n, std::vector<Node*>& out)
{
    if (!n.active() || !n.inputEnabled) return;
    if (n.popup() ? !n.popupOpen() : !n.childrenVisible()) return;
    auto& kids = n.children();
    // Children go into the list before their own popup, so a popup nested in another comes first
    // and gets the back key.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) openPopups(**it, out);
    if (n.popup()) out.push_back(&n);
}
}  // namespace

Node* Ui::topPopup()
{
    std::vector<Node*> open;
    openPopups(*m_root, open);
    return open.empty() ? nullptr : open.front();
}

bool Ui::back()
{
    if (!m_inputEnabled) return false;
    std::vector<Node*> open;
    openPopups(*m_root, open);
    // The top-most popup decides; one that lets the key through leaves it to the screen.
    return !open.empty() && open.front()->back();
}

ScrollView* Ui::scrollAncestor(Node* n)
{
    for (; n; n = n->parent())
        if (auto* s = dynamic_cast<ScrollView*>(n)) return s;
    return nullptr;
}

void Ui::pointerDown(Vec2 p)
{
    m_lastPointer = m_pressAt = p;
    m_scrolling = false;
    if (!m_inputEnabled) return;
    Node* hit = hitTest(p);
    InputField* field = dynamic_cast<InputField*>(hit);
    if (m_focused && m_focused != field) {
        InputField* old = m_focused;
        // Cleared before the call, so code run by setFocused finds no field in focus.
        m_focused = nullptr;
        old->setFocused(false);
    }
    m_pressed = hit && hit->interactive() ? hit : nullptr;
    // Looked up from the hit itself, not the pressed control, so a drag that starts on a plain row
    // still scrolls.
    m_dragScroll = scrollAncestor(hit);
    m_dragSlider = dynamic_cast<Slider*>(m_pressed);
    if (auto* b = dynamic_cast<Button*>(m_pressed)) b->pointerDown();
    if (field) {
        m_focused = field;
        field->setFocused(true);
    }
    if (m_dragSlider) m_dragSlider->dragTo(p);
}

void Ui::pointerMove(Vec2 p)
{
    Vec2 last = m_lastPointer;
    m_lastPointer = p;
    if (!m_inputEnabled) return;
    // A slider inside a scroll view keeps the drag for itself.
    if (m_dragSlider) {
        m_dragSlider->dragTo(p);
        return;
    }
    if (!m_dragScroll) return;
    if (!m_scrolling && std::fabs(p.y - m_pressAt.y) > kDragThreshold) {
        m_scrolling = true;
        // A drag is a scroll, not a tap on the row under the finger.
        if (auto* b = dynamic_cast<Button*>(m_pressed)) b->pointerUp(false);
        m_pressed = nullptr;
    }
    if (m_scrolling) {
        float scale = m_dragScroll->worldScale().y;
        // Screen pixels become list pixels: a finger moving up 10 at scale 0.5 scrolls by 20. A
        // scale of 0 counts as 1 to avoid dividing by it.
        m_dragScroll->scrollBy((last.y - p.y) / (scale > 0 ? scale : 1));
    }
}

void Ui::pointerUp(Vec2 p)
{
    m_lastPointer = p;
    // The press state is cleared before the button is told, so a handler that uses this Ui starts
    // from a clean state. The tap counts only if the same button is still top-most under the
    // release point.
    Node* pressed = m_pressed;
    m_pressed = nullptr;
    m_dragScroll = nullptr;
    m_dragSlider = nullptr;
    m_scrolling = false;
    if (!pressed || !m_inputEnabled) return;
    if (auto* b = dynamic_cast<Button*>(pressed)) {
        Node* hit = hitTest(p);
        b->pointerUp(hit == b);
    }
}

void Ui::wheel(Vec2 p, float dy)
{
    if (!m_inputEnabled) return;
    if (ScrollView* s = scrollAncestor(hitTest(p))) s->scrollBy(-dy * 60);
}

void Ui::textInput(const std::string& utf8)
{
    if (m_inputEnabled && m_focused) m_focused->insertText(utf8);
}

void Ui::backspace()
{
    if (m_inputEnabled && m_focused) m_focused->backspace();
}

void Ui::enter()
{
    if (!m_inputEnabled || !m_focused) return;
    InputField* f = m_focused;
    m_focused = nullptr;
    f->submit();
}

namespace {
void collectButtons(Node& n, const std::string& name, std::vector<Button*>& out)
{
    if (!n.active()) return;
    if (n.name == name)
        if (auto* b = dynamic_cast<Button*>(&n)) out.push_back(b);
    if (!n.childrenVisible()) return;
    for (auto& c : n.children()) collectButtons(*c, name, out);
}
}  // namespace

Button* Ui::findActiveButton(const std::string& name)
{
    std::vector<Button*> found;
    collectButtons(*m_root, name, found);
    // Later in drawing order means on top.
    return found.empty() ? nullptr : found.back();
}

// Returns an empty string when a tap at the button's centre would reach it, otherwise the reason.
// where is written only once the first three checks pass, so it stays untouched if one of them
// fails.
std::string Ui::tapTarget(const std::string& name, Vec2& where)
{
    Button* b = findActiveButton(name);
    if (!b) return "no active button named '" + name + "'";
    if (!m_inputEnabled || !b->inputInHierarchy()) return "'" + name + "' does not take input right now";
    if (!b->interactable) return "'" + name + "' is not interactable";
    where = b->worldRect().centre();
    Node* hit = hitTest(where);
    if (hit != b) return "'" + name + "' is covered by '" + (hit ? hit->name : std::string("nothing")) + "'";
    return {};
}

// The first call fixes the resting place; later ones return it even if the node is halfway through
// a slide. Without this, an interrupted animation would make its current spot the new target.
Vec2 Ui::restPosition(Node& n)
{
    auto it = m_rest.find(&n);
    if (it == m_rest.end()) it = m_rest.emplace(&n, n.position).first;
    return it->second;
}

void Ui::animateIn(Node& n, const UiAnimation& a)
{
    Vec2 rest = restPosition(n);
    n.setActive(true);
    // This also drops the done callback of an animateOut still running, which would otherwise
    // deactivate the node after it came back.
    m_tweens.cancel(n);
    using K = UiAnimation::Kind;
    switch (a.kind) {
    // A node resting at x 360 on the 720 wide screen starts at -360.
    case K::SlideFromLeft: m_tweens.move(n, rest - Vec2{kScreenWidth, 0}, rest, a.duration, Ease::OutBack, a.delay); break;
    case K::SlideFromRight: m_tweens.move(n, rest + Vec2{kScreenWidth, 0}, rest, a.duration, Ease::OutBack, a.delay); break;
    case K::SlideFromTop: m_tweens.move(n, rest - Vec2{0, kScreenHeight}, rest, a.duration, Ease::OutBack, a.delay); break;
    case K::SlideFromBottom: m_tweens.move(n, rest + Vec2{0, kScreenHeight}, rest, a.duration, Ease::OutBack, a.delay); break;
    case K::Pop: m_tweens.scaleTo(n, {0.01f, 0.01f}, {1, 1}, a.duration, Ease::OutBack, a.delay); break;
    case K::Fade: m_tweens.fade(n, 0, 1, a.duration, Ease::OutQuad, a.delay); break;
    }
    if (a.delay > 0) {
        // Hold the element at its starting point until the delay is over.
        switch (a.kind) {
        case K::SlideFromLeft: n.position = rest - Vec2{kScreenWidth, 0}; break;
        case K::SlideFromRight: n.position = rest + Vec2{kScreenWidth, 0}; break;
        case K::SlideFromTop: n.position = rest - Vec2{0, kScreenHeight}; break;
        case K::SlideFromBottom: n.position = rest + Vec2{0, kScreenHeight}; break;
        case K::Pop: n.scale = {0.01f, 0.01f}; break;
        case K::Fade: n.alpha = 0; break;
        }
    }
}

void Ui::animateOut(Node& n, const UiAnimation& a, bool deactivate)
{
    Vec2 rest = restPosition(n);
    m_tweens.cancel(n);
    std::weak_ptr<void> alive = n.lifetime().watch();
    Node* np = &n;
    // Once hidden, the node gets its resting place, full scale and full alpha back, ready to be
    // shown by any kind of animation. With deactivate off it stays where the tween left it.
    auto done = [alive, np, deactivate, rest] {
        if (alive.expired() || !deactivate) return;
        np->setActive(false);
        np->position = rest;
        np->scale = {1, 1};
        np->alpha = 1;
    };
    using K = UiAnimation::Kind;
    switch (a.kind) {
    case K::SlideFromLeft: m_tweens.move(n, n.position, rest - Vec2{kScreenWidth, 0}, a.duration, Ease::InQuad, a.delay, done); break;
    case K::SlideFromRight: m_tweens.move(n, n.position, rest + Vec2{kScreenWidth, 0}, a.duration, Ease::InQuad, a.delay, done); break;
    case K::SlideFromTop: m_tweens.move(n, n.position, rest - Vec2{0, kScreenHeight}, a.duration, Ease::InQuad, a.delay, done); break;
    case K::SlideFromBottom: m_tweens.move(n, n.position, rest + Vec2{0, kScreenHeight}, a.duration, Ease::InQuad, a.delay, done); break;
    case K::Pop: m_tweens.scaleTo(n, n.scale, {0.01f, 0.01f}, a.duration, Ease::InQuad, a.delay, done); break;
    case K::Fade: m_tweens.fade(n, n.alpha, 0, a.duration, Ease::InQuad, a.delay, done); break;
    }
}

void Ui::tickTree(Node& n, float dt, float udt)
{
    if (!n.active()) return;
    n.tick(dt, udt);
    // Indexed, with the size read again each time, because a tick may add children and so move the
    // vector's storage; an iterator would not survive that.
    for (std::size_t i = 0; i < n.children().size(); ++i) tickTree(*n.children()[i], dt, udt);
}

void Ui::tick(float dt, float udt)
{
    // Tweens go first, so each node's tick sees this frame's positions.
    m_tweens.tick(udt);
    tickTree(*m_root, dt, udt);
}

namespace {
bool treeAnimating(const Node& n)
{
    if (!n.active()) return false;
    if (n.animating()) return true;
    for (const auto& c : n.children())
        if (treeAnimating(*c)) return true;
    return false;
}
}  // namespace

bool Ui::animating() const
{
    return m_tweens.running() > 0 || treeAnimating(*m_root);
}

void Ui::draw(Renderer& r) const
{
    m_root->drawTree(r, 1);
}

void Ui::forget(Node* n)
{
    if (m_dying) return;
    if (m_pressed == n) m_pressed = nullptr;
    if (m_dragScroll == n) m_dragScroll = nullptr;
    if (m_dragSlider == n) m_dragSlider = nullptr;
    if (m_focused == n) m_focused = nullptr;
    m_rest.erase(n);
    std::replace(m_destroyed.begin(), m_destroyed.end(), n, static_cast<Node*>(nullptr));
}

void Ui::destroyLater(Node* n)
{
    // A node is queued once however often it is destroyed, and stays in the tree until the flush.
    if (std::find(m_destroyed.begin(), m_destroyed.end(), n) == m_destroyed.end()) m_destroyed.push_back(n);
}

void Ui::flushDestroyed()
{
    while (!m_destroyed.empty()) {
        Node* n = m_destroyed.back();
        m_destroyed.pop_back();
        if (n && n->parent()) n->parent()->detach(*n);  // the unique_ptr returned dies here
    }
}
