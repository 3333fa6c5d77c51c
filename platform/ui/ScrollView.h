#pragma once
#include <functional>

#include "platform/ui/Image.h"

// A window onto a tall list (leaderboard rows, room lists) that the player drags up and
// down; a thin scrollbar on the right shows where the view is.
class ScrollView : public Image {
public:
    explicit ScrollView(std::string name = {}, Vec2 viewSize = {0, 0});

    // The node that holds the rows; its size.y is the list height, its top is the list top.
    Node& content() const { return *m_content; }
    // 1 at the top of the list, 0 at the bottom (and 1 when everything fits).
    float normalizedPosition() const;
    void setNormalizedPosition(float v);
    float scrollOffset() const { return m_offset; }
    void scrollBy(float pixels);
    std::function<void(float)> onValueChanged;
    Color scrollbarColour{255, 255, 255, 160};

    bool interactive() const override { return true; }
    bool clipsChildren() const override { return true; }
    void draw(Renderer& r, const Rect& world, float opacity) const override;
    void drawTree(Renderer& r, float opacity) const override;
    void tick(float dt, float udt) override;

protected:
    std::unique_ptr<Node> cloneSelf() const override;
    void afterClone() override;

private:
    float maxOffset() const;
    void apply();
    Node* m_content = nullptr;
    float m_offset = 0;
};
