#pragma once

#include "platform/ui/gesture_recognizer.h"

namespace platform::ui {

// A continuous drag: begins at the first move away from where the touch went down, reports a
// change at each later move, ends when the fingers lift (cancelled when the touches are).
// A drag that starts on a scroll view inside the recognizer's view, along an axis that scroll
// view scrolls (the main axis of the first move), belongs to the scroll view, as the scroll
// view's own pan takes it on the platform: the recognizer fails.
// The velocity is the mean of the touches' velocities that the touch driver reports with each
// event (points per second).
class PanGestureRecognizer : public GestureRecognizer {
  public:
    PanGestureRecognizer() = default;

    std::size_t minimumNumberOfTouches() const { return minimumTouches_; }
    void setMinimumNumberOfTouches(std::size_t touches) { minimumTouches_ = touches; }
    std::size_t maximumNumberOfTouches() const { return maximumTouches_; }
    void setMaximumNumberOfTouches(std::size_t touches) { maximumTouches_ = touches; }

    // How far the fingers moved since the gesture began (or since the last setTranslation),
    // in `view`'s coordinate scale (nullptr: the window's).
    Point translationInView(const View* view) const;
    // Makes the current translation read `translation` (in `view`'s coordinates).
    void setTranslation(Point translation, const View* view);
    // Points per second along each axis in `view`'s coordinates.
    Point velocityInView(const View* view) const;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

    std::string className() const override { return "UIPanGestureRecognizer"; }

  private:
    Point centroid() const;

    std::size_t minimumTouches_ = 1;
    std::size_t maximumTouches_ = static_cast<std::size_t>(-1);
    Point start_;     // window coordinates where the translation counts from
    Point current_;   // window coordinates of the centroid
    Point velocity_;  // window coordinates per second
};

}  // namespace platform::ui
