#pragma once

#include <memory>

#include "platform/ui/view.h"

namespace platform::ui {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger on the screen, as the touch driver reports it: where it is (window coordinates),
// where it was, the view it started on, how many quick taps it belongs to.
class Touch {
  public:
    Touch(std::shared_ptr<Window> window, std::shared_ptr<View> view, Point locationInWindow,
          int tapCount, double timestamp);

    TouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }
    // The view hit when the touch began (it stays for the whole touch).
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }

    // The location in `view`'s coordinates (nullptr: the window's).
    Point locationInView(const View* view) const;
    Point locationInWindow() const { return location_; }

    // How fast the finger moves, in window points per second, as the driver reports it.
    Point velocityInWindow() const { return velocity_; }

    // Driver side: moves the touch and sets its phase.
    void update(TouchPhase phase, Point locationInWindow, double timestamp, Point velocity = {});

  private:
    Point toView(Point windowPoint, const View* view) const;

    std::weak_ptr<Window> window_;
    std::weak_ptr<View> view_;
    Point location_;
    Point previous_;
    Point velocity_;
    TouchPhase phase_ = TouchPhase::Began;
    int tapCount_ = 1;
    double timestamp_ = 0;
};

using TouchPtr = std::shared_ptr<Touch>;

}  // namespace platform::ui
