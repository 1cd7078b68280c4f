#pragma once

#include "base/Subscription.h"
#include "desktop/PanelLayout.h"
#include "desktop/ScrollGestureRecognizer.h"

#include <QWidget>

#include <functional>

class QTimer;

namespace tavilo {

class AppDelegate;
class PanelControlsBar;
class ScriptBannerView;
class TimerBadge;

// A prompter window. The notch panel sits flush with the top edge of the screen, centred
// under the camera: frameless, above other windows, never taking the keyboard focus. The
// floating panel is a dark rounded card the user drags and resizes, whose frame is kept in
// the settings. Both show one content at a time, chosen from the model's state, with the run
// timer badge in the corner and the countdown over everything.
class NotchPanel final : public QWidget {
public:
    using Surface = PanelSurface;
    using Content = PanelContent;

    // `quit` is what the bar's quit button does.
    explicit NotchPanel(AppDelegate& delegate, Surface surface = Surface::notch, std::function<void()> quit = {});
    ~NotchPanel() override;

    // The notch panel: placed on the chosen screen (selectedScreenID, else the automatic
    // choice) at the size its content asks for. The floating panel keeps where the user put it.
    void place();
    Content content() const { return m_contentKind; }
    Surface surface() const { return m_surface; }
    // The font size the content uses (panelFontSize at the panel's width).
    double contentFontSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PanelState state() const;
    void updateContent();
    void applyFontSize();
    QRect contentRect() const;
    void placeFloatingOnce();
    void persistFloatingFrame();
    // Re-places the notch panel when screens come, go or change.
    void followScreenChanges();
    void cutShapeWithoutCompositor();
    void takeKeyboardForPaste();
    void pasteFromClipboard();

    AppDelegate& m_delegate;
    Surface m_surface;
    bool m_suppressPersist = false;
    QPoint m_dragOffset;
    Content m_contentKind = Content::none;
    QWidget* m_content = nullptr;
    TimerBadge* m_badge = nullptr;
    ScriptBannerView* m_banner = nullptr;
    PanelControlsBar* m_controls = nullptr;
    QWidget* m_countdown = nullptr;
    QWidget* m_grip = nullptr;
    ScrollGestureRecognizer m_gestures;
    SubscriptionBag m_subscriptions;
    bool m_reportedFirstPaint = false;
};

} // namespace tavilo
