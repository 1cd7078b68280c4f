/*
 * At construction, checks that all fifteen members of the commands it holds are bound, then maps
 * each hotkey command to one of them. Jumping to a cue point and scrolling the cue go straight
 * through the header's inline methods with no further checks.
 */
#include "desktop/ShortcutCommandRouter.h"

#include <stdexcept>

namespace tavilo {

ShortcutCommandRouter::ShortcutCommandRouter(PrompterCommands commands)
    : m_commands(std::move(commands))
{
    const auto& c = m_commands;
    // Checking here lets route and the inline methods call any member untested; an empty
    // std::function would otherwise throw std::bad_function_call at the first hotkey.
    const bool complete = c.toggleRunning && c.reset && c.jumpBack && c.togglePrivacy && c.toggleOverlay
        && c.adjustSpeed && c.isNormalReadingMode && c.stopVoiceFollow && c.toggleCue && c.nextCuePoint
        && c.previousCuePoint && c.toggleCueOverview && c.switchScript && c.jumpToCuePoint && c.scrollCue;
    if (!complete)
        throw std::invalid_argument("ShortcutCommandRouter: every prompter command must be bound");
}

void ShortcutCommandRouter::route(ShortcutCommand command) const
{
    const auto& c = m_commands;
    // A value outside the listed cases leaves the switch without calling anything.
    switch (command) {
    case ShortcutCommand::startPause:
        c.toggleRunning();
        return;
    case ShortcutCommand::reset:
        c.reset();
        return;
    case ShortcutCommand::jumpBack:
        c.jumpBack();
        return;
    case ShortcutCommand::togglePrivacy:
        c.togglePrivacy();
        return;
    case ShortcutCommand::toggleOverlay:
        c.toggleOverlay();
        return;
    case ShortcutCommand::speedUp:
        // Each press moves the speed by speedStep, 5, up or down, and the router keeps no speed of
        // its own.
        c.adjustSpeed(+speedStep);
        return;
    case ShortcutCommand::speedDown:
        c.adjustSpeed(-speedStep);
        return;
    case ShortcutCommand::cueToggle:
        // Entering cue mode always ends listening.
        if (c.isNormalReadingMode())
            c.stopVoiceFollow();
        // Outside normal reading mode the toggle runs alone, without stopping anything first.
        c.toggleCue();
        return;
    case ShortcutCommand::cueNext:
        c.nextCuePoint();
        return;
    case ShortcutCommand::cuePrev:
        c.previousCuePoint();
        return;
    case ShortcutCommand::cueOverview:
        c.toggleCueOverview();
        return;
    case ShortcutCommand::scriptNext:
        c.switchScript(ScriptDirection::forward);
        return;
    case ShortcutCommand::scriptPrev:
        c.switchScript(ScriptDirection::backward);
        return;
    }
}

} // namespace tavilo
