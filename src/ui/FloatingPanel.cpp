#include "FloatingPanel.h"

#include "PanelContentHost.h"
#include "PanelOutline.h"

#include "app/AppDelegate.h"
#include "desktop/FloatingResize.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <optional>

namespace tavilo {

namespace {

// Managed, unlike the notch panel, so it can be moved between desktops like any window.
constexpr Qt::WindowFlags kFloatingFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

Qt::CursorShape cursorForEdges(unsigned edges)
{
    const bool horizontal = edges & (resizeLeft | resizeRight);
    const bool vertical = edges & (resizeTop | resizeBottom);
    if (horizontal && vertical) {
        // Top-left and bottom-right share one diagonal.
        const bool falling = ((edges & resizeLeft) != 0) == ((edges & resizeTop) != 0);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

Qt::Edges qtEdges(unsigned edges)
{
    Qt::Edges result;
    if (edges & resizeLeft)
        result |= Qt::LeftEdge;
    if (edges & resizeTop)
        result |= Qt::TopEdge;
    if (edges & resizeRight)
        result |= Qt::RightEdge;
    if (edges & resizeBottom)
        result |= Qt::BottomEdge;
    return result;
}

} // namespace

FloatingPanel::FloatingPanel(AppDelegate& delegate, std::function<void()> quit)
    : PanelWindow(delegate, PanelSurface::floating, std::move(quit), kFloatingFlags)
{
    const PanelSize minimum = floatingMinimumSize();
    const PanelSize maximum = floatingMaximumSize();
    setMinimumSize(minimum.width, minimum.height);
    setMaximumSize(maximum.width, maximum.height);
    // Moves without a button pressed reach the panel, so the cursor shows where an edge can be
    // grabbed.
    setMouseTracking(true);
    placeOnce();
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::placeOnce()
{
    std::optional<PanelRect> available;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        available = PanelRect { area.x(), area.y(), area.width(), area.height() };
    }
    const PanelRect frame = floatingPanelFirstFrame(host().state(), available);
    // Our own placement is not the user's move: keep it out of the settings.
    m_suppressPersist = true;
    setGeometry(frame.x, frame.y, frame.width, frame.height);
    m_suppressPersist = false;
}

void FloatingPanel::persistFrame()
{
    if (m_suppressPersist || !isVisible())
        return;
    PrompterModel& model = m_delegate.model();
    const QRect frame = geometry();
    model.floatingWidth = frame.width();
    model.floatingHeight = frame.height();
    model.floatingOriginX = frame.x();
    model.floatingOriginY = frame.y();
}

void FloatingPanel::moveEvent(QMoveEvent*)
{
    persistFrame();
}

void FloatingPanel::resizeEvent(QResizeEvent* event)
{
    PanelWindow::resizeEvent(event);
    persistFrame();
}

void FloatingPanel::mousePressEvent(QMouseEvent* event)
{
    PanelWindow::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const unsigned edges = resizeEdgesAt(at.x(), at.y(), { width(), height() });
    // The window manager moves and resizes best (it snaps, and knows the other windows); where
    // there is none to ask, the panel follows the pointer itself.
    QWindow* handle = windowHandle();
    const bool managed
        = handle && (edges ? handle->startSystemResize(qtEdges(edges)) : handle->startSystemMove());
    if (managed)
        return;
    m_grabbedEdges = edges;
    m_dragging = true;
    m_pressPosition = event->globalPosition().toPoint();
    m_pressFrame = geometry();
}

void FloatingPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        const QPoint at = event->position().toPoint();
        setCursor(cursorForEdges(resizeEdgesAt(at.x(), at.y(), { width(), height() })));
        return;
    }
    const QPoint delta = event->globalPosition().toPoint() - m_pressPosition;
    if (m_grabbedEdges == resizeNone) {
        move(m_pressFrame.topLeft() + delta);
        return;
    }
    const PanelRect start { m_pressFrame.x(), m_pressFrame.y(), m_pressFrame.width(), m_pressFrame.height() };
    const PanelRect frame
        = resizedFrame(start, m_grabbedEdges, delta.x(), delta.y(), floatingMinimumSize(), floatingMaximumSize());
    setGeometry(frame.x, frame.y, frame.width, frame.height);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_grabbedEdges = resizeNone;
}

void FloatingPanel::paintDecoration(QPainter& painter)
{
    // A faint edge keeps the dark card apart from a dark window beneath.
    QColor edge(Qt::white);
    edge.setAlphaF(0.08f);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(panelOutline(PanelSurface::floating, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace tavilo
