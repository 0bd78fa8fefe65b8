#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_style.h"

namespace platform::simulator {

// Draws text into pictures with real TrueType faces (DejaVu, from Debian's fonts-dejavu
// packages, read with stb_truetype), so that the simulator's screenshots show readable Latin
// and Cyrillic text.
//
// The lines and their widths are those of the font-metrics model (platform/text/
// text_metrics.h) that every layout of the application uses, so text lands where the screen
// text says it is: each line is placed by the model and drawn in the real face, squeezed
// sideways when the face is wider than the model's line. Family names map to faces: Georgia,
// Times and serif to DejaVu Serif; Courier and monospace to DejaVu Sans Mono; everything else
// (Helvetica, the system font) to DejaVu Sans; condensed faces are preferred when installed.
//
// The faces are read on first use, not at start-up. Without any face installed nothing is
// drawn (available() is false). Main thread only.
class GlyphPainter {
  public:
    static GlyphPainter& shared();

    bool available();

    // The text laid out in `rect` (points) as a label lays it out (model line breaks, the
    // line-break mode, the alignment), drawn in `color`, as an image of `scale` pixels per point
    // covering the rectangle (taller when the lines need it). nullptr when nothing shows.
    graphics::BitmapPtr paintText(std::string_view text, const graphics::Rect& rect,
                                  const graphics::Font& font, graphics::Color color,
                                  graphics::TextAlignment alignment,
                                  graphics::LineBreakMode lineBreakMode, float scale);

    // One line of text as it comes out in the face, at `pointSize` (bold), with no layout:
    // for the simulator's own marks (the element numbers, the status bar).
    graphics::BitmapPtr paintLabel(std::string_view text, float pointSize, bool bold,
                                   graphics::Color color, float scale);

    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;
    ~GlyphPainter();

  private:
    GlyphPainter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::simulator
