#pragma once

#include "base/Subscription.h"
#include "core/CueCardContent.h"

#include <QWidget>

namespace tavilo {

class CueCardPage;
class CueOverviewPage;
class CueSymbolHint;
class LocalizationManager;
class MainLoop;
class PrompterModel;

// What the panel shows in cue mode: the card of the current point, the overview of all
// points, or, when the outline has no points, a hint on how to add them. Each face is its own
// page, made when it is shown and dropped when another takes its place, so only the shown
// one follows the clock.
class CueCardView final : public QWidget {
public:
    CueCardView(const PrompterModel& model, const LocalizationManager& texts, MainLoop& loop,
        QWidget* parent = nullptr);

    // The base font size in points, given by the panel; the cue views' sizes follow it.
    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }

    cuecard::Face face() const { return m_face; }
    // The page of the face shown; null for the other two.
    CueCardPage* card() const { return m_card; }
    CueOverviewPage* overview() const { return m_overview; }
    CueSymbolHint* hint() const { return m_hint; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFace();
    QWidget* page() const;

    const PrompterModel& m_model;
    const LocalizationManager& m_texts;
    MainLoop& m_loop;
    double m_fontSize = 20;
    cuecard::Face m_face = cuecard::Face::noOutlineHint;
    CueCardPage* m_card = nullptr;
    CueOverviewPage* m_overview = nullptr;
    CueSymbolHint* m_hint = nullptr;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
