/*
 * Builds and swaps the single content widget a prompter window shows, and keeps the overlays in
 * place around and above it. Model subscriptions call updateContent, which rebuilds only when
 * panelContent picks a different kind. windowShown builds the content and windowHidden destroys
 * it, so content exists only while the window is visible. The font size is pushed to whichever
 * content type is current. Wheel events over the content feed the gesture recognizer bound to the
 * model.
 */
#include "PanelContentHost.h"

#include "MiniPrompterView.h"
#include "PanelControlsBar.h"
#include "PanelOutline.h"
#include "ScriptBannerView.h"
#include "ScrollingTextView.h"
#include "TimerBadge.h"
#include "UiFont.h"
#include "ui/cue/CueCardView.h"
#include "ui/cue/CueEnterHintView.h"
#include "ui/follow/FollowingPrompterView.h"

#include "app/AppDelegate.h"

#include <QPainter>
#include <QWheelEvent>

namespace tavilo {

namespace {

// A number over a dark veil while the countdown runs.
class CountdownCover final : public QWidget {
public:
    CountdownCover(const PrompterModel& model, PanelSurface surface, QWidget* parent)
        : QWidget(parent)
        , m_model(model)
        , m_surface(surface)
    {
        // The cover only repaints when the count changes; the host decides when it is visible.
        m_subscriptions += m_model.countdownRemaining.observeChanges([this](int64_t) { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The veil fills the panel's own outline, so it stays inside the notch or card shape; 0.92
        // × 255 truncates to an alpha of 234.
        painter.fillPath(panelOutline(m_surface, QRectF(rect())), QColor(0, 0, 0, static_cast<int>(0.92 * 255)));
        painter.setFont(roundedUiFont(42, QFont::Bold));
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_model.countdownRemaining()));
    }

private:
    const PrompterModel& m_model;
    PanelSurface m_surface;
    SubscriptionBag m_subscriptions;
};

} // namespace

PanelContentHost::PanelContentHost(
    AppDelegate& delegate, PanelSurface surface, std::function<void()> quit, QWidget* window)
    : QWidget(window)
    , m_delegate(delegate)
    , m_surface(surface)
{
    // Keys go to the window beneath, so the host must not take the focus from it.
    setFocusPolicy(Qt::NoFocus);
    PrompterModel& model = delegate.model();
    m_badge = new TimerBadge(model, delegate.runTimer(), delegate.localization(), this);
    m_badge->anchorBottomRight(16, 12);
    m_controls = new PanelControlsBar(delegate, std::move(quit), this);
    m_banner = new ScriptBannerView(delegate.loop(), model, this);
    m_countdown = new CountdownCover(model, surface, this);
    // The cover starts hidden; the isCountingDown observer shows it.
    m_countdown->hide();

    bindGesturesToModel(m_gestures, model);

    // Each of these may change the kind panelContent picks; updateContent returns early when the
    // kind stays the same.
    auto contentMayChange = [this](const auto&) { updateContent(); };
    m_subscriptions += model.readingMode.observeChanges(contentMayChange);
    m_subscriptions += model.miniPrompterEnabled.observeChanges(contentMayChange);
    m_subscriptions += model.cueScript.observeChanges(contentMayChange);
    // Without a voice-follow controller there is nothing to watch, and state() reports that it is
    // not listening.
    if (VoiceFollowController* voice = delegate.voiceFollow())
        m_subscriptions += voice->isListening().observeChanges(contentMayChange);
    m_subscriptions += model.fontSize.observeChanges([this](double) { applyFontSize(); });
    m_subscriptions += model.adaptiveFontSize.observeChanges([this](bool) { applyFontSize(); });
    m_subscriptions += model.backgroundOpacity.observeChanges([this](double opacity) {
        // Only scrolling text takes a backdrop colour; other contents are not told about the
        // opacity.
        if (auto* scrolling = dynamic_cast<ScrollingTextView*>(m_content))
            scrolling->setBackdrop(panelFillColour(m_surface, opacity));
    });
    m_subscriptions += model.isCountingDown.observe([this](bool counting) {
        m_countdown->setVisible(counting);
        // The countdown covers the panel; its controls come back when it ends.
        m_controls->setVisible(!counting);
        // Raising the cover puts it above every sibling, including content built after it.
        if (counting)
            m_countdown->raise();
    });
}

PanelContentHost::~PanelContentHost() = default;

PanelState PanelContentHost::state() const
{
    // A fresh snapshot of the model on every call; nothing here is cached.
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

double PanelContentHost::contentFontSize() const
{
    // The size is computed from the current width, so it changes while the floating card is
    // resized.
    return panelFontSize(m_surface, state(), width());
}

void PanelContentHost::applyFontSize()
{
    const double points = contentFontSize();
    if (auto* scrolling = dynamic_cast<ScrollingTextView*>(m_content)) {
        // Floating scrolling text gets the size computed here, while on the notch it follows the
        // model's font size directly.
        if (m_surface == PanelSurface::floating)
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

void PanelContentHost::windowShown()
{
    updateContent();
}

void PanelContentHost::windowHidden()
{
    // Deleting the content stops whatever it runs. Resetting the kind to none makes the next show
    // rebuild, even when the state is unchanged.
    delete m_content;
    m_content = nullptr;
    m_contentKind = PanelContent::none;
}

void PanelContentHost::updateContent()
{
    // A hidden window builds nothing; windowShown calls this again once the window is visible.
    if (!window()->isVisible())
        return;
    const PanelContent wanted = panelContent(m_surface, state());
    // The same kind is already built, so the existing widget is kept as it is.
    if (wanted == m_contentKind && m_content)
        return;
    const PanelContent previous = m_contentKind;
    m_contentKind = wanted;
    // The old widget is destroyed before the new one is created, so two contents never exist at
    // once.
    delete m_content;
    m_content = nullptr;
    PrompterModel& model = m_delegate.model();
    auto& texts = m_delegate.localization();
    switch (wanted) {
    case PanelContent::scrolling: {
        auto* scrolling = new ScrollingTextView(model, texts, this);
        // Told the colour beneath it, the text paints it itself, and the window is not
        // repainted under every frame.
        scrolling->setBackdrop(panelFillColour(m_surface, model.backgroundOpacity()));
        m_content = scrolling;
        break;
    }
    case PanelContent::miniPrompter:
        m_content = new MiniPrompterView(model, m_delegate.loop(), texts, this);
        break;
    case PanelContent::cueCard:
        m_content = new CueCardView(model, texts, m_delegate.loop(), this);
        break;
    case PanelContent::cueEnterHint:
        m_content = new CueEnterHintView(texts, this);
        break;
    case PanelContent::following:
        // This dereferences voiceFollow() and followDiagnostics(), so both must be non-null
        // whenever this kind is chosen.
        m_content = new FollowingPrompterView(*m_delegate.voiceFollow(), m_delegate.loop(),
            *m_delegate.followDiagnostics(), model.fontSize(),
            m_surface == PanelSurface::notch ? FollowingPrompterView::kNotchAnchorFraction
                                             : FollowingPrompterView::kFloatingAnchorFraction,
            this);
        break;
    case PanelContent::none:
        break;
    }
    if (m_content) {
        m_content->setGeometry(contentRect());
        // The font is applied after the geometry is set, because the floating size depends on the
        // width.
        applyFontSize();
        m_content->show();
        // Lowering the content keeps it beneath the badge, banner, controls and countdown, which
        // are older siblings.
        m_content->lower();
    }
    // The handler runs only on a switch between two kinds, not on the first build from none, and
    // only when the old or the new kind sets the notch height.
    if (previous != PanelContent::none && (contentSetsNotchHeight(previous) || contentSetsNotchHeight(wanted))
        && m_contentHeightMayChange)
        m_contentHeightMayChange();
}

QRect PanelContentHost::contentRect() const
{
    const PanelInsets insets = contentInsets(m_surface);
    // The insets are subtracted on every side; the countdown and banner use the full rect instead.
    return rect().adjusted(insets.left, insets.top, -insets.right, -insets.bottom);
}

void PanelContentHost::resizeEvent(QResizeEvent*)
{
    if (m_content)
        m_content->setGeometry(contentRect());
    // The countdown covers the whole host, not just the content area.
    m_countdown->setGeometry(rect());
    m_banner->centreIn(rect());
    m_controls->placeIn(width());
    // The floating card's font follows its width.
    if (m_surface == PanelSurface::floating)
        applyFontSize();
}

void PanelContentHost::wheelEvent(QWheelEvent* event)
{
    // Scrolls and swipes over the text drive the prompter; the hint to enter cue mode has
    // nothing to scroll.
    const bool gestureContent = m_contentKind == PanelContent::scrolling || m_contentKind == PanelContent::cueCard
        || m_contentKind == PanelContent::miniPrompter;
    if (!gestureContent || !contentRect().contains(event->position().toPoint())) {
        // An ignored wheel event travels on to the parent window.
        event->ignore();
        return;
    }
    // Touchpads give pixel distances; a wheel gives angles, 120 to a notch, taken as 10 points.
    const bool precise = !event->pixelDelta().isNull();
    // An angleDelta of (0, −240), two wheel notches, becomes (0, −20) points.
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0 * 10.0;
    m_gestures.handle({ .dx = delta.x(),
        .dy = delta.y(),
        .time = static_cast<double>(event->timestamp()) / 1000.0,
        .began = event->phase() == Qt::ScrollBegin,
        .ended = event->phase() == Qt::ScrollEnd,
        .invertedFromDevice = event->inverted() });
    // Accepting the event keeps it from reaching the window.
    event->accept();
}

} // namespace tavilo
