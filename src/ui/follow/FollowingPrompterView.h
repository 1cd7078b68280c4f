#pragma once

#include "base/Subscription.h"
#include "ui/follow/FollowingTextCanvas.h"

#include <QWidget>

#include <memory>
#include <string>

namespace tavilo {

class FollowDiagnostics;
class MainLoop;
class VoiceFollowController;

// The prompter's content while voice follow listens: the following text canvas fed from the
// controller. Changes that the controller makes in one step (a reread moves the offsets and
// bumps the revision one after the other) reach the canvas together, as one frame, on the
// next turn of the main loop.
class FollowingPrompterView final : public QWidget {
public:
    // The overlay places the reading line at 0.2 of the height on the notch surface and at
    // 0.3 on the floating one.
    static constexpr double kNotchAnchorFraction = 0.2;
    static constexpr double kFloatingAnchorFraction = 0.3;

    FollowingPrompterView(VoiceFollowController& controller, MainLoop& loop, FollowDiagnostics& diagnostics,
        double fontSize, double anchorFraction, QWidget* parent = nullptr);
    ~FollowingPrompterView() override;

    void setFontSize(double points);
    void setAnchorFraction(double fraction);

    FollowingTextCanvas& canvas() { return *m_canvas; }
    const FollowingTextCanvas& canvas() const { return *m_canvas; }

    // The frame the canvas is given for the controller's state now.
    FollowingTextView frame();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshSoon();
    void refresh();

    VoiceFollowController& m_controller;
    MainLoop& m_loop;
    double m_fontSize;
    double m_anchorFraction;
    // The controller's lines joined, made again after each new script.
    std::shared_ptr<const std::string> m_text;
    FollowingTextCanvas* m_canvas;
    // Frames wait for the first size: laying a long script out at a width it never shows
    // would cost as much as the real layout.
    bool m_sized = false;
    bool m_refreshPending = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
