/*
 * Sets up a CueSymbolHint with a fixed symbol, text key and opacities, and adds nothing else.
 */
#include "CueEnterHintView.h"

namespace tavilo {

CueEnterHintView::CueEnterHintView(const LocalizationManager& texts, QWidget* parent)
    : CueSymbolHint({ .symbol = CueSymbol::rectangleOnRectangleAngled,
                        .symbolOpacity = 0.55,
                        .text = LK::cueEnterHint,
                        .textOpacity = 0.78 },
          texts, parent)
{
}

} // namespace tavilo
