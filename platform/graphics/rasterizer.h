#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/draw_op.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

// The largest canvas painted: 16,777,216 pixels (4096 x 4096), far above a tablet screen at
// scale 2. Painting keeps 8 bytes per pixel.
inline constexpr double kMaxCanvasPixels = 16'777'216;

// Paints recorded operations into a new image of `size` points at `scale` pixels per point,
// starting transparent (black when opaque). Shapes are anti-aliased; text is painted by the
// installed text painter (platform/graphics/text_painter.h), nothing without one. The transform may
// only translate and scale (the context offers nothing else); images are drawn unflipped into the
// pixels their rectangle covers, and an image whose rectangle is beyond the image limits is
// skipped. nullptr when the pixel size is empty or beyond the canvas limit.
BitmapPtr rasterize(const std::vector<DrawOp>& operations, Size size, float scale, bool opaque);

// The image as drawn into width x height device pixels at the given device pixels per point:
// resampled as a whole, or in nine parts when it has caps (the caps keep their size in points,
// the column and row after them stretch). Empty when the size is outside the image limits.
std::vector<std::uint8_t> drawnPixels(const Bitmap& image, int width, int height,
                                      float deviceScaleX, float deviceScaleY);

}  // namespace platform::graphics
