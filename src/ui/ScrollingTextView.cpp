#include "ScrollingTextView.h"

#include "strings/LocalizationManager.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace tavilo {

namespace {

double clampFade(double fraction)
{
    if (fraction <= 0)
        return 0;
    return std::min(fraction, 0.49);
}

// Measured before the view first shows, in bytes of text: all of a script of some ten pages,
// so an ordinary script is measured exactly at once.
constexpr size_t kMeasuredAtOnce = 64 * 1024;
// A paragraph longer than this (in bytes) is laid out in pieces, cut after a space where there
// is one, so that no layout holds more than a few hundred lines; a line may end early at a cut.
constexpr size_t kLongestBlock = 32 * 1024;
// How long one slice of measuring in the background may keep the main loop.
constexpr qint64 kMeasureSliceNanoseconds = 8'000'000;
// Layouts kept for drawing: the blocks of the strips around the view, and more.
constexpr size_t kLaidOutBlocks = 64;

} // namespace

ScrollingTextView::ScrollingTextView(PrompterModel& model, const LocalizationManager& localization, QWidget* parent)
    : QWidget(parent)
    , m_localization(localization)
    , m_scroller(std::make_unique<PrompterScroller>(model, static_cast<ScrollDisplay&>(*this)))
{
    // The panel's own fill shows through; the text never takes the keyboard.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);

    m_measureTimer.setSingleShot(true);
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, [this] { measureInBackground(); });

    m_subscriptions += m_localization.language().observe([this](AppLanguage) {
        m_hint = QString::fromStdString(m_localization.text(LK::scrollEmpty));
        update();
    });
}

ScrollingTextView::~ScrollingTextView()
{
    m_subscriptions.cancelAll();
    m_scroller.reset(); // before the layouts it reads
}

QFont ScrollingTextView::prompterFont(double points)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Points on the panel are logical pixels, as in the rest of the prompter's geometry.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points))));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

// ---- Layout and measurement -----------------------------------------------------------

void ScrollingTextView::scrollContentChanged()
{
    m_layoutDirty = true;
    if (m_scroller->hasAppeared()) {
        layOutText();
        update();
    }
}

void ScrollingTextView::scrollFrameChanged()
{
    // Offsets between two device pixels draw the same rows: only a whole pixel is a new frame.
    const double scale = devicePixelRatioF();
    const FrameKey key = frameKey(scale);
    if (key == m_requestedFrame)
        return;
    const FrameKey before = std::exchange(m_requestedFrame, key);
    // Where neither frame has ink the pixels stay as they are, so neither this process nor the
    // display server touches them. Frames asked for before the last is painted add up: a pixel
    // the same from A to B and from B to C is the same from A to C.
    if (onlyTheOffsetMoved(before, key, scale))
        update(changedRegion(before, key, scale));
    else
        update();
}

ScrollingTextView::FrameKey ScrollingTextView::frameKey(double scale) const
{
    return FrameKey { m_scroller->hasText(), std::lround(m_scroller->verticalOffset() * scale), m_scroller->copies(),
        m_scroller->cycle(), std::lround(std::ceil(m_contentHeight * scale)), m_scroller->backgroundOpacity() };
}

bool ScrollingTextView::onlyTheOffsetMoved(const FrameKey& from, const FrameKey& to, double scale) const
{
    FrameKey moved = from;
    moved.offset = to.offset;
    // The tiles and edges must be the ones the last frame was painted with.
    return to.hasText && moved == to && !m_blocks.empty() && !m_layoutDirty && m_tileScale == scale
        && m_edges.scale == scale && m_edges.width == static_cast<int>(std::ceil(width() * scale))
        && m_edges.rows == static_cast<int>(std::ceil(height() * scale));
}

ScrollingTextView::InkSpan ScrollingTextView::viewRowInk(const FrameKey& frame, int viewRow)
{
    for (int i = 0; i < frame.copies; ++i) {
        const long inCopy = viewRow - frame.copyTop(i, m_tileScale);
        if (inCopy >= 0 && inCopy < frame.contentRows)
            return copyRowInk(inCopy);
    }
    return {};
}

QRegion ScrollingTextView::changedRegion(const FrameKey& from, const FrameKey& to, double scale)
{
    // Runs of rows with ink become one rectangle each, as wide as the widest ink in the run:
    // a line of text, or the part of one in view.
    QRegion changed;
    auto add = [&](int top, int bottom, int left, int right) {
        const int x = static_cast<int>(std::floor(left / scale));
        const int y = static_cast<int>(std::floor(top / scale));
        changed += QRect(x, y, static_cast<int>(std::ceil(right / scale)) - x,
            static_cast<int>(std::ceil(bottom / scale)) - y);
    };
    int runTop = -1, left = 0, right = 0;
    for (int row = 0; row < m_edges.rows; ++row) {
        const InkSpan a = viewRowInk(from, row);
        const InkSpan b = viewRowInk(to, row);
        if (a.isEmpty() && b.isEmpty()) {
            if (runTop >= 0)
                add(runTop, row, left, right);
            runTop = -1;
            continue;
        }
        const int rowLeft = std::min(a.isEmpty() ? b.from : a.from, b.isEmpty() ? a.from : b.from);
        const int rowRight = std::max(a.to, b.to);
        if (runTop < 0) {
            runTop = row;
            left = rowLeft;
            right = rowRight;
        } else {
            left = std::min(left, rowLeft);
            right = std::max(right, rowRight);
        }
    }
    if (runTop >= 0)
        add(runTop, m_edges.rows, left, right);
    return changed;
}

void ScrollingTextView::setBackdrop(const QColor& colour)
{
    if (colour == m_backdrop)
        return;
    m_backdrop = colour;
    // With a colour of its own the view covers every pixel it owns, so what lies beneath is
    // not painted again on each of its frames.
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop.alpha() > 0);
    m_tiles.clear();
    update();
}

void ScrollingTextView::layOutText()
{
    m_layoutDirty = false;
    m_laidOutWidth = width();
    m_measureTimer.stop();
    m_blocks.clear();
    m_laidOut.clear();
    m_tiles.clear();
    m_measuredBlocks = 0;
    m_measuredBytes = 0;
    m_measuredHeight = 0;
    m_contentHeight = 0;

    if (m_scroller->hasText() && width() > 0) {
        m_font = prompterFont(m_scroller->fontSize());
        // One block per paragraph: a change of one line width re-wraps paragraphs
        // independently, and no layout holds the whole script as one item run. Blocks point
        // into the scroller's text, which only changes together with a new layout.
        const std::string& text = m_scroller->text();
        const size_t size = text.size();
        auto isContinuation = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
        for (size_t start = 0;;) {
            const size_t newline = text.find('\n', start);
            const size_t end = newline == std::string::npos ? size : newline;
            while (end - start > kLongestBlock) {
                size_t cut = start + kLongestBlock;
                size_t space = cut;
                while (space > start + kLongestBlock / 2 && text[space - 1] != ' ' && text[space - 1] != '\t')
                    --space;
                if (space > start + kLongestBlock / 2)
                    cut = space;
                while (cut > start + kLongestBlock / 2 && isContinuation(cut))
                    --cut;
                m_blocks.push_back(Block { start, cut - start });
                start = cut;
            }
            m_blocks.push_back(Block { start, end - start });
            if (end == size)
                break;
            start = end + 1;
        }
        while (!isFullyMeasured() && m_measuredBytes < kMeasuredAtOnce)
            measureNextBlock();
        m_contentHeight = contentHeightToReport();
        if (!isFullyMeasured())
            m_measureTimer.start();
    }
    m_scroller->setMeasuredContentHeight(m_contentHeight);
}

std::unique_ptr<QTextLayout> ScrollingTextView::layOutBlock(const Block& block) const
{
    const QString text = QString::fromUtf8(m_scroller->text().data() + block.start, static_cast<qsizetype>(block.length));
    auto layout = std::make_unique<QTextLayout>(text, m_font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const double lineWidth = width();
    double y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(lineWidth);
        line.setLeadingIncluded(true);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    // Without the glyph cache, the layout keeps its lines and shapes a line again only to draw it.
    layout->endLayout();
    return layout;
}

void ScrollingTextView::measureNextBlock()
{
    Block& block = m_blocks[m_measuredBlocks];
    const auto layout = layOutBlock(block);
    block.top = m_measuredHeight;
    block.height = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        block.height += layout->lineAt(i).height();
    m_measuredHeight += block.height;
    m_measuredBytes += block.length + 1;
    ++m_measuredBlocks;
}

void ScrollingTextView::measureThrough(double y)
{
    while (!isFullyMeasured() && m_measuredHeight < y)
        measureNextBlock();
}

double ScrollingTextView::contentHeightToReport() const
{
    if (isFullyMeasured() || m_measuredBytes == 0)
        return m_measuredHeight;
    // The rest at the height per byte of text measured so far.
    const size_t size = m_scroller->text().size();
    const auto rest = static_cast<double>(size > m_measuredBytes ? size - m_measuredBytes : 1);
    return m_measuredHeight + rest * m_measuredHeight / static_cast<double>(m_measuredBytes);
}

void ScrollingTextView::measureInBackground()
{
    QElapsedTimer slice;
    slice.start();
    while (!isFullyMeasured() && slice.nsecsElapsed() < kMeasureSliceNanoseconds)
        measureNextBlock();
    // The estimate is kept while the text measured stays well short of it, so the scroller's
    // geometry does not change with every slice.
    if (isFullyMeasured() || m_measuredHeight + 2 * height() > m_contentHeight) {
        m_contentHeight = contentHeightToReport();
        m_scroller->setMeasuredContentHeight(m_contentHeight);
        // The copies after the first move with the height, also while the text stands still.
        scrollFrameChanged();
    }
    if (!isFullyMeasured())
        m_measureTimer.start();
}

void ScrollingTextView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_scroller->hasAppeared())
        return;
    layOutText();
    m_scroller->viewAppeared(height());
}

void ScrollingTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_scroller->hasAppeared())
        return;
    if (event->size().width() != m_laidOutWidth || m_layoutDirty)
        layOutText();
    if (event->size().height() != event->oldSize().height())
        m_scroller->setViewportHeight(height());
}

// ---- Drawing --------------------------------------------------------------------------

void ScrollingTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const double scale = std::abs(painter.deviceTransform().m22());
    const FrameKey now = frameKey(scale > 0 ? scale : 1.0);
    // A part painted for a frame other than the one asked for would not match the rest.
    if (now != m_requestedFrame && !QRegion(rect()).subtracted(event->region()).isEmpty())
        update();
    m_requestedFrame = now;
    if (m_scroller->hasText() && !m_blocks.empty()) {
        paintCopies(painter, event->region());
        return;
    }
    if (m_backdrop.alpha() > 0) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), m_backdrop);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (!m_scroller->hasText())
        paintHint(painter);
    paintScrim(painter);
}

const QTextLayout& ScrollingTextView::laidOutBlock(size_t index)
{
    ++m_blockUses;
    for (LaidOutBlock& kept : m_laidOut) {
        if (kept.block == index) {
            kept.lastUsed = m_blockUses;
            return *kept.layout;
        }
    }
    if (m_laidOut.size() >= kLaidOutBlocks) {
        auto oldest = std::min_element(m_laidOut.begin(), m_laidOut.end(),
            [](const LaidOutBlock& a, const LaidOutBlock& b) { return a.lastUsed < b.lastUsed; });
        m_laidOut.erase(oldest);
    }
    m_laidOut.push_back(LaidOutBlock { index, layOutBlock(m_blocks[index]), m_blockUses });
    return *m_laidOut.back().layout;
}

void ScrollingTextView::drawLinesInCopy(QPainter& painter, double top, double bottom)
{
    measureThrough(bottom);
    // The first block whose bottom is below `top`, then down to `bottom`.
    const auto measuredEnd = m_blocks.begin() + static_cast<std::ptrdiff_t>(m_measuredBlocks);
    auto it = std::upper_bound(m_blocks.begin(), measuredEnd, top,
        [](double y, const Block& block) { return y < block.top + block.height; });
    for (; it != measuredEnd && it->top < bottom; ++it) {
        const QTextLayout& layout = laidOutBlock(static_cast<size_t>(it - m_blocks.begin()));
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double lineTop = it->top + line.y();
            if (lineTop + line.height() > top && lineTop < bottom)
                line.draw(&painter, QPointF(0, it->top));
        }
    }
}

const ScrollingTextView::Tile& ScrollingTextView::tile(int index)
{
    if (m_lastTile < m_tiles.size() && m_tiles[m_lastTile].index == index) {
        m_tiles[m_lastTile].lastUsed = m_frameNumber;
        return m_tiles[m_lastTile];
    }
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        if (m_tiles[i].index == index) {
            m_tiles[i].lastUsed = m_frameNumber;
            m_lastTile = i;
            return m_tiles[i];
        }
    }
    // The strips one frame needs: those spanning the view, one more at each boundary between
    // copies in view (copies of a short text share theirs), and a spare for the next frame.
    const double stripsInView = std::ceil(height() * m_tileScale / kTileRows) + 1;
    const double copiesInView = std::min<double>(m_scroller->copies(), std::ceil(height() / m_scroller->cycle()) + 1);
    const size_t capacity = static_cast<size_t>(stripsInView + copiesInView) + 1;
    const QSize size(static_cast<int>(std::ceil(width() * m_tileScale)), kTileRows);
    QImage pixels;
    if (m_tiles.size() >= capacity) {
        // The strip longest out of view makes room, and lends its pixels to the new one.
        auto oldest = std::min_element(m_tiles.begin(), m_tiles.end(),
            [](const Tile& a, const Tile& b) { return a.lastUsed < b.lastUsed; });
        if (oldest->pixels.size() == size)
            pixels = std::move(oldest->pixels);
        m_tiles.erase(oldest);
    }
    if (pixels.isNull())
        pixels = QImage(size, m_tileFormat);
    pixels.setDevicePixelRatio(1);
    pixels.fill(m_backdrop);
    const uint32_t blank = size.width() > 0 ? reinterpret_cast<const uint32_t*>(pixels.constScanLine(0))[0] : 0;
    pixels.setDevicePixelRatio(m_tileScale);
    {
        const double tileHeight = kTileRows / m_tileScale;
        QPainter painter(&pixels);
        painter.setPen(Qt::white);
        painter.translate(0, -index * tileHeight);
        drawLinesInCopy(painter, index * tileHeight, (index + 1) * tileHeight);
    }
    // Frames put the strips on in device pixels.
    pixels.setDevicePixelRatio(1);
    std::vector<InkSpan> ink(kTileRows);
    for (int row = 0; row < kTileRows; ++row) {
        const auto* pixel = reinterpret_cast<const uint32_t*>(pixels.constScanLine(row));
        int from = 0, to = size.width();
        while (from < to && pixel[from] == blank)
            ++from;
        while (to > from && pixel[to - 1] == blank)
            --to;
        ink[static_cast<size_t>(row)] = InkSpan { from, to };
    }
    m_tiles.push_back(Tile { index, std::move(pixels), std::move(ink), m_frameNumber });
    m_lastTile = m_tiles.size() - 1;
    return m_tiles.back();
}

const uint32_t* ScrollingTextView::copyRow(long row)
{
    const QImage& strip = tile(static_cast<int>(row / kTileRows)).pixels;
    return reinterpret_cast<const uint32_t*>(strip.constScanLine(static_cast<int>(row % kTileRows)));
}

ScrollingTextView::InkSpan ScrollingTextView::copyRowInk(long row)
{
    return tile(static_cast<int>(row / kTileRows)).ink[static_cast<size_t>(row % kTileRows)];
}

namespace {

// The edge fade as a function of the height fraction t: the mask's stops, joined linearly.
double maskOpacity(double t, double a)
{
    if (a <= 0)
        return 1;
    static constexpr struct {
        double at; // in units of a, from the nearer edge
        double opacity;
    } stops[] = { { 0, 0 }, { 0.28, 0.25 }, { 0.68, 0.75 }, { 1, 1 } };
    const double fromEdge = std::min(t, 1 - t) / a;
    if (fromEdge <= 0)
        return 0;
    if (fromEdge >= 1)
        return 1;
    for (size_t i = 1; i < std::size(stops); ++i) {
        if (fromEdge <= stops[i].at) {
            const double f = (fromEdge - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return stops[i - 1].opacity + f * (stops[i].opacity - stops[i - 1].opacity);
        }
    }
    return 1;
}

double scrimBand(double height, double fade)
{
    return std::max(height * fade * 0.9, 8.0);
}

// Each byte of a premultiplied pixel times gain / 256, then `add` (which leaves no byte over
// 255: gain and add are rounded down from values whose sum is at most one).
// `alpha` is or-ed in: 0xff000000 keeps an opaque format's alpha byte whole. Byte by byte,
// then the constant: both loops vectorise well.
void toneRow(
    const uint32_t* __restrict in, uint32_t* __restrict out, int count, uint32_t gain, uint32_t add, uint32_t alpha)
{
    const auto* inBytes = reinterpret_cast<const uint8_t*>(in);
    auto* outBytes = reinterpret_cast<uint8_t*>(out);
    const uint16_t g = static_cast<uint16_t>(gain);
    for (int i = 0; i < count * 4; ++i)
        outBytes[i] = static_cast<uint8_t>((inBytes[i] * g) >> 8);
    const uint32_t extra = add;
    for (int x = 0; x < count; ++x)
        out[x] = (out[x] + extra) | alpha;
}

} // namespace

void ScrollingTextView::prepareEdges(double scale)
{
    const int w = static_cast<int>(std::ceil(width() * scale));
    const int rows = static_cast<int>(std::ceil(height() * scale));
    const double fade = clampFade(m_scroller->fadeFraction());
    const double scrim = std::clamp(m_scroller->backgroundOpacity() * 0.9, 0.0, 1.0);
    const QRgb backdrop = m_backdrop.rgba(); // not premultiplied
    Edges& e = m_edges;
    if (e.width == w && e.rows == rows && e.scale == scale && e.fade == fade && e.scrimOpacity == scrim
        && e.backdrop == backdrop && e.top.format() == m_tileFormat)
        return;
    e.width = w;
    e.rows = rows;
    e.scale = scale;
    e.fade = fade;
    e.scrimOpacity = scrim;
    e.backdrop = backdrop;

    // Per device row: the mask's opacity o over the backdrop B, then the scrim's black at s,
    // each taken at the row's centre: out = P × o(1 − s) + B × (1 − o)(1 − s) + black at s.
    const double h = height();
    const double band = scrim > 0 ? scrimBand(h, fade) : 0;
    const QRgb b = qPremultiply(backdrop);
    auto toneAt = [&](int row) {
        const double y = (row + 0.5) / scale;
        const double o = maskOpacity(y / h, fade);
        double s = 0;
        if (y < band)
            s = scrim * (1 - y / band);
        else if (y > h - band)
            s = scrim * (y - (h - band)) / band;
        const double keep = (1 - o) * (1 - s);
        auto channel = [&](int value, double extra) {
            return static_cast<uint32_t>(std::floor(value * keep + extra * 255));
        };
        return EdgeRow { static_cast<uint32_t>(std::floor(o * (1 - s) * 256)),
            channel(qAlpha(b), s) << 24 | channel(qRed(b), 0) << 16 | channel(qGreen(b), 0) << 8
                | channel(qBlue(b), 0) };
    };
    // Rows between the fades and the scrim's bands are the copy's rows unchanged.
    auto isEdge = [&](int row) {
        const EdgeRow t = toneAt(row);
        return t.gain != 256 || t.add != 0;
    };
    int top = 0;
    while (top < rows && isEdge(top))
        ++top;
    int bottom = rows;
    while (bottom > top && isEdge(bottom - 1))
        --bottom;
    e.topRows = top;
    e.bottomStart = bottom;
    e.tones.clear();
    for (int row = 0; row < top; ++row)
        e.tones.push_back(toneAt(row));
    for (int row = bottom; row < rows; ++row)
        e.tones.push_back(toneAt(row));
    auto strip = [&](int count) {
        QImage image(std::max(w, 1), std::max(count, 1), m_tileFormat);
        return image;
    };
    e.top = strip(top);
    e.bottom = strip(rows - bottom);
    e.backdropRow.assign(static_cast<size_t>(w), b);
    QImage blank(1, 1, m_tileFormat);
    blank.fill(m_backdrop);
    e.blank = reinterpret_cast<const uint32_t*>(blank.constBits())[0];
}

void ScrollingTextView::paintCopies(QPainter& painter, const QRegion& region)
{
    ++m_frameNumber;

    // Tiles are drawn at the device's scale, so putting their rows on the view copies pixels.
    const double deviceScale = std::abs(painter.deviceTransform().m22());
    const double scale = deviceScale > 0 ? deviceScale : 1.0;
    // Strips in the format of the window's pixels are copied as they are. A window without an
    // alpha channel keeps only the backdrop's premultiplied colour, so the strips can too.
    QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (const QPaintDevice* device = painter.paintEngine()->paintDevice();
        m_backdrop.alpha() > 0 && device && device->devType() == QInternal::Image
        && static_cast<const QImage*>(device)->format() == QImage::Format_RGB32)
        format = QImage::Format_RGB32;
    if (scale != m_tileScale || format != m_tileFormat) {
        m_tiles.clear();
        m_tileScale = scale;
        m_tileFormat = format;
    }
    prepareEdges(scale);

    // With a backdrop the view paints every pixel itself; without, it lays its text over the
    // panel's fill.
    painter.save();
    painter.setCompositionMode(
        m_backdrop.alpha() > 0 ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    // Drawn in device pixels, an image's rows are copied as they are: through the device
    // scale, the raster engine would sample them span by span and hand large areas to its
    // thread pool.
    painter.scale(1 / scale, 1 / scale);
    // The parts asked for, in device pixels and without overlaps, so that nothing laid over
    // the panel's fill is laid twice.
    const QRect bounds(0, 0, m_edges.width, m_edges.rows);
    QRegion areas;
    for (const QRect& r : region) {
        const int left = static_cast<int>(std::floor(r.left() * scale));
        const int top = static_cast<int>(std::floor(r.top() * scale));
        areas += QRect(QPoint(left, top),
                     QPoint(static_cast<int>(std::ceil((r.right() + 1) * scale)) - 1,
                         static_cast<int>(std::ceil((r.bottom() + 1) * scale)) - 1))
                     .intersected(bounds);
    }
    const FrameKey frame = frameKey(scale);
    const Target target = directTarget(painter, scale);
    const bool severalAreas = areas.rectCount() > 1;
    for (const QRect& area : areas) {
        // Clipped to one rectangle, images are copied row by row; through a clip of many, the
        // raster engine blends them span by span on its thread pool.
        if (severalAreas && !target.pixels)
            painter.setClipRect(area);
        paintArea(painter, target, area, frame);
    }
    painter.restore();
}

ScrollingTextView::Target ScrollingTextView::directTarget(const QPainter& painter, double scale) const
{
    // Opaque rows in the window's own format at whole device pixels are the window's pixels
    // as they stand: they go straight in, not through a strip and the raster engine.
    auto* device = painter.paintEngine()->paintDevice();
    const QTransform transform = painter.deviceTransform();
    if (m_backdrop.alpha() == 0 || !device || device->devType() != QInternal::Image || scale != std::round(scale)
        || transform.type() > QTransform::TxTranslate || transform.dx() != std::round(transform.dx())
        || transform.dy() != std::round(transform.dy()))
        return {};
    const auto* image = static_cast<const QImage*>(device);
    const QRect area = QRect(0, 0, m_edges.width, m_edges.rows)
                           .translated(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    if (image->format() != m_tileFormat || !image->rect().contains(area))
        return {};
    // Written in place: a detaching write would leave the window's pixels untouched.
    return Target { const_cast<uchar*>(image->constBits()), image->bytesPerLine(), area.left(), area.top(),
        m_edges.blank };
}

namespace {

// Rows [top, top + count) and columns [left, left + width) of an image, as an image of their
// own sharing its pixels: the raster engine copies a whole image row by row, but samples a
// part of one.
QImage subImage(const QImage& image, int left, int top, int width, int count)
{
    return QImage(image.constScanLine(top) + static_cast<ptrdiff_t>(left) * 4, width, count, image.bytesPerLine(),
        image.format());
}

} // namespace

void ScrollingTextView::paintArea(QPainter& painter, const Target& target, const QRect& area, const FrameKey& frame)
{
    Edges& e = m_edges;
    const bool opaque = m_backdrop.alpha() > 0;
    const int left = area.left();
    const int columns = area.width();
    const int areaTop = area.top();
    const int areaBottom = area.bottom() + 1;
    auto targetRow = [&](int viewRow) {
        return reinterpret_cast<uint32_t*>(target.pixels + (viewRow + target.top) * target.stride) + target.left + left;
    };
    // Rows [sourceTop, sourceTop + count) of `source` at view row `y`, in this area's columns.
    auto putRows = [&](const QImage& source, int sourceTop, int y, int count) {
        if (!target.pixels) {
            painter.drawImage(QPoint(left, y), subImage(source, left, sourceTop, columns, count));
            return;
        }
        for (int k = 0; k < count; ++k) {
            std::memcpy(targetRow(y + k), reinterpret_cast<const uint32_t*>(source.constScanLine(sourceTop + k)) + left,
                static_cast<size_t>(columns) * 4);
        }
    };
    auto putBackdrop = [&](int y, int count) {
        if (!target.pixels) {
            painter.fillRect(QRect(left, y, columns, count), m_backdrop);
            return;
        }
        for (int k = 0; k < count; ++k)
            std::fill_n(targetRow(y + k), columns, target.backdrop);
    };

    // The body between the edges: straight copies of the tiles' rows, the backdrop between
    // copies.
    const int bodyBottom = std::min(areaBottom, e.bottomStart);
    int row = std::max(areaTop, e.topRows);
    for (int i = 0; i < frame.copies && row < bodyBottom; ++i) {
        const long top = frame.copyTop(i, m_tileScale);
        const int first = static_cast<int>(std::clamp<long>(top, row, bodyBottom));
        const int last = static_cast<int>(std::clamp<long>(top + frame.contentRows, row, bodyBottom));
        if (first >= last)
            continue;
        if (opaque && first > row)
            putBackdrop(row, first - row);
        for (int r = first; r < last;) {
            const long inCopy = r - top;
            const int inTile = static_cast<int>(inCopy % kTileRows);
            const int count = std::min(last - r, kTileRows - inTile);
            putRows(tile(static_cast<int>(inCopy / kTileRows)).pixels, inTile, r, count);
            r += count;
        }
        row = last;
    }
    if (opaque && row < bodyBottom)
        putBackdrop(row, bodyBottom - row);

    // The edges: each row of the copy in view there (or the backdrop) toned into the strip.
    auto sourceRow = [&](int viewRow) -> const uint32_t* {
        for (int i = 0; i < frame.copies; ++i) {
            const long inCopy = viewRow - frame.copyTop(i, m_tileScale);
            if (inCopy >= 0 && inCopy < frame.contentRows)
                return copyRow(inCopy);
        }
        return e.backdropRow.data();
    };
    const uint32_t opaqueFormat = m_tileFormat == QImage::Format_RGB32 ? 0xff000000u : 0;
    // Rows [from, to) of the edge that starts at view row `edgeTop`, whose tones start at
    // `firstTone`: toned straight into the window, or into the strip and put on from there.
    auto composeEdge = [&](QImage& strip, int edgeTop, int from, int to, size_t firstTone) {
        if (from >= to)
            return;
        for (int r = from; r < to; ++r) {
            const EdgeRow t = e.tones[firstTone + static_cast<size_t>(r - edgeTop)];
            uint32_t* out = target.pixels ? targetRow(r)
                                          : reinterpret_cast<uint32_t*>(strip.scanLine(r - edgeTop)) + left;
            toneRow(sourceRow(r) + left, out, columns, t.gain, t.add, opaqueFormat);
        }
        if (!target.pixels)
            painter.drawImage(QPoint(left, from), subImage(strip, left, from - edgeTop, columns, to - from));
    };
    composeEdge(e.top, 0, std::max(areaTop, 0), std::min(areaBottom, e.topRows), 0);
    composeEdge(e.bottom, e.bottomStart, std::max(areaTop, e.bottomStart), std::min(areaBottom, e.rows),
        static_cast<size_t>(e.topRows));
}

void ScrollingTextView::paintHint(QPainter& painter)
{
    painter.setFont(prompterFont(std::max(m_scroller->fontSize() * 0.72, 13.0)));
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.75f));
    painter.drawText(QRectF(rect()).adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextWordWrap, m_hint);
}

void ScrollingTextView::paintScrim(QPainter& painter)
{
    const double opacity = m_scroller->backgroundOpacity() * 0.9;
    if (opacity <= 0)
        return;
    const double w = width();
    const double h = height();
    const double band = scrimBand(h, clampFade(m_scroller->fadeFraction()));
    const QColor dark = QColor::fromRgbF(0, 0, 0, static_cast<float>(std::min(opacity, 1.0)));
    const QColor clear = QColor::fromRgbF(0, 0, 0, 0);

    QLinearGradient top(0, 0, 0, band);
    top.setColorAt(0, dark);
    top.setColorAt(1, clear);
    painter.fillRect(QRectF(0, 0, w, band), top);

    QLinearGradient bottom(0, h - band, 0, h);
    bottom.setColorAt(0, clear);
    bottom.setColorAt(1, dark);
    painter.fillRect(QRectF(0, h - band, w, band), bottom);
}

} // namespace tavilo
