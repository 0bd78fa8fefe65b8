#pragma once

#include "platform/ui/control.h"

namespace platform::ui {

// An on/off control of a fixed size (79 x 27). A tap inside turns it over and sends
// ValueChanged; setOn in code sends nothing. It draws a rounded track (kOnColor when on, light
// grey when off) with a white knob at the right end when on, at the left end when off.
class Switch : public Control {
  public:
    static constexpr Size kSize{79, 27};
    static constexpr Color kOnColor = Color(0.0f, 0.5f, 0.92f, 1.0f);

    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);

    // The frame always has the switch's own size (the origin is kept).
    void setFrame(const Rect& frame) override;
    Size sizeThatFits(Size size) const override;
    bool touchesEnded(const TouchList& touches) override;
    void drawRect(const Rect& rect) override;

    std::string className() const override { return "UISwitch"; }
    std::string description() const override;

  private:
    bool on_ = false;
};

using SwitchPtr = std::shared_ptr<Switch>;

}  // namespace platform::ui
