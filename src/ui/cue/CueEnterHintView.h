#pragma once

#include "CueSymbolHint.h"

namespace tavilo {

// Shown in place of the scrolling text when the script is only an outline: it tells the user
// to enter cue mode.
class CueEnterHintView final : public CueSymbolHint {
public:
    explicit CueEnterHintView(const LocalizationManager& texts, QWidget* parent = nullptr);
};

} // namespace tavilo
