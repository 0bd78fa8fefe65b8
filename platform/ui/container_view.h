#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

// Whether a controller is on screen or on its way there.
inline bool isShowing(ViewController::AppearanceState state) {
    return state == ViewController::AppearanceState::Appearing ||
           state == ViewController::AppearanceState::Appeared;
}

// The root view of a navigation or tab bar controller: it lays out its controller's bars and
// content view whenever the layout pass reaches it (after a size change, say a rotation).
class LayoutContainerView : public View {
  public:
    LayoutContainerView(const Rect& frame, std::function<void()> layout)
        : View(frame), layout_(std::move(layout)) {}

    void layoutSubviews() override {
        if (layout_) layout_();
    }
    std::string className() const override { return "UILayoutContainerView"; }

  private:
    std::function<void()> layout_;
};

}  // namespace platform::ui
