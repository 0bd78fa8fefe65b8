/*
 * Follows a drag as the centroid of the recognizer's tracked touches, in window coordinates.
 * touchesBegan records where the drag starts. touchesMoved moves the state to Began, or to Failed
 * when a nested scroll view scrolls along the drag's main axis, and then to Changed. touchesEnded
 * and touchesCancelled close the gesture. start_, current_ and velocity_ are shared by the touch
 * handlers and the translation and velocity queries; reset clears all three.
 */
#include "platform/ui/pan_gesture_recognizer.h"

#include <cmath>

#include "platform/ui/scroll_view.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// Whether a scroll view between the touched view and `top` (not `top` itself) scrolls along the
// main axis of `moved`: its own drag takes the touches, as the platform's scroll view pan does.
bool scrollViewTakesDrag(const View* hit, const View* top, Point moved) {
    // The axis is vertical only when |y| strictly exceeds |x|, so a diagonal move of (3, 3) counts
    // as horizontal.
    const bool vertical = std::fabs(moved.y) > std::fabs(moved.x);
    // The walk stops before `top`, so the recognizer's own view is never checked even when it is a
    // scroll view; a null hit returns false.
    for (const View* view = hit; view && view != top; view = view->superview().get()) {
        const auto* scroll = dynamic_cast<const ScrollView*>(view);
        // Disabled scroll views are skipped, so an enabled one further up the chain can still
        // claim the drag.
        if (!scroll || !scroll->isScrollEnabled() || !scroll->isUserInteractionEnabled()) continue;
        if (vertical ? scroll->scrollsVertically() : scroll->scrollsHorizontally()) return true;
    }
    return false;
}

}  // namespace

Point PanGestureRecognizer::centroid() const {
    const auto& touches = trackedTouches();
    // With no tracked touches the last centroid stands, so the translation does not jump.
    if (touches.empty()) return current_;
    float x = 0, y = 0;
    for (const auto& touch : touches) {
        x += touch->locationInWindow().x;
        y += touch->locationInWindow().y;
    }
    float n = static_cast<float>(touches.size());
    return Point{x / n, y / n};
}

void PanGestureRecognizer::touchesBegan(const TouchList&) {
    // Too many fingers fails the recognizer only while it is Possible; a running pan ignores the
    // extra touch and leaves current_ as it was.
    if (numberOfTouches() > maximumTouches_) {
        if (state() == State::Possible) {
            setState(State::Failed);
        }
        return;
    }
    current_ = centroid();
    // Once the pan has begun, start_ stays put, so a finger joining later shifts the translation
    // by the centroid's jump.
    if (state() == State::Possible) start_ = current_;
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches) {
    // Only the touches in this event are averaged, not every tracked touch.
    Point velocity;
    for (const auto& touch : touches) {
        velocity.x += touch->velocityInWindow().x;
        velocity.y += touch->velocityInWindow().y;
    }
    if (!touches.empty()) {
        velocity.x /= static_cast<float>(touches.size());
        velocity.y /= static_cast<float>(touches.size());
    }
    velocity_ = velocity;
    current_ = centroid();
    if (state() == State::Possible) {
        // There is no threshold: a move of 0.5 points is enough to begin.
        bool moved = !(current_ == start_);
        // With fewer than minimumTouches_ fingers the state stays Possible, so the pan can still
        // begin once more fingers join and move.
        if (moved && numberOfTouches() >= minimumTouches_) {
            const auto& first = trackedTouches().front();
            const Point delta{current_.x - start_.x, current_.y - start_.y};
            // Only the first tracked touch's view decides which scroll views are asked.
            if (scrollViewTakesDrag(first->view().get(), view().get(), delta)) {
                setState(State::Failed);
            } else {
                setState(State::Began);
            }
        }
    } else if (state() == State::Began || state() == State::Changed) {
        // Every move after Began reports Changed, even when the centroid did not move.
        setState(State::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches) {
    // The final velocity is the first lifted touch's own, not a mean.
    if (!touches.empty()) velocity_ = touches.front()->velocityInWindow();
    current_ = centroid();
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Ended);
    } else if (state() == State::Possible) {
        // Lifting before any move fails the recognizer: a tap is not a pan.
        setState(State::Failed);
    }
}

void PanGestureRecognizer::touchesCancelled(const TouchList&) {
    if (state() == State::Began || state() == State::Changed) {
        setState(State::Cancelled);
    } else if (state() == State::Possible) {
        setState(State::Failed);
    }
}

void PanGestureRecognizer::reset() {
    GestureRecognizer::reset();
    // current_ must be zeroed too, because centroid() falls back on it when no touches are
    // tracked.
    start_ = current_ = velocity_ = Point{};
}

Point PanGestureRecognizer::translationInView(const View*) const {
    // Views differ only by translation, so a distance reads the same in all of them.
    return Point{current_.x - start_.x, current_.y - start_.y};
}

void PanGestureRecognizer::setTranslation(Point translation, const View*) {
    // Example: with current_ at (100, 50) and a translation of (0, 0), start_ becomes (100, 50),
    // so translationInView reads (0, 0) until the next move.
    start_ = Point{current_.x - translation.x, current_.y - translation.y};
}

Point PanGestureRecognizer::velocityInView(const View*) const {
    return velocity_;
}

}  // namespace platform::ui
