#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/ascii_text.h"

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

// A font-size value resolved to px: the keywords from "xx-small" to "xx-large", "smaller" and
// "larger" (relative to `parentSize`), or a length, em and % relative to `parentSize` and rem to
// `rootSize`. Nothing for negative sizes, other units or garbage.
std::optional<double> parseCssFontSize(std::string_view value, double parentSize, double rootSize);

// "1px 2px 3px 4px" and its shorter forms, as margin and padding take them: one value for all
// sides, two for top/bottom and right/left, three for top, right/left and bottom, four from the
// top clockwise. `parseOne` turns a value into a side (an optional); nothing when a value does
// not parse or there are none or more than four. `Edges` is an aggregate of top, right, bottom
// and left.
template <class Edges, class Parse>
std::optional<Edges> parseCssBoxShorthand(std::string_view value, Parse parseOne) {
    const std::vector<std::string_view> parts = ascii::splitOnSpaces(value);
    if (parts.empty() || parts.size() > 4) return std::nullopt;
    using Side = typename decltype(parseOne(parts[0]))::value_type;
    std::vector<Side> sides;
    for (std::string_view part : parts) {
        auto side = parseOne(part);
        if (!side) return std::nullopt;
        sides.push_back(std::move(*side));
    }
    const size_t n = sides.size();
    return Edges{sides[0], sides[n > 1 ? 1 : 0], sides[n > 2 ? 2 : 0],
                 sides[n > 3   ? 3
                       : n > 1 ? 1
                               : 0]};
}

// Sets the side of `edges` that a margin or padding longhand names by its suffix ("-top",
// "-right", "-bottom", "-left"). False, and nothing changed, for any other suffix.
template <class Edges, class Side>
bool setCssBoxSide(Edges& edges, std::string_view suffix, const Side& side) {
    if (suffix == "-top")
        edges.top = side;
    else if (suffix == "-right")
        edges.right = side;
    else if (suffix == "-bottom")
        edges.bottom = side;
    else if (suffix == "-left")
        edges.left = side;
    else
        return false;
    return true;
}

// A length that layout can use: `value` when it is finite and positive, else 0.
inline double finiteLengthOrZero(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// The first family of a font-family list or a face attribute, without quotes.
std::string cssFirstFontFamily(std::string_view list);

// Applies a font-family, font-weight or font-style declaration (name in lower case, value as
// written) to the font fields. False, and nothing changed, for any other declaration.
bool applyCssFontDeclaration(std::string_view name, std::string_view value, std::string& family,
                             bool& bold, bool& italic);

}  // namespace platform::text
