#pragma once

#include <memory>
#include <string_view>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/draw_op.h"
#include "platform/graphics/text_painter.h"

namespace platform::text {

// Paints text into pictures with real TrueType faces (DejaVu, from Debian's fonts-dejavu
// packages, read with stb_truetype), so that every picture of a view (a screenshot, a captured
// window, an image context) shows readable Latin and Cyrillic text.
//
// The lines and their widths are those of the text metrics (text_metrics.h) that every layout
// of the application uses, so text lands where the screen text says it is: each line is placed
// by the metrics and each glyph drawn at the x that layout gave its character, never scaled.
// The widths were generated from the same faces: Georgia, Times and serif draw in DejaVu Serif
// Condensed; Courier and monospace in DejaVu Sans Mono; everything else (Helvetica, the system
// font) in DejaVu Sans Condensed. Where only the wide DejaVu faces are installed they stand in,
// at the same positions.
//
// Only what shows is painted: lines and glyphs outside the canvas's visible pixels cost no
// glyph bitmap, so a text far longer than the screen paints in the time of one screen.
//
// The faces are read on first use, not at start-up. Without any face installed nothing is
// drawn (available() is false). Any thread.
class GlyphPainter : public graphics::TextPainter {
  public:
    static GlyphPainter& shared();
    // Makes the shared painter the one every rasterization uses (graphics::setTextPainter).
    static void install();

    bool available();

    // A DrawText operation laid out in its rectangle as a label lays it out (model line
    // breaks, the line-break mode, the alignment; at least one line, more when the rectangle
    // is too low for them), in the operation's colour.
    void paintText(const graphics::DrawOp& op, graphics::TextCanvas& canvas) override;

    // One line of text as it comes out in the face, at `pointSize` (bold), with no layout:
    // for the simulator's own marks (the element numbers, the status bar).
    graphics::BitmapPtr paintLabel(std::string_view text, float pointSize, bool bold,
                                   graphics::Color color, float scale);

    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    ~GlyphPainter() override;

  private:
    GlyphPainter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::text
