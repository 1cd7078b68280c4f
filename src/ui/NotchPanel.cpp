#include "NotchPanel.h"

#include "MiniPrompterView.h"
#include "NotchShape.h"
#include "ScrollingTextView.h"
#include "StartupTrace.h"
#include "TimerBadge.h"
#include "UiFont.h"
#include "ui/cue/CueCardView.h"
#include "ui/cue/CueEnterHintView.h"

#include "app/AppDelegate.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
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
    // every virtual desktop; it also means no decoration and no focus stealing. The floating
    // panel stays managed, so it can be moved between desktops like any window.
    if (surface == NotchPanel::Surface::notch)
        return common | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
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

// Shown instead of the scrolling text when the script is only an outline.
class CueEnterHint final : public QWidget {
public:
    CueEnterHint(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(systemUiFont(14, QFont::Normal));
        QColor color(Qt::white);
        color.setAlphaF(0.78f);
        painter.setPen(color);
        painter.drawText(rect().adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
};

} // namespace

NotchPanel::NotchPanel(AppDelegate& delegate, Surface surface)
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
    m_countdown = new CountdownCover(model, surface == Surface::floating, this);
    m_countdown->hide();

    auto contentMayChange = [this](const auto&) { updateContent(); };
    m_subscriptions += model.readingMode.observeChanges(contentMayChange);
    m_subscriptions += model.miniPrompterEnabled.observeChanges(contentMayChange);
    m_subscriptions += model.cueScript.observeChanges(contentMayChange);
    m_subscriptions += model.fontSize.observeChanges([this](double) {
        applyFontSize();
        place();
    });
    m_subscriptions += model.adaptiveFontSize.observeChanges([this](bool) { applyFontSize(); });
    m_subscriptions += model.isCountingDown.observe([this](bool counting) {
        m_countdown->setVisible(counting);
        if (counting)
            m_countdown->raise();
    });
    auto replace = [this](const auto&) { place(); };
    m_subscriptions += model.overlayWidth.observeChanges(replace);
    m_subscriptions += model.overlayHeight.observeChanges(replace);
    m_subscriptions += model.cueNotchHeight.observeChanges(replace);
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
    if (m_surface == Surface::floating && event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void NotchPanel::mouseMoveEvent(QMouseEvent* event)
{
    // The floating card is moved by dragging its background.
    if (m_surface == Surface::floating && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void NotchPanel::place()
{
    if (m_surface == Surface::floating)
        return;
    std::optional<PanelRect> screenArea;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenArea = panelRect(screen->geometry());
    const PanelRect frame = notchPanelFrame(state(), screenArea);
    setGeometry(frame.x, frame.y, frame.width, frame.height);
}

void NotchPanel::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(contentRect());
    m_countdown->setGeometry(rect());
    if (m_grip)
        m_grip->setGeometry(width() - 16, height() - 16, 16, 16);
    if (m_surface == Surface::floating) {
        applyFontSize();
        persistFloatingFrame();
    }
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
