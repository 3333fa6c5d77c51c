#pragma once
#include "common/GuiEntry.h"

// The login screen's entry: title and both login buttons fly in after a second.
class Gui_Login : public GuiEntry {
public:
    Node* m_Canvas = nullptr;
    Node* m_Guestlogin = nullptr;
    Node* m_fblogin = nullptr;
    Node* m_gameName = nullptr;

protected:
    Node* canvas() const override { return m_Canvas; }
    std::vector<Element> elements() const override;
};
