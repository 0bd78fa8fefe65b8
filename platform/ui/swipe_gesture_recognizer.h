#pragma once

#include "platform/ui/gesture_recognizer.h"

namespace platform::ui {

// Directions of a swipe (numbered as the platform numbers them); combine with `|`.
struct SwipeDirection {
    enum : unsigned { Right = 1u << 0, Left = 1u << 1, Up = 1u << 2, Down = 1u << 3 };
};

// A quick stroke in one of the permitted directions: recognized once the fingers have moved
// kMinimumDistance points along an allowed direction while straying at most half that distance
// across it; fails when the stroke strays further, goes another way, or lifts too short.
class SwipeGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr float kMinimumDistance = 50;

    SwipeGestureRecognizer() = default;

    // Right unless set.
    unsigned direction() const { return direction_; }
    void setDirection(unsigned direction) { direction_ = direction; }
    std::size_t numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(std::size_t touches) { touchesRequired_ = touches; }

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;

    std::string className() const override { return "UISwipeGestureRecognizer"; }

  private:
    void check(bool lifted);

    unsigned direction_ = SwipeDirection::Right;
    std::size_t touchesRequired_ = 1;
    Point start_;
    bool started_ = false;
};

}  // namespace platform::ui
