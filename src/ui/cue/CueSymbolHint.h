#pragma once

#include "CuePainting.h"
#include "CueSymbols.h"

#include "base/Subscription.h"
#include "strings/LK.h"

#include <QWidget>

namespace tavilo {

class LocalizationManager;

// A hint in the middle of the panel: a symbol at 24 points above a short text at 14 points,
// both white at their own opacity, the text wrapped and centred 14 points in from the sides.
// The text follows the interface language.
class CueSymbolHint : public QWidget {
public:
    struct Look {
        CueSymbol symbol;
        double symbolOpacity;
        LK text;
        double textOpacity;
    };

    CueSymbolHint(const Look& look, const LocalizationManager& texts, QWidget* parent = nullptr);

    QString text() const { return m_text.text(); }
    // Where the symbol and the text are drawn, in the widget's coordinates.
    QRectF symbolRect() const;
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    Look m_look;
    const LocalizationManager& m_texts;
    cueview::TextBlock m_text;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
