#include "PanelWindow.h"

#include "PanelContentHost.h"
#include "PanelOutline.h"
#include "StartupTrace.h"
#include "WindowShape.h"

#include "app/AppDelegate.h"
#include "platform/x11/X11CaptureExclusion.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tavilo {

PanelWindow::PanelWindow(AppDelegate& delegate, PanelSurface surface, std::function<void()> quit, Qt::WindowFlags flags)
    : QWidget(nullptr, flags)
    , m_delegate(delegate)
    , m_surface(surface)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without a compositing manager nothing shows through a transparent pixel (the window is cut
    // to its outline instead), and an opaque window costs the X server less on every frame.
    if (compositingManagerRunning())
        setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tavilo"));
    m_host = new PanelContentHost(delegate, surface, std::move(quit), this);
    PrompterModel& model = delegate.model();
    m_subscriptions += model.backgroundOpacity.observeChanges([this](double) { update(); });
    m_subscriptions += model.privacyModeEnabled.observeChanges([this](bool) { applyPrivacy(); });
}

PanelWindow::~PanelWindow() = default;

PanelContent PanelWindow::content() const
{
    return m_host->content();
}

double PanelWindow::contentFontSize() const
{
    return m_host->contentFontSize();
}

void PanelWindow::showEvent(QShowEvent*)
{
    applyPrivacy();
    m_host->windowShown();
}

void PanelWindow::hideEvent(QHideEvent* event)
{
    // A panel hidden by the window system (another desktop, minimised) keeps its content.
    if (!event->spontaneous())
        m_host->windowHidden();
}

void PanelWindow::closeEvent(QCloseEvent* event)
{
    // Closed by the window manager (its close button or shortcut, a taskbar's menu): the panel
    // is switched off as the menu would, so the menu's Show Overlay brings it back at once.
    if (event->spontaneous())
        m_delegate.model().isOverlayVisible = false;
    QWidget::closeEvent(event);
}

void PanelWindow::changeEvent(QEvent* event)
{
    // Minimised by the window manager: likewise switched off, not left shown but out of sight.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_delegate.model().isOverlayVisible())
        m_delegate.model().isOverlayVisible = false;
    QWidget::changeEvent(event);
}

void PanelWindow::applyPrivacy()
{
    // Screen capture cannot be refused on X11; the call stays so a platform that can honours it.
    if (testAttribute(Qt::WA_WState_Created))
        setExcludedFromScreenCapture(winId(), m_delegate.model().privacyModeEnabled());
}

void PanelWindow::resizeEvent(QResizeEvent*)
{
    m_host->setGeometry(rect());
    cutShapeWithoutCompositor(*this, panelOutline(m_surface, QRectF(rect())));
}

void PanelWindow::mousePressEvent(QMouseEvent*)
{
    // A click on the panel itself (the buttons take their own) gives it the keyboard, so
    // Ctrl+V can paste a script; the buttons never take it.
    takeKeyboardForPaste();
}

void PanelWindow::takeKeyboardForPaste()
{
    if (isActiveWindow())
        return;
    activateWindow();
    setFocus(Qt::MouseFocusReason);
}

void PanelWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteFromClipboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::contextMenuEvent(QContextMenuEvent* event)
{
    takeKeyboardForPaste();
    const LocalizationManager& texts = m_delegate.localization();
    QMenu menu(this);
    menu.addAction(QString::fromStdString(texts.text(LK::ctxPaste)), this, [this] { pasteFromClipboard(); });
    menu.addAction(QString::fromStdString(texts.text(LK::ctxClear)), this, [this] { m_delegate.model().clearScript(); });
    menu.exec(event->globalPos());
}

void PanelWindow::pasteFromClipboard()
{
    // Empty text, or text that is only white space, leaves the script as it is.
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        m_delegate.model().pasteScript(text.toStdString());
}

void PanelWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor fill = panelFillColour(m_surface, m_delegate.model().backgroundOpacity());
    // Each frame of moving text repaints only the content, which lies wholly inside the
    // outline where the fill is one flat colour: put that colour down as a plain fill instead
    // of rasterising the outline again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_host->contentRect().contains(event->rect())) {
        painter.fillRect(event->rect(), fill);
        return;
    }
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panelOutline(m_surface, QRectF(rect())), fill);
    paintDecoration(painter);
    if (!m_reportedFirstPaint) {
        m_reportedFirstPaint = true;
        // The content is painted after the window, and the frame is handed to the window
        // system after both: the report waits for the next turn of the event loop.
        QMetaObject::invokeMethod(this, [] { StartupTrace::firstPanelFramePainted(); }, Qt::QueuedConnection);
    }
}

} // namespace tavilo
