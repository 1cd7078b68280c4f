#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QTextOption>

#include <memory>

class QFontMetricsF;
class QPainter;
class QTextLayout;

namespace tavilo::cueview {

// The cue views draw white at an opacity on the panel's dark fill.
QColor whiteAt(double opacity);
// The section timer's colour past its budget, the red of the run timer's badge.
QColor overBudgetRed();

// A text laid out once at a width and drawn many times: wrapped at word boundaries (anywhere in
// a word too long for a line), line breaks in the text kept, and with a line limit the last
// line elided.
class TextBlock {
public:
    TextBlock();
    TextBlock(TextBlock&&) noexcept;
    TextBlock& operator=(TextBlock&&) noexcept;
    ~TextBlock();

    // maxLines 0: as many lines as the text needs.
    void setText(const QString& text, const QFont& font, double width, int maxLines = 0,
        Qt::Alignment alignment = Qt::AlignLeft);

    const QString& text() const { return m_text; }
    const QFont& font() const { return m_font; }
    double height() const { return m_height; }
    // The widest line's width.
    double naturalWidth() const { return m_naturalWidth; }
    // From the top to the first line's baseline.
    double firstAscent() const { return m_firstAscent; }
    int lineCount() const;

    // Draws with the painter's current pen colour replaced by colour.
    void draw(QPainter& painter, QPointF topLeft, const QColor& colour) const;

private:
    double layOut(double width, int maxLines);

    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    double m_height = 0;
    double m_naturalWidth = 0;
    double m_firstAscent = 0;
};

} // namespace tavilo::cueview
