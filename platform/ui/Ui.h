#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Node.h"
#include "platform/ui/Tween.h"

class Button;
class InputField;
class ScrollView;
class Slider;

// The UI of one screen: the tree of objects under a 720×1280 root, pointer and key input,
// tweens and the in and out animations.
class Ui {
public:
    Ui();
    ~Ui();
    Ui(const Ui&) = delete;
    Ui& operator=(const Ui&) = delete;

    Node& root() { return *m_root; }
    Node* find(const std::string& name) { return m_root->find(name); }
    template <class T>
    T* findAs(const std::string& name)
    {
        return dynamic_cast<T*>(find(name));
    }
    // Makes a copy of a template object under parent (the root when null), active.
    Node& instantiate(const Node& templ, Node* parent = nullptr);

    // The control layer switch: off, no pointer or key input reaches any control.
    void setInputEnabled(bool on);
    bool inputEnabled() const { return m_inputEnabled; }

    // Pointer input in logical screen pixels (mouse and touch alike).
    void pointerDown(Vec2 p);
    void pointerMove(Vec2 p);
    void pointerUp(Vec2 p);
    void wheel(Vec2 p, float dy);
    // Keyboard input for the focused field.
    void textInput(const std::string& utf8);
    void backspace();
    void enter();

    // The back key: the top-most open popup that takes it uses it (Node::back). False when
    // none did, so the screen may use the key itself.
    bool back();
    // The top-most popup that shows now, or null.
    Node* topPopup();

    // The top-most node under p that takes pointer hits, or null.
    Node* hitTest(Vec2 p);
    // The top-most active, visible button of that name, for scripts and tests.
    Button* findActiveButton(const std::string& name);
    // Where a finger would tap the button of that name (its centre). Returns an empty text
    // when it can be tapped, otherwise why not (missing, switched off, covered).
    std::string tapTarget(const std::string& name, Vec2& where);
    InputField* focusedField() const { return m_focused; }

    // Plays an element's in animation, making it active first.
    void animateIn(Node& n, const UiAnimation& a);
    // Plays its out animation; with deactivate the element is hidden at the end.
    void animateOut(Node& n, const UiAnimation& a, bool deactivate = true);
    Tweens& tweens() { return m_tweens; }

    // Per-frame work: tweens, panels, effects. dt is game time, udt real frame time.
    void tick(float dt, float udt);
    // True while a tween runs or a shown node animates by itself (Node::animating()).
    bool animating() const;
    void draw(Renderer& r) const;
    // Deletes the objects destroyed during the frame.
    void flushDestroyed();

    // Called by nodes.
    void forget(Node* n);
    void destroyLater(Node* n);

private:
    void tickTree(Node& n, float dt, float udt);
    Node* hitTestTree(Node& n, Vec2 p);
    ScrollView* scrollAncestor(Node* n);
    Vec2 restPosition(Node& n);

    std::unique_ptr<Node> m_root;
    Tweens m_tweens;
    bool m_inputEnabled = true;
    bool m_dying = false;
    Node* m_pressed = nullptr;
    ScrollView* m_dragScroll = nullptr;
    Slider* m_dragSlider = nullptr;
    Vec2 m_pressAt{};
    Vec2 m_lastPointer{};
    bool m_scrolling = false;
    InputField* m_focused = nullptr;
    std::vector<Node*> m_destroyed;
    std::map<const Node*, Vec2> m_rest;
};
