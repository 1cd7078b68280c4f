// The scrolling view drawn offscreen: measurement, translation per frame, edge fade, hint.

#include "core/ModelWorld.h"
#include "ui/ScrollingTextView.h"

#include "OffscreenQt.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

using namespace tavilo;

namespace {

class ScrollingTextViewTest : public OffscreenQtTest {
protected:
    ModelWorld w;
    std::unique_ptr<QWidget> panel;
    ScrollingTextView* view = nullptr;

    // A black panel with the view filling it, shown so the view appears.
    void show(const std::string& script, QSize size = QSize(400, 100))
    {
        w.model.countdownBehavior = CountdownBehavior::never;
        w.model.script = script;
        panel = std::make_unique<QWidget>();
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("background: black"));
        panel->resize(size);
        view = new ScrollingTextView(w.model, w.localization, panel.get());
        view->setGeometry(QRect(QPoint(0, 0), size));
        panel->show();
    }

    QImage grab() const
    {
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        panel->render(&image);
        return image;
    }

    static int rowBrightness(const QImage& image, int y)
    {
        int best = 0;
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, qGray(image.pixel(x, y)));
        return best;
    }

    // The first row, from the top, that has a nearly white pixel.
    static int firstBrightRow(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            if (rowBrightness(image, y) > 200)
                return y;
        }
        return -1;
    }

    double lineHeight() const
    {
        QFontMetricsF metrics(ScrollingTextView::prompterFont(w.model.fontSize()));
        return metrics.ascent() + metrics.descent() + std::max(0.0, metrics.leading());
    }
};

TEST_F(ScrollingTextViewTest, MeasuresOneCopyAtItsWidthAndFont)
{
    show("one");
    const double line = view->measuredContentHeight();
    EXPECT_NEAR(line, lineHeight(), 1.0);
    w.model.script = "one\ntwo\n\nfour"; // an empty paragraph is a line too
    EXPECT_DOUBLE_EQ(view->measuredContentHeight(), 4 * line);
    EXPECT_DOUBLE_EQ(view->scroller().engine().contentHeight(), view->measuredContentHeight());
    EXPECT_TRUE(view->scroller().engine().hasMeasuredContentHeight());

    // A narrower view wraps the words onto more lines; a larger font makes taller lines.
    const double wide = view->measuredContentHeight();
    w.model.script = std::string(40, 'x') + " " + std::string(40, 'y');
    const double oneWideLine = view->measuredContentHeight();
    view->resize(200, 100);
    EXPECT_GT(view->measuredContentHeight(), oneWideLine);
    w.model.fontSize = 30;
    EXPECT_GT(view->scroller().engine().contentHeight(), oneWideLine);
    EXPECT_GT(wide, 0);
}

// A long script shows at once: its beginning is measured and drawn, the height is an estimate
// from that part, and the rest is measured on the main loop until the exact height replaces it.
TEST_F(ScrollingTextViewTest, MeasuresALongScriptInTheBackgroundAndDrawsItsBeginningAtOnce)
{
    constexpr int lineCount = 20000; // some 500,000 characters
    std::string script;
    for (int i = 0; i < lineCount; ++i)
        script += "line " + std::to_string(i) + " of a long script\n";
    show(script);
    EXPECT_FALSE(view->isFullyMeasured());
    const double estimate = view->measuredContentHeight();
    EXPECT_EQ(view->scroller().engine().contentHeight(), estimate);
    EXPECT_GT(firstBrightRow(grab()), 0);

    show("one");
    const double line = view->measuredContentHeight();
    show(script);
    for (int slices = 0; !view->isFullyMeasured() && slices < 100000; ++slices)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view->isFullyMeasured());
    EXPECT_DOUBLE_EQ(view->measuredContentHeight(), (lineCount + 1) * line); // and the empty last line
    EXPECT_DOUBLE_EQ(view->scroller().engine().contentHeight(), view->measuredContentHeight());
    EXPECT_NEAR(estimate, view->measuredContentHeight(), 0.1 * view->measuredContentHeight());
}

// A paragraph of 100,000 characters is laid out in pieces cut at spaces: as tall as the
// paragraph laid out whole, give or take a short line at each of the few cuts.
TEST_F(ScrollingTextViewTest, AVeryLongParagraphIsMeasuredInPiecesCutAtSpaces)
{
    std::string paragraph;
    for (int i = 0; paragraph.size() < 100000; ++i)
        paragraph += "word" + std::to_string(i % 10) + " ";
    show(paragraph);
    for (int slices = 0; !view->isFullyMeasured() && slices < 100000; ++slices)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view->isFullyMeasured());

    QTextLayout whole(QString::fromStdString(paragraph), ScrollingTextView::prompterFont(w.model.fontSize()));
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    whole.setTextOption(option);
    int lines = 0;
    whole.beginLayout();
    for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
        line.setLineWidth(view->width());
        line.setLeadingIncluded(true);
        ++lines;
    }
    whole.endLayout();
    const double line = whole.lineAt(0).height();
    EXPECT_GE(view->measuredContentHeight(), lines * line - 0.5);
    EXPECT_LE(view->measuredContentHeight(), (lines + 3) * line + 0.5);
    EXPECT_GT(firstBrightRow(grab()), 0);
}

TEST_F(ScrollingTextViewTest, TheFirstLineStartsLeadInBelowTheTop)
{
    show("first line\nsecond line\nthird line");
    // 22.4 points in a 100-point view.
    EXPECT_NEAR(firstBrightRow(grab()), 22.4, lineHeight());
}

// Between the fades the picture is the text as drawn directly, also where the text is cut
// into strips; a step moves the same picture up by as many rows.
class ScrollingTextViewStep : public ScrollingTextViewTest, public testing::WithParamInterface<double> {};

TEST_P(ScrollingTextViewStep, ShowsTheTextAsDrawnAndOnlyTranslatesIt)
{
    constexpr int lineCount = 40;
    std::vector<QString> lines;
    std::string script;
    for (int i = 0; i < lineCount; ++i) {
        lines.push_back(QStringLiteral("line %1 of the script").arg(i));
        script += lines.back().toStdString() + "\n";
    }
    show(script);
    w.model.manualScroll(GetParam());
    const QImage before = grab();

    // The same lines drawn straight onto black, the first one where the view put it.
    QImage reference(before.size(), QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    {
        QPainter painter(&reference);
        painter.setPen(Qt::white);
        const double pitch = view->measuredContentHeight() / (lineCount + 1); // and the empty last line
        const double top = std::round(view->scroller().verticalOffset());
        for (int i = 0; i < lineCount; ++i) {
            QTextLayout layout(lines[static_cast<size_t>(i)], ScrollingTextView::prompterFont(w.model.fontSize()));
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(view->width());
            line.setLeadingIncluded(true);
            layout.endLayout();
            layout.draw(&painter, QPointF(0, top + i * pitch));
        }
    }

    w.model.manualScroll(12);
    const QImage moved = grab();
    int ink = 0;
    for (int y = 24; y < 76; ++y) {
        ink += rowBrightness(before, y);
        for (int x = 0; x < before.width(); ++x) {
            ASSERT_EQ(before.pixel(x, y), reference.pixel(x, y)) << "row " << y << ", column " << x;
            if (y >= 32) {
                ASSERT_EQ(moved.pixel(x, y - 12), before.pixel(x, y)) << "row " << y << ", column " << x;
            }
        }
    }
    EXPECT_GT(ink, 0);
}

// 229 puts the edge of the first 256-row strip at row 49 of the view.
INSTANTIATE_TEST_SUITE_P(Steps, ScrollingTextViewStep, testing::Values(0.0, 229.0));

TEST_F(ScrollingTextViewTest, TextFadesTowardsBothEdges)
{
    std::string script;
    for (int i = 0; i < 40; ++i)
        script += "MMMMMMMMMMMMMMMMMMMMMMMMMMMM\n";
    show(script, QSize(400, 200));
    w.model.manualScroll(200); // the text fills the whole view
    const QImage image = grab();
    int middle = 0;
    for (int y = 80; y < 120; ++y)
        middle = std::max(middle, rowBrightness(image, y));
    int topEdge = 0, bottomEdge = 0;
    for (int y = 0; y < 4; ++y) {
        topEdge = std::max(topEdge, rowBrightness(image, y));
        bottomEdge = std::max(bottomEdge, rowBrightness(image, 199 - y));
    }
    EXPECT_GT(middle, 240);
    EXPECT_LT(topEdge, 20);
    EXPECT_LT(bottomEdge, 20);
}

// Given the colour beneath it, the view paints that colour itself and looks as it does laid
// over a panel of that colour; the panel's own paint beneath it is left out.
TEST_F(ScrollingTextViewTest, WithABackdropItLooksAsOverThatColour)
{
    std::string script;
    for (int i = 0; i < 40; ++i)
        script += "line " + std::to_string(i) + " of the script\n";
    for (const QColor& backdrop : { QColor(0, 0, 0), QColor(0, 0, 0, 235) }) {
        show(script, QSize(400, 200));
        w.model.manualScroll(150); // the first copy ends inside the view, the next one follows
        auto over = [&](const QColor& beneath) {
            QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(beneath);
            QPainter painter(&image);
            view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage expected = over(backdrop);
        view->setBackdrop(backdrop);
        EXPECT_TRUE(view->testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage painted = over(Qt::red); // nothing beneath may show through
        // Premultiplied, as stored: the edge rows round down, Qt rounds to nearest; three
        // steps at most (a wrong fade or scrim is off by tens).
        int worst = 0;
        for (int y = 0; y < painted.height(); ++y) {
            const auto* paintedRow = reinterpret_cast<const QRgb*>(painted.constScanLine(y));
            const auto* expectedRow = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
            for (int x = 0; x < painted.width(); ++x) {
                const QRgb a = paintedRow[x], b = expectedRow[x];
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
            }
        }
        EXPECT_LE(worst, 3) << "backdrop alpha " << backdrop.alpha();
    }
}

// A move of less than a device pixel draws the same rows: no repaint is asked for.
TEST_F(ScrollingTextViewTest, RepaintsOnlyForAWholeDevicePixel)
{
    show("one\ntwo\nthree\nfour\nfive\nsix");
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    view->installEventFilter(&counter);
    QCoreApplication::processEvents();
    // The text starts 22.4 points down: a small step either way stays on the same pixel.
    const double start = view->scroller().verticalOffset();
    ASSERT_GT(std::abs(start - std::floor(start) - 0.5), 0.05);
    struct Case {
        double step;
        bool repaints;
    };
    for (const Case c : { Case { 0.02, false }, Case { 1.0, true } }) {
        counter.paints = 0;
        w.model.manualScroll(c.step);
        QCoreApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, c.repaints) << "step " << c.step;
    }
}

// Each frame repaints only where the old or the new picture has ink, yet what the window
// shows is what a whole repaint draws, with and without a backdrop, over the edges and the
// gap between copies.
TEST_F(ScrollingTextViewTest, RepaintingOnlyTheInkShowsTheWholeFrame)
{
    std::string script;
    for (int i = 0; i < 12; ++i)
        script += std::string(static_cast<size_t>(4 + (i * 7) % 23), 'W') + (i % 3 ? "\n" : "\n\n");
    for (const QColor& backdrop : { QColor(Qt::transparent), QColor(0, 0, 0, 235) }) {
        show(script, QSize(400, 200));
        view->setBackdrop(backdrop);
        struct PaintedArea : QObject {
            std::vector<long> areas;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) {
                    long area = 0;
                    for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                        area += static_cast<long>(r.width()) * r.height();
                    areas.push_back(area);
                }
                return false;
            }
        } painted;
        view->installEventFilter(&painted);
        QCoreApplication::processEvents();
        const long viewArea = static_cast<long>(view->width()) * view->height();
        // Steps of one to three points, far enough for the end of the first copy and the
        // start of the next to pass through the view.
        const double steps[] = { 1, 2, 1, 3, 1, 1, 2 };
        for (int frame = 0; frame < 160; ++frame) {
            w.model.manualScroll(steps[frame % std::size(steps)]);
            QCoreApplication::processEvents();
            const QImage shown = panel->screen()->grabWindow(panel->winId()).toImage();
            // Drawn whole into pixels of the window's own format, which the view draws for.
            QImage repainted(shown.size(), shown.format());
            repainted.fill(Qt::black);
            panel->render(&repainted);
            ASSERT_EQ(shown.size(), repainted.size());
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    ASSERT_EQ(shown.pixel(x, y), repainted.pixel(x, y))
                        << "frame " << frame << ", row " << y << ", column " << x << ", backdrop alpha "
                        << backdrop.alpha();
                }
            }
        }
        ASSERT_FALSE(painted.areas.empty());
        const long smallest = *std::min_element(painted.areas.begin(), painted.areas.end());
        EXPECT_LT(smallest, viewArea / 2) << "backdrop alpha " << backdrop.alpha();
        view->removeEventFilter(&painted);
    }
}

TEST_F(ScrollingTextViewTest, BlankScriptShowsTheHintCentred)
{
    show("   \n  ");
    EXPECT_FALSE(view->scroller().hasText());
    const QImage image = grab();
    int brightest = 0, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const int b = rowBrightness(image, y);
        brightest = std::max(brightest, b);
        if (b > 60) {
            bottom = y;
            if (top < 0)
                top = y;
        }
    }
    ASSERT_GE(top, 0);
    // White at 75 %, about as far from the top as from the bottom.
    EXPECT_LE(brightest, 195);
    EXPECT_GT(brightest, 150);
    EXPECT_NEAR(top, image.height() - 1 - bottom, 6);
}

} // namespace
