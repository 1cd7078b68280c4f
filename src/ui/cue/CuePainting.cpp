/*
 * Gives the cue views their two colours and TextBlock, which holds a QTextLayout and keeps its
 * measurements. setText stores the text and font and lays the text out. When a line limit is
 * exceeded, it rebuilds the text with its tail elided and lays it out again. layOut records the
 * height, the widest line and the first ascent, and draw paints the stored layout without laying
 * it out again.
 */
#include "CuePainting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tavilo::cueview {

QColor whiteAt(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QColor overBudgetRed()
{
    return QColor(255, 59, 48);
}

TextBlock::TextBlock()
    : m_layout(std::make_unique<QTextLayout>())
{
}

// Defined here rather than in the header because unique_ptr needs QTextLayout complete to destroy
// it, and the header only declares it.
TextBlock::TextBlock(TextBlock&&) noexcept = default;
TextBlock& TextBlock::operator=(TextBlock&&) noexcept = default;
TextBlock::~TextBlock() = default;

int TextBlock::lineCount() const
{
    return m_layout->lineCount();
}

void TextBlock::setText(const QString& text, const QFont& font, double width, int maxLines, Qt::Alignment alignment)
{
    m_text = text;
    m_font = font;
    // QTextLayout breaks lines only at the Unicode line separator.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setFont(font);
    m_layout->setTextOption(option);
    m_layout->setText(laidOut);
    layOut(width, maxLines);
    if (maxLines > 0 && m_layout->lineCount() > maxLines) {
        // Keep the lines before the last allowed one as they broke, and put the rest on that
        // line, elided.
        const QTextLine lastKept = m_layout->lineAt(maxLines - 2 >= 0 ? maxLines - 2 : 0);
        // With maxLines 3 the head ends after line index 1, so the third line holds the rest,
        // elided; with maxLines 1 the head is empty and the whole text is elided onto one line.
        const qsizetype headEnd = maxLines >= 2 ? lastKept.textStart() + lastKept.textLength() : 0;
        QString rest = laidOut.mid(headEnd);
        // Breaks in the rest become spaces so the elided tail stays on a single line.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString elided = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
        m_layout->setText(laidOut.left(headEnd) + elided);
        layOut(width, maxLines);
    }
}

double TextBlock::layOut(double width, int maxLines)
{
    m_layout->beginLayout();
    double y = 0;
    m_naturalWidth = 0;
    m_firstAscent = 0;
    for (int i = 0;; ++i) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // At least 1, so a zero or negative width still yields lines.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        if (i == 0)
            m_firstAscent = line.ascent();
        y += line.height();
        m_naturalWidth = std::max(m_naturalWidth, line.naturalTextWidth());
        // One line past the limit is enough to know the text needs eliding.
        if (maxLines > 0 && i >= maxLines)
            break;
    }
    m_layout->endLayout();
    m_height = y;
    return y;
}

void TextBlock::draw(QPainter& painter, QPointF topLeft, const QColor& colour) const
{
    painter.setPen(colour);
    m_layout->draw(&painter, topLeft);
}

} // namespace tavilo::cueview
