/*
 * Draws and runs a fixed-size on/off switch. A tap flips the stored value and sends ValueChanged,
 * while setOn changes it silently. Either way the view is marked for redraw, and drawRect builds
 * both the track and the knob with addPill, filling and then stroking each.
 */
#include "platform/ui/switch.h"

#include <numbers>

#include "platform/graphics/graphics_context.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

constexpr Color kOffColor = Color(0.9f, 0.9f, 0.91f, 1.0f);
constexpr Color kEdgeColor = Color(0.6f, 0.6f, 0.62f, 1.0f);
// Gap in points between the knob and the track's top, bottom and near end.
constexpr float kKnobInset = 2;

// A rectangle whose ends are half circles (a pill).
void addPill(graphics::GraphicsContext& context, const Rect& rect) {
    // The radius is half the height, so the ends are half circles: 13 for the track drawRect
    // passes (27 − 1 high), while for the square knob left and right meet and the pill is a
    // circle.
    const float radius = rect.height() / 2;
    const float pi = std::numbers::pi_v<float>;
    // Quarter arcs, angles growing clockwise on screen: the left end from the bottom through the
    // left to the top, the right end from the top through the right to the bottom.
    const float left = rect.minX() + radius, right = rect.maxX() - radius, middle = rect.midY();
    context.beginPath();
    // Starts at the bottom of the left end, so the first arc continues from the current point.
    context.moveToPoint(left, rect.maxY());
    context.addArc(left, middle, radius, pi / 2, pi, true);
    context.addArc(left, middle, radius, pi, 3 * pi / 2, true);
    context.addLineToPoint(right, rect.minY());
    context.addArc(right, middle, radius, -pi / 2, 0, true);
    context.addArc(right, middle, radius, 0, pi / 2, true);
    context.closePath();
}

}  // namespace

Switch::Switch() : Control(Rect(Point{}, kSize)) {}

// Either constructor forces kSize: only the frame's origin is kept.
Switch::Switch(const Rect& frame) : Control(Rect(frame.origin, kSize)) {}

// Only stores and redraws, with no control event, so a value set in code never triggers actions.
void Switch::setOn(bool on, bool) {
    on_ = on;
    setNeedsDisplay();
}

void Switch::setFrame(const Rect& frame) {
    Control::setFrame(Rect(frame.origin, kSize));
}

// Answers kSize whatever size is offered.
Size Switch::sizeThatFits(Size) const {
    return kSize;
}

bool Switch::touchesEnded(const TouchList& touches) {
    // When disabled, not tracking or given no touches, the base class handles the end and the
    // value stays.
    if (!isEnabled() || !isTracking() || touches.empty()) return Control::touchesEnded(touches);
    // Only the first touch counts, and only where it lifts: a lift outside the bounds leaves the
    // value unchanged.
    bool inside = pointInside(touches.front()->locationInView(this));
    if (inside) {
        on_ = !on_;
        setNeedsDisplay();
    }
    // The value flips before the base class handles the end, and ValueChanged goes out only after
    // it returns, so actions read the new isOn().
    bool handled = Control::touchesEnded(touches);
    if (inside) sendActionsForControlEvents(ControlEvent::ValueChanged);
    return handled;
}

void Switch::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    if (!context) return;
    // Inset by half a point so the 1-point stroke, centred on the path, stays inside the bounds.
    const Rect track = bounds().insetBy(0.5f, 0.5f);
    context->saveGState();
    context->setFillColor(on_ ? kOnColor : kOffColor);
    addPill(*context, track);
    context->fillPath();
    context->setStrokeColor(kEdgeColor);
    context->setLineWidth(1);
    addPill(*context, track);
    context->strokePath();
    // The knob side is the height less both insets: 27 − 4 = 23.
    const float side = bounds().height() - 2 * kKnobInset;
    // When on, the knob's right edge sits kKnobInset from the right, so x = 79 − 2 − 23 = 54; when
    // off, x is 2.
    const float x = on_ ? bounds().width() - kKnobInset - side : kKnobInset;
    const Rect knob(x, kKnobInset, side, side);
    context->setFillColor(Color::white());
    addPill(*context, knob);
    context->fillPath();
    context->setStrokeColor(kEdgeColor);
    addPill(*context, knob);
    context->strokePath();
    // Balances saveGState, so the colours and line width set here do not carry into later drawing.
    context->restoreGState();
}

std::string Switch::description() const {
    return describe(on_ ? "on" : "off");
}

}  // namespace platform::ui
