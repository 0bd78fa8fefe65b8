/*
 * Counts taps from the touch callbacks. touchesBegan records each finger's start point and, for
 * the first finger of a tap, checks it against where the first tap landed. touchesEnded closes a
 * tap once every finger is up, then checks the tap's finger count and the running tap count. reset
 * clears every per-gesture counter, so the next gesture starts at zero taps.
 */
#include "platform/ui/tap_gesture_recognizer.h"

#include <cmath>

#include "platform/ui/touch.h"

namespace platform::ui {

namespace {
float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

// Touches are matched to their start points by pointer identity, and a touch with no recorded
// start is ignored. A finger from (0,0) now at (6,8) is exactly 10 away and passes; at (6,9) it
// fails.
bool TapGestureRecognizer::movedTooFar(const TouchList& touches) const {
    for (const auto& touch : touches) {
        for (const auto& [known, start] : fingerStarts_) {
            if (known == touch.get() &&
                distance(touch->locationInWindow(), start) > kAllowableMovement)
                return true;
        }
    }
    return false;
}

void TapGestureRecognizer::touchesBegan(const TouchList& touches) {
    if (touches.empty()) return;
    for (const auto& touch : touches)
        fingerStarts_.emplace_back(touch.get(), touch->locationInWindow());
    if (fingersDown_ == 0) {
        Point location = touches.front()->locationInWindow();
        // Taps of one gesture land where the first one did.
        if (tapsSeen_ > 0 && distance(location, tapStart_) > kAllowableMovement) {
            setState(State::Failed);
            return;
        }
        if (tapsSeen_ == 0) tapStart_ = location;
    }
    fingersDown_ += static_cast<int>(touches.size());
    // fingersInTap_ keeps the most fingers down at once during this tap; with two required, a
    // third finger fails the gesture at once.
    if (fingersDown_ > fingersInTap_) fingersInTap_ = fingersDown_;
    if (fingersInTap_ > touchesRequired_) setState(State::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchList& touches) {
    if (movedTooFar(touches)) setState(State::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches) {
    if (movedTooFar(touches)) {
        setState(State::Failed);
        return;
    }
    fingersDown_ -= static_cast<int>(touches.size());
    if (fingersDown_ > 0) return;
    // Every finger is up, so the tap is over and the per-tap state is cleared.
    fingersDown_ = 0;
    fingerStarts_.clear();
    // A tap counts only if its peak finger count matched: one finger where two are required fails
    // here.
    if (fingersInTap_ != touchesRequired_) {
        setState(State::Failed);
        return;
    }
    fingersInTap_ = 0;
    ++tapsSeen_;
    if (tapsSeen_ == tapsRequired_) {
        setState(State::Ended);
    } else if (tapsSeen_ > tapsRequired_) {
        setState(State::Failed);
    }
}

void TapGestureRecognizer::touchesCancelled(const TouchList&) {
    setState(State::Failed);
}

void TapGestureRecognizer::reset() {
    GestureRecognizer::reset();
    tapsSeen_ = 0;
    fingersDown_ = 0;
    fingersInTap_ = 0;
    tapStart_ = Point{};
    fingerStarts_.clear();
}

bool TapGestureRecognizer::canBePreventedByGestureRecognizer(const GestureRecognizer& other) const {
    // A tap of fewer taps recognizing first does not stop a tap that waits for more.
    if (auto* tap = dynamic_cast<const TapGestureRecognizer*>(&other)) {
        // A double tap, for example, is not prevented when a single tap recognizes.
        if (tap->numberOfTapsRequired() < tapsRequired_) return false;
    }
    return true;
}

}  // namespace platform::ui
