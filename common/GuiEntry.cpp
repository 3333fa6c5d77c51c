/*
 * Hides a screen's elements when it is enabled, then holds input off for one second before the
 * elements are animated in and input returns; a null node or canvas is skipped throughout.
 */
#include "common/GuiEntry.h"

#include "platform/ui/Node.h"
#include "platform/ui/Ui.h"

void GuiEntry::onEnable()
{
    // No element animates by itself: each waits off stage until MoveInPrimaryButtons.
    for (auto& e : elements())
        if (e.node) e.node->setActive(false);
}

void GuiEntry::start()
{
    startSequence(MoveInPrimaryButtons());
    if (Node* c = canvas()) c->inputEnabled = false;
}

Sequence GuiEntry::MoveInPrimaryButtons()
{
    co_await wait(1.0);
    for (auto& e : elements())
        if (e.node) ui().animateIn(*e.node, e.animation);
    if (Node* c = canvas()) c->inputEnabled = true;
}

void GuiEntry::HideAllGUIs()
{
    for (auto& e : elements())
        if (e.node) ui().animateOut(*e.node, e.animation);
}
