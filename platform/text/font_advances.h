#pragma once

// The advance widths of the faces that draw text in pictures, generated from the font files
// (scripts/dev/make_font_advances.py writes font_advances.cpp), so that what layout measures is
// what the glyphs take.
namespace platform::text {

// The faces with their own widths: the condensed DejaVu Sans and Serif faces and DejaVu Sans
// Mono, each regular and bold. Italic faces take their upright face's widths.
enum class FontFace : unsigned char { Sans, SansBold, Serif, SerifBold, Mono, MonoBold };

// Font units per em of every face.
int fontUnitsPerEm();

// The advance of a character in a face, in font units; 0 when the table does not hold the
// character (it is outside the scripts in the table, or the face has no glyph for it).
int fontAdvance(FontFace face, char32_t c);

}  // namespace platform::text
