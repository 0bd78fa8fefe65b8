#pragma once

#include <utility>
#include <vector>

#include "platform/ui/gesture_recognizer.h"

namespace platform::ui {

// Recognises `numberOfTapsRequired` taps of `numberOfTouchesRequired` fingers: it recognizes
// when the last required tap lifts. A finger that moves more than kAllowableMovement points from
// where it went down, a later tap that lands that far from the first, a tap of the wrong number
// of fingers, or more taps than required make it fail. Between the taps it stays possible (the
// touch driver fails it when the gesture is over without the taps).
class TapGestureRecognizer : public GestureRecognizer {
  public:
    static constexpr float kAllowableMovement = 10;

    TapGestureRecognizer() = default;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
    int numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    void reset() override;
    // A tap that waits for more taps is not stopped by one of fewer taps recognizing.
    bool canBePreventedByGestureRecognizer(const GestureRecognizer& other) const override;

    std::string className() const override { return "UITapGestureRecognizer"; }

  private:
    int tapsRequired_ = 1;
    int touchesRequired_ = 1;
    int tapsSeen_ = 0;
    int fingersDown_ = 0;
    int fingersInTap_ = 0;
    Point tapStart_;
    // Where each finger of the current tap went down (window coordinates).
    std::vector<std::pair<const Touch*, Point>> fingerStarts_;

    bool movedTooFar(const TouchList& touches) const;
};

}  // namespace platform::ui
