#pragma once

#include "base/Subscription.h"
#include "desktop/PanelLayout.h"

#include <QWidget>

#include <functional>

namespace tavilo {

class AppDelegate;
class PanelContentHost;

// What the notch panel and the floating panel share as windows: the content host filling
// them, a dark translucent background in their outline, never taking the keyboard focus from
// the app the speaker is in until they are clicked (so Ctrl+V can paste a script), a
// right-click menu to paste or clear the script, and the privacy setting.
class PanelWindow : public QWidget {
public:
    ~PanelWindow() override;

    PanelSurface surface() const { return m_surface; }
    PanelContent content() const;
    // The font size the content uses (panelFontSize at the panel's width).
    double contentFontSize() const;
    PanelContentHost& host() { return *m_host; }

protected:
    PanelWindow(AppDelegate& delegate, PanelSurface surface, std::function<void()> quit, Qt::WindowFlags flags);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Paints what lies beneath the content inside the outline (the fill is already down).
    virtual void paintDecoration(QPainter&) {}

    AppDelegate& m_delegate;

private:
    void takeKeyboardForPaste();
    void pasteFromClipboard();
    void applyPrivacy();

    PanelSurface m_surface;
    PanelContentHost* m_host = nullptr;
    bool m_reportedFirstPaint = false;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
