#pragma once

#include "base/Subscription.h"
#include "desktop/PanelLayout.h"
#include "desktop/ScrollGestureRecognizer.h"

#include <QWidget>

#include <functional>

namespace tavilo {

class AppDelegate;
class PanelControlsBar;
class ScriptBannerView;
class TimerBadge;

// What both prompter windows show, filling the window: one content at a time, chosen from
// the model's state (scrolling text, mini prompter, cue card or hint, following text), the run
// timer badge in the corner, the controls bar, the script banner and the countdown over
// everything. The window beneath paints the background and handles clicks, menus and keys;
// this host takes the scroll gestures over its content.
class PanelContentHost final : public QWidget {
public:
    // `quit` is what the bar's quit button does; `contentHeightMayChange` runs when the content
    // switches to or from one that sets the notch panel's height.
    PanelContentHost(AppDelegate& delegate, PanelSurface surface, std::function<void()> quit, QWidget* window);
    ~PanelContentHost() override;

    PanelContent content() const { return m_contentKind; }
    // The font size the content uses (panelFontSize at the panel's width).
    double contentFontSize() const;
    // The window's state for the layout rules.
    PanelState state() const;

    // The window was shown: build the content the state asks for.
    void windowShown();
    // The window was hidden: drop the content, so a hidden panel neither times the run nor
    // saves its phase over the shown panel's. Shown again, it starts from the phase saved at
    // the last pause.
    void windowHidden();
    void setContentHeightChangedHandler(std::function<void()> handler) { m_contentHeightMayChange = std::move(handler); }
    // Where the content lies, in the host's (and its window's) coordinates.
    QRect contentRect() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void updateContent();
    void applyFontSize();

    AppDelegate& m_delegate;
    PanelSurface m_surface;
    PanelContent m_contentKind = PanelContent::none;
    QWidget* m_content = nullptr;
    TimerBadge* m_badge = nullptr;
    ScriptBannerView* m_banner = nullptr;
    PanelControlsBar* m_controls = nullptr;
    QWidget* m_countdown = nullptr;
    ScrollGestureRecognizer m_gestures;
    std::function<void()> m_contentHeightMayChange;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
