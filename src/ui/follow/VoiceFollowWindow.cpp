/*
 * Builds the voice follow window: a script editor while idle, and a view of the script's lines
 * coloured by the reading position while the controller listens, with language, reload and
 * start/stop controls above and a status area below. FollowLinesView keeps each line's text, its
 * character ends in UTF-16 units and its start offset. It lays the lines out top to bottom with
 * the current line in semibold, and paints each character by how far the reading position is past
 * it. The window observes the controller: status, hint and heard text only call refresh, which
 * sets every control from the controller's state. A reset reloads the lines, and a move of the
 * display offset onto another line glides the scroll to centre that line.
 */
#include "VoiceFollowWindow.h"

#include "ui/KeptWindowFrame.h"
#include "ui/UiText.h"

#include "app/AppDelegate.h"
#include "follow/TextCharacters.h"

#include <QButtonGroup>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavilo {

namespace {

// Green marks just-read characters, the level bar's fill and a microphone hearing sound; orange
// colours the recognizer hint.
const QColor kGreen { 52, 168, 83 };
const QColor kOrange { 230, 126, 34 };

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A small widget drawn by a function: the status dot, the microphone, the level bar.
class Painted final : public QWidget {
public:
    // A width of zero or less leaves the width to the layout, which the level bar uses to stretch;
    // the height is always fixed.
    Painted(QSize size, std::function<void(QPainter&, const QRect&, const QPalette&)> paint)
        : m_paint(std::move(paint))
    {
        if (size.width() > 0)
            setFixedWidth(size.width());
        setFixedHeight(size.height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, rect(), palette());
    }

private:
    std::function<void(QPainter&, const QRect&, const QPalette&)> m_paint;
};

// The placeholder colour is the secondary colour: read text, the idle dot, the quiet microphone
// and the level track.
QColor secondaryColour(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

// `prefix` and as much of the end of `text` as fits in two lines of the label: the newest
// words of a transcript are the ones worth reading.
QString twoLines(const QLabel* label, const QString& prefix, const QString& text)
{
    const QFontMetrics metrics(label->font());
    // The width counts as at least 100 pixels and the room as at least 10, so even a narrow label
    // shows some text.
    const int width = std::max(100, label->width());
    QString shown = text;
    // Wrapping wastes part of a line, so aim a little below two full lines.
    const int room = std::max(10, 2 * width - width / 5 - metrics.horizontalAdvance(prefix));
    // With a 300-pixel label and a 40-pixel prefix, the room is 600 − 60 − 40 = 500 pixels; a
    // wider text is elided from the left, keeping its newest words.
    if (metrics.horizontalAdvance(shown) > room)
        shown = metrics.elidedText(shown, Qt::ElideLeft, room);
    return prefix + shown;
}

QFont fontOfSize(double points, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

} // namespace

FollowLinesView::FollowLinesView(QWidget* parent)
    : QWidget(parent)
{
    // relayout sets the minimum height to that of the whole text, so the resizable scroll area
    // scrolls rather than squeezing the lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void FollowLinesView::setLines(const std::vector<std::string>& lines, const std::vector<int64_t>& lineStarts)
{
    m_lines.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        Line line;
        // An empty line shows a single space, so it keeps its height.
        line.text = lines[i].empty() ? QStringLiteral(" ") : qt(lines[i]);
        // Running total of UTF-16 units at the end of each piece from splitCharacters: pieces of
        // one and two units give ends 1, 3. These ends bound the colour ranges in paintEvent.
        int end = 0;
        for (const auto character : splitCharacters(lines[i])) {
            end += static_cast<int>(QString::fromUtf8(character.data(), static_cast<qsizetype>(character.size())).size());
            line.characterEnds.push_back(end);
        }
        // A line without a matching start offset counts from offset 0.
        line.start = i < lineStarts.size() ? lineStarts[i] : 0;
        m_lines.push_back(std::move(line));
    }
    // Forces a new layout even at the same width, since the texts changed.
    m_laidOutWidth = -1;
    relayout();
    update();
}

void FollowLinesView::setPosition(double displayCharOffset, int64_t currentLine)
{
    // A move within the same line only repaints; only a new current line is laid out again.
    const bool lineChanged = currentLine != m_currentLine;
    m_offset = displayCharOffset;
    m_currentLine = currentLine;
    if (lineChanged) {
        m_laidOutWidth = -1; // the semibold line may wrap differently
        relayout();
    }
    update();
}

QRect FollowLinesView::lineRect(int64_t index) const
{
    // Out of range, including -1, gives a null rect, which centreCurrentLine takes as nothing to
    // scroll to.
    if (index < 0 || index >= static_cast<int64_t>(m_lines.size()))
        return {};
    const Line& line = m_lines[static_cast<size_t>(index)];
    return QRect(0, line.top, width(), line.height);
}

QSize FollowLinesView::sizeHint() const
{
    const int bottom = m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height;
    return { 400, bottom + kPadding };
}

void FollowLinesView::resizeEvent(QResizeEvent*)
{
    // relayout returns at once while the width is unchanged, so a change of height alone costs
    // nothing.
    relayout();
}

namespace {

// Wraps `layout` at `width`, each line below the one before; returns the height of them all.
double wrapLines(QTextLayout& layout, int width)
{
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width below 1 counts as 1, so an unsized view still gets its lines.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

void FollowLinesView::relayout()
{
    if (m_laidOutWidth == width())
        return;
    m_laidOutWidth = width();
    // Lines start kPadding down, each kSpacing below the one before. With heights 20 and 30, the
    // tops are P and P + 20 + S, and the minimum height is P + 20 + S + 30 + P.
    int y = kPadding;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        // The current line is measured in the semibold it is painted in, so its box fits its text.
        const QFont font = fontOfSize(kFontSize, static_cast<int64_t>(i) == m_currentLine ? QFont::DemiBold : QFont::Normal);
        QTextLayout layout(line.text, font);
        const int height = static_cast<int>(std::ceil(wrapLines(layout, width())));
        line.top = y;
        line.height = height;
        y += height + kSpacing;
    }
    setMinimumHeight(y - kSpacing + kPadding);
}

void FollowLinesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = secondaryColour(palette());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        // Lines wholly outside the area being repainted are skipped.
        if (line.top > event->rect().bottom() || line.top + line.height < event->rect().top())
            continue;
        // Each character by how far the reading position is past it: not yet read, just
        // read (green fading over six characters), or read. Runs of one colour share a range.
        QList<QTextLayout::FormatRange> formats;
        int begin = 0;
        for (size_t c = 0; c < line.characterEnds.size(); ++c) {
            // How many characters the reading position is past this one. With offset 12.5 and line
            // start 10: character 0 gives 2.5, green at alpha 1 − 0.55·2.5/6 ≈ 0.77; character 2
            // gives 0.5, alpha ≈ 0.95; character 3 gives −0.5 and stays primary. Beyond 6 past, a
            // character is secondary.
            const double l = m_offset - static_cast<double>(line.start + static_cast<int64_t>(c));
            QColor colour = primary;
            if (l > 6) {
                colour = secondary;
            } else if (l >= 0) {
                colour = kGreen;
                colour.setAlphaF(static_cast<float>(1 - 0.55 * l / 6));
            }
            // Equal colours, alpha included, extend the previous range to this character's end.
            // The fading greens differ in alpha, so each green character usually gets its own
            // range.
            if (!formats.isEmpty() && formats.back().format.foreground().color() == colour) {
                formats.back().length = line.characterEnds[c] - formats.back().start;
            } else {
                QTextLayout::FormatRange range;
                range.start = begin;
                range.length = line.characterEnds[c] - begin;
                range.format.setForeground(colour);
                formats.append(range);
            }
            begin = line.characterEnds[c];
        }
        const QFont font = fontOfSize(kFontSize, static_cast<int64_t>(i) == m_currentLine ? QFont::DemiBold : QFont::Normal);
        QTextLayout layout(line.text, font);
        layout.setFormats(formats);
        // Rebuilt at paint with the font and width relayout used, so the text wraps as it did when
        // its box was measured.
        wrapLines(layout, width());
        painter.setPen(primary);
        layout.draw(&painter, QPointF(0, line.top));
    }
}

VoiceFollowWindow::VoiceFollowWindow(AppDelegate& delegate, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_delegate(delegate)
    , m_controller(*delegate.voiceFollow())
{
    setMinimumSize(640, 520);
    build();
    m_frame = new KeptWindowFrame(this, delegate.store(), kFrameKey, { 720, 640 });
    m_frame->restore();
    m_subscriptions += delegate.localization().language().observeChanges([this](AppLanguage) { retitle(); });
    retitle();

    auto refreshLater = [this](auto) { refresh(); };
    m_subscriptions += m_controller.isListening().observeChanges([this](bool listening) {
        // The lines are loaded when listening starts, and refresh then switches the stack to the
        // lines page.
        if (listening)
            m_lines->setLines(m_controller.lines(), m_controller.lineStartOffsets());
        refresh();
    });
    m_subscriptions += m_controller.followReset().observeChanges([this](const Uuid&) {
        m_lines->setLines(m_controller.lines(), m_controller.lineStartOffsets());
    });
    m_subscriptions += m_controller.displayCharOffset().observeChanges([this](double offset) {
        // The glide starts only when the reading position reaches another line, not on each step
        // within one.
        const int64_t before = m_lines->currentLine();
        m_lines->setPosition(offset, m_controller.currentLineIndex());
        if (m_lines->currentLine() != before)
            centreCurrentLine();
    });
    m_subscriptions += m_controller.status().observeChanges(refreshLater);
    m_subscriptions += m_controller.hint().observeChanges(refreshLater);
    m_subscriptions += m_controller.recognizedText().observeChanges(refreshLater);
    // Only the level bar repaints here; its paint function repaints the microphone as well.
    m_subscriptions += m_controller.audioLevel().observeChanges([this](float) { m_level->update(); });
    refresh();
}

VoiceFollowWindow::~VoiceFollowWindow() = default;

void VoiceFollowWindow::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(10);
    auto* segments = new QWidget;
    segments->setFixedWidth(320);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    m_languages = new QButtonGroup(this);
    m_languages->setExclusive(true);
    int id = 0;
    // The ids 0, 1, 2 follow this order, and retitle names the buttons by it. The "choice"
    // property holds the string passed to the controller as the language.
    for (const char* choice : { "zh-CN", "en-US", "whisper" }) {
        auto* button = new QPushButton;
        button->setCheckable(true);
        button->setProperty("choice", QString::fromLatin1(choice));
        button->setChecked(m_language == choice);
        m_languages->addButton(button, id++);
        segmentRow->addWidget(button);
    }
    connect(m_languages, &QButtonGroup::idClicked, this, [this](int which) {
        m_language = m_languages->button(which)->property("choice").toString().toStdString();
    });
    controls->addWidget(segments);
    m_reload = new QPushButton;
    connect(m_reload, &QPushButton::clicked, this, [this] { reloadScript(); });
    controls->addWidget(m_reload);
    m_startStop = new QPushButton;
    m_startStop->setDefault(true);
    connect(m_startStop, &QPushButton::clicked, this, [this] { startOrStop(); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Honours the button's enabled state, so the shortcut cannot start with a blank script.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_startStop->isEnabled())
            startOrStop();
    });
    controls->addWidget(m_startStop);
    controls->addStretch(1);
    column->addLayout(controls);
    column->addWidget(divider());

    m_main = new QStackedWidget;
    auto* editing = new QWidget;
    auto* editingColumn = new QVBoxLayout(editing);
    editingColumn->setContentsMargins(0, 0, 0, 0);
    editingColumn->setSpacing(6);
    m_hint = new QLabel;
    m_hint->setWordWrap(true);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    editingColumn->addWidget(m_hint);
    m_editor = new QPlainTextEdit;
    m_editor->setFont(fontOfSize(15));
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
    editingColumn->addWidget(m_editor, 1);
    m_main->addWidget(editing);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_lines = new FollowLinesView;
    m_scroll->setWidget(m_lines);
    m_main->addWidget(m_scroll);
    column->addWidget(m_main, 1);
    column->addWidget(divider());

    // Glides the vertical scroll bar over 450 ms from its value to the target set in
    // centreCurrentLine.
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(450);
    m_scrollAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    auto* status = new QVBoxLayout;
    status->setSpacing(6);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_dot = new Painted({ 8, 8 }, [this](QPainter& painter, const QRect& r, const QPalette& palette) {
        painter.setPen(Qt::NoPen);
        // Red while listening, otherwise the secondary colour.
        painter.setBrush(m_controller.isListening().get() ? QColor(Qt::red) : secondaryColour(palette));
        painter.drawEllipse(r);
    });
    statusRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_status = new QLabel;
    m_status->setWordWrap(true);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    statusRow->addWidget(m_status, 1);
    status->addLayout(statusRow);

    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(6);
    auto* microphone = new Painted({ 10, 14 }, [this](QPainter& painter, const QRect& r, const QPalette& palette) {
        // A level above 0.03 counts as hearing sound.
        const QColor colour = m_controller.audioLevel().get() > 0.03f ? kGreen : secondaryColour(palette);
        painter.setPen(QPen(colour, 1.4));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(r.width() * 0.3, 0.5, r.width() * 0.4, r.height() * 0.6), 2, 2);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(r.width() * 0.12, r.height() * 0.2, r.width() * 0.76, r.height() * 0.55), 180 * 16, 180 * 16);
        painter.drawLine(QPointF(r.width() / 2.0, r.height() * 0.75), QPointF(r.width() / 2.0, r.height() - 1));
    });
    levelRow->addWidget(microphone);
    m_level = new Painted({ 0, 6 }, [this, microphone](QPainter& painter, const QRect& r, const QPalette& palette) {
        QColor track = secondaryColour(palette);
        track.setAlphaF(0.2f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        painter.drawRoundedRect(r, 3, 3);
        // The level is capped at 1 and the fill is at least 2 pixels wide: a 200-pixel bar at
        // level 0.25 fills 50.
        const double fill = std::max(2.0, r.width() * static_cast<double>(std::min(1.0f, m_controller.audioLevel().get())));
        painter.setBrush(kGreen);
        painter.drawRoundedRect(QRectF(0, 0, fill, r.height()), 3, 3);
        microphone->update();
    });
    levelRow->addWidget(m_level, 1);
    status->addLayout(levelRow);
    m_heard = new QLabel;
    m_heard->setWordWrap(true);
    // Two lines of text plus a little room, matching what twoLines fits.
    m_heard->setMaximumHeight(2 * QFontMetrics(m_heard->font()).lineSpacing() + 6);
    m_heard->setForegroundRole(QPalette::PlaceholderText);
    status->addWidget(m_heard);
    m_recognizerHint = new QLabel;
    m_recognizerHint->setWordWrap(true);
    QPalette orange = m_recognizerHint->palette();
    orange.setColor(QPalette::WindowText, kOrange);
    m_recognizerHint->setPalette(orange);
    status->addWidget(m_recognizerHint);
    column->addLayout(status);
}

void VoiceFollowWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes how much of the status and heard text twoLines fits.
    refresh();
}

void VoiceFollowWindow::retitle()
{
    const auto& texts = m_delegate.localization();
    setWindowTitle(qt(texts.text(LK::vfWindowTitle)));
    // Index i is the button id from build, so the names follow zh-CN, en-US, whisper.
    const LK names[] = { LK::vfLangZh, LK::vfLangEn, LK::vfLangMixed };
    for (int i = 0; i < 3; ++i)
        m_languages->button(i)->setText(qt(texts.text(names[i])));
    // The name goes on the segment container, the buttons' parent.
    m_languages->buttons().front()->parentWidget()->setAccessibleName(qt(texts.text(LK::vfLanguage)));
    m_reload->setText(qt(texts.text(LK::vfReloadScript)));
    m_hint->setText(qt(texts.text(LK::vfHint)));
    refresh();
}

void VoiceFollowWindow::refresh()
{
    const auto& texts = m_delegate.localization();
    const bool listening = m_controller.isListening().get();
    // While listening, the language and the script are fixed. Start/stop is enabled for stopping,
    // or for starting once the editor has non-blank text. Page 1 is the lines, page 0 the editor.
    for (auto* button : m_languages->buttons())
        button->setEnabled(!listening);
    m_reload->setEnabled(!listening);
    m_startStop->setText(qt(texts.text(listening ? LK::vfStop : LK::vfStart)));
    m_startStop->setEnabled(listening || !isBlank(m_editor->toPlainText().toStdString()));
    m_main->setCurrentIndex(listening ? 1 : 0);
    const std::string& status = m_controller.status().get();
    // An empty status shows the ready text.
    m_status->setText(twoLines(m_status, {}, qt(status.empty() ? texts.text(LK::vfReady) : status)));
    const std::string& heard = m_controller.recognizedText().get();
    m_heard->setVisible(!heard.empty());
    m_heard->setText(twoLines(m_heard, qt(texts.text(LK::vfHeard) + "："), qt(heard)));
    m_recognizerHint->setVisible(!m_controller.hint().get().empty());
    m_recognizerHint->setText(qt(m_controller.hint().get()));
    m_dot->update();
    m_level->update();
}

void VoiceFollowWindow::open()
{
    // Loads the model's script only into an empty editor, so text edited here survives closing and
    // reopening.
    if (m_editor->toPlainText().isEmpty())
        reloadScript();
    show();
    raise();
    activateWindow();
}

void VoiceFollowWindow::reloadScript()
{
    m_editor->setPlainText(qt(m_delegate.model().script.get()));
}

void VoiceFollowWindow::setLanguageChoice(const std::string& choice)
{
    for (auto* button : m_languages->buttons())
        if (button->property("choice").toString().toStdString() == choice)
            button->setChecked(true);
    // m_language is set even when no button carries this choice.
    m_language = choice;
}

void VoiceFollowWindow::setScript(const QString& text)
{
    m_editor->setPlainText(text);
}

void VoiceFollowWindow::startOrStop()
{
    if (m_controller.isListening().get()) {
        m_controller.stop();
        return;
    }
    // The whisper choice uses the local recognizer; the other choices use the system one, with the
    // choice passed as the language.
    m_controller.start(m_editor->toPlainText().toStdString(), m_language,
        m_language == "whisper" ? RecognizerKind::local : RecognizerKind::system);
    refresh();
}

bool VoiceFollowWindow::showsLines() const
{
    return m_main->currentIndex() == 1;
}

QString VoiceFollowWindow::statusText() const
{
    return m_status->text();
}

bool VoiceFollowWindow::languagePickerEnabled() const
{
    return m_languages->buttons().front()->isEnabled();
}

void VoiceFollowWindow::centreCurrentLine()
{
    const QRect line = m_lines->lineRect(m_lines->currentLine());
    if (line.isNull())
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Puts the line's centre mid-viewport, clamped to the scroll range. A line centred at 900 in a
    // 400-pixel viewport gives 700, or the bar's maximum if that is lower.
    const int target = std::clamp(line.center().y() - m_scroll->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // Stopping first lets a new glide start from wherever the previous one had got to.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

} // namespace tavilo
