#pragma once
#include <map>
#include <string>

#include "platform/ui/Image.h"

// A popup or page whose "open" parameter animates it in (grow and fade in) and out.
// While closed, neither the panel nor its children are drawn or take input. A panel is a
// popup (Node::popup): it stays above the other objects of its parent.
class Panel : public Image {
public:
    explicit Panel(std::string name = {}, PicturePtr background = nullptr);

    // Sets an animation parameter; "open" drives the panel.
    void setBool(const std::string& param, bool value);
    bool getBool(const std::string& param) const;
    // Jumps straight to open or closed, without animating.
    void snap(bool open);
    // 0 closed, 1 fully open.
    float openness() const { return m_openness; }
    float duration = 0.25f;  // real seconds, so a paused match can still show its popups

    bool popupOpen() const override { return active() && getBool("open"); }
    // Without an onBack of its own, the back key closes the panel.
    bool back() override;
    void tick(float dt, float udt) override;
    bool animating() const override;
    void drawTree(Renderer& r, float opacity) const override;
    float childScale() const override;
    bool childrenVisible() const override { return m_openness > 0; }

protected:
    std::unique_ptr<Node> cloneSelf() const override;

private:
    float eased() const;
    std::map<std::string, bool> m_params;
    float m_openness = 0;
};
