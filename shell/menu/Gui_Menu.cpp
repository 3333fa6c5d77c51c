/*
 * Pairs four of the menu's nodes with an animation kind and its two numbers for the shared entry
 * code.
 */
#include "shell/menu/Gui_Menu.h"

std::vector<GuiEntry::Element> Gui_Menu::elements() const
{
    using K = UiAnimation::Kind;
    return {{m_playBt, {K::Pop, 0.5f, 0.15f}},
            {m_DownBt, {K::SlideFromBottom, 0.6f, 0.1f}},
            {m_gameName, {K::SlideFromTop, 0.6f, 0}},
            {m_fbShare, {K::SlideFromRight, 0.5f, 0.25f}}};
}
