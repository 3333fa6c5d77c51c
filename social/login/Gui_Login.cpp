/*
 * Pairs the guest button, login button and title with slides from left, right and top.
 */
#include "social/login/Gui_Login.h"

std::vector<GuiEntry::Element> Gui_Login::elements() const
{
    using K = UiAnimation::Kind;
    return {{m_Guestlogin, {K::SlideFromLeft, 0.5f, 0.1f}},
            {m_fblogin, {K::SlideFromRight, 0.5f, 0.2f}},
            {m_gameName, {K::SlideFromTop, 0.6f, 0}}};
}
