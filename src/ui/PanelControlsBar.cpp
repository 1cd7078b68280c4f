/*
 * Builds the row of round buttons along the top of a prompter panel, in a left group and a right
 * group. Each click is routed to the model or the delegate. Buttons are created in kLeftControls
 * then kRightControls order, and placeIn relies on that order when it splits m_buttons between the
 * two groups. Changes to the model, the language and the voice-follow state all call refresh,
 * which recomputes every button's look and tooltip from state(). Both the button faces and the
 * group capsules are cached pixmaps, so a repaint only copies pixels.
 */
#include "PanelControlsBar.h"

#include "app/AppDelegate.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolTip>

#include <cmath>
#include <tuple>
#include <map>
#include <string>

namespace tavilo {

namespace {

using Metrics = PanelControlsMetrics;

int points(double value)
{
    // std::lround rounds halves away from zero, so 2.5 points becomes 3.
    return static_cast<int>(std::lround(value));
}

// A button's face (its disc and icon) drawn once per look, size and device pixel ratio and
// kept for the process: a repaint then copies pixels. Drawing the antialiased disc and the SVG
// each time costs far more, and the raster engine hands large antialiased fills to its
// thread pool.
const QPixmap& facePixmap(std::string_view icon, bool lit, QSize size, qreal ratio)
{
    // The ratio is compared exactly, so the same button on screens of different ratios gets
    // separate entries.
    struct Key {
        std::string icon;
        bool lit;
        int width;
        int height;
        qreal ratio;
        bool operator<(const Key& other) const
        {
            return std::tie(icon, lit, width, height, ratio)
                < std::tie(other.icon, other.lit, other.width, other.height, other.ratio);
        }
    };
    // Entries are never erased, and std::map nodes do not move on insertion, so the returned
    // reference stays valid for the process.
    static std::map<Key, QPixmap> pixmaps;
    Key key { std::string(icon), lit, size.width(), size.height(), ratio };
    auto it = pixmaps.find(key);
    if (it == pixmaps.end()) {
        // The pixmap has physical pixels while drawing uses points: a 28-point face at ratio 1.5
        // becomes 42×42 pixels.
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the 1-pixel outline, which is centred on the edge, inside the
        // pixmap.
        const QRectF disc = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor(255, 255, 255, 41), 1)); // white at 0.16
        painter.setBrush(QColor(255, 255, 255, lit ? 46 : 26)); // white at 0.18 or 0.1
        painter.drawEllipse(disc);
        // The icon is drawn on its own first, then put on the disc like any pixmap.
        const int side = static_cast<int>(Metrics::icon);
        QPixmap glyph(QSize(side, side) * ratio);
        glyph.setDevicePixelRatio(ratio);
        glyph.fill(Qt::transparent);
        {
            QSvgRenderer renderer(QStringLiteral(":/icons/panel/%1.svg")
                                      .arg(QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size()))));
            QPainter glyphPainter(&glyph);
            renderer.render(&glyphPainter, QRectF(0, 0, side, side));
        }
        // The centring uses the unrounded icon size: a 28-point face with a 16-point icon puts the
        // icon at (6, 6).
        painter.drawPixmap(QPointF((size.width() - Metrics::icon) / 2, (size.height() - Metrics::icon) / 2), glyph);
        // The painter is ended before the pixmap is moved into the map.
        painter.end();
        it = pixmaps.emplace(std::move(key), std::move(pixmap)).first;
    }
    return it->second;
}

} // namespace

PanelControlButton::PanelControlButton(PanelControl control, QWidget* parent)
    : QAbstractButton(parent)
    , m_control(control)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(points(Metrics::button), points(Metrics::button));
}

void PanelControlButton::setLook(const PanelControlLook& look, const QString& tooltip)
{
    m_look = look;
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    update();
}

void PanelControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A pressed button and an active one share the same lit face.
    const bool lit = isDown() || m_look.isActive;
    // The device's ratio selects the face matching the screen the bar is on now.
    painter.drawPixmap(0, 0, facePixmap(m_look.icon, lit, size(), painter.device()->devicePixelRatioF()));
}

PanelControlsBar::PanelControlsBar(AppDelegate& delegate, std::function<void()> quit, QWidget* parent)
    : QWidget(parent)
    , m_delegate(delegate)
    , m_quit(std::move(quit))
{
    auto add = [this](PanelControl control) {
        auto* button = new PanelControlButton(control, this);
        m_buttons.push_back(button);
        // The raw pointer captured below stays valid for the bar's lifetime, because m_repeats
        // owns the object and moving unique_ptrs in the vector does not move it.
        if (panelControlRepeats(control)) {
            // Held: repeats after 280 ms every 85 ms; the click on release is the last step.
            auto repeat = std::make_unique<RepeatWhileHeld>(m_delegate.loop(), [this, control] { perform(control); });
            RepeatWhileHeld* held = repeat.get();
            m_repeats.push_back(std::move(repeat));
            connect(button, &QAbstractButton::pressed, this, [held] { held->press(); });
            connect(button, &QAbstractButton::released, this, [held] { held->cancel(); });
        }
        connect(button, &QAbstractButton::clicked, this, [this, control] { perform(control); });
    };
    // This creation order fixes each button's index, which placeIn maps to its x position.
    for (PanelControl control : kLeftControls)
        add(control);
    for (PanelControl control : kRightControls)
        add(control);

    PrompterModel& model = m_delegate.model();
    // The new value is ignored, because refresh reads every input again through state().
    auto changed = [this](const auto&) { refresh(); };
    m_subscriptions += model.isRunning.observeChanges(changed);
    m_subscriptions += model.isCountingDown.observeChanges(changed);
    m_subscriptions += model.readingMode.observeChanges(changed);
    m_subscriptions += m_delegate.localization().language().observeChanges(changed);
    // Without a voice-follow controller these subscriptions are skipped, and state() reports not
    // listening.
    if (VoiceFollowController* voice = m_delegate.voiceFollow()) {
        m_subscriptions += voice->isListening().observeChanges(changed);
        // A start that cannot listen says why where the speaker pressed.
        m_subscriptions += voice->status().observeChanges([this, voice](const std::string& status) {
            // The tooltip appears only within the pending window after a start, for a non-empty
            // status, while still not listening, and while the bar is on screen.
            if (!m_voiceStartPending.isPending() || status.empty() || voice->isListening()() || !isVisible())
                return;
            PanelControlButton* mic = button(PanelControl::voiceFollow);
            // The tooltip is anchored at the mic button's bottom-left corner.
            QToolTip::showText(mic->mapToGlobal(QPoint(0, mic->height())), QString::fromStdString(status), mic);
        });
    }
    // This first call gives every button a look and tooltip before its first paint.
    refresh();
}

PanelControlsBar::~PanelControlsBar() = default;

// This is a linear search that returns the first match, or nullptr when no button has that
// control.
PanelControlButton* PanelControlsBar::button(PanelControl control) const
{
    for (auto* b : m_buttons) {
        if (b->control() == control)
            return b;
    }
    return nullptr;
}

PanelControlsState PanelControlsBar::state() const
{
    const PrompterModel& model = m_delegate.model();
    const VoiceFollowController* voice = m_delegate.voiceFollow();
    // The values follow the field order of PanelControlsState: listening, running, counting down,
    // then whether cue mode is on.
    return { voice && voice->isListening()(), model.isRunning(), model.isCountingDown(),
        model.readingMode() == ReadingMode::cue };
}

void PanelControlsBar::refresh()
{
    const PanelControlsState now = state();
    for (auto* b : m_buttons) {
        const PanelControlLook look = panelControlLook(b->control(), now);
        b->setLook(look, QString::fromStdString(m_delegate.localization().text(look.tooltip)));
    }
}

void PanelControlsBar::placeIn(int panelWidth)
{
    const int height = points(Metrics::groupHeight());
    setGeometry(points(Metrics::barInsetX), points(Metrics::barInsetTop),
        std::max(0, panelWidth - 2 * points(Metrics::barInsetX)), height);
    const int leftCount = static_cast<int>(kLeftControls.size());
    const int rightCount = static_cast<int>(kRightControls.size());
    // This reads width() after setGeometry, so the right group sits flush with the new right edge.
    const double rightStart = width() - Metrics::groupWidth(rightCount);
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const bool left = i < leftCount;
        // Indices of the right buttons restart at 0 within their own group.
        const double x = left ? Metrics::buttonX(i) : rightStart + Metrics::buttonX(i - leftCount);
        m_buttons[static_cast<size_t>(i)]->move(points(x), points(Metrics::groupPaddingY));
    }
}

void PanelControlsBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The two capsules are drawn once per width and device pixel ratio.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The cache is rebuilt only when the physical size or the ratio changes.
    if (m_capsules.size() != size() * ratio || m_capsules.devicePixelRatio() != ratio) {
        m_capsules = QPixmap(size() * ratio);
        m_capsules.setDevicePixelRatio(ratio);
        m_capsules.fill(Qt::transparent);
        QPainter capsules(&m_capsules);
        capsules.setRenderHint(QPainter::Antialiasing);
        capsules.setPen(QPen(QColor(255, 255, 255, 31), 1)); // white at 0.12
        capsules.setBrush(QColor(0, 0, 0, 179));              // black at 0.7
        const double h = Metrics::groupHeight();
        auto capsule = [&](double x, int buttons) {
            // The half-pixel offset and the 1-point shrink keep the outline inside the bar. A
            // radius of half the height gives round ends.
            const QRectF r(x + 0.5, 0.5, Metrics::groupWidth(buttons) - 1, h - 1);
            capsules.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        };
        capsule(0, static_cast<int>(kLeftControls.size()));
        // The right capsule starts at the same x as rightStart in placeIn.
        capsule(width() - Metrics::groupWidth(static_cast<int>(kRightControls.size())),
            static_cast<int>(kRightControls.size()));
    }
    painter.drawPixmap(0, 0, m_capsules);
}

void PanelControlsBar::perform(PanelControl control)
{
    PrompterModel& model = m_delegate.model();
    switch (control) {
    case PanelControl::voiceFollow:
        // What a start from this button reports in the next few seconds is shown at the button.
        if (!(m_delegate.voiceFollow() && m_delegate.voiceFollow()->isListening()()))
            m_voiceStartPending = m_delegate.loop().schedule(std::chrono::seconds(3), [] {});
        m_delegate.toggleVoiceFollow();
        break;
    case PanelControl::autoScroll:
        model.toggleAutoScroll();
        break;
    case PanelControl::cueMode:
        model.toggleCue();
        break;
    case PanelControl::jumpBack:
        model.jumpBack();
        break;
    case PanelControl::paste:
        // Empty clipboard text leaves the script unchanged.
        if (const QString text = QGuiApplication::clipboard()->text(); !text.isEmpty())
            model.pasteScript(text.toStdString());
        break;
    case PanelControl::clear:
        model.clearScript();
        break;
    case PanelControl::slower:
        model.adjustSpeed(-kSpeedButtonStep);
        break;
    case PanelControl::faster:
        model.adjustSpeed(kSpeedButtonStep);
        break;
    case PanelControl::editScript:
        m_delegate.notifications().post(AppDelegate::kOpenScriptEditorNotification);
        break;
    case PanelControl::quit:
        // Quitting does nothing when no quit callback was given.
        if (m_quit)
            m_quit();
        break;
    }
}

} // namespace tavilo
