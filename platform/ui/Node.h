#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Lifetime.h"
#include "platform/ui/Geometry.h"

class Renderer;
class Ui;

// One object of the screen's UI tree: a named rectangle with children.
//
// Placement: the node's pivot point sits at `position` pixels from the `anchor` point of
// its parent's rectangle (anchor 0,0 is the parent's top-left corner, 0.5,0.5 its centre).
// `stretch` makes the node fill its parent instead. Children are drawn after, and so on
// top of, their parent and earlier siblings.
class Node {
public:
    explicit Node(std::string name = {});
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    Vec2 anchor{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{0, 0};
    Vec2 scale{1, 1};
    float alpha = 1;
    bool stretch = false;
    // Off: no control in this subtree takes input (a control layer switch).
    bool inputEnabled = true;
    // On: the node stops pointer hits from reaching what lies under it.
    bool raycastTarget = false;
    // A popup sits in its parent's top layer: every sibling that is not a popup stays
    // before it (so is drawn under it and is hit after it), whenever that sibling was added.
    // Panels are popups from the start; setPopup moves another node into the layer.
    bool popup() const { return m_popup; }
    void setPopup(bool on);
    // What the back key does while this popup is the top-most one open; a panel without it
    // closes, another popup without it leaves the key to its screen.
    std::function<void()> onBack;
    // Whether this popup shows now (a panel: while it is open or opening).
    virtual bool popupOpen() const { return m_popup && m_active; }
    // The back key reached this popup; true when it used the key.
    virtual bool back();

    // Adds a child of type T constructed from args, and returns it.
    template <class T, class... A>
    T& add(A&&... args)
    {
        auto child = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *child;
        adopt(std::move(child));
        return ref;
    }
    // index -1 adds at the end of the child's layer (popups above the other children).
    Node& adopt(std::unique_ptr<Node> child, int index = -1);
    std::unique_ptr<Node> detach(Node& child);
    // Removes this node from its parent at the end of the frame (or now if it has no UI).
    void destroy();

    Node* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }
    Node* child(std::size_t i) const { return i < m_children.size() ? m_children[i].get() : nullptr; }
    int siblingIndex() const;
    void setSiblingIndex(int index);

    // Depth-first search of this subtree (this node included) by name.
    Node* find(const std::string& name);
    template <class T>
    T* findAs(const std::string& n)
    {
        return dynamic_cast<T*>(find(n));
    }

    bool active() const { return m_active; }
    void setActive(bool on);
    bool activeInHierarchy() const;
    bool inputInHierarchy() const;

    // Screen-space rectangle, scale and pivot point, computed through the parents.
    Rect worldRect() const;
    Vec2 worldScale() const;
    Vec2 worldPosition() const;
    // Moves the node so that its pivot lands on p (screen space).
    void setWorldPosition(Vec2 p);

    // A deep copy, for making objects from a template; callbacks are copied as they are.
    std::unique_ptr<Node> clone() const;

    // Per-frame animation work (effects, panels); dt is game time, udt real frame time.
    virtual void tick(float dt, float udt);
    // Whether tick() would change how the node looks in the next frame by itself.
    virtual bool animating() const { return false; }
    // Draws this node only (children are drawn by the caller).
    virtual void draw(Renderer& r, const Rect& world, float opacity) const;
    // True when this node handles pointer input itself (buttons, fields, sliders, scroll views).
    virtual bool interactive() const { return false; }

    Ui* ui() const;
    const Lifetime& lifetime() const { return m_lifetime; }

    // Drawing of the subtree: children, clipping and opacity; panels override it.
    virtual void drawTree(Renderer& r, float opacity) const;
    // Extra scale applied to this subtree's children (panels animate with it).
    virtual float childScale() const { return 1; }
    // Whether the node and its children can currently be seen or hit (a closed panel cannot).
    virtual bool childrenVisible() const { return true; }
    virtual bool clipsChildren() const { return false; }

protected:
    // For the constructors of node kinds that are popups by nature.
    void startAsPopup() { m_popup = true; }
    virtual std::unique_ptr<Node> cloneSelf() const;
    // Re-links pointers to children after a clone got its children.
    virtual void afterClone() {}
    void copyBaseTo(Node& n) const;
    virtual void onActiveChanged(bool) {}
    void notifyActivation(bool nowActive);

private:
    friend class Ui;
    Rect parentRect() const;
    // The scale the parent applies to this node's position and size.
    Vec2 parentScale() const;
    Node* m_parent = nullptr;
    Ui* m_ui = nullptr;  // set on the root, found through the parents
    bool m_active = true;
    bool m_popup = false;
    std::vector<std::unique_ptr<Node>> m_children;
    Lifetime m_lifetime;
};
