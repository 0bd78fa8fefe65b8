#pragma once

#include <functional>
#include <memory>

#include "platform/ui/tap_gesture_recognizer.h"

namespace kalvani {

// A tap recognizer that runs a closure. It is its own target and its own delegate, and it
// leaves taps on buttons (and their subclasses) to the buttons: a button inside the tapped view
// keeps its taps. Other settings are the tap recognizer's defaults unless changed.
class BlockTapGestureRecognizer : public platform::ui::TapGestureRecognizer,
                                  public platform::ui::GestureRecognizerDelegate {
  public:
    using Action = std::function<void()>;

    static std::shared_ptr<BlockTapGestureRecognizer> withAction(Action action);

    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // The target's action: runs the closure when one is set.
    void tapped(platform::ui::GestureRecognizer& sender);

    // False when the touched view is a button.
    bool shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                            const platform::ui::Touch& touch) override;

    std::string className() const override { return "BlockTapGestureRecognizer"; }

  private:
    Action action_;
};

}  // namespace kalvani
