#include "ScriptBannerView.h"

#include "UiFont.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <chrono>

namespace tavilo {

namespace {

constexpr double kFontPoints = 13;
constexpr double kPaddingX = 14;
constexpr double kPaddingY = 7;

int milliseconds(Duration d)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

} // namespace

ScriptBannerView::ScriptBannerView(MainLoop& loop, const PrompterModel& model, QWidget* parent)
    : QWidget(parent)
    , m_banner(loop, model)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fade is painted with the painter's opacity: a graphics effect would draw the banner
    // into a buffer of its own on every frame of the text beneath.
    m_fade = new QVariantAnimation(this);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_opacity <= 0)
            hide();
    });
    hide();
    m_visibleSubscription = m_banner.visible().observeChanges([this](bool visible) { showChanged(visible); });
}

void ScriptBannerView::showChanged(bool visible)
{
    m_fade->stop();
    if (visible) {
        // The title may have changed: size the capsule to it.
        centreIn(m_area);
        show();
        update();
        m_fade->setDuration(milliseconds(ScriptBanner::kFadeIn));
        m_fade->setEasingCurve(QEasingCurve::OutCubic);
        m_fade->setEndValue(1.0);
    } else {
        m_fade->setDuration(milliseconds(ScriptBanner::kFadeOut));
        m_fade->setEasingCurve(QEasingCurve::InCubic);
        m_fade->setEndValue(0.0);
    }
    m_fade->setStartValue(m_opacity);
    m_fade->start();
}

void ScriptBannerView::centreIn(const QRect& area)
{
    m_area = area;
    const QFontMetricsF metrics(systemUiFont(kFontPoints, QFont::DemiBold));
    const QString title = QString::fromStdString(m_banner.title());
    const double maxWidth = std::max(0.0, area.width() - 24.0);
    const double textWidth = std::min(metrics.horizontalAdvance(title), maxWidth - 2 * kPaddingX);
    const QSize size(static_cast<int>(std::ceil(textWidth + 2 * kPaddingX)),
        static_cast<int>(std::ceil(metrics.height() + 2 * kPaddingY)));
    setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

void ScriptBannerView::paintEvent(QPaintEvent*)
{
    // Over the moving text the banner is painted with every frame: its picture is drawn once
    // per title, size and device pixel ratio and then only copied, at the fade's opacity.
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const std::string& title = m_banner.title();
    if (m_picture.isNull() || m_picture.size() != size() * ratio || m_picture.devicePixelRatio() != ratio
        || m_pictureTitle != title) {
        m_pictureTitle = title;
        m_picture = QPixmap(size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        QPainter picture(&m_picture);
        drawBanner(picture);
    }
    painter.setOpacity(m_opacity);
    painter.drawPixmap(0, 0, m_picture);
}

void ScriptBannerView::drawBanner(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 41), 1)); // white at 0.16
    painter.setBrush(QColor(0, 0, 0, 209));              // black at 0.82
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(systemUiFont(kFontPoints, QFont::DemiBold));
    painter.setPen(Qt::white);
    const QRectF text = QRectF(rect()).adjusted(kPaddingX, 0, -kPaddingX, 0);
    const QString title = QFontMetricsF(painter.font())
                              .elidedText(QString::fromStdString(m_banner.title()), Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignCenter, title);
}

} // namespace tavilo
