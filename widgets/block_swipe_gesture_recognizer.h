#pragma once

#include <functional>
#include <memory>

#include "platform/ui/swipe_gesture_recognizer.h"

namespace kalvani {

// A swipe recognizer that runs a closure. It is its own target and its own delegate, and it is
// never recognised together with another gesture. Other settings (direction right, one finger)
// are the swipe recognizer's defaults unless changed.
class BlockSwipeGestureRecognizer : public platform::ui::SwipeGestureRecognizer,
                                    public platform::ui::GestureRecognizerDelegate {
  public:
    using Action = std::function<void()>;

    static std::shared_ptr<BlockSwipeGestureRecognizer> withAction(Action action);

    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // The target's action: runs the closure when one is set.
    void swiped(platform::ui::GestureRecognizer& sender);

    // Always false.
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer& recognizer,
        platform::ui::GestureRecognizer& other) override;

    std::string className() const override { return "BlockSwipeGestureRecognizer"; }

  private:
    Action action_;
};

}  // namespace kalvani
