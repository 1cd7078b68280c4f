#pragma once

#include "base/Subscription.h"
#include "core/PrompterScroller.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class QTextLayout;

namespace tavilo {

class LocalizationManager;
class PrompterModel;

// The script moving up through the prompter panel: copies of the text 24 points apart, faded
// towards both edges under a dark scrim, or the empty-script hint. The text is measured once
// per text, width and font size, and drawn once into tiles as it comes into view; a frame only
// copies the rows in view from the tiles at a new offset, fading the edge rows on the way, so
// it costs the same however long the script is and never draws a glyph again for text already
// seen. Timing belongs to its PrompterScroller, which asks for a redraw when the picture
// changes; the view repaints only when that moves the text by a whole device pixel, and then
// only the rows where the old or the new picture has ink, as wide as that ink: everywhere else
// both are the backdrop, so neither this process nor the display server touches those pixels.
//
// A long script is measured a little at a time: the beginning at once, the rest in short
// slices on the main loop, and always far enough for what is drawn. Until the end is reached
// the scroller gets an estimate of the height from the part measured, then the height itself.
// Only the blocks of text being drawn keep a layout, so memory follows the text's length and
// not its glyphs.
//
// By default it is transparent and sits on the panel's fill. Given the flat colour beneath it
// (setBackdrop), it paints that colour itself, with the text already laid over it in the
// tiles: a frame is then mostly plain row copies, and the window beneath is not repainted.
// Create one per shown content (it starts from the phase saved at the last pause when a
// session has started), put it in the content rectangle, and show it.
class ScrollingTextView final : public QWidget, private ScrollDisplay {
public:
    ScrollingTextView(PrompterModel& model, const LocalizationManager& localization, QWidget* parent = nullptr);
    ~ScrollingTextView() override;

    PrompterScroller& scroller() { return *m_scroller; }
    const PrompterScroller& scroller() const { return *m_scroller; }

    // One copy's height as last reported to the scroller, in points: an estimate while a long
    // text is still being measured.
    double measuredContentHeight() const { return m_contentHeight; }
    bool isFullyMeasured() const { return m_measuredBlocks == m_blocks.size(); }

    // The system monospaced font at a size in points (logical pixels).
    static QFont prompterFont(double points);

    // The flat colour the panel shows beneath the view (premultiplied-safe, any opacity). A
    // transparent colour, the default, leaves the view transparent.
    void setBackdrop(const QColor& colour);
    QColor backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A stretch of the text laid out on its own: a paragraph, or a piece of a very long one.
    struct Block {
        size_t start; // bytes into the scroller's text (UTF-8)
        size_t length;
        double top = 0; // within one copy, once measured
        double height = 0;
    };
    struct LaidOutBlock {
        size_t block;
        std::unique_ptr<QTextLayout> layout;
        uint64_t lastUsed;
    };

    void scrollContentChanged() override;
    void scrollFrameChanged() override;

    // What a frame shows, in device pixels: equal keys draw the same picture.
    struct FrameKey {
        bool hasText = false;
        long offset = 0; // the first copy's top
        int copies = 0;
        double cycle = 0; // points from one copy's top to the next
        long contentRows = 0; // one copy's height
        double scrimOpacity = 0;
        bool operator==(const FrameKey&) const = default;
        long copyTop(int copy, double scale) const { return offset + std::lround(copy * cycle * scale); }
    };
    FrameKey frameKey(double scale) const;

    // The columns [from, to) of a device row where the text has ink; empty where the row is
    // only backdrop.
    struct InkSpan {
        int from = 0;
        int to = 0;
        bool isEmpty() const { return to <= from; }
    };
    InkSpan viewRowInk(const FrameKey& frame, int viewRow);
    // Whether two frames differ in nothing but the text's offset, at the scale last painted.
    bool onlyTheOffsetMoved(const FrameKey& from, const FrameKey& to, double scale) const;
    // The points where two such frames differ: the rows where either has ink, across the
    // columns of that ink. Every other pixel is the backdrop (faded and dimmed as its row is)
    // in both.
    QRegion changedRegion(const FrameKey& from, const FrameKey& to, double scale);

    // Starts measuring the text anew, at the current width and font size.
    void layOutText();
    std::unique_ptr<QTextLayout> layOutBlock(const Block& block) const;
    void measureNextBlock();
    // Measures blocks until one copy is known down to `y` (points), or to its end.
    void measureThrough(double y);
    void measureInBackground();
    // The measured height once the end is reached, an estimate from the part measured before.
    double contentHeightToReport() const;
    // The layout of block `index`, kept while it is drawn.
    const QTextLayout& laidOutBlock(size_t index);
    // Draws, in the coordinates of one copy, every line that reaches into [top, bottom).
    void drawLinesInCopy(QPainter& painter, double top, double bottom);
    struct Tile;
    // Tile `index` of one copy's text at the current device scale, drawn on first use.
    const Tile& tile(int index);
    // Row `row` of one copy at the current device scale, and where it has ink.
    const uint32_t* copyRow(long row);
    InkSpan copyRowInk(long row);
    void prepareEdges(double scale);
    void paintCopies(QPainter& painter, const QRegion& region);
    // The window's pixels, where the view may write its own straight in; null where it draws
    // through the painter.
    struct Target {
        uchar* pixels = nullptr;
        qsizetype stride = 0;
        int left = 0; // the view's device origin in them
        int top = 0;
        uint32_t backdrop = 0;
    };
    Target directTarget(const QPainter& painter, double scale) const;
    // The rows and columns of `area` (device pixels) as the current frame shows them.
    void paintArea(QPainter& painter, const Target& target, const QRect& area, const FrameKey& frame);
    void paintHint(QPainter& painter);
    void paintScrim(QPainter& painter);

    const LocalizationManager& m_localization;
    std::unique_ptr<PrompterScroller> m_scroller;

    QString m_hint;
    QFont m_font;
    std::vector<Block> m_blocks;
    size_t m_measuredBlocks = 0;
    size_t m_measuredBytes = 0; // of the measured blocks and the line breaks after them
    double m_measuredHeight = 0;
    std::vector<LaidOutBlock> m_laidOut;
    uint64_t m_blockUses = 0;
    QTimer m_measureTimer;
    double m_contentHeight = 0; // as last reported to the scroller
    int m_laidOutWidth = -1;
    bool m_layoutDirty = true;

    QColor m_backdrop = Qt::transparent;

    // One copy of the text, white over the backdrop, in horizontal strips of kTileRows device
    // pixels; kept for the few strips around the view and dropped on any new layout, backdrop
    // or device scale.
    static constexpr int kTileRows = 256;
    struct Tile {
        int index;
        QImage pixels;
        std::vector<InkSpan> ink; // per row
        uint64_t lastUsed;
    };
    std::vector<Tile> m_tiles;
    size_t m_lastTile = 0; // where the last tile asked for is, as rows are asked for in runs
    double m_tileScale = 0;
    QImage::Format m_tileFormat = QImage::Format_ARGB32_Premultiplied;
    uint64_t m_frameNumber = 0;

    // The rows at both edges, where the fade and the scrim change every row: each row is the
    // copy's row scaled by `gain` (of 256) plus `add`, a premultiplied ARGB value, composed
    // into a strip image per edge that a frame puts on in one go.
    struct EdgeRow {
        uint32_t gain;
        uint32_t add;
    };
    struct Edges {
        int width = 0; // device pixels
        int rows = 0;
        double scale = 0;
        double fade = -1;
        double scrimOpacity = -1;
        QRgb backdrop = 0;
        int topRows = 0; // [0, topRows) and [bottomStart, rows) are edge rows
        int bottomStart = 0;
        std::vector<EdgeRow> tones; // topRows rows, then rows - bottomStart rows
        QImage top;
        QImage bottom;
        std::vector<uint32_t> backdropRow; // for edge rows between copies
        uint32_t blank = 0; // the backdrop as a pixel of the tiles' format
    };
    Edges m_edges;
    FrameKey m_requestedFrame;

    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
