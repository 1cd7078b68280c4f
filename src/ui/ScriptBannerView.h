#pragma once

#include "base/Subscription.h"
#include "desktop/ScriptBanner.h"

#include <QPixmap>
#include <QWidget>

#include <string>

class QPainter;
class QVariantAnimation;

namespace tavilo {

class PrompterModel;

// The capsule that names a newly chosen script over the prompter's text for a moment. It
// never takes a click; the panel keeps it centred.
class ScriptBannerView final : public QWidget {
public:
    ScriptBannerView(MainLoop& loop, const PrompterModel& model, QWidget* parent);

    // Centres the banner in `area` of its parent.
    void centreIn(const QRect& area);
    const ScriptBanner& banner() const { return m_banner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showChanged(bool visible);
    void drawBanner(QPainter& painter) const;

    ScriptBanner m_banner;
    double m_opacity = 0;
    QVariantAnimation* m_fade = nullptr;
    QRect m_area;
    QPixmap m_picture; // capsule and title at full opacity
    std::string m_pictureTitle;
    Subscription m_visibleSubscription;
};

} // namespace tavilo
