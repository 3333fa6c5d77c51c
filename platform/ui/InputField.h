#pragma once
#include <functional>

#include "platform/ui/Image.h"
#include "platform/ui/Renderer.h"

// A box the player types into, such as a room code or a nickname.
class InputField : public Image {
public:
    explicit InputField(std::string name = {}, PicturePtr background = nullptr);

    std::string text;
    std::string placeholder;
    std::size_t characterLimit = 0;  // 0: no limit
    bool digitsOnly = false;
    TextStyle textStyle;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    bool focused() const { return m_focused; }
    bool interactive() const override { return true; }
    void draw(Renderer& r, const Rect& world, float opacity) const override;

    // Called by the UI's input handling.
    void setFocused(bool on);
    // Typed text (UTF-8); characters the field does not take are dropped.
    void insertText(const std::string& typed);
    void backspace();
    // Enter: ends the edit.
    void submit();
    // Replaces the whole text, as a paste or a script would.
    void setText(const std::string& value);

protected:
    std::unique_ptr<Node> cloneSelf() const override;

private:
    bool accepts(char32_t c) const;
    bool m_focused = false;
};
