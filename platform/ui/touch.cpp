/*
 * Holds one finger's state for the touch driver. The constructor fixes the hit view and the
 * window. update() moves the location, phase, time and velocity forward, and locationInView turns
 * the stored window point into a view's coordinates.
 */
#include "platform/ui/touch.h"

#include "platform/ui/window.h"

namespace platform::ui {

Touch::Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, Point locationInWindow,
             int tapCount, double timestamp)
    : window_(window),
      view_(view),
      location_(locationInWindow),
      previous_(locationInWindow),
      tapCount_(tapCount),
      timestamp_(timestamp) {}

Point Touch::toView(Point windowPoint, const View* view) const {
    // A null view returns the window point unchanged.
    if (!view) return windowPoint;
    return view->convertPointFromView(windowPoint, nullptr);
}

Point Touch::locationInView(const View* view) const {
    return toView(location_, view);
}

void Touch::update(TouchPhase phase, Point locationInWindow, double timestamp, Point velocity) {
    previous_ = location_;
    location_ = locationInWindow;
    phase_ = phase;
    timestamp_ = timestamp;
    velocity_ = velocity;
}

}  // namespace platform::ui
