/*
 * Draws the cue card of the current point from text laid out ahead of time. Model and language
 * changes go through noteChange, which gathers them as bit flags and applies them on the next loop
 * turn. A content change rebuilds the whole layout, a material index change alone starts a glide
 * of the material list, and every batch refreshes the header. The header then schedules its own
 * next refresh for when its timers next change, and paintEvent draws only the parts that meet the
 * dirty rectangle.
 */
#include "CueCardPage.h"

#include "CueSymbols.h"

#include "core/PrompterModel.h"
#include "strings/LocalizationManager.h"
#include "ui/TabularDigits.h"
#include "ui/UiFont.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace tavilo {

using namespace cuecard;
using cueview::whiteAt;

namespace {

constexpr double kTimerSymbolSide = 12;
constexpr double kTimerSymbolSpacing = 4;
constexpr double kFooterSymbolSide = 12;
constexpr double kFooterSymbolSpacing = 4;
constexpr double kMustSaySymbolSide = 8;
constexpr double kOptionalSymbolSide = 7;
constexpr int kTitleMaxLines = 2;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// A symbol beside a line of text sits on the middle of the text's capitals.
double symbolCentreY(double baseline, const QFont& font)
{
    // A baseline at y 40 and a cap height of 10 put the symbol's centre at 35.
    return baseline - QFontMetricsF(font).capHeight() / 2;
}

} // namespace

CueCardPage::CueCardPage(const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_texts(texts)
    , m_loop(loop)
    , m_scroll(toDuration(kGlideSeconds))
{
    // The page paints no background and lets mouse events and focus pass, so what lies under it
    // shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Fonts come first because rebuild measures text with them, and rebuild sets the card stack
    // that the header's drawing depends on.
    setFonts();
    rebuild();
    refreshHeader();

    // Content, active point and language changes lead to a relayout, timer properties only to a
    // header refresh, and the material index only to a glide.
    auto content = [this](const auto&) { noteChange(contentChanged); };
    auto timers = [this](const auto&) { noteChange(headerChanged); };
    m_subscriptions += m_model.cueScript.observeChanges(content);
    m_subscriptions += m_model.activeSectionIndex.observeChanges(content);
    m_subscriptions += m_texts.language().observeChanges(content);
    m_subscriptions += m_model.cueSectionStartedAt.observeChanges(timers);
    m_subscriptions += m_model.cueStartedAt.observeChanges(timers);
    m_subscriptions += m_model.showCueTotalTimer.observeChanges(timers);
    m_subscriptions += m_model.cueMaterialIndex.observeChanges([this](int64_t) { noteChange(materialIndexChanged); });
}

void CueCardPage::setFontSize(double points)
{
    // An unchanged size returns early and so avoids the relayout and the jump of the list that
    // rebuild makes.
    if (points == m_fontSize)
        return;
    m_fontSize = points;
    setFonts();
    rebuild();
    update();
}

void CueCardPage::setFonts()
{
    m_positionFont = systemUiFont(12, QFont::DemiBold);
    m_totalFont = systemUiFont(11, QFont::Medium);
    m_timerFont = systemUiFont(12, QFont::Medium);
    m_overBudgetFont = systemUiFont(12, QFont::Bold);
    // Card text follows the panel's size: at the default 20 points the title is 26, must-say text
    // 20 and optional text 18, while header, footer and the no-material line keep fixed sizes.
    m_titleFont = systemUiFont(m_fontSize + 6, QFont::Bold);
    m_mustSayFont = systemUiFont(m_fontSize, QFont::Medium);
    m_optionalFont = systemUiFont(m_fontSize - 2, QFont::Normal);
    m_noMaterialFont = systemUiFont(13, QFont::Normal);
    m_nextFont = systemUiFont(12, QFont::Normal);
    m_lastFont = systemUiFont(12, QFont::Medium);

    // The header is as tall as its tallest font whatever it shows, so it never moves the card.
    double ascent = 0, descent = 0;
    // Ascent and descent are maximised separately, so the height can exceed any single font's own.
    for (const QFont* font : { &m_positionFont, &m_totalFont, &m_timerFont, &m_overBudgetFont }) {
        const QFontMetricsF metrics(*font);
        ascent = std::max(ascent, metrics.ascent());
        descent = std::max(descent, metrics.descent());
    }
    m_headerBaseline = ascent;
    m_headerHeight = ascent + descent;
}

// Model changes arrive one property at a time in the middle of an operation (a new point sets
// the index, then its start, then the material index); they are gathered and applied once the
// operation is over, so a new point shows at its top instead of gliding there from the old
// point's material.
void CueCardPage::noteChange(unsigned change)
{
    // While one zero-delay call is pending no other is scheduled, so several property changes in
    // one operation lead to one apply.
    m_changes |= change;
    if (!m_applyChanges.isPending())
        m_applyChanges = m_loop.schedule(Duration::zero(), [this] { applyChanges(); });
}

void CueCardPage::applyChanges()
{
    const unsigned changes = std::exchange(m_changes, 0u);
    // A content change wins over a material index change because rebuild already jumps the list to
    // the new target; a glide there would start from the old point's offset.
    if (changes & contentChanged) {
        rebuild();
        update();
    } else if (changes & materialIndexChanged) {
        m_scroll.glideTo(materialTarget(), m_loop.now());
        m_frames.start();
    }
    // Runs for every batch, header-only ones included, and reschedules the header's tick.
    refreshHeader();
}

double CueCardPage::contentWidth() const
{
    // A widget narrower than twice the padding still lays text out to a positive width.
    return std::max(1.0, width() - 2 * kHorizontalPadding);
}

double CueCardPage::materialTarget() const
{
    // The scroll offset that centres the model's material row in the materials area.
    return m_rows.centredOffset(m_model.cueMaterialIndex(), m_stack.materialsHeight);
}

void CueCardPage::rebuild()
{
    const auto card = cuecard::card(m_model, m_texts, m_loop.currentDate());
    m_materials.clear();
    m_bulletCentres.clear();
    if (!card) {
        // The outline lost its points; the cue view is about to show the hint instead.
        m_header = {};
        m_headerItems.clear();
        m_rows = {};
        m_progress = {};
        m_title.setText({}, m_titleFont, contentWidth());
        m_footer.setText({}, m_nextFont, contentWidth());
        // Returns before m_stack and the scroll are touched, so they keep the last card's values.
        return;
    }
    m_header = card->header;
    // Header items get only an x here; their vertical place comes from m_stack at paint time.
    layOutHeader();

    const double width = contentWidth();
    m_title.setText(qs(card->title), m_titleFont, width, kTitleMaxLines);

    // Material text starts after the bullet column and its gap, and its width is clamped to at
    // least 1.
    const double textWidth = std::max(1.0, width - kBulletColumnWidth - kBulletTextSpacing);
    std::vector<double> heights;
    for (const CueMaterial& material : card->materials) {
        MaterialRow row;
        row.isOptional = material.isOptional;
        row.text.setText(qs(material.text), material.isOptional ? m_optionalFont : m_mustSayFont, textWidth);
        const double side = material.isOptional ? kOptionalSymbolSide : kMustSaySymbolSide;
        const double rowFont = material.isOptional ? m_fontSize - 2 : m_fontSize;
        // The bullet's centre is measured from the row's top with the row's own size and
        // first-line ascent, so optional rows, two points smaller, get bullets placed for their
        // smaller text.
        const double bullet = bulletCentreY(m_fontSize, rowFont, row.text.firstAscent(), side);
        m_bulletCentres.push_back(bullet);
        // A row is tall enough for its bullet's lower half: a bullet centred at 12 with side 8
        // needs 16 even if the text is shorter.
        heights.push_back(std::max(row.text.height(), bullet + side / 2));
        m_materials.push_back(std::move(row));
    }
    m_rows = RowStack(std::move(heights), kMaterialRowSpacing);
    // Laid out even when there are materials; paintMaterials draws it only when the list is empty.
    m_noMaterial.setText(qs(m_texts.text(LK::cueSectionNoMaterial)), m_noMaterialFont, width);

    m_isLastPoint = card->isLastPoint;
    // The footer is cut to one line and narrowed by its symbol and gap; the last point uses the
    // medium-weight font.
    m_footer.setText(qs(card->footer), m_isLastPoint ? m_lastFont : m_nextFont,
        std::max(1.0, width - kFooterSymbolSide - kFooterSymbolSpacing), 1);
    m_progress = card->progress;

    // The footer slot is at least the symbol's height, so a short or empty footer does not crop
    // the symbol.
    m_stack = stackCard({ .header = m_headerHeight,
                            .title = m_title.height(),
                            .footer = std::max(m_footer.height(), kFooterSymbolSide),
                            .progress = kProgressHeight },
        height());
    // Jumps rather than glides, so a rebuilt card shows already centred on its target.
    m_scroll.jumpTo(materialTarget());
}

void CueCardPage::refreshHeader()
{
    const Date now = m_loop.currentDate();
    // The header is laid out again and repainted, within its own rectangle only, when its content
    // differs; an empty result changes nothing.
    if (auto current = cuecard::header(m_model, now); current && *current != m_header) {
        m_header = std::move(*current);
        layOutHeader();
        update(headerRect());
    }
    // The next refresh is set for when the shown timers next change; with nothing to wait for the
    // pending tick is cancelled.
    if (const auto wait = secondsUntilHeaderChanges(headerClocks(m_model), now))
        m_tick = m_loop.schedule(toDuration(*wait), [this] { refreshHeader(); });
    else
        m_tick.cancel();
}

void CueCardPage::layOutHeader()
{
    m_headerItems.clear();
    m_timerSymbolCentre.reset();
    double x = kHorizontalPadding;
    // x is captured by reference, so each item starts where the previous one ended plus any
    // spacing added between calls.
    auto add = [&](const std::string& text, const QFont& font, const QColor& colour) {
        const QString shown = qs(text);
        m_headerItems.push_back({ shown, font, colour, x });
        x += tabularWidth(shown, QFontMetricsF(font));
    };
    // An empty position means no header items and no timer symbol, even when timers exist.
    if (m_header.position.empty())
        return;
    add(m_header.position, m_positionFont, whiteAt(0.6));
    if (m_header.totalTimer) {
        x += kHeaderItemSpacing;
        add(*m_header.totalTimer, m_totalFont, whiteAt(0.45));
    }
    if (m_header.sectionTimer) {
        x += kHeaderItemSpacing;
        const QFont& font = m_header.overBudget ? m_overBudgetFont : m_timerFont;
        // The symbol's centre is relative to the header's top, and its height follows the font in
        // use, over budget or not.
        m_timerSymbolCentre = QPointF(x + kTimerSymbolSide / 2, symbolCentreY(m_headerBaseline, font));
        x += kTimerSymbolSide + kTimerSymbolSpacing;
        add(*m_header.sectionTimer, font, m_header.overBudget ? cueview::overBudgetRed() : whiteAt(0.6));
    }
}

std::optional<CueCardPage::TextLook> CueCardPage::sectionTimerLook() const
{
    // The section timer is added last in layOutHeader, so when it exists it is the back item.
    if (!m_header.sectionTimer || m_headerItems.empty())
        return std::nullopt;
    const HeaderItem& item = m_headerItems.back();
    const QFontMetricsF metrics(item.font);
    // The text's ascent-to-descent box at the header baseline, in widget coordinates.
    const QRectF rect(item.x, m_stack.headerTop + m_headerBaseline - metrics.ascent(),
        tabularWidth(item.text, metrics), metrics.ascent() + metrics.descent());
    return TextLook { item.text, item.colour, item.font, rect };
}

QRect CueCardPage::headerRect() const
{
    // toAlignedRect rounds outward to whole pixels, so an update covers the header's fractional
    // edges.
    return QRectF(0, m_stack.headerTop, width(), m_headerHeight).toAlignedRect();
}

QRectF CueCardPage::materialsViewport() const
{
    return QRectF(0, m_stack.materialsTop, width(), m_stack.materialsHeight);
}

QRectF CueCardPage::materialRowRect(size_t row) const
{
    // Rows move up as the offset grows; the rect can lie outside the viewport for rows scrolled
    // away.
    return QRectF(kHorizontalPadding, m_stack.materialsTop + m_rows.top(row) - materialsOffset(), contentWidth(),
        m_rows.height(row));
}

QRectF CueCardPage::titleRect() const
{
    // Uses the title's natural width rather than the content width, so the rect fits the text.
    return QRectF(kHorizontalPadding, m_stack.titleTop, m_title.naturalWidth(), m_title.height());
}

void CueCardPage::resizeEvent(QResizeEvent*)
{
    // Lays everything out again for the new size and jumps the list to its target.
    rebuild();
}

void CueCardPage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // Each region is drawn only when the dirty rectangle meets it, so a header-only or list-only
    // update skips the rest.
    if (dirty.intersects(headerRect()))
        paintHeader(painter);
    const QRectF titleAndDivider(0, m_stack.titleTop, width(), m_stack.dividerTop + kDividerHeight - m_stack.titleTop);
    if (dirty.intersects(titleAndDivider.toAlignedRect())) {
        m_title.draw(painter, QPointF(kHorizontalPadding, m_stack.titleTop), Qt::white);
        painter.fillRect(QRectF(kHorizontalPadding, m_stack.dividerTop, contentWidth(), kDividerHeight), whiteAt(0.15));
    }
    if (dirty.intersects(materialsViewport().toAlignedRect()))
        paintMaterials(painter);
    // The footer and progress are drawn when the dirty area reaches down to the footer's top.
    if (dirty.bottom() >= m_stack.footerTop)
        paintFooterAndProgress(painter);
}

void CueCardPage::paintHeader(QPainter& painter) const
{
    for (const HeaderItem& item : m_headerItems) {
        painter.setFont(item.font);
        painter.setPen(item.colour);
        drawTabular(painter, QPointF(item.x, m_stack.headerTop + m_headerBaseline), item.text,
            QFontMetricsF(item.font));
    }
    if (m_timerSymbolCentre) {
        const QColor colour = m_header.overBudget ? cueview::overBudgetRed() : whiteAt(0.6);
        // The stored centre is header-relative, hence the added headerTop.
        drawCueSymbol(painter, CueSymbol::timer, *m_timerSymbolCentre + QPointF(0, m_stack.headerTop), kTimerSymbolSide,
            colour);
    }
}

void CueCardPage::paintMaterials(QPainter& painter) const
{
    const QRectF viewport = materialsViewport();
    // A card too short to leave room for materials draws no list.
    if (viewport.height() <= 0)
        return;
    // save and restore limit the clip to the list, so the footer drawn afterwards is not clipped.
    painter.save();
    painter.setClipRect(viewport);
    if (m_materials.empty()) {
        m_noMaterial.draw(painter, QPointF(kHorizontalPadding, viewport.top()), whiteAt(0.4));
        painter.restore();
        return;
    }
    const double offset = materialsOffset();
    // Only rows that meet the viewport at the current offset are drawn.
    const RowRange shown = m_rows.visibleRows(offset, viewport.height());
    const double textX = kHorizontalPadding + kBulletColumnWidth + kBulletTextSpacing;
    for (size_t i = shown.first; i < shown.end; ++i) {
        const MaterialRow& row = m_materials[i];
        const double top = viewport.top() + m_rows.top(i) - offset;
        const QPointF bullet(kHorizontalPadding + kBulletColumnWidth / 2, top + m_bulletCentres[i]);
        if (row.isOptional) {
            drawCueSymbol(painter, CueSymbol::circle, bullet, kOptionalSymbolSide, whiteAt(0.5));
            row.text.draw(painter, QPointF(textX, top), whiteAt(0.55));
        } else {
            drawCueSymbol(painter, CueSymbol::circleFill, bullet, kMustSaySymbolSide, whiteAt(0.95));
            row.text.draw(painter, QPointF(textX, top), Qt::white);
        }
    }
    painter.restore();
}

void CueCardPage::paintFooterAndProgress(QPainter& painter) const
{
    const QColor colour = m_isLastPoint ? whiteAt(0.6) : whiteAt(0.45);
    const double baseline = m_stack.footerTop + m_footer.firstAscent();
    const QPointF symbolCentre(kHorizontalPadding + kFooterSymbolSide / 2, symbolCentreY(baseline, m_footer.font()));
    drawCueSymbol(painter, m_isLastPoint ? CueSymbol::flagCheckered : CueSymbol::arrowTurnDownRight, symbolCentre,
        kFooterSymbolSide, colour);
    const double textX = kHorizontalPadding + kFooterSymbolSide + kFooterSymbolSpacing;
    m_footer.draw(painter, QPointF(textX, m_stack.footerTop), colour);

    painter.setPen(Qt::NoPen);
    const double top = m_stack.progressTop;
    const double radius = kProgressHeight / 2;
    // As a bar, a full-width dim track is drawn with the filled part on top; otherwise each span
    // is a capsule, brightest for the current point, dimmer before it and dimmest after.
    if (m_progress.isBar) {
        const double track = contentWidth();
        painter.setBrush(whiteAt(0.12));
        painter.drawRoundedRect(QRectF(kHorizontalPadding, top, track, kProgressHeight), radius, radius);
        painter.setBrush(whiteAt(0.55));
        painter.drawRoundedRect(
            QRectF(kHorizontalPadding, top, m_progress.barFillWidth(track), kProgressHeight), radius, radius);
        return;
    }
    for (const CapsuleSpan& span : capsuleSpans(m_progress)) {
        const double opacity = span.tone == CapsuleTone::current ? 0.9 : span.tone == CapsuleTone::before ? 0.4 : 0.18;
        painter.setBrush(whiteAt(opacity));
        painter.drawRoundedRect(QRectF(kHorizontalPadding + span.x, top, span.width, kProgressHeight), radius, radius);
    }
}

} // namespace tavilo
