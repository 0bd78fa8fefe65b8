#pragma once

#include <cstdint>

#include "platform/graphics/draw_op.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

// Where painted text goes: a canvas of device pixels. Only the pixels inside visible() can
// change, so a painter leaves out every line and glyph outside it.
class TextCanvas {
  public:
    virtual ~TextCanvas() = default;

    // The text's rectangle in device pixels (standardized: drawn unflipped).
    virtual Rect deviceRect() const = 0;
    // Device pixels per point along each axis (positive).
    virtual float scaleX() const = 0;
    virtual float scaleY() const = 0;
    // The pixels that show: x in [left, right), y in [top, bottom); empty when nothing shows.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool isEmpty() const { return right <= left || bottom <= top; }
    };
    virtual Box visible() const = 0;
    // Blends `count` coverage values (0 to 255) of the text's colour from (x, y) to the right.
    // Pixels outside visible() are ignored.
    virtual void blendRow(int x, int y, const std::uint8_t* coverage, int count) = 0;
};

// Paints the glyphs of text operations. Text layout lives in the text layer above this one,
// which installs the painter (platform/text/glyph_painter.h); until then text paints nothing.
class TextPainter {
  public:
    virtual ~TextPainter() = default;
    // Paints a DrawText operation into the canvas.
    virtual void paintText(const DrawOp& op, TextCanvas& canvas) = 0;
};

// The painter every rasterization uses (not owned; it must live for the rest of the process).
void setTextPainter(TextPainter* painter);
TextPainter* textPainter();

}  // namespace platform::graphics
