/*
 * Keeps the chosen level in step in three places: the member, the settings store, where it is
 * saved by name, and the look of the buttons.
 */
#include "shell/selection/LevelPicker.h"

#include "common/SettingKeys.h"
#include "common/SoundManager.h"
#include "platform/Services.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"

void LevelPicker::start()
{
    m_chosen = levelFromName(services().settings->getString(SettingKeys::ComputerLevel));
    show();
}

void LevelPicker::pick(Level level)
{
    m_chosen = level;
    services().settings->setString(SettingKeys::ComputerLevel, levelName(level));
    m_sound.ClickSound();
    show();
}

void LevelPicker::show()
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // An unfilled slot is skipped, so the picker also works with fewer buttons.
        if (!buttons[i]) continue;
        // Relies on Level running from 0 in button order.
        const bool on = static_cast<Level>(i) == m_chosen;
        buttons[i]->setPicture(on ? chosenPicture : otherPicture);
        buttons[i]->labelStyle.size = on ? 28 : 25;
    }
}
