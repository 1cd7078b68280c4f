#pragma once

#include "PanelWindow.h"

#include <optional>

class QPropertyAnimation;

namespace tavilo {

// The prompter flush with the top edge of the screen, centred under the camera: frameless,
// above everything including the desktop's top bar, on every desktop, transparent outside the
// notch outline. It never takes the keyboard focus from the app the speaker is in, unless it
// is clicked (so a paste can land in it).
class NotchPanel final : public PanelWindow {
public:
    // How long a re-placement glides to the new frame.
    static constexpr int kPlacementAnimationMs = 200;

    explicit NotchPanel(AppDelegate& delegate, std::function<void()> quit = {});
    ~NotchPanel() override;

    // Places the panel on the chosen screen (selectedScreenID, else the automatic choice) at the
    // size its content asks for; a later change of frame glides there while the panel shows.
    void place();
    // The frame the last placement chose (where a glide ends).
    std::optional<PanelRect> placedFrame() const { return m_lastFrame; }

protected:
    void paintDecoration(QPainter& painter) override;

private:
    // Re-places the panel when screens come, go or change.
    void followScreenChanges();

    std::optional<PanelRect> m_lastFrame;
    QPropertyAnimation* m_glide = nullptr;
    SubscriptionBag m_subscriptions;
};

} // namespace tavilo
