#pragma once

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_style.h"
#include "platform/text/font_advances.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Text measurement: deterministic font metrics, the same on every machine. Line heights come
// from a model per family; character widths from a table generated from the faces that draw
// the glyphs (font_advances.h), so that painted text takes exactly the width layout gave it.
// The constants and rules are written down in docs/text-metrics.md.
namespace platform::text {

// The metrics of one font in the model. A font is known by its family and size (and bold); the
// model has four metric families (Helvetica, Georgia, Times, Courier) and gives every other
// family Helvetica's metrics.
struct FontMetrics {
    float size = 0;
    // Height of one line: ceil(size x the family's line factor), a whole number of points.
    float lineHeight = 0;
    // Part of the line above the baseline: round(0.8 x lineHeight); the rest is below.
    float ascent = 0;
    // Width of one narrow character that the face table does not hold: size x the family's
    // advance factor (plus the bold extra).
    double advance = 0;
    // The face whose widths the characters take (and that draws them).
    FontFace face = FontFace::Sans;

    float descent() const { return lineHeight - ascent; }

    // The metrics of a family name such as "Georgia", "Georgia-Bold", "Helvetica Neue",
    // "sans-serif" (case does not matter; a style after "-" that holds "bold" makes it bold).
    // A size that is not a positive finite number gives all-zero metrics.
    static FontMetrics forFamily(std::string_view family, float size, bool bold);
    static FontMetrics forFont(const graphics::Font& font) {
        return forFamily(font.familyName(), font.pointSize(), font.isBold());
    }

    bool operator==(const FontMetrics&) const = default;
};

// How many narrow-character widths a code point takes: 0 for combining marks, format
// characters (zero-width joiners, soft hyphens, ...), variation selectors and control
// characters; 2 for East Asian wide and fullwidth characters and emoji shown as pictures; 1 for
// every other code point (tab included). Line breaks are not measured; the wrapping code
// handles them.
int characterWidthUnits(char32_t c);

// The width of one character in a font: the face's own advance for the characters of the
// table (Latin, Greek, Cyrillic, punctuation and common symbols; a tab is as wide as a
// space); every other character takes characterWidthUnits(c) x advance. Line breaks are not
// measured.
double characterWidth(char32_t c, const FontMetrics& metrics);

// Whether a character starts a new line: "\n", "\r" ("\r\n" counts once), U+2028, U+2029.
bool isLineBreakCharacter(char32_t c);
// Whether a line may wrap after the character: the space and the tab. A no-break space
// (U+00A0) holds its neighbours together.
bool isBreakingSpace(char32_t c);

// The width units of a text on one line (line breaks count nothing).
size_t textWidthUnits(std::string_view utf8);
// The width of a text on one line in a font: the sum of its characters' widths.
double textWidth(std::string_view utf8, const FontMetrics& metrics);

// One line of wrapped plain text.
struct TextLine {
    // The bytes of the text shown on the line, without its line break and without the spaces
    // that hang past its end at a wrap.
    size_t begin = 0;
    size_t end = 0;
    // The width of those bytes, plus the ellipsis on a truncated line.
    double width = 0;
    // The line shows an ellipsis ("\u2026") after its bytes because text was left out.
    bool truncated = false;
};

// Plain text wrapped within a size.
struct TextLayout {
    std::vector<TextLine> lines;
    // The widest line's width rounded up to a whole point (at most the constraint width), and
    // the number of lines times the line height. The empty text measures 0 x 0.
    graphics::Size size;
};

// Lays out UTF-8 text in one font within `constrainedToSize`, as the platform's text
// measurement does with a line-break mode:
// - Lines break at "\n", "\r\n", "\r", U+2028 and U+2029; a text that ends in a line break has
//   an empty last line. The empty text has no lines at all.
// - Word wrap (0), clip (2) and the three truncation modes (3, 4, 5) wrap greedily at spaces;
//   spaces at the end of a wrapped line hang outside the width. A word wider than the whole
//   width is broken between characters (never before a zero-width one). Character wrap (1)
//   breaks between any two characters.
// - The lines shown are limited by `numberOfLines` (0: no limit) and by the height: as many
//   lines as fit whole in it, but always at least one. A height of 1e9 or more (FLT_MAX,
//   infinity) is unlimited: nothing is left out, so every mode measures like word wrap.
// - When lines are left out, the last line shown is truncated in the truncation modes: it
//   takes as much of the text that follows it (up to the next line break) as fits together
//   with an ellipsis. Word wrap, character wrap and clip just cut the text off.
// A width that is not a positive number holds one character per line.
TextLayout layoutText(std::string_view utf8, const FontMetrics& metrics,
                      graphics::Size constrainedToSize, graphics::LineBreakMode mode,
                      int numberOfLines = 0);

// The size that text needs in a font within a size, as the platform's
// sizeWithFont:constrainedToSize:lineBreakMode: answers it (layoutText(...).size).
graphics::Size sizeWithFont(std::string_view utf8, const FontMetrics& metrics,
                            graphics::Size constrainedToSize, graphics::LineBreakMode mode,
                            int numberOfLines = 0);
inline graphics::Size sizeWithFont(std::string_view utf8, const graphics::Font& font,
                                   graphics::Size constrainedToSize, graphics::LineBreakMode mode,
                                   int numberOfLines = 0) {
    return sizeWithFont(utf8, FontMetrics::forFont(font), constrainedToSize, mode, numberOfLines);
}

}  // namespace platform::text
