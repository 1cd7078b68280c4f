#include "NotchPanel.h"

#include "NotchShape.h"
#include "PanelContentHost.h"

#include "app/AppDelegate.h"
#include "desktop/ScreenPlacement.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace tavilo {

namespace {

// Bypassing the window manager keeps the panel above the desktop's top bar and on every
// virtual desktop; it also means no decoration and no shadow, and the panel never gets the
// focus unless it asks for it (a click on it, for a paste).
constexpr Qt::WindowFlags kNotchFlags
    = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

PanelRect panelRect(const QRect& rect)
{
    return { rect.x(), rect.y(), rect.width(), rect.height() };
}

} // namespace

NotchPanel::NotchPanel(AppDelegate& delegate, std::function<void()> quit)
    : PanelWindow(delegate, PanelSurface::notch, std::move(quit), kNotchFlags)
{
    m_glide = new QPropertyAnimation(this, "geometry", this);
    m_glide->setDuration(kPlacementAnimationMs);
    m_glide->setEasingCurve(QEasingCurve::OutCubic);
    m_subscriptions += delegate.notchPlacementRequests().subscribe([this](Unit) { place(); });
    host().setContentHeightChangedHandler([this] { place(); });
    followScreenChanges();
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::followScreenChanges()
{
    auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { place(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        place();
    });
    // The screen is still listed while it is being removed: place once it is gone.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { QTimer::singleShot(0, this, [this] { place(); }); });
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { place(); });
}

void NotchPanel::place()
{
    std::vector<ScreenInfo> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({ screen->name().toStdString(), screen->model().toStdString(),
            screen == QGuiApplication::primaryScreen(), panelRect(screen->geometry()) });
    }
    // Without any screen the panel keeps its last frame.
    const auto screen = notchPanelScreen(m_delegate.model().selectedScreenID(), screens);
    if (!screen)
        return;
    const PanelRect frame = notchPanelFrame(host().state(), screen->frame);
    const bool animate = shouldAnimatePlacement(m_lastFrame, frame) && isVisible();
    m_lastFrame = frame;
    const QRect target(frame.x, frame.y, frame.width, frame.height);
    m_glide->stop();
    if (!animate) {
        setGeometry(target);
        return;
    }
    m_glide->setStartValue(geometry());
    m_glide->setEndValue(target);
    m_glide->start();
}

void NotchPanel::paintDecoration(QPainter& painter)
{
    // The inner border, left off along the top 2 points so no line shows at the screen edge.
    painter.save();
    painter.setClipRect(QRectF(0, 2, width(), height() - 2));
    QColor border(Qt::white);
    border.setAlphaF(0.05f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(NotchShape { 0.18, 0.82, 0.5 }.path(rect()));
    painter.restore();
}

} // namespace tavilo
