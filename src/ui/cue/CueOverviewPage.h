#pragma once

#include "CuePainting.h"

#include "base/MainLoop.h"
#include "base/Subscription.h"
#include "core/CueCardContent.h"
#include "core/CueViewLayout.h"
#include "core/EasedScroll.h"

#include <QFont>
#include <QWidget>

#include <vector>

namespace tavilo {

class LocalizationManager;
class PrompterModel;

// The overview of every outline point: a title with the number of points and a hint, then one
// row per point with its number, title and budget, the current row highlighted. The list opens
// with the current row in the middle and glides there whenever the current point changes.
class CueOverviewPage final : public QWidget {
public:
    CueOverviewPage(const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop,
        QWidget* parent = nullptr);

    void setFontSize(double points);

    // Where things are drawn now, in the widget's coordinates, for tests.
    QRectF listViewport() const;
    double listOffset() const { return m_scroll.offsetAt(m_loop.now()); }
    // A row's highlight box where it is drawn now, scrolled.
    QRectF rowRect(size_t row) const;
    size_t rowCount() const { return m_rows.size(); }
    QString rowTitle(size_t row) const { return m_rows[row].title.text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QString number;
        cueview::TextBlock title;
        QString budget;
        cuecard::CapsuleTone tone = cuecard::CapsuleTone::after;
        double baseline = 0; // from the row's top
    };

    void setFonts();
    void rebuild();
    double currentTarget() const;

    const PrompterModel& m_model;
    const LocalizationManager& m_texts;
    MainLoop& m_loop;
    double m_fontSize = 20;

    QFont m_titleFont;
    QFont m_hintFont;
    QFont m_numberFont;
    QFont m_currentTitleFont;
    QFont m_otherTitleFont;
    QFont m_budgetFont;

    cueview::TextBlock m_heading;
    cueview::TextBlock m_hint;
    std::vector<Row> m_rows;
    double m_numberColumnWidth = 0;
    cuecard::RowStack m_stack;
    cuecard::OverviewStack m_layout;
    EasedScroll m_scroll;

    TimerHandle m_glide;
    // Repaints the list while it glides.
    GlideFrames m_frames { m_loop, m_scroll, [this] { update(listViewport().toAlignedRect()); } };
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
