#pragma once

#include "CuePainting.h"

#include "base/MainLoop.h"
#include "base/Subscription.h"
#include "core/CueCardContent.h"
#include "core/CueViewLayout.h"
#include "core/EasedScroll.h"

#include <QFont>
#include <QWidget>

#include <optional>
#include <vector>

namespace tavilo {

class LocalizationManager;
class PrompterModel;

// The card of the current outline point: a header with the position and the timers, the
// point's title, a divider, its materials in a list that glides to the model's material index,
// what comes next, and the progress through the points. Text is laid out when the point, the
// language, the font size or the width changes; a frame only draws the laid-out text. The
// header is redrawn alone when a timer turns to its next second, and the material list alone
// while it glides.
class CueCardPage final : public QWidget {
public:
    CueCardPage(const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop,
        QWidget* parent = nullptr);

    // The base font size in points, given by the panel.
    void setFontSize(double points);

    // What is drawn where, in the widget's coordinates, for tests and for the repaint regions.
    struct TextLook {
        QString text;
        QColor colour;
        QFont font;
        QRectF rect;
    };
    std::optional<TextLook> sectionTimerLook() const;
    const cuecard::Header& header() const { return m_header; }
    QRect headerRect() const;
    QRectF materialsViewport() const;
    double materialsOffset() const { return m_scroll.offsetAt(m_loop.now()); }
    // A material row where it is drawn now, scrolled.
    QRectF materialRowRect(size_t row) const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Change : unsigned { contentChanged = 1, headerChanged = 2, materialIndexChanged = 4 };
    struct HeaderItem {
        QString text;
        QFont font;
        QColor colour;
        double x = 0;
    };
    struct MaterialRow {
        cueview::TextBlock text;
        bool isOptional = false;
    };

    void noteChange(unsigned change);
    void applyChanges();
    void setFonts();
    void rebuild();
    void refreshHeader();
    void layOutHeader();
    double contentWidth() const;
    double materialTarget() const;

    void paintHeader(QPainter& painter) const;
    void paintMaterials(QPainter& painter) const;
    void paintFooterAndProgress(QPainter& painter) const;

    const PrompterModel& m_model;
    const LocalizationManager& m_texts;
    MainLoop& m_loop;
    double m_fontSize = 20;

    QFont m_positionFont;
    QFont m_totalFont;
    QFont m_timerFont;
    QFont m_overBudgetFont;
    QFont m_titleFont;
    QFont m_mustSayFont;
    QFont m_optionalFont;
    QFont m_noMaterialFont;
    QFont m_nextFont;
    QFont m_lastFont;

    cuecard::Header m_header;
    std::vector<HeaderItem> m_headerItems;
    std::optional<QPointF> m_timerSymbolCentre;
    double m_headerHeight = 0;
    double m_headerBaseline = 0;

    cueview::TextBlock m_title;
    std::vector<MaterialRow> m_materials;
    cueview::TextBlock m_noMaterial;
    cueview::TextBlock m_footer;
    bool m_isLastPoint = false;
    cuecard::Progress m_progress;
    std::vector<double> m_bulletCentres; // from each row's top
    cuecard::RowStack m_rows;
    cuecard::CardStack m_stack;
    EasedScroll m_scroll;

    unsigned m_changes = 0;
    TimerHandle m_applyChanges;
    TimerHandle m_tick;
    // Repaints the materials list while it glides.
    GlideFrames m_frames { m_loop, m_scroll, [this] { update(materialsViewport().toAlignedRect()); } };
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
