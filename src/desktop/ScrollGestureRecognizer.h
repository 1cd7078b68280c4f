#pragma once

#include "core/PrompterTypes.h"

#include <cstdint>
#include <functional>

namespace tavilo {

// One scroll event from a touchpad or a wheel, as the window system delivers it.
struct ScrollEvent {
    // Distances in points; a wheel's coarse steps are scaled by the caller.
    double dx = 0;
    double dy = 0;
    // Seconds, from any fixed origin.
    double time = 0;
    bool began = false;
    // The gesture ended or was cancelled.
    bool ended = false;
    // The desktop reports the direction inverted from the device (natural scrolling).
    bool invertedFromDevice = false;
};

// Turns scroll events into a continuous vertical scroll and at most one step per gesture
// along the gesture's axis. A gesture is one touchpad stroke, or wheel events less than
// 0.15 s apart; its axis is locked once it has moved 8 points (a diagonal tie goes to
// vertical), and it fires its one step after 40 points along that axis.
class ScrollGestureRecognizer {
public:
    enum class Axis { undetermined, horizontal, vertical };

    static constexpr double kAxisDecision = 8;
    static constexpr double kStepThreshold = 40;
    static constexpr double kGestureGap = 0.15;

    // Each vertical delta of a vertical gesture, in the direction the text should move.
    std::function<void(double)> onContinuousVertical;
    // One sideways step per gesture.
    std::function<void(GestureDirection)> onHorizontalStep;
    // One vertical step per gesture: +1 or −1.
    std::function<void(int64_t)> onVerticalStep;

    void handle(const ScrollEvent& event);

    Axis axis() const { return m_axis; }

private:
    void startGesture();

    double m_accX = 0;
    double m_accY = 0;
    Axis m_axis = Axis::undetermined;
    bool m_firedDiscrete = false;
    double m_lastEventTime = 0;
};

class PrompterModel;

// What a gesture over the prompter's text does to the model: vertical movement scrolls the
// text by hand in normal reading mode; a sideways step swipes (speed in normal mode, points in
// cue mode) and a vertical step moves through the cue material, both only with gesture
// control on. Returns the recognizer's callbacks bound to `model`.
void bindGesturesToModel(ScrollGestureRecognizer& recognizer, PrompterModel& model);

} // namespace tavilo
