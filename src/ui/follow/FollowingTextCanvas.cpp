#include "FollowingTextCanvas.h"

#include "base/MainLoop.h"
#include "follow/FollowDiagnostics.h"
#include "ui/UiFont.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace tavilo {

namespace {

// Between two inputs, while the scroll still glides.
constexpr Duration kFrameInterval = std::chrono::milliseconds(16);

// The canvas is read as one static text whose value is the whole script.
class FollowingTextAccessible final : public QAccessibleWidget {
public:
    explicit FollowingTextAccessible(FollowingTextCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            const std::u16string& text = static_cast<const FollowingTextCanvas*>(widget())->utf16().text;
            return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* accessibleCanvas(const QString&, QObject* object)
{
    if (auto* canvas = dynamic_cast<FollowingTextCanvas*>(object))
        return new FollowingTextAccessible(canvas);
    return nullptr;
}

} // namespace

FollowingTextCanvas::FollowingTextCanvas(MainLoop& loop, FollowDiagnostics& diagnostics, QWidget* parent)
    : QWidget(parent)
    , m_loop(loop)
    , m_diagnostics(diagnostics)
    , m_scroll(toSeconds(loop.now().time_since_epoch()))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(accessibleCanvas);
        return true;
    }();
    (void)accessibleInstalled;

    // The panel's own fill shows through; the text never takes the keyboard.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

FollowingTextCanvas::~FollowingTextCanvas() = default;

QColor FollowingTextCanvas::toneColour(HighlightTone tone)
{
    switch (tone) {
    case HighlightTone::read:
        return QColor::fromRgbF(1, 1, 1, static_cast<float>(kReadOpacity));
    case HighlightTone::reading:
        // The system green of a dark interface.
        return QColor(48, 209, 88);
    case HighlightTone::unread:
        break;
    }
    return Qt::white;
}

namespace {

bool hasRightToLeft(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool sameText(const std::shared_ptr<const std::string>& a, const std::shared_ptr<const std::string>& b)
{
    if (a == b)
        return true;
    const std::string_view left = a ? std::string_view(*a) : std::string_view();
    const std::string_view right = b ? std::string_view(*b) : std::string_view();
    return left == right;
}

} // namespace

void FollowingTextCanvas::apply(const FollowingTextView& input)
{
    const bool textChanged = !m_input || m_input->fontSize != input.fontSize || !sameText(m_input->text, input.text);
    const bool resetChanged = !m_input || m_input->reset != input.reset;
    const bool rereadChanged = !m_input || m_input->reread != input.reread;
    m_input = input;

    if (resetChanged)
        m_scroll.reset();
    else if (rereadChanged)
        m_scroll.allowRelocation(); // the next target may lie above the current one
    if (textChanged)
        setText(input.text ? *input.text : std::string(), input.fontSize);

    ensureWidth();
    updateHighlight();
    updateScroll();
}

void FollowingTextCanvas::setText(const std::string& text, double fontSize)
{
    m_utf16 = toUtf16Text(text);
    // Built from the same UTF-16 as the offsets, so both agree even on ill-formed input.
    m_text = QString(reinterpret_cast<const QChar*>(m_utf16.text.data()), static_cast<qsizetype>(m_utf16.text.size()));
    m_fontSize = fontSize;
    m_font = systemUiFont(fontSize, QFont::Normal);

    m_paragraphs.clear();
    m_lines.clear();
    m_pictures.clear();
    if (!m_text.isEmpty()) {
        qsizetype start = 0;
        while (true) {
            const qsizetype end = m_text.indexOf(QLatin1Char('\n'), start);
            const qsizetype stop = end < 0 ? m_text.size() : end;
            const QString paragraph = m_text.mid(start, stop - start);
            auto layout = std::make_unique<QTextLayout>(paragraph, m_font);
            m_paragraphs.push_back(Paragraph { start, 0, 0, std::move(layout), hasRightToLeft(paragraph) });
            if (end < 0)
                break;
            start = end + 1;
        }
    }

    // Everything white again, and a new layout before anything is measured.
    m_tones.reset(static_cast<int64_t>(m_utf16.text.size()));
    m_lastHighlight = -1;
    m_measuredWidth = -1;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_text);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

void FollowingTextCanvas::ensureWidth()
{
    if (std::abs(m_measuredWidth - width()) <= 0.5)
        return;
    m_measuredWidth = width();
    layOut();
    m_scroll.allowRelocation(); // lines moved: the reading line may now lie higher up
}

void FollowingTextCanvas::layOut()
{
    m_lines.clear();
    m_pictures.clear();
    if (m_paragraphs.empty())
        return;
    const double lineWidth = std::max(m_measuredWidth, 1.0);
    const double spacing = kLineSpacing * m_fontSize;
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    double y = 0;
    for (Paragraph& paragraph : m_paragraphs) {
        paragraph.top = y;
        paragraph.firstLine = m_lines.size();
        QTextLayout& layout = *paragraph.layout;
        layout.setTextOption(option);
        // Keeps the shaped glyphs, so drawing a line again does not shape it again.
        layout.setCacheEnabled(true);
        double inParagraph = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, inParagraph));
            // Each line's box carries the spacing below it, so the line being read and the one
            // after it are measured alike.
            const double height = line.height() + spacing;
            const int64_t start = paragraph.start + line.textStart();
            m_lines.append({ y + inParagraph, height, start, start + line.textLength() });
            inParagraph += height;
        }
        layout.endLayout();
        y += inParagraph;
    }
    update();
}

void FollowingTextCanvas::updateHighlight()
{
    const int64_t d = highlightPosition(m_input->highlight, m_utf16.characterCount());
    if (d == m_lastHighlight)
        return;
    for (const HighlightBand& band : highlightBands(m_lastHighlight, d))
        m_tones.paint(m_utf16.offsetOf(band.from), m_utf16.offsetOf(band.to), band.tone);
    m_lastHighlight = d;
    update();
}

std::optional<LeadLine> FollowingTextCanvas::leadLineOf(int64_t character) const
{
    if (m_lines.empty() || m_text.isEmpty())
        return std::nullopt;
    // The character's own glyph: at the very end, the last character.
    const int64_t offset = std::min(m_utf16.offsetOf(character), static_cast<int64_t>(m_text.size()) - 1);
    const size_t index = m_lines.lineAt(offset);
    const Paragraph& paragraph = m_paragraphs[paragraphOf(index)];
    const QTextLine line = paragraph.layout->lineAt(static_cast<int>(index - paragraph.firstLine));
    const double x = line.cursorToX(static_cast<int>(offset - paragraph.start));
    const TextLineBox& box = m_lines[index];
    return LeadLine { box.top, box.height, alongLine(x, line.naturalTextWidth()) };
}

void FollowingTextCanvas::updateScroll()
{
    const std::optional<LeadLine> lead
        = height() > 0 ? leadLineOf(highlightPosition(m_input->scrollLead, m_utf16.characterCount())) : std::nullopt;
    if (!lead) {
        m_frame.cancel();
        return;
    }
    m_scroll.step(*lead, height(), m_input->anchorFraction, toSeconds(m_loop.now().time_since_epoch()));
    update();
    if (m_scroll.settled())
        m_frame.cancel();
    else
        m_frame = m_loop.schedule(kFrameInterval, [this] { updateScroll(); });
}

size_t FollowingTextCanvas::paragraphOf(size_t line) const
{
    auto after = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), line,
        [](size_t value, const Paragraph& paragraph) { return value < paragraph.firstLine; });
    return static_cast<size_t>(std::distance(m_paragraphs.begin(), after)) - 1;
}

void FollowingTextCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_input)
        return;
    ensureWidth();
    updateScroll();
}

// ---- Drawing --------------------------------------------------------------------------

void FollowingTextCanvas::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty() || m_lines.empty())
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    ++m_frameNumber;

    // Pictures are drawn at the device's scale, so putting them on the view copies pixels.
    const double deviceScale = std::abs(painter.deviceTransform().m22());
    const double scale = deviceScale > 0 ? deviceScale : 1.0;
    if (scale != m_pictureScale) {
        m_pictures.clear();
        m_pictureScale = scale;
    }

    const double top = m_scroll.scrollY();
    // The text moves by whole device pixels, all lines together, so the pictures are copied
    // pixel for pixel and the lines keep their distances while they move.
    const double shift = std::round(top * scale) / scale;
    const FollowTextLines::Range inView = m_lines.linesBetween(top, top + height());
    for (size_t index = inView.first; index < inView.last; ++index)
        putLine(painter, index, pictureTop(index) - shift);
    logFrame();
}

double FollowingTextCanvas::pictureMargin() const
{
    // Room for marks that reach above the line's ascent, and for glyphs reaching past their
    // advance at the end of a line.
    return std::ceil(0.25 * m_fontSize);
}

double FollowingTextCanvas::pictureTop(size_t index) const
{
    // On a device pixel of the text's own grid, so a picture holds its line where the whole
    // text drawn at once would have it.
    return std::floor((m_lines[index].top - pictureMargin()) * m_pictureScale) / m_pictureScale;
}

void FollowingTextCanvas::putLine(QPainter& painter, size_t index, double y)
{
    const TextLineBox& box = m_lines[index];
    const Paragraph& paragraph = m_paragraphs[paragraphOf(index)];
    const std::vector<HighlightTones::Run> runs = m_tones.runs(box.start, box.end);
    if (runs.empty())
        return;
    if (paragraph.bidirectional && runs.size() > 1) {
        painter.drawImage(QPointF(0, y), linePicture(index, HighlightTone::unread, runs));
        return;
    }
    const QTextLine line = paragraph.layout->lineAt(static_cast<int>(index - paragraph.firstLine));
    for (const HighlightTones::Run& run : runs) {
        // Read text is the white picture at the opacity of the dimmed colour.
        const bool green = run.tone == HighlightTone::reading;
        const QImage& picture = linePicture(index, green ? HighlightTone::reading : HighlightTone::unread, {});
        const bool whole = runs.size() == 1;
        painter.save();
        if (!whole) {
            const double left = run.from == box.start ? 0 : line.cursorToX(static_cast<int>(run.from - paragraph.start));
            const double right = run.to == box.end ? width()
                                                   : line.cursorToX(static_cast<int>(run.to - paragraph.start));
            painter.setClipRect(QRectF(left, y, right - left, picture.deviceIndependentSize().height()), Qt::IntersectClip);
        }
        painter.setOpacity(toneColour(run.tone).alphaF());
        painter.drawImage(QPointF(0, y), picture);
        painter.restore();
    }
}

const QImage& FollowingTextCanvas::linePicture(
    size_t index, HighlightTone ink, const std::vector<HighlightTones::Run>& runs)
{
    for (LinePicture& picture : m_pictures) {
        if (picture.line == index && picture.ink == ink && picture.runs == runs) {
            picture.lastUsed = m_frameNumber;
            return picture.pixels;
        }
    }
    const TextLineBox& box = m_lines[index];
    // A bidirectional line's picture in older colours is never used again.
    if (!runs.empty())
        std::erase_if(m_pictures, [index](const LinePicture& picture) { return picture.line == index && !picture.runs.empty(); });
    // Keep two pictures for each line of a full view and a few to spare; the oldest goes first.
    const size_t capacity = 2 * static_cast<size_t>(std::ceil(height() / std::max(box.height, 1.0))) + 6;
    if (m_pictures.size() >= capacity) {
        auto oldest = std::min_element(m_pictures.begin(), m_pictures.end(),
            [](const LinePicture& a, const LinePicture& b) { return a.lastUsed < b.lastUsed; });
        m_pictures.erase(oldest);
    }

    // As wide as the line's text with room for a glyph reaching past its advance, and as tall
    // as its box with room above; the box already holds the spacing below.
    const Paragraph& paragraph = m_paragraphs[paragraphOf(index)];
    const QTextLine line = paragraph.layout->lineAt(static_cast<int>(index - paragraph.firstLine));
    const double top = pictureTop(index);
    const double pictureWidth = std::min<double>(width(), line.naturalTextWidth() + 2 * pictureMargin());
    const QSize size(static_cast<int>(std::ceil(std::max(pictureWidth, 1.0) * m_pictureScale)),
        static_cast<int>(std::ceil((box.bottom() - top) * m_pictureScale)));
    QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    pixels.setDevicePixelRatio(m_pictureScale);
    {
        QPainter painter(&pixels);
        painter.translate(0, -top);
        if (runs.empty()) {
            painter.setPen(toneColour(ink));
            line.draw(&painter, QPointF(0, paragraph.top));
        } else {
            drawLine(painter, index, runs);
        }
    }
    m_pictures.push_back(LinePicture { index, ink, runs, std::move(pixels), m_frameNumber });
    return m_pictures.back().pixels;
}

void FollowingTextCanvas::drawLine(QPainter& painter, size_t index, const std::vector<HighlightTones::Run>& runs) const
{
    const Paragraph& paragraph = m_paragraphs[paragraphOf(index)];
    const QTextLine line = paragraph.layout->lineAt(static_cast<int>(index - paragraph.firstLine));
    const QPointF origin(0, paragraph.top);
    // The glyphs of each run, found in logical order, so a run keeps its colour whatever the
    // direction of the text.
    for (const HighlightTones::Run& run : runs) {
        painter.setPen(toneColour(run.tone));
        const auto glyphRuns
            = line.glyphRuns(static_cast<int>(run.from - paragraph.start), static_cast<int>(run.to - run.from));
        for (const QGlyphRun& glyphs : glyphRuns)
            painter.drawGlyphRun(origin, glyphs);
    }
}

void FollowingTextCanvas::logFrame()
{
    if (!m_diagnostics.enabled() || !m_input)
        return;
    const double now = toSeconds(m_loop.now().time_since_epoch());
    if (!m_sampler.take(m_input->diagnosticSequence, now))
        return;
    FrameReport report;
    report.sequence = m_input->diagnosticSequence;
    report.now = now;
    report.recognitionTime = m_input->recognitionTime;
    report.visibility = frameVisibility(m_lines, m_utf16.offsetOf(m_input->confirmedOffset), m_scroll.scrollY(), height());
    report.width = width();
    report.height = height();
    report.fontSize = m_input->fontSize;
    report.scrollError = std::abs(m_scroll.targetY() - m_scroll.scrollY());
    m_diagnostics.log(FollowEventKind::frame, frameDiagnosticValues(report));
}

} // namespace tavilo
