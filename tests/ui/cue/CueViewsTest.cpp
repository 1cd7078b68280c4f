// The cue views drawn offscreen on virtual time: the header's timer turns bold red past the
// budget on its own tick and repaints only the header; the lists glide the indexed row to their
// middle; each face follows the model and the interface language.

#include "core/ModelWorld.h"
#include "ui/cue/CueCardPage.h"
#include "ui/cue/CueCardView.h"
#include "ui/cue/CueEnterHintView.h"
#include "ui/cue/CueOverviewPage.h"
#include "ui/cue/CueSymbolHint.h"

#include "OffscreenQt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tavilo;
using namespace std::chrono_literals;

namespace {

// Collects the regions a widget is asked to paint.
class PaintRecorder final : public QObject {
public:
    std::vector<QRect> rects;

    // Runs Qt's loop until the widget is painted, or half a second has passed: a window asks
    // for its repaint on a short timer of Qt's own.
    void waitForPaint()
    {
        if (!rects.empty())
            return;
        QEventLoop loop;
        m_painted = [&loop] { QTimer::singleShot(0, &loop, &QEventLoop::quit); };
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_painted = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
            if (m_painted)
                m_painted();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

class CueViewsTest : public OffscreenQtTest {
protected:
    ModelWorld w;
    std::unique_ptr<QWidget> panel;
    CueCardView* view = nullptr;

    // The view on a black panel the size of the notch panel's content area.
    void show(const std::string& script, QSize size = QSize(564, 226))
    {
        w.model.script = script;
        w.model.enterCue();
        panel = std::make_unique<QWidget>();
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("background: black"));
        panel->resize(size);
        view = new CueCardView(w.model, w.localization, w.loop, panel.get());
        view->setFontSize(20);
        view->setGeometry(QRect(QPoint(0, 0), size));
        panel->show();
        settle();
    }

    // Runs what the model's changes left for the next turn, and Qt's pending paints.
    void settle()
    {
        w.loop.runPending();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void advance(Duration d)
    {
        w.loop.advance(d);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    QImage render() const
    {
        QImage image(panel->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        panel->render(&image);
        return image;
    }

    static int redPixels(const QImage& image, const QRectF& area)
    {
        int count = 0;
        const QRect r = area.toAlignedRect().intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 170 && c.green() < 90 && c.blue() < 90;
            }
        }
        return count;
    }

    static std::string materials(int count)
    {
        std::string text = "# Many [2:00]\n";
        for (int i = 0; i < count; ++i)
            text += (i % 3 == 2 ? ">? optional line " : "> must say line ") + std::to_string(i) + "\n";
        return text + "# After\n";
    }
};

} // namespace

TEST_F(CueViewsTest, TheSectionTimerTurnsBoldRedOnItsOwnTickOnePastTheBudget)
{
    show("# Opening [1:00]\n> hello\n# Next");
    // The header turns a millisecond after each whole second.
    advance(60s + 10ms);
    CueCardPage* card = view->card();
    ASSERT_TRUE(card);
    auto look = card->sectionTimerLook();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text, QStringLiteral("1:00 / 1:00"));
    EXPECT_LT(look->font.weight(), QFont::Bold);
    EXPECT_EQ(look->colour, QColor::fromRgbF(1, 1, 1, 0.6f));
    EXPECT_EQ(redPixels(render(), look->rect), 0);

    advance(1s);
    look = card->sectionTimerLook();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->text, QStringLiteral("1:01 / 1:00"));
    EXPECT_EQ(look->font.weight(), QFont::Bold);
    const QImage image = render();
    // Most of the text's box is background; its strokes are red.
    EXPECT_GT(redPixels(image, look->rect), static_cast<int>(look->rect.width() * look->rect.height() / 10));
    // Nothing else on the card is red.
    EXPECT_EQ(redPixels(image, QRectF(0, card->headerRect().bottom() + 1, image.width(), image.height())), 0);
}

TEST_F(CueViewsTest, ATickRepaintsOnlyTheHeader)
{
    show("# Opening [1:00]\n> hello\n# Next");
    w.model.showCueTotalTimer = true;
    settle();
    CueCardPage* card = view->card();
    ASSERT_TRUE(card);
    panel->repaint(); // nothing left to paint from showing it
    PaintRecorder recorder;
    card->installEventFilter(&recorder);
    advance(1s + 10ms);
    recorder.waitForPaint();
    ASSERT_FALSE(recorder.rects.empty());
    for (const QRect& rect : recorder.rects)
        EXPECT_TRUE(card->headerRect().contains(rect)) << rect.y() << " " << rect.height();
    EXPECT_EQ(card->header().totalTimer, "· 0:01");
}

TEST_F(CueViewsTest, TheMaterialListGlidesTheIndexedRowToItsMiddle)
{
    show(materials(14));
    CueCardPage* card = view->card();
    ASSERT_TRUE(card);
    EXPECT_DOUBLE_EQ(card->materialsOffset(), 0);
    for (int i = 0; i < 6; ++i)
        w.model.scrollCue(1);
    settle();
    const double middle = card->materialsViewport().center().y();

    advance(90ms);
    const double halfway = card->materialsOffset();
    EXPECT_GT(halfway, 0);
    advance(110ms);
    const double target = card->materialsOffset();
    EXPECT_GT(target, halfway);
    EXPECT_NEAR(card->materialRowRect(6).center().y(), middle, 0.5);

    // A new point shows from its top at once, without gliding up from the old material.
    w.model.nextCuePoint();
    w.model.previousCuePoint();
    settle();
    EXPECT_DOUBLE_EQ(card->materialsOffset(), 0);
}

TEST_F(CueViewsTest, TheOverviewOpensWithTheCurrentRowInTheMiddleAndGlidesWithIt)
{
    std::string outline;
    for (int i = 1; i <= 12; ++i)
        outline += "# Point " + std::to_string(i) + " [1:00]\n";
    show(outline);
    w.model.jumpToCuePoint(5);
    w.model.toggleCueOverview();
    settle();
    CueOverviewPage* overview = view->overview();
    ASSERT_TRUE(overview);
    const double middle = overview->listViewport().center().y();
    EXPECT_NEAR(overview->rowRect(5).center().y(), middle, 0.5);

    // The highlight is drawn there: white at 14 % on black, left of the row's number.
    const QImage image = render();
    const int x = static_cast<int>(overview->rowRect(5).left()) + 3;
    const QRect list = overview->listViewport().toAlignedRect();
    int top = -1, bottom = -1;
    for (int y = list.top(); y <= list.bottom(); ++y) {
        const int grey = qGray(image.pixel(x, y));
        if (grey >= 25 && grey <= 50) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom + 1) / 2.0, middle, 1.5);

    // Moving in the overview glides the new current row to the middle on the next turns.
    w.model.scrollCue(1);
    settle();
    advance(200ms);
    EXPECT_NEAR(overview->rowRect(6).center().y(), middle, 0.5);
    // The last row cannot come to the middle: the list stops with it at the bottom.
    for (int i = 0; i < 6; ++i)
        w.model.scrollCue(1);
    settle();
    advance(200ms);
    EXPECT_NEAR(overview->rowRect(11).bottom(), overview->listViewport().bottom(), 0.5);
}

TEST_F(CueViewsTest, FacesFollowTheModelAndHintsTheLanguage)
{
    show("no headings here");
    EXPECT_EQ(view->face(), cuecard::Face::noOutlineHint);
    ASSERT_TRUE(view->hint());
    EXPECT_EQ(view->hint()->text().toStdString(), w.localization.text(LK::cueNoOutlineHint));
    w.localization.setLanguage(AppLanguage::en);
    EXPECT_EQ(view->hint()->text().toStdString(), w.localization.text(LK::cueNoOutlineHint));

    w.model.script = "# A\n# B";
    EXPECT_EQ(view->face(), cuecard::Face::card);
    w.model.toggleCueOverview();
    EXPECT_EQ(view->face(), cuecard::Face::overview);
    EXPECT_EQ(view->overview()->rowTitle(1), QStringLiteral("B"));
    w.model.jumpToCuePoint(1);
    EXPECT_EQ(view->face(), cuecard::Face::card);
    EXPECT_FALSE(view->overview());

    CueEnterHintView enterHint(w.localization, panel.get());
    EXPECT_EQ(enterHint.text().toStdString(), w.localization.text(LK::cueEnterHint));
    w.localization.setLanguage(AppLanguage::zhHans);
    EXPECT_EQ(enterHint.text().toStdString(), w.localization.text(LK::cueEnterHint));
}
