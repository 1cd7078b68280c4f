#include "NotchPanel.h"

#include "MiniPrompterView.h"
#include "NotchShape.h"
#include "PanelControlsBar.h"
#include "ScriptBannerView.h"
#include "ScrollingTextView.h"
#include "StartupTrace.h"
#include "TimerBadge.h"
#include "UiFont.h"
#include "ui/cue/CueCardView.h"
#include "ui/cue/CueEnterHintView.h"
#include "ui/follow/FollowingPrompterView.h"

#include "app/AppDelegate.h"
#include "desktop/ScreenPlacement.h"
#include "platform/x11/X11Compositing.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QSizeGrip>

#include <cmath>
#include <optional>

namespace tavilo {

namespace {

constexpr double kFloatingCorner = 14;

Qt::WindowFlags panelWindowFlags(NotchPanel::Surface surface)
{
    const Qt::WindowFlags common = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // Bypassing the window manager keeps the notch panel above the desktop's top bar and on
    // every virtual desktop; it also means no decoration, and the panel never gets the focus
    // unless it asks for it (a click on it, for a paste). The floating panel stays managed,
    // so it can be moved between desktops like any window.
    if (surface == NotchPanel::Surface::notch)
        return common | Qt::X11BypassWindowManagerHint;
    return common;
}

PanelRect panelRect(const QRect& rect)
{
    return { rect.x(), rect.y(), rect.width(), rect.height() };
}

// A number over a dark veil while the countdown runs.
class CountdownCover final : public QWidget {
public:
    CountdownCover(const PrompterModel& model, bool rounded, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_rounded(rounded)
    {
        m_subscriptions += m_model.countdownRemaining.observeChanges([this](int64_t) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath veil;
        if (m_rounded)
            veil.addRoundedRect(QRectF(rect()), kFloatingCorner, kFloatingCorner);
        else
            veil = NotchShape {}.path(rect());
        painter.fillPath(veil, QColor(0, 0, 0, static_cast<int>(0.92 * 255)));
        painter.setFont(roundedUiFont(42, QFont::Bold));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_model.countdownRemaining()));
    }

private:
    const PrompterModel& m_model;
    bool m_rounded;
    SubscriptionBag m_subscriptions;
};

} // namespace

NotchPanel::NotchPanel(AppDelegate& delegate, Surface surface, std::function<void()> quit)
    : QWidget(nullptr, panelWindowFlags(surface))
    , m_delegate(delegate)
    , m_surface(surface)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Tavilo"));
    if (surface == Surface::floating) {
        const PanelSize minimum = floatingMinimumSize();
        const PanelSize maximum = floatingMaximumSize();
        setMinimumSize(minimum.width, minimum.height);
        setMaximumSize(maximum.width, maximum.height);
        auto* grip = new QSizeGrip(this);
        grip->setStyleSheet(QStringLiteral("background: transparent;"));
        m_grip = grip;
    }

    PrompterModel& model = delegate.model();
    m_badge = new TimerBadge(model, delegate.runTimer(), delegate.localization(), this);
    m_badge->anchorBottomRight(16, 12);
    m_controls = new PanelControlsBar(delegate, std::move(quit), this);
    m_banner = new ScriptBannerView(delegate.loop(), model, this);
    m_countdown = new CountdownCover(model, surface == Surface::floating, this);
    m_countdown->hide();

    bindGesturesToModel(m_gestures, model);

    auto contentMayChange = [this](const auto&) { updateContent(); };
    m_subscriptions += model.readingMode.observeChanges(contentMayChange);
    m_subscriptions += model.miniPrompterEnabled.observeChanges(contentMayChange);
    m_subscriptions += model.cueScript.observeChanges(contentMayChange);
    if (VoiceFollowController* voice = delegate.voiceFollow()) {
        m_subscriptions += voice->isListening().observeChanges([this](bool) {
            updateContent();
            place();
        });
    }
    m_subscriptions += model.fontSize.observeChanges([this](double) {
        applyFontSize();
        place();
    });
    m_subscriptions += model.adaptiveFontSize.observeChanges([this](bool) { applyFontSize(); });
    m_subscriptions += model.isCountingDown.observe([this](bool counting) {
        m_countdown->setVisible(counting);
        // The countdown covers the panel; its controls come back when it ends.
        m_controls->setVisible(!counting);
        if (counting)
            m_countdown->raise();
    });
    auto replace = [this](const auto&) { place(); };
    m_subscriptions += model.overlayWidth.observeChanges(replace);
    m_subscriptions += model.overlayHeight.observeChanges(replace);
    m_subscriptions += model.cueNotchHeight.observeChanges(replace);
    m_subscriptions += model.voiceFollowNotchHeight.observeChanges(replace);
    m_subscriptions += model.selectedScreenID.observeChanges(replace);
    if (surface == Surface::notch)
        followScreenChanges();
    m_subscriptions += model.backgroundOpacity.observeChanges([this](double) { update(); });
    if (surface == Surface::floating)
        placeFloatingOnce();
}

PanelState NotchPanel::state() const
{
    const PrompterModel& model = m_delegate.model();
    return {
        .readingMode = model.readingMode(),
        .miniPrompterEnabled = model.miniPrompterEnabled(),
        .scriptIsOnlyAnOutline = isOnlyAnOutline(model.cueScript()),
        .fontSize = model.fontSize(),
        .adaptiveFontSize = model.adaptiveFontSize(),
        .overlayWidth = model.overlayWidth(),
        .overlayHeight = model.overlayHeight(),
        .cueNotchHeight = model.cueNotchHeight(),
        .voiceFollowNotchHeight = model.voiceFollowNotchHeight(),
        .isListening = m_delegate.voiceFollow() && m_delegate.voiceFollow()->isListening()(),
        .floatingWidth = model.floatingWidth(),
        .floatingHeight = model.floatingHeight(),
        .floatingOriginX = model.floatingOriginX(),
        .floatingOriginY = model.floatingOriginY(),
    };
}

double NotchPanel::contentFontSize() const
{
    return panelFontSize(m_surface, state(), width());
}

void NotchPanel::applyFontSize()
{
    const double points = contentFontSize();
    if (auto* scrolling = dynamic_cast<ScrollingTextView*>(m_content)) {
        if (m_surface == Surface::floating)
            scrolling->scroller().setFixedFontSize(points);
        else
            scrolling->scroller().followModelFontSize();
    }
    if (auto* mini = dynamic_cast<MiniPrompterView*>(m_content))
        mini->setFontSize(points);
    if (auto* card = dynamic_cast<CueCardView*>(m_content))
        card->setFontSize(points);
    if (auto* following = dynamic_cast<FollowingPrompterView*>(m_content))
        following->setFontSize(points);
}

NotchPanel::~NotchPanel() = default;

void NotchPanel::showEvent(QShowEvent*)
{
    updateContent();
}

void NotchPanel::hideEvent(QHideEvent* event)
{
    // A hidden panel keeps no content: its scroller or mini prompter would otherwise go on
    // timing the run, report its end and save its phase over the shown panel's. Shown again,
    // the content starts from the phase saved at the last pause.
    if (event->spontaneous())
        return;
    delete m_content;
    m_content = nullptr;
    m_contentKind = Content::none;
}

void NotchPanel::updateContent()
{
    if (!isVisible())
        return;
    const Content wanted = panelContent(m_surface, state());
    if (wanted == m_contentKind && m_content)
        return;
    const Content previous = m_contentKind;
    m_contentKind = wanted;
    delete m_content;
    m_content = nullptr;
    PrompterModel& model = m_delegate.model();
    auto& texts = m_delegate.localization();
    switch (wanted) {
    case Content::scrolling:
        m_content = new ScrollingTextView(model, texts, this);
        break;
    case Content::miniPrompter: {
        auto* mini = new MiniPrompterView(model, m_delegate.loop(), texts, this);
        mini->setFontSize(model.fontSize());
        m_content = mini;
        break;
    }
    case Content::cueCard: {
        auto* card = new CueCardView(model, texts, m_delegate.loop(), this);
        card->setFontSize(model.fontSize());
        m_content = card;
        break;
    }
    case Content::cueEnterHint:
        m_content = new CueEnterHintView(texts, this);
        break;
    case Content::following:
        m_content = new FollowingPrompterView(*m_delegate.voiceFollow(), m_delegate.loop(),
            *m_delegate.followDiagnostics(), model.fontSize(),
            m_surface == Surface::notch ? FollowingPrompterView::kNotchAnchorFraction
                                        : FollowingPrompterView::kFloatingAnchorFraction,
            this);
        break;
    case Content::none:
        break;
    }
    if (m_content) {
        m_content->setGeometry(contentRect());
        applyFontSize();
        m_content->show();
        m_content->lower();
    }
    if (m_surface == Surface::notch && previous != Content::none
        && (contentSetsNotchHeight(previous) || contentSetsNotchHeight(wanted)))
        place();
}

QRect NotchPanel::contentRect() const
{
    const PanelInsets insets = contentInsets(m_surface);
    return rect().adjusted(insets.left, insets.top, -insets.right, -insets.bottom);
}

void NotchPanel::placeFloatingOnce()
{
    std::optional<PanelRect> available;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        available = panelRect(screen->availableGeometry());
    const PanelRect frame = floatingPanelFirstFrame(state(), available);
    // Our own placement is not the user's move: keep it out of the settings.
    m_suppressPersist = true;
    setGeometry(frame.x, frame.y, frame.width, frame.height);
    m_suppressPersist = false;
}

void NotchPanel::persistFloatingFrame()
{
    if (m_surface != Surface::floating || m_suppressPersist || !isVisible())
        return;
    PrompterModel& model = m_delegate.model();
    const QRect frame = geometry();
    model.floatingWidth = frame.width();
    model.floatingHeight = frame.height();
    model.floatingOriginX = frame.x();
    model.floatingOriginY = frame.y();
}

void NotchPanel::moveEvent(QMoveEvent*)
{
    persistFloatingFrame();
}

void NotchPanel::mousePressEvent(QMouseEvent* event)
{
    // A click on the panel itself (the buttons take their own) gives it the keyboard, so
    // Ctrl+V can paste a script; the buttons never take it.
    takeKeyboardForPaste();
    if (m_surface == Surface::floating && event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void NotchPanel::takeKeyboardForPaste()
{
    if (isActiveWindow())
        return;
    activateWindow();
    setFocus(Qt::MouseFocusReason);
}

void NotchPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteFromClipboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NotchPanel::contextMenuEvent(QContextMenuEvent* event)
{
    takeKeyboardForPaste();
    const LocalizationManager& texts = m_delegate.localization();
    QMenu menu(this);
    menu.addAction(QString::fromStdString(texts.text(LK::ctxPaste)), this, [this] { pasteFromClipboard(); });
    menu.addAction(QString::fromStdString(texts.text(LK::ctxClear)), this, [this] { m_delegate.model().clearScript(); });
    menu.exec(event->globalPos());
}

void NotchPanel::pasteFromClipboard()
{
    // Empty text, or text that is only white space, leaves the script as it is.
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty())
        m_delegate.model().pasteScript(text.toStdString());
}

void NotchPanel::mouseMoveEvent(QMouseEvent* event)
{
    // The floating card is moved by dragging its background.
    if (m_surface == Surface::floating && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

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

void NotchPanel::wheelEvent(QWheelEvent* event)
{
    // Scrolls and swipes over the text drive the prompter; the hint to enter cue mode has
    // nothing to scroll.
    const bool gestureContent = m_contentKind == Content::scrolling || m_contentKind == Content::cueCard
        || m_contentKind == Content::miniPrompter;
    if (!gestureContent || !contentRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Touchpads give pixel distances; a wheel gives angles, 120 to a notch, taken as 10 points.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * 10.0;
    m_gestures.handle({ .dx = delta.x(),
        .dy = delta.y(),
        .time = static_cast<double>(event->timestamp()) / 1000.0,
        .began = event->phase() == Qt::ScrollBegin,
        .ended = event->phase() == Qt::ScrollEnd,
        .invertedFromDevice = event->inverted() });
    event->accept();
}

void NotchPanel::place()
{
    if (m_surface == Surface::floating)
        return;
    std::vector<ScreenInfo> screens;
    for (QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({ screen->name().toStdString(), screen->model().toStdString(),
            screen == QGuiApplication::primaryScreen(), panelRect(screen->geometry()) });
    }
    // Without any screen the panel keeps its last frame.
    const auto screen = notchPanelScreen(m_delegate.model().selectedScreenID(), screens);
    if (!screen)
        return;
    const PanelRect frame = notchPanelFrame(state(), screen->frame);
    setGeometry(frame.x, frame.y, frame.width, frame.height);
}

void NotchPanel::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(contentRect());
    m_countdown->setGeometry(rect());
    m_banner->centreIn(rect());
    m_controls->placeIn(width());
    cutShapeWithoutCompositor();
    if (m_grip)
        m_grip->setGeometry(width() - 16, height() - 16, 16, 16);
    if (m_surface == Surface::floating) {
        applyFontSize();
        persistFloatingFrame();
    }
}

void NotchPanel::cutShapeWithoutCompositor()
{
    // With a compositing manager the pixels outside the outline are transparent; without one
    // they would show black, so the window itself takes the outline's shape (with hard edges).
    static const bool composited = QGuiApplication::platformName() != QStringLiteral("xcb") || x11CompositorRunning();
    if (composited)
        return;
    QPainterPath outline;
    if (m_surface == Surface::floating)
        outline.addRoundedRect(QRectF(rect()), kFloatingCorner, kFloatingCorner);
    else
        outline = NotchShape {}.path(rect());
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}

void NotchPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const double opacity = panelFillOpacity(m_surface, m_delegate.model().backgroundOpacity());
    // Each frame of moving text repaints only the content, which lies wholly inside the
    // outline where the fill is one flat colour: put that colour down as a plain fill instead
    // of rasterising the outline again.
    if (contentRect().contains(event->rect())) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(event->rect(), QColor(0, 0, 0, static_cast<int>(std::lround(opacity * 255))));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_surface == Surface::floating) {
        // The floating card keeps its own opacity whatever the panel background setting says.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(QColor(0, 0, 0, static_cast<int>(opacity * 255)));
        QColor edge(Qt::white);
        edge.setAlphaF(0.08f);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(card, kFloatingCorner, kFloatingCorner);
        if (!m_reportedFirstPaint) {
            m_reportedFirstPaint = true;
            StartupTrace::firstPanelFramePainted();
        }
        return;
    }
    const NotchShape shape;
    QColor fill(Qt::black);
    fill.setAlphaF(static_cast<float>(opacity));
    painter.fillPath(shape.path(rect()), fill);
    // The inner border, left off along the top 2 points so no line shows at the screen edge.
    painter.save();
    painter.setClipRect(QRectF(0, 2, width(), height() - 2));
    QColor border(Qt::white);
    border.setAlphaF(0.05f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(NotchShape { 0.18, 0.82, 0.5 }.path(rect()));
    painter.restore();
    if (!m_reportedFirstPaint) {
        m_reportedFirstPaint = true;
        StartupTrace::firstPanelFramePainted();
    }
}

} // namespace tavilo
