/*
 * Draws a gradient layer. After the base layer draws, it maps the unit start and end points into
 * the bounds, clips to the bounds inside a saved state, and requests a gradient extended past both
 * ends. It then restores the state, so the clip does not reach later drawing.
 */
#include "platform/graphics/gradient_layer.h"

#include "platform/graphics/draw_op.h"
#include "platform/graphics/graphics_context.h"

namespace platform::graphics {

std::shared_ptr<GradientLayer> GradientLayer::layer() {
    return std::make_shared<GradientLayer>();
}

void GradientLayer::drawInContext(GraphicsContext& context) const {
    Layer::drawInContext(context);
    if (colors_.empty()) return;
    const Rect& box = bounds();
    // Uses the stored origin and size: for bounds (10, 20, 100, 50), the default end (0.5, 1) maps
    // to (60, 70).
    auto inBounds = [&box](Point unit) {
        return Point{box.origin.x + unit.x * box.size.width,
                     box.origin.y + unit.y * box.size.height};
    };
    context.saveGState();
    context.clipToRect(box);
    context.drawLinearGradient(colors_, locations_, inBounds(startPoint_), inBounds(endPoint_),
                               kGradientDrawsBeforeStartLocation | kGradientDrawsAfterEndLocation);
    context.restoreGState();
}

}  // namespace platform::graphics
