/*
 * Paints and lays out the settings window's custom pieces: coloured category badges with white
 * symbols, title-and-control rows inside bold cards, display-mode card buttons, a segmented picker
 * and an animated preview. A badge is built by badgePixmap, which fills a rounded square with
 * badgeColour and then has drawSymbol draw in a unit square scaled into an inset box.
 * SegmentedPicker keeps its segments both in m_buttons and in an exclusive QButtonGroup, and
 * clicks, arrow keys and setCurrentIndex all reach them by index. The preview runs two springs,
 * one for height and one for font size, on the main loop and schedules a new frame every 16 ms
 * while either spring is still moving. desktopReducesMotion reads the KDE settings file first and
 * then asks gsettings.
 */
#include "SettingsWidgets.h"

#include "ui/UiFont.h"

#include <QButtonGroup>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavilo {

namespace {

// The switch has no default, so the grey at the end is what any value outside the listed
// enumerators gets.
QColor badgeColour(BadgeColour colour)
{
    switch (colour) {
    case BadgeColour::gray:
        return QColor(142, 142, 147);
    case BadgeColour::blue:
        return QColor(10, 132, 255);
    case BadgeColour::pink:
        return QColor(255, 55, 95);
    case BadgeColour::orange:
        return QColor(255, 159, 10);
    case BadgeColour::green:
        return QColor(48, 209, 88);
    case BadgeColour::indigo:
        return QColor(94, 92, 230);
    }
    return Qt::gray;
}

// The category's symbol in white, drawn in a unit square (0…1) scaled to `box`.
void drawSymbol(QPainter& p, SettingsCategory category, const QRectF& box)
{
    // save and restore wrap every transform, pen and brush change, so the caller's painter comes
    // back as it was given. Because the painter is scaled to the box, all coordinates below are
    // fractions of it, and so is the pen width: 0.09 draws strokes that are 9% of the box.
    p.save();
    p.translate(box.topLeft());
    p.scale(box.width(), box.height());
    const QColor white(Qt::white);
    QPen pen(white, 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (category) {
    case SettingsCategory::general: {
        // A gear: teeth around a ring.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        // Eight teeth at 45° steps, each rotated about the centre (0.5, 0.5). Each tooth runs from
        // 0.47 to 0.27 above the centre, so it overlaps the ring of radius 0.32.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(0.5, 0.5);
            p.rotate(i * 45.0);
            p.drawRoundedRect(QRectF(-0.08, -0.47, 0.16, 0.2), 0.03, 0.03);
            p.restore();
        }
        QPainterPath ring;
        ring.addEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
        QPainterPath hole;
        hole.addEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
        // Subtracting the hole leaves it transparent, so the badge colour shows through instead of
        // being painted over.
        p.drawPath(ring.subtracted(hole));
        break;
    }
    case SettingsCategory::prompting:
        // Lines of text aligned left.
        for (int i = 0; i < 4; ++i) {
            // The lines sit at y 0.2, 0.4, 0.6 and 0.8. Odd-numbered lines end at 0.62 and the
            // others at 0.88, which alternates long and short lines.
            const double y = 0.2 + i * 0.2;
            p.drawLine(QPointF(0.12, y), QPointF(i % 2 ? 0.62 : 0.88, y));
        }
        break;
    case SettingsCategory::appearance: {
        // A palette with paint wells.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath palette;
        palette.addEllipse(QRectF(0.08, 0.12, 0.84, 0.76));
        QPainterPath notch;
        notch.addEllipse(QPointF(0.62, 0.68), 0.1, 0.1);
        QPainterPath wells;
        wells.addEllipse(QPointF(0.3, 0.42), 0.07, 0.07);
        wells.addEllipse(QPointF(0.5, 0.28), 0.07, 0.07);
        wells.addEllipse(QPointF(0.7, 0.4), 0.07, 0.07);
        // The notch and the three wells are cut out of one filled shape, so the badge colour shows
        // through them.
        p.drawPath(palette.subtracted(notch).subtracted(wells));
        break;
    }
    case SettingsCategory::voice: {
        // A waveform: bars of varied heights.
        const double heights[] = { 0.25, 0.55, 0.8, 0.45, 0.65, 0.3 };
        for (int i = 0; i < 6; ++i) {
            // Six bars 0.144 apart, from x 0.14 to 0.86, each centred on y 0.5. For example,
            // height 0.8 runs from 0.1 to 0.9.
            const double x = 0.14 + i * 0.144;
            p.drawLine(QPointF(x, 0.5 - heights[i] / 2), QPointF(x, 0.5 + heights[i] / 2));
        }
        break;
    }
    case SettingsCategory::privacy: {
        // A shield with a lock.
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        QPainterPath shield;
        shield.moveTo(0.5, 0.06);
        shield.lineTo(0.88, 0.2);
        shield.cubicTo(0.88, 0.6, 0.72, 0.82, 0.5, 0.95);
        shield.cubicTo(0.28, 0.82, 0.12, 0.6, 0.12, 0.2);
        shield.closeSubpath();
        QPainterPath lock;
        lock.addRoundedRect(QRectF(0.36, 0.45, 0.28, 0.22), 0.03, 0.03);
        // The lock is cut out of the shield, so it shows in the badge colour.
        p.drawPath(shield.subtracted(lock));
        break;
    }
    case SettingsCategory::shortcuts: {
        // The command key's looped square.
        pen.setWidthF(0.08);
        p.setPen(pen);
        p.drawRect(QRectF(0.36, 0.36, 0.28, 0.28));
        // Each loop is centred one radius beyond a corner of the square in both x and y.
        const double r = 0.13;
        p.drawEllipse(QPointF(0.36 - r, 0.36 - r), r, r);
        p.drawEllipse(QPointF(0.64 + r, 0.36 - r), r, r);
        p.drawEllipse(QPointF(0.36 - r, 0.64 + r), r, r);
        p.drawEllipse(QPointF(0.64 + r, 0.64 + r), r, r);
        break;
    }
    }
    p.restore();
}

// A fixed width makes every row's control start at the same x. Word wrap lets a long title take
// more lines instead of pushing the control to the right.
QLabel* titleColumn(QLabel* title)
{
    title->setFixedWidth(SettingsRow::kTitleWidth);
    title->setWordWrap(true);
    return title;
}

} // namespace

SettingsCardBox::SettingsCardBox()
{
    // The card itself is demibold for its title. addRow resets the weight for each row it adds.
    setFont(scaledFont(this, 1.0, QFont::DemiBold));
    m_rows = new QVBoxLayout(this);
    m_rows->setSpacing(12);
    m_rows->setContentsMargins(12, 10, 12, 12);
}

void SettingsCardBox::addRow(QWidget* row)
{
    // The card's title is bold; its rows are not.
    QFont plain = font();
    plain.setWeight(QFont::Normal);
    row->setFont(plain);
    m_rows->addWidget(row);
}

SettingsRow::SettingsRow(QLabel* title, QWidget* control)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleColumn(title));
    layout->addWidget(control);
    layout->addStretch(1);
    // The buddy makes the title's mnemonic move focus to the control.
    title->setBuddy(control);
}

SettingsSliderRow::SettingsSliderRow(QLabel* title, QWidget* slider, QLabel* value)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(titleColumn(title));
    // The slider takes all the spare width. The value label has a fixed width, so the slider's
    // length does not change as the value text changes.
    layout->addWidget(slider, 1);
    value->setFixedWidth(kValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(value);
    title->setBuddy(slider);
}

DisplayModeCardButton::DisplayModeCardButton(bool notch)
    : m_notch(notch)
{
    setCheckable(true);
    setMinimumHeight(96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFocusPolicy(Qt::StrongFocus);
}

void DisplayModeCardButton::setTexts(const QString& title, const QString& description)
{
    m_title = title;
    m_description = description;
    setAccessibleName(title);
    setToolTip(description);
    updateGeometry();
    update();
}

QSize DisplayModeCardButton::sizeHint() const
{
    return { 220, 96 };
}

void DisplayModeCardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor accent = palette().color(QPalette::Highlight);
    // A checked card is filled with the accent at 12% opacity; an unchecked card is filled with
    // the text colour at 5%.
    QColor fill = isChecked() ? accent : palette().color(QPalette::WindowText);
    fill.setAlphaF(isChecked() ? 0.12f : 0.05f);
    QColor border = isChecked() ? accent : palette().color(QPalette::Mid);
    p.setPen(QPen(border, isChecked() ? 2 : 1));
    p.setBrush(fill);
    p.drawRoundedRect(frame, 10, 10);
    if (hasFocus()) {
        QPen focus(accent, 1, Qt::DashLine);
        p.setPen(focus);
        p.setBrush(Qt::NoBrush);
        // The focus ring is a dashed outline 3 px inside the frame.
        p.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 8, 8);
    }

    // The mode's symbol: a screen with a notch at its top, or a screen with a floating window.
    const QColor ink = isChecked() ? accent : palette().color(QPalette::WindowText);
    // The icon is a 34×24 screen outline at (12, 14). The notch is a 14×5 bar centred on its top
    // edge; the floating window is a 16×10 block offset 8 px right and 6 px down.
    const QRectF icon(12, 14, 34, 24);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(icon, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (m_notch)
        p.drawRoundedRect(QRectF(icon.center().x() - 7, icon.top(), 14, 5), 2, 2);
    else
        p.drawRoundedRect(QRectF(icon.left() + 8, icon.top() + 6, 16, 10), 2, 2);

    // The selection mark in the top right corner: a filled circle with a tick when chosen.
    const QRectF mark(width() - 30, 12, 18, 18);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(mark);
        p.setPen(QPen(palette().color(QPalette::HighlightedText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(mark.left() + 5, mark.center().y() + 0.5),
            QPointF(mark.left() + 8, mark.bottom() - 5), QPointF(mark.right() - 4.5, mark.top() + 5.5) }));
    } else {
        QColor ring = palette().color(QPalette::WindowText);
        ring.setAlphaF(0.5f);
        p.setPen(QPen(ring, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // Text starts at x 56, past the icon, and its width leaves a 12 px right margin plus 26 px for
    // the mark.
    const QRectF text(56, 12, width() - 68 - 26, height() - 24);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(scaledFont(this, 1.0, QFont::DemiBold));
    const QFontMetricsF titleMetrics(p.font());
    // The title gets one line as tall as its font. The description starts 4 px below it and wraps
    // within the rest of the height.
    p.drawText(QRectF(text.left(), text.top(), text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        m_title);
    p.setFont(scaledFont(this, 0.85));
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QRectF(text.left(), text.top() + titleMetrics.height() + 4, text.width(),
                   text.height() - titleMetrics.height() - 4),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_description);
}

namespace {

// One segment: the desktop's button colours, the chosen one filled with the selection colour,
// the outer corners of the first and last rounded so the row reads as one control.
class SegmentButton final : public QPushButton {
public:
    // Tells a segment which of its outer corners to round: both for `only`, the left for `first`,
    // the right for `last`, none for `middle`.
    enum class Position { only, first, middle, last };

    explicit SegmentButton(const QString& text)
        : QPushButton(text)
    {
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(26);
    }

    void setPosition(Position position)
    {
        m_position = position;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The text's width plus 24 px of padding, and a height of at least 26 px.
        return { metrics.horizontalAdvance(text()) + 24, std::max(26, metrics.height() + 10) };
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const bool chosen = isChecked();
        const QColor fill = chosen ? pal.color(QPalette::Highlight)
                                   : (isDown() ? pal.color(QPalette::Midlight) : pal.color(QPalette::Button));
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = 5;
        const bool roundLeft = m_position == Position::only || m_position == Position::first;
        const bool roundRight = m_position == Position::only || m_position == Position::last;
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        // Square off the inner sides by adding plain rectangles over the rounded corners.
        if (!roundLeft)
            shape.addRect(QRectF(box.left(), box.top(), radius * 2, box.height()));
        if (!roundRight)
            shape.addRect(QRectF(box.right() - radius * 2, box.top(), radius * 2, box.height()));
        // Winding fill makes the overlapping rectangles add to the rounded rectangle instead of
        // cancelling it. simplified() then merges everything into one outline, so the border is
        // not drawn along the added rectangles' inner edges.
        shape.setFillRule(Qt::WindingFill);
        p.setPen(QPen(chosen ? pal.color(QPalette::Highlight).darker(115) : pal.color(QPalette::Mid), 1));
        p.setBrush(isEnabled() ? fill : pal.color(QPalette::Disabled, QPalette::Button));
        p.drawPath(shape.simplified());
        if (hasFocus()) {
            p.setPen(QPen(chosen ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Highlight), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 3, 3);
        }
        p.setPen(chosen ? pal.color(QPalette::HighlightedText) : pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    Position m_position = Position::only;
};

} // namespace

SegmentedPicker::SegmentedPicker()
    : m_row(new QHBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { activate(id); });
}

void SegmentedPicker::addItem(const QString& text)
{
    auto* button = new SegmentButton(text);
    // The picker watches each segment's key presses so the arrow keys can move the choice.
    button->installEventFilter(this);
    // The button's group id is count() at the moment it is added, which is the index the picker's
    // other methods use for it.
    m_group->addButton(button, count());
    m_row->addWidget(button, 1);
    m_buttons.push_back(button);
    // Every position is recomputed because adding a segment turns the previous last one into a
    // middle one. For example, with three segments they become first, middle, last.
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        using P = SegmentButton::Position;
        const P position = m_buttons.size() == 1 ? P::only : i == 0 ? P::first : i + 1 == m_buttons.size() ? P::last : P::middle;
        static_cast<SegmentButton*>(m_buttons[i])->setPosition(position);
    }
}

void SegmentedPicker::setItemText(int index, const QString& text)
{
    // Indexes outside the range are ignored.
    if (index >= 0 && index < count())
        segment(index)->setText(text);
}

int SegmentedPicker::currentIndex() const
{
    // QButtonGroup::checkedId gives -1 when no button is checked.
    return m_group->checkedId();
}

void SegmentedPicker::setCurrentIndex(int index)
{
    if (index == currentIndex())
        return;
    if (index < 0 || index >= count()) {
        // An exclusive group keeps one button checked; let go of it to show none.
        m_group->setExclusive(false);
        for (QPushButton* button : m_buttons)
            button->setChecked(false);
        m_group->setExclusive(true);
        return;
    }
    // In an exclusive group, checking one button unchecks the rest. setChecked does not emit
    // clicked, so this path never calls onActivated.
    segment(index)->setChecked(true);
}

void SegmentedPicker::activate(int index)
{
    // Both clicks and arrow keys come through here, so the choice is shown before the callback
    // hears of it.
    setCurrentIndex(index);
    if (onActivated)
        onActivated(index);
}

bool SegmentedPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Right and Down step forward by 1; Left and Up step back by 1; any other key gives 0.
        const int step = key == Qt::Key_Right || key == Qt::Key_Down ? 1 : key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 0;
        const auto at = std::find(m_buttons.begin(), m_buttons.end(), watched);
        if (step != 0 && at != m_buttons.end()) {
            const int next = static_cast<int>(at - m_buttons.begin()) + step;
            if (next >= 0 && next < count()) {
                segment(next)->setFocus(Qt::TabFocusReason);
                activate(next);
            }
            // An arrow key on a segment is consumed even at either end, so it neither wraps around
            // nor reaches other widgets.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

SettingsPreviewView::SettingsPreviewView(MainLoop& loop)
    : m_loop(loop)
{
    // The fixed height of 90 holds only until the first show() sizes the view from its springs.
    setFixedSize(static_cast<int>(kPreviewWidth), 90);
}

void SettingsPreviewView::show(const PreviewGeometry& geometry, const QString& sample, const PreviewAnimation& animation)
{
    m_sample = sample;
    // `first` is true only until the first show(), because the springs do not exist before it.
    const bool first = !m_height;
    if (first || animation != m_animation) {
        // A new style starts its springs where the preview is now.
        const PreviewGeometry now = first ? geometry : shownGeometry();
        m_animation = animation;
        m_height.emplace(animation.responseSeconds, animation.dampingFraction);
        m_font.emplace(animation.responseSeconds, animation.dampingFraction);
        m_height->jumpTo(now.height);
        m_font->jumpTo(now.fontSize);
    }
    m_target = geometry;
    // With animation the springs move toward the new target from the loop's current time; without
    // it they land on the target at once.
    if (animation.animated) {
        m_height->springTo(geometry.height, m_loop.now());
        m_font->springTo(geometry.fontSize, m_loop.now());
    } else {
        m_height->jumpTo(geometry.height);
        m_font->jumpTo(geometry.fontSize);
    }
    applyFrame();
    scheduleFrame();
}

PreviewGeometry SettingsPreviewView::shownGeometry() const
{
    // Before the first show() there are no springs, so the target is what is reported.
    if (!m_height)
        return m_target;
    const MonotonicTime now = m_loop.now();
    // Only height and font size are animated; the width always comes straight from the target.
    return { m_target.width, m_height->valueAt(now), m_font->valueAt(now) };
}

bool SettingsPreviewView::isAnimating() const
{
    const MonotonicTime now = m_loop.now();
    // Returns false before the first show(), when there are no springs.
    return m_height && (m_height->isMoving(now) || m_font->isMoving(now));
}

void SettingsPreviewView::applyFrame()
{
    const PreviewGeometry shown = shownGeometry();
    // The animated size is rounded to whole pixels, since widgets take integer sizes.
    setFixedSize(static_cast<int>(std::lround(shown.width)), static_cast<int>(std::lround(shown.height)));
    update();
}

void SettingsPreviewView::scheduleFrame()
{
    // Stops once both springs have settled, and never queues a second frame while one is still
    // pending.
    if (!isAnimating() || m_nextFrame.isPending())
        return;
    // A frame every 16 ms, about 60 per second. Each frame applies the current size and then
    // schedules the next.
    m_nextFrame = m_loop.schedule(std::chrono::milliseconds(16), [this] {
        applyFrame();
        scheduleFrame();
    });
}

void SettingsPreviewView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    p.setPen(Qt::white);
    // The font size follows the spring, so the sample text grows and shrinks along with the box.
    p.setFont(systemUiFont(shownGeometry().fontSize, QFont::Medium));
    p.drawText(QRectF(rect()).adjusted(16, 4, -16, -4), Qt::AlignCenter | Qt::TextWordWrap, m_sample);
}

bool desktopReducesMotion()
{
    // KDE: the animation speed slider at "instant" writes a factor of 0.
    const QString kdeGlobals = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (!kdeGlobals.isEmpty()) {
        const QSettings kde(kdeGlobals, QSettings::IniFormat);
        bool ok = false;
        const double factor = kde.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        // A value that is not a number leaves `ok` false and does not count as reduced motion.
        if (ok && factor <= 0)
            return true;
    }
    // GNOME and the desktops built on its settings.
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return false;
    QProcess query;
    query.start(gsettings, { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations") });
    // Waits at most 500 ms for gsettings. If it has not finished, the process is killed and given
    // 100 ms to end, and motion counts as not reduced.
    if (!query.waitForFinished(500)) {
        query.kill();
        query.waitForFinished(100);
        return false;
    }
    // Motion counts as reduced only when gsettings exits with 0 and prints exactly `false` once
    // whitespace is trimmed.
    return query.exitCode() == 0 && query.readAllStandardOutput().trimmed() == "false";
}

QPixmap badgePixmap(SettingsCategory category, BadgeColour colour, int size, qreal devicePixelRatio)
{
    // The pixmap has size × ratio physical pixels and is painted in logical units. For example,
    // size 20 at ratio 2 gives 40×40 pixels.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeColour(colour));
    // The corner radius is 24% of the badge size.
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.24, size * 0.24);
    // The symbol is inset 20% on each side. For example, size 20 gives a 12×12 box at (4, 4).
    const double inset = size * 0.2;
    drawSymbol(p, category, QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    return pixmap;
}

} // namespace tavilo
