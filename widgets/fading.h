#pragma once

// Edge fading: a view's content fades out toward chosen edges. The view's layer gets a mask
// made of black-to-clear gradient strips along those edges and one opaque black rectangle for
// the rest; where the mask is clear the view does not show. Main thread only.

#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

namespace platform::graphics {
class GradientLayer;
}
namespace platform::ui {
class View;
}

namespace kalvani::utils {

// The edges of a fading type; combine with `|` (top and bottom: 3).
struct FadingEdge {
    enum : unsigned { Top = 1u << 0, Bottom = 1u << 1, Left = 1u << 2, Right = 1u << 3 };
};

// Installs the mask for the edges of `type` with strips `size` points wide, replacing any
// earlier mask: a plain layer over the view's bounds holding the strips (left, right, top,
// bottom, those chosen) and then the opaque rectangle.
void addFading(platform::ui::View& view, unsigned type, float size);

// Lays the installed mask out again for the view's current size: the mask takes the bounds,
// the opaque layer the new opaque rectangle, and each strip, recognised by its present frame
// (y 0 and height `size`: top; other y and height `size`: bottom; x 0 and width `size`: left;
// other x and width `size`: right), its new frame. Nothing without a mask.
void updateFading(platform::ui::View& view, unsigned type, float size);

// Takes the mask away (nothing without one).
void removeFading(platform::ui::View& view);

// Hides the view beyond the vertical line at `x`, fading over `fadingWidth` points: direction
// 0 hides what is left of x (fading in from x to x + fadingWidth), direction 1 what is right of
// x (fading out from x - fadingWidth to x). Any other direction throws
// platform::Exception("error", "wrong type") before anything changes.
void setVerticalFadingAt(platform::ui::View& view, float x, int direction, float fadingWidth);

// The strips for the edges of `type` in the order left, right, top, bottom, each with its
// frame in the view's coordinates (W and H the view's frame width and height, s the size):
// left (0, 0, s, H), right (W - s, 0, s, H), top (0, 0, W, s), bottom (0, H - s, W, s).
std::vector<std::shared_ptr<platform::graphics::GradientLayer>> gradientsForType(
    const platform::ui::View& view, unsigned type, float size);

// The rectangle the strips of `type` leave free: the view's frame size less `size` on each
// chosen side.
platform::graphics::Rect opaqueFrameForType(const platform::ui::View& view, unsigned type,
                                            float size);

// One strip, without a frame: two colours, black at alpha 0 ("clear") and opaque black, the
// clear one first when `firstTransparent`; a horizontal run ((0, 0.5) to (1, 0.5)) when
// `vertical` (the strip of a left or right edge), else a vertical run ((0.5, 0) to (0.5, 1)).
std::shared_ptr<platform::graphics::GradientLayer> gradientFirstTransparent(bool firstTransparent,
                                                                            bool vertical);

}  // namespace kalvani::utils
