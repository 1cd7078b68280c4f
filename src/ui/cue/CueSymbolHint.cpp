/*
 * Shows one symbol and a wrapped text as a group centred in the widget, ignoring the mouse and
 * painting no background. The text is laid out at the widget's width minus the padding on both
 * sides, again on every resize and language change, and its height decides where the symbol sits.
 */
#include "CueSymbolHint.h"

#include "core/CueViewLayout.h"
#include "strings/LocalizationManager.h"
#include "ui/UiFont.h"

#include <QPainter>

namespace tavilo {

namespace {

constexpr double kSymbolSide = 24;
constexpr double kTextSize = 14;
constexpr double kSymbolTextSpacing = 10;

} // namespace

CueSymbolHint::CueSymbolHint(const Look& look, const LocalizationManager& texts, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
    , m_texts(texts)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    layOut();
    m_subscriptions += m_texts.language().observeChanges([this](AppLanguage) {
        layOut();
        update();
    });
}

void CueSymbolHint::layOut()
{
    // At least 1 wide, since the constructor can lay out before the widget has its real size.
    const double width = std::max(1.0, this->width() - 2 * cuecard::kHorizontalPadding);
    m_text.setText(QString::fromStdString(m_texts.text(m_look.text)), systemUiFont(kTextSize, QFont::Normal), width, 0,
        Qt::AlignHCenter);
}

QRectF CueSymbolHint::symbolRect() const
{
    const double total = kSymbolSide + kSymbolTextSpacing + m_text.height();
    // Centres symbol, spacing and text together: a 200-tall widget with 40 of text gives a total
    // of 74 and a top of 63.
    const double top = (height() - total) / 2;
    return QRectF(width() / 2.0 - kSymbolSide / 2, top, kSymbolSide, kSymbolSide);
}

QRectF CueSymbolHint::textRect() const
{
    const QRectF symbol = symbolRect();
    const double width = this->width() - 2 * cuecard::kHorizontalPadding;
    return QRectF(cuecard::kHorizontalPadding, symbol.bottom() + kSymbolTextSpacing, width, m_text.height());
}

void CueSymbolHint::resizeEvent(QResizeEvent*)
{
    layOut();
}

void CueSymbolHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCueSymbol(painter, m_look.symbol, symbolRect().center(), kSymbolSide, cueview::whiteAt(m_look.symbolOpacity));
    m_text.draw(painter, textRect().topLeft(), cueview::whiteAt(m_look.textOpacity));
}

} // namespace tavilo
