/*
 * Sums scroll deltas per gesture, locks the gesture's axis and fires the recognizer's callbacks,
 * which bindGesturesToModel connects to the model. A gesture's state resets on a began flag, on a
 * gap longer than kGestureGap, and after an ended event.
 */
#include "ScrollGestureRecognizer.h"

#include "core/PrompterModel.h"

#include <algorithm>
#include <cmath>

namespace tavilo {

void ScrollGestureRecognizer::startGesture()
{
    m_accX = 0;
    m_accY = 0;
    m_axis = Axis::undetermined;
    m_firedDiscrete = false;
}

void ScrollGestureRecognizer::handle(const ScrollEvent& event)
{
    // Wheel events carry no began flag, so only the time since the previous event separates one
    // wheel gesture from the next.
    if (event.began || event.time - m_lastEventTime > kGestureGap)
        startGesture();
    m_lastEventTime = event.time;
    m_accX += event.dx;
    m_accY += event.dy;

    // Example: accumulated (5, −6) has a larger part of 6, which is under 8, so the axis stays
    // undetermined; (5, −9) locks vertical because 9 ≥ 5.
    if (m_axis == Axis::undetermined && std::max(std::abs(m_accX), std::abs(m_accY)) >= kAxisDecision)
        m_axis = std::abs(m_accY) >= std::abs(m_accX) ? Axis::vertical : Axis::horizontal;

    // Without natural scrolling the device deltas are negated so that they give the text's
    // direction. Example: a vertical stroke summing dy 45, not inverted, gives v = −45 and a step
    // of +1.
    const double sign = event.invertedFromDevice ? 1 : -1;
    if (m_axis == Axis::vertical && onContinuousVertical)
        onContinuousVertical(sign * event.dy);

    // m_firedDiscrete limits each gesture to one step, however far it keeps moving.
    if (!m_firedDiscrete) {
        if (m_axis == Axis::vertical && std::abs(m_accY) >= kStepThreshold) {
            const double v = sign * m_accY;
            m_firedDiscrete = true;
            if (onVerticalStep)
                onVerticalStep(v < 0 ? 1 : -1);
        } else if (m_axis == Axis::horizontal && std::abs(m_accX) >= kStepThreshold) {
            const double v = sign * m_accX;
            m_firedDiscrete = true;
            if (onHorizontalStep)
                onHorizontalStep(v > 0 ? GestureDirection::right : GestureDirection::left);
        }
    }

    // The reset comes after processing, so the ending event's own delta still counts toward the
    // step.
    if (event.ended)
        startGesture();
}

void bindGesturesToModel(ScrollGestureRecognizer& recognizer, PrompterModel& model)
{
    recognizer.onContinuousVertical = [&model](double delta) {
        // Scrolling by hand works whatever gesture control says.
        if (model.readingMode() == ReadingMode::normal)
            model.manualScroll(delta);
    };
    recognizer.onHorizontalStep = [&model](GestureDirection direction) {
        if (model.gestureControlEnabled())
            model.swipe(direction);
    };
    recognizer.onVerticalStep = [&model](int64_t step) {
        // In normal mode the continuous delta already scrolls.
        if (model.gestureControlEnabled() && model.readingMode() == ReadingMode::cue)
            model.scrollCue(step);
    };
}

} // namespace tavilo
