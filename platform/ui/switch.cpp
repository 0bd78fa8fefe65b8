#include "platform/ui/switch.h"

#include "platform/ui/touch.h"

namespace platform::ui {

Switch::Switch() : Control(Rect(Point{}, kSize)) {}

Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, kSize)) {}

void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

void Switch::setFrame(const Rect& frame) {
    Control::setFrame(Rect(frame.origin, kSize));
}

Size Switch::sizeThatFits(Size) const {
    return kSize;
}

bool Switch::touchesEnded(const TouchList& touches) {
    if (!isEnabled() || !isTracking() || touches.empty()) return Control::touchesEnded(touches);
    bool inside = pointInside(touches.front()->locationInView(this));
    if (inside) {
        on_ = !on_;
        setNeedsDisplay();
    }
    bool handled = Control::touchesEnded(touches);
    if (inside) sendActionsForControlEvents(ControlEvent::ValueChanged);
    return handled;
}

std::string Switch::description() const {
    return describe(on_ ? "on" : "off");
}

}  // namespace platform::ui
