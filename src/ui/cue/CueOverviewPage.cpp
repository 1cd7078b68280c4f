/*
 * Draws the list of all points with the current one highlighted and scrolls it so the current row
 * is centred. A script or language change rebuilds and jumps; a change of the active point waits
 * for the next loop turn, then rebuilds and glides. rebuild measures every row once, and
 * paintEvent draws the heading and hint above the list and only the rows in view.
 */
#include "CueOverviewPage.h"

#include "core/PrompterModel.h"
#include "strings/LocalizationManager.h"
#include "ui/TabularDigits.h"
#include "ui/UiFont.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tavilo {

using namespace cuecard;
using cueview::whiteAt;

namespace {

constexpr double kHighlightRadius = 6;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Current titles are fully opaque, earlier ones dimmest and later ones in between; the final
// return covers a value outside the enum.
double titleOpacity(CapsuleTone tone)
{
    switch (tone) {
    case CapsuleTone::current:
        return 1.0;
    case CapsuleTone::before:
        return 0.4;
    case CapsuleTone::after:
        return 0.78;
    }
    return 0.78;
}

} // namespace

CueOverviewPage::CueOverviewPage(
    const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_texts(texts)
    , m_loop(loop)
    , m_scroll(toDuration(kGlideSeconds))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFonts();
    rebuild();
    // The first layout starts at its target with no glide.
    m_scroll.jumpTo(currentTarget());

    auto relayOut = [this](const auto&) {
        rebuild();
        m_scroll.jumpTo(currentTarget());
        update();
    };
    m_subscriptions += m_model.cueScript.observeChanges(relayOut);
    m_subscriptions += m_texts.language().observeChanges(relayOut);
    // The glide waits for the next turn of the loop, when the operation that moved the
    // point is over and the rows show the new current one.
    m_subscriptions += m_model.activeSectionIndex.observeChanges([this](int64_t) {
        m_glide = m_loop.schedule(Duration::zero(), [this] {
            // Rebuilds first, so the rows' tones mark the new current point before the glide's
            // target is taken.
            rebuild();
            m_scroll.glideTo(currentTarget(), m_loop.now());
            update();
            m_frames.start();
        });
    });
}

void CueOverviewPage::setFontSize(double points)
{
    if (points == m_fontSize)
        return;
    m_fontSize = points;
    setFonts();
    rebuild();
    // Jumps rather than glides, since row heights changed with the font.
    m_scroll.jumpTo(currentTarget());
    update();
}

void CueOverviewPage::setFonts()
{
    m_titleFont = systemUiFont(12, QFont::DemiBold);
    m_hintFont = systemUiFont(11, QFont::Normal);
    // At a base of 20 points the number is 16 and the titles 18; heading, hint and budget keep
    // fixed sizes.
    m_numberFont = roundedUiFont(m_fontSize - 4, QFont::DemiBold);
    m_currentTitleFont = systemUiFont(m_fontSize - 2, QFont::DemiBold);
    m_otherTitleFont = systemUiFont(m_fontSize - 2, QFont::Normal);
    m_budgetFont = systemUiFont(11, QFont::Normal);
}

double CueOverviewPage::currentTarget() const
{
    // The offset that centres the current point's row in the list's height.
    return m_stack.centredOffset(m_model.clampedSectionIndex(), m_layout.listHeight);
}

void CueOverviewPage::rebuild()
{
    const double width = std::max(1.0, this->width() - 2 * kHorizontalPadding);
    const auto rows = overview(m_model, m_texts);
    // The heading takes the number of rows as its argument; heading and hint are cut to one line.
    m_heading.setText(qs(m_texts.format(LK::cueOverviewTitle, { static_cast<int64_t>(rows.size()) })), m_titleFont,
        width, 1);
    m_hint.setText(qs(m_texts.text(LK::cueOverviewHint)), m_hintFont, width, 1);

    const QFontMetricsF numberMetrics(m_numberFont);
    const QFontMetricsF budgetMetrics(m_budgetFont);
    // The number column is as wide as the widest number, never below the minimum, so every title
    // starts at the same x.
    m_numberColumnWidth = kOverviewNumberColumnMinWidth;
    for (const OverviewRow& row : rows)
        m_numberColumnWidth
            = std::max(m_numberColumnWidth, tabularWidth(QString::number(row.number), numberMetrics));

    m_rows.clear();
    std::vector<double> heights;
    const double inner = width - 2 * kOverviewRowPaddingH;
    for (const OverviewRow& source : rows) {
        Row row;
        row.number = QString::number(source.number);
        row.tone = source.tone;
        // The title gets what is left after the padding, the number column and its gap, and the
        // budget with its gap when there is one, clamped to at least 1.
        double titleWidth = inner - m_numberColumnWidth - kOverviewColumnSpacing;
        if (source.budget) {
            row.budget = qs(*source.budget);
            titleWidth -= budgetMetrics.horizontalAdvance(row.budget) + kOverviewColumnSpacing;
        }
        const bool isCurrent = source.tone == CapsuleTone::current;
        const QFont& titleFont = isCurrent ? m_currentTitleFont : m_otherTitleFont;
        row.title.setText(qs(source.title), titleFont, std::max(1.0, titleWidth), 1);
        // The row's items stand on one baseline, under the tallest of them.
        const double ascent = std::max({ numberMetrics.ascent(), row.title.firstAscent(),
            row.budget.isEmpty() ? 0.0 : budgetMetrics.ascent() });
        const double descent = std::max({ numberMetrics.descent(), row.title.height() - row.title.firstAscent(),
            row.budget.isEmpty() ? 0.0 : budgetMetrics.descent() });
        row.baseline = kOverviewRowPaddingV + ascent;
        // For an ascent of 15, a descent of 5 and a padding of 6, the baseline is 21 from the
        // row's top and the row is 32 tall.
        heights.push_back(ascent + descent + 2 * kOverviewRowPaddingV);
        m_rows.push_back(std::move(row));
    }
    m_stack = RowStack(std::move(heights), kOverviewRowSpacing);
    m_layout = stackOverview(m_heading.height(), m_hint.height(), height());
}

QRectF CueOverviewPage::listViewport() const
{
    return QRectF(0, m_layout.listTop, width(), m_layout.listHeight);
}

QRectF CueOverviewPage::rowRect(size_t row) const
{
    // Width is clamped at zero for a page narrower than its paddings.
    return QRectF(kHorizontalPadding, m_layout.listTop + m_stack.top(row) - listOffset(),
        std::max(0.0, width() - 2 * kHorizontalPadding), m_stack.height(row));
}

void CueOverviewPage::resizeEvent(QResizeEvent*)
{
    rebuild();
    m_scroll.jumpTo(currentTarget());
}

void CueOverviewPage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The heading and hint are drawn only when the dirty area starts above the list, so a repaint
    // within the list skips them.
    if (event->rect().top() < m_layout.listTop) {
        m_heading.draw(painter, QPointF(kHorizontalPadding, m_layout.titleTop), whiteAt(0.6));
        m_hint.draw(painter, QPointF(kHorizontalPadding, m_layout.hintTop), whiteAt(0.4));
    }

    const QRectF viewport = listViewport();
    if (viewport.height() <= 0)
        return;
    // The clip is set without save, so it holds for the rest of this paint.
    painter.setClipRect(viewport);
    const double offset = listOffset();
    const RowRange shown = m_stack.visibleRows(offset, viewport.height());
    const QFontMetricsF numberMetrics(m_numberFont);
    const QFontMetricsF budgetMetrics(m_budgetFont);
    for (size_t i = shown.first; i < shown.end; ++i) {
        const Row& row = m_rows[i];
        const QRectF box = rowRect(i);
        const bool isCurrent = row.tone == CapsuleTone::current;
        if (isCurrent) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(whiteAt(0.14));
            painter.drawRoundedRect(box, kHighlightRadius, kHighlightRadius);
        }
        const double baseline = box.top() + row.baseline;
        double x = box.left() + kOverviewRowPaddingH;

        painter.setFont(m_numberFont);
        painter.setPen(isCurrent ? QColor(Qt::white) : whiteAt(0.5));
        const double numberWidth = tabularWidth(row.number, numberMetrics);
        // Numbers are right-aligned in their column: a 30-wide column and a 12-wide number start
        // it at x + 18.
        const QPointF numberBaseline(x + m_numberColumnWidth - numberWidth, baseline);
        drawTabular(painter, numberBaseline, row.number, numberMetrics);
        x += m_numberColumnWidth + kOverviewColumnSpacing;

        // Drawing from baseline minus the first-line ascent puts the title's first line on the
        // row's shared baseline.
        row.title.draw(painter, QPointF(x, baseline - row.title.firstAscent()), whiteAt(titleOpacity(row.tone)));

        if (!row.budget.isEmpty()) {
            painter.setFont(m_budgetFont);
            painter.setPen(whiteAt(0.4));
            const double budgetWidth = budgetMetrics.horizontalAdvance(row.budget);
            // The budget is right-aligned against the row's inner right edge.
            painter.drawText(QPointF(box.right() - kOverviewRowPaddingH - budgetWidth, baseline), row.budget);
        }
    }
}

} // namespace tavilo
