#pragma once

#include "base/Subscription.h"
#include "desktop/PanelControls.h"
#include "desktop/RepeatWhileHeld.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace tavilo {

class AppDelegate;

// One round button of the bar: an icon of our own on a faint white disc.
class PanelControlButton final : public QAbstractButton {
public:
    PanelControlButton(PanelControl control, QWidget* parent);

    PanelControl control() const { return m_control; }
    void setLook(const PanelControlLook& look, const QString& tooltip);
    const PanelControlLook& look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelControl m_control;
    PanelControlLook m_look;
};

// The two groups of round buttons along the top of a prompter panel. Clicking one never takes
// the keyboard focus from the application the speaker is in.
class PanelControlsBar final : public QWidget {
public:
    PanelControlsBar(AppDelegate& delegate, std::function<void()> quit, QWidget* parent);
    ~PanelControlsBar() override;

    // Lays the bar across the top of a panel `panelWidth` wide.
    void placeIn(int panelWidth);
    PanelControlButton* button(PanelControl control) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void perform(PanelControl control);
    void refresh();
    PanelControlsState state() const;

    AppDelegate& m_delegate;
    std::function<void()> m_quit;
    std::vector<PanelControlButton*> m_buttons;
    std::vector<std::unique_ptr<RepeatWhileHeld>> m_repeats;
    QPixmap m_capsules; // the groups' capsules at the bar's size and device pixel ratio
    // Pending for a few seconds after the voice button started voice follow.
    TimerHandle m_voiceStartPending;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
