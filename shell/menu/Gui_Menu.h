#pragma once
#include "common/GuiEntry.h"

// The main menu's entry: title, play button, share button and the lower row fly in after a second.
class Gui_Menu : public GuiEntry {
public:
    Node* m_Canvas = nullptr;
    Node* m_playBt = nullptr;
    Node* m_DownBt = nullptr;
    Node* m_gameName = nullptr;
    Node* m_fbShare = nullptr;

protected:
    Node* canvas() const override { return m_Canvas; }
    std::vector<Element> elements() const override;
};
