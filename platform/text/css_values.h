#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The small part of CSS that inline style attributes need: declarations, colours, lengths.
namespace platform::text {

// A colour with 8-bit channels; alpha 255 is opaque.
struct Rgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    bool operator==(const Rgba&) const = default;
};

// One "name: value" of a style attribute; the name in lower case, the value trimmed and
// without "!important".
struct CssDeclaration {
    std::string name;
    std::string value;
};

// The declarations of a style attribute ("font-size:13px; color:DarkGray") in order. Empty and
// malformed entries (no ":" or no name) are skipped; ";" inside parentheses or quotes does not
// split.
std::vector<CssDeclaration> parseCssDeclarations(std::string_view style);

// A CSS colour: the named colours of CSS (case-insensitive, "DarkGray" and "darkgrey" alike),
// "transparent", "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", and rgb()/rgba() with numbers or
// percentages (commas or spaces, optional "/ alpha"). Nothing for anything else.
std::optional<Rgba> parseCssColor(std::string_view text);

// A CSS length resolved to px. `emBase` is the font size that "em" and "%" refer to.
// Accepts px (also a bare number), pt (4/3 px), em, rem (relative to emBase too), % and 0.
// Nothing for other units, "auto" or garbage.
std::optional<double> parseCssLength(std::string_view text, double emBase);

// The first family of a font-family list or a face attribute, without quotes.
std::string cssFirstFontFamily(std::string_view list);

// Applies a font-family, font-weight or font-style declaration (name in lower case, value as
// written) to the font fields. False, and nothing changed, for any other declaration.
bool applyCssFontDeclaration(std::string_view name, std::string_view value, std::string& family,
                             bool& bold, bool& italic);

}  // namespace platform::text
