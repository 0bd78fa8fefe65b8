/*
 * Recognises a swipe: the first touch fixes a start point, and each move or lift compares the
 * current location with it. A direction stays open while the sideways stray is at most half the
 * minimum distance. Reaching that distance with exactly the required touches ends the gesture; too
 * many touches, a cancel, a lift without a match, or no open direction fail it.
 */
#include "platform/ui/swipe_gesture_recognizer.h"

#include <cmath>

#include "platform/ui/touch.h"

namespace platform::ui {

void SwipeGestureRecognizer::touchesBegan(const TouchList&) {
    if (!started_) {
        start_ = locationInView(nullptr);
        started_ = true;
    }
    if (numberOfTouches() > touchesRequired_) setState(State::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&) {
    check(false);
}

void SwipeGestureRecognizer::touchesEnded(const TouchList&) {
    check(true);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchList&) {
    setState(State::Failed);
}

void SwipeGestureRecognizer::check(bool lifted) {
    if (state() != State::Possible) return;
    Point now = locationInView(nullptr);
    float dx = now.x - start_.x;
    float dy = now.y - start_.y;
    constexpr float kMaximumStray = kMinimumDistance / 2;
    bool anyOpen = false;
    const struct {
        unsigned direction;
        float along;
        float across;
    } options[] = {
        {SwipeDirection::Right, dx, std::fabs(dy)},
        {SwipeDirection::Left, -dx, std::fabs(dy)},
        {SwipeDirection::Up, -dy, std::fabs(dx)},
        {SwipeDirection::Down, dy, std::fabs(dx)},
    };
    for (const auto& option : options) {
        // With a minimum distance of 40, stray may be 20, so dx 45 and dy 10 end a Right swipe.
        if (!(direction_ & option.direction) || option.across > kMaximumStray) continue;
        if (option.along >= kMinimumDistance && numberOfTouches() == touchesRequired_) {
            setState(State::Ended);
            return;
        }
        anyOpen = true;
    }
    // A move keeps waiting while some direction is open; a lift decides at once.
    if (lifted || !anyOpen) setState(State::Failed);
}

void SwipeGestureRecognizer::reset() {
    GestureRecognizer::reset();
    start_ = Point{};
    started_ = false;
}

}  // namespace platform::ui
