/*
 * Gives each panel button its icon, tooltip key and highlight, chosen from the listening, running,
 * countdown and cue-mode flags. It also tells which buttons repeat their action while held. Only
 * the first three buttons change with the state; the rest always look the same.
 */
#include "PanelControls.h"

namespace tavilo {

PanelControlLook panelControlLook(PanelControl control, const PanelControlsState& state)
{
    // A countdown counts as moving, so the auto-scroll button already offers to pause while the
    // count runs.
    const bool moving = state.isRunning || state.isCountingDown;
    switch (control) {
    case PanelControl::voiceFollow:
        // Only voice follow and cue mode are drawn highlighted when on. Auto-scroll swaps its icon
        // and tooltip but is never active.
        return state.isListening ? PanelControlLook { "mic.fill", LK::ovVoiceStop, true }
                                 : PanelControlLook { "mic", LK::ovVoiceStart, false };
    case PanelControl::autoScroll:
        return moving ? PanelControlLook { "hand.draw.fill", LK::ovPauseSwitchManual, false }
                      : PanelControlLook { "play.fill", LK::ovStartAutoScroll, false };
    case PanelControl::cueMode:
        return state.cueMode ? PanelControlLook { "list.bullet.rectangle.fill", LK::ovCueStop, true }
                             : PanelControlLook { "list.bullet.rectangle", LK::ovCueStart, false };
    case PanelControl::jumpBack:
        return { "gobackward.5", LK::ovJumpBack5, false };
    case PanelControl::paste:
        return { "doc.on.clipboard", LK::ovPasteScript, false };
    case PanelControl::clear:
        return { "trash", LK::ovClearScript, false };
    case PanelControl::slower:
        return { "minus", LK::ovDecreaseSpeed, false };
    case PanelControl::faster:
        return { "plus", LK::ovIncreaseSpeed, false };
    case PanelControl::editScript:
        return { "square.and.pencil", LK::ovEditScript, false };
    case PanelControl::quit:
        return { "xmark", LK::ovQuit, false };
    }
    // This is reached only for a value outside the enumerators; the look then has an empty icon
    // and a value-initialized tooltip.
    return {};
}

bool panelControlRepeats(PanelControl control)
{
    return control == PanelControl::slower || control == PanelControl::faster;
}

} // namespace tavilo
