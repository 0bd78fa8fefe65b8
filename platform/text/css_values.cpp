/*
 * Parses CSS text from inline styles: it splits a style attribute into declarations, reads colours
 * (hex, rgb()/rgba(), "transparent" and named colours), converts lengths and font sizes to pixels,
 * and applies font declarations to a family name and bold and italic flags. parseCssColor hands
 * its work to the hex, rgb-function and named-colour paths, and those share parseNumber and
 * toChannel. parseCssLength serves both parseCssFontSize and the numeric font-weight case. Nothing
 * is kept between calls: the only shared data is the constant colour table, and its lookup needs
 * that table to stay sorted by name.
 */
#include "platform/text/css_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/foundation/ascii_text.h"

namespace platform::text {

namespace {

// One entry of the colour table; name is lowercase, because parseCssColor lowercases its input
// before it searches.
struct NamedColor {
    std::string_view name;
    Rgba color;
};

// The named colours of CSS, sorted by name.
constexpr NamedColor kNamedColors[] = {
    {"aliceblue", {0xf0, 0xf8, 0xff, 255}},
    {"antiquewhite", {0xfa, 0xeb, 0xd7, 255}},
    {"aqua", {0x00, 0xff, 0xff, 255}},
    {"aquamarine", {0x7f, 0xff, 0xd4, 255}},
    {"azure", {0xf0, 0xff, 0xff, 255}},
    {"beige", {0xf5, 0xf5, 0xdc, 255}},
    {"bisque", {0xff, 0xe4, 0xc4, 255}},
    {"black", {0x00, 0x00, 0x00, 255}},
    {"blanchedalmond", {0xff, 0xeb, 0xcd, 255}},
    {"blue", {0x00, 0x00, 0xff, 255}},
    {"blueviolet", {0x8a, 0x2b, 0xe2, 255}},
    {"brown", {0xa5, 0x2a, 0x2a, 255}},
    {"burlywood", {0xde, 0xb8, 0x87, 255}},
    {"cadetblue", {0x5f, 0x9e, 0xa0, 255}},
    {"chartreuse", {0x7f, 0xff, 0x00, 255}},
    {"chocolate", {0xd2, 0x69, 0x1e, 255}},
    {"coral", {0xff, 0x7f, 0x50, 255}},
    {"cornflowerblue", {0x64, 0x95, 0xed, 255}},
    {"cornsilk", {0xff, 0xf8, 0xdc, 255}},
    {"crimson", {0xdc, 0x14, 0x3c, 255}},
    {"cyan", {0x00, 0xff, 0xff, 255}},
    {"darkblue", {0x00, 0x00, 0x8b, 255}},
    {"darkcyan", {0x00, 0x8b, 0x8b, 255}},
    {"darkgoldenrod", {0xb8, 0x86, 0x0b, 255}},
    {"darkgray", {0xa9, 0xa9, 0xa9, 255}},
    {"darkgreen", {0x00, 0x64, 0x00, 255}},
    {"darkgrey", {0xa9, 0xa9, 0xa9, 255}},
    {"darkkhaki", {0xbd, 0xb7, 0x6b, 255}},
    {"darkmagenta", {0x8b, 0x00, 0x8b, 255}},
    {"darkolivegreen", {0x55, 0x6b, 0x2f, 255}},
    {"darkorange", {0xff, 0x8c, 0x00, 255}},
    {"darkorchid", {0x99, 0x32, 0xcc, 255}},
    {"darkred", {0x8b, 0x00, 0x00, 255}},
    {"darksalmon", {0xe9, 0x96, 0x7a, 255}},
    {"darkseagreen", {0x8f, 0xbc, 0x8f, 255}},
    {"darkslateblue", {0x48, 0x3d, 0x8b, 255}},
    {"darkslategray", {0x2f, 0x4f, 0x4f, 255}},
    {"darkslategrey", {0x2f, 0x4f, 0x4f, 255}},
    {"darkturquoise", {0x00, 0xce, 0xd1, 255}},
    {"darkviolet", {0x94, 0x00, 0xd3, 255}},
    {"deeppink", {0xff, 0x14, 0x93, 255}},
    {"deepskyblue", {0x00, 0xbf, 0xff, 255}},
    {"dimgray", {0x69, 0x69, 0x69, 255}},
    {"dimgrey", {0x69, 0x69, 0x69, 255}},
    {"dodgerblue", {0x1e, 0x90, 0xff, 255}},
    {"firebrick", {0xb2, 0x22, 0x22, 255}},
    {"floralwhite", {0xff, 0xfa, 0xf0, 255}},
    {"forestgreen", {0x22, 0x8b, 0x22, 255}},
    {"fuchsia", {0xff, 0x00, 0xff, 255}},
    {"gainsboro", {0xdc, 0xdc, 0xdc, 255}},
    {"ghostwhite", {0xf8, 0xf8, 0xff, 255}},
    {"gold", {0xff, 0xd7, 0x00, 255}},
    {"goldenrod", {0xda, 0xa5, 0x20, 255}},
    {"gray", {0x80, 0x80, 0x80, 255}},
    {"green", {0x00, 0x80, 0x00, 255}},
    {"greenyellow", {0xad, 0xff, 0x2f, 255}},
    {"grey", {0x80, 0x80, 0x80, 255}},
    {"honeydew", {0xf0, 0xff, 0xf0, 255}},
    {"hotpink", {0xff, 0x69, 0xb4, 255}},
    {"indianred", {0xcd, 0x5c, 0x5c, 255}},
    {"indigo", {0x4b, 0x00, 0x82, 255}},
    {"ivory", {0xff, 0xff, 0xf0, 255}},
    {"khaki", {0xf0, 0xe6, 0x8c, 255}},
    {"lavender", {0xe6, 0xe6, 0xfa, 255}},
    {"lavenderblush", {0xff, 0xf0, 0xf5, 255}},
    {"lawngreen", {0x7c, 0xfc, 0x00, 255}},
    {"lemonchiffon", {0xff, 0xfa, 0xcd, 255}},
    {"lightblue", {0xad, 0xd8, 0xe6, 255}},
    {"lightcoral", {0xf0, 0x80, 0x80, 255}},
    {"lightcyan", {0xe0, 0xff, 0xff, 255}},
    {"lightgoldenrodyellow", {0xfa, 0xfa, 0xd2, 255}},
    {"lightgray", {0xd3, 0xd3, 0xd3, 255}},
    {"lightgreen", {0x90, 0xee, 0x90, 255}},
    {"lightgrey", {0xd3, 0xd3, 0xd3, 255}},
    {"lightpink", {0xff, 0xb6, 0xc1, 255}},
    {"lightsalmon", {0xff, 0xa0, 0x7a, 255}},
    {"lightseagreen", {0x20, 0xb2, 0xaa, 255}},
    {"lightskyblue", {0x87, 0xce, 0xfa, 255}},
    {"lightslategray", {0x77, 0x88, 0x99, 255}},
    {"lightslategrey", {0x77, 0x88, 0x99, 255}},
    {"lightsteelblue", {0xb0, 0xc4, 0xde, 255}},
    {"lightyellow", {0xff, 0xff, 0xe0, 255}},
    {"lime", {0x00, 0xff, 0x00, 255}},
    {"limegreen", {0x32, 0xcd, 0x32, 255}},
    {"linen", {0xfa, 0xf0, 0xe6, 255}},
    {"magenta", {0xff, 0x00, 0xff, 255}},
    {"maroon", {0x80, 0x00, 0x00, 255}},
    {"mediumaquamarine", {0x66, 0xcd, 0xaa, 255}},
    {"mediumblue", {0x00, 0x00, 0xcd, 255}},
    {"mediumorchid", {0xba, 0x55, 0xd3, 255}},
    {"mediumpurple", {0x93, 0x70, 0xdb, 255}},
    {"mediumseagreen", {0x3c, 0xb3, 0x71, 255}},
    {"mediumslateblue", {0x7b, 0x68, 0xee, 255}},
    {"mediumspringgreen", {0x00, 0xfa, 0x9a, 255}},
    {"mediumturquoise", {0x48, 0xd1, 0xcc, 255}},
    {"mediumvioletred", {0xc7, 0x15, 0x85, 255}},
    {"midnightblue", {0x19, 0x19, 0x70, 255}},
    {"mintcream", {0xf5, 0xff, 0xfa, 255}},
    {"mistyrose", {0xff, 0xe4, 0xe1, 255}},
    {"moccasin", {0xff, 0xe4, 0xb5, 255}},
    {"navajowhite", {0xff, 0xde, 0xad, 255}},
    {"navy", {0x00, 0x00, 0x80, 255}},
    {"oldlace", {0xfd, 0xf5, 0xe6, 255}},
    {"olive", {0x80, 0x80, 0x00, 255}},
    {"olivedrab", {0x6b, 0x8e, 0x23, 255}},
    {"orange", {0xff, 0xa5, 0x00, 255}},
    {"orangered", {0xff, 0x45, 0x00, 255}},
    {"orchid", {0xda, 0x70, 0xd6, 255}},
    {"palegoldenrod", {0xee, 0xe8, 0xaa, 255}},
    {"palegreen", {0x98, 0xfb, 0x98, 255}},
    {"paleturquoise", {0xaf, 0xee, 0xee, 255}},
    {"palevioletred", {0xdb, 0x70, 0x93, 255}},
    {"papayawhip", {0xff, 0xef, 0xd5, 255}},
    {"peachpuff", {0xff, 0xda, 0xb9, 255}},
    {"peru", {0xcd, 0x85, 0x3f, 255}},
    {"pink", {0xff, 0xc0, 0xcb, 255}},
    {"plum", {0xdd, 0xa0, 0xdd, 255}},
    {"powderblue", {0xb0, 0xe0, 0xe6, 255}},
    {"purple", {0x80, 0x00, 0x80, 255}},
    {"rebeccapurple", {0x66, 0x33, 0x99, 255}},
    {"red", {0xff, 0x00, 0x00, 255}},
    {"rosybrown", {0xbc, 0x8f, 0x8f, 255}},
    {"royalblue", {0x41, 0x69, 0xe1, 255}},
    {"saddlebrown", {0x8b, 0x45, 0x13, 255}},
    {"salmon", {0xfa, 0x80, 0x72, 255}},
    {"sandybrown", {0xf4, 0xa4, 0x60, 255}},
    {"seagreen", {0x2e, 0x8b, 0x57, 255}},
    {"seashell", {0xff, 0xf5, 0xee, 255}},
    {"sienna", {0xa0, 0x52, 0x2d, 255}},
    {"silver", {0xc0, 0xc0, 0xc0, 255}},
    {"skyblue", {0x87, 0xce, 0xeb, 255}},
    {"slateblue", {0x6a, 0x5a, 0xcd, 255}},
    {"slategray", {0x70, 0x80, 0x90, 255}},
    {"slategrey", {0x70, 0x80, 0x90, 255}},
    {"snow", {0xff, 0xfa, 0xfa, 255}},
    {"springgreen", {0x00, 0xff, 0x7f, 255}},
    {"steelblue", {0x46, 0x82, 0xb4, 255}},
    {"tan", {0xd2, 0xb4, 0x8c, 255}},
    {"teal", {0x00, 0x80, 0x80, 255}},
    {"thistle", {0xd8, 0xbf, 0xd8, 255}},
    {"tomato", {0xff, 0x63, 0x47, 255}},
    {"turquoise", {0x40, 0xe0, 0xd0, 255}},
    {"violet", {0xee, 0x82, 0xee, 255}},
    {"wheat", {0xf5, 0xde, 0xb3, 255}},
    {"white", {0xff, 0xff, 0xff, 255}},
    {"whitesmoke", {0xf5, 0xf5, 0xf5, 255}},
    {"yellow", {0xff, 0xff, 0x00, 255}},
    {"yellowgreen", {0x9a, 0xcd, 0x32, 255}},
};

// Whitespace as ascii::isSpace defines it; it separates the arguments of a space-separated rgb()
// call.
bool isCssSpace(char c) {
    return ascii::isSpace(c);
}
using ascii::lower;
using ascii::trim;

// The value 0 to 15 of one hex digit in either case, or -1 for any other character.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the digits after '#'. Only 3, 4, 6 or 8 digits are accepted, and any non-hex digit rejects
// the whole colour. In the short forms each digit times 17 repeats itself: "f80" gives 255, 136,
// 0, opaque.
std::optional<Rgba> parseHexColor(std::string_view hex) {
    if (hex.size() != 3 && hex.size() != 4 && hex.size() != 6 && hex.size() != 8)
        return std::nullopt;
    // Alpha starts at 255, so the 3- and 6-digit forms come out opaque.
    uint8_t channels[4] = {0, 0, 0, 255};
    const bool shortForm = hex.size() <= 4;
    // The number of channels read: 3 when there is no alpha digit, 4 when there is.
    const size_t count = shortForm ? hex.size() : hex.size() / 2;
    for (size_t i = 0; i < count; ++i) {
        if (shortForm) {
            const int d = hexDigit(hex[i]);
            if (d < 0) return std::nullopt;
            channels[i] = static_cast<uint8_t>(d * 17);
        } else {
            const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            channels[i] = static_cast<uint8_t>(hi * 16 + lo);
        }
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// A number with an optional "%" suffix, as rgb() takes it.
struct Number {
    // The number as written. When percent is set it has not been scaled yet, so the caller decides
    // what 100% stands for.
    double value = 0;
    bool percent = false;
};

// Trims the text, strips one trailing '%', then strips one leading '+', which std::from_chars
// would reject. The whole rest must parse as one finite number: "50%" gives 50 with percent set,
// while "+", "12px" and "nan" give nullopt.
std::optional<Number> parseNumber(std::string_view text) {
    text = trim(text);
    Number n;
    if (!text.empty() && text.back() == '%') {
        n.percent = true;
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n.value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(n.value))
        return std::nullopt;
    return n;
}

// Clamps to 0..255, then rounds to the nearest integer: 127.5 gives 128, -5 gives 0 and 300 gives
// 255.
uint8_t toChannel(double value) {
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0)));
}

// Takes the text between the parentheses and returns nullopt on any malformed part.
std::optional<Rgba> parseRgbFunction(std::string_view args) {
    // "r, g, b", "r, g, b, a", "r g b", "r g b / a".
    std::vector<std::string_view> parts;
    std::string_view alphaPart;
    // Everything after the first '/' becomes the alpha part; parseNumber trims it later, so " 0.5"
    // is fine.
    if (const size_t slash = args.find('/'); slash != std::string_view::npos) {
        alphaPart = args.substr(slash + 1);
        args = args.substr(0, slash);
    }
    // The separator is chosen once for the whole list. Any comma makes it comma-separated, so in
    // "1 2, 3" the part "1 2" then fails to parse as a number.
    const bool commas = args.find(',') != std::string_view::npos;
    size_t pos = 0;
    // The <= lets the last comma-separated piece be pushed, even an empty one: "1,2,3," makes four
    // parts, and the empty fourth one fails parseNumber.
    while (pos <= args.size()) {
        size_t end = commas ? args.find(',', pos) : pos;
        if (!commas) {
            while (pos < args.size() && isCssSpace(args[pos])) ++pos;
            end = pos;
            while (end < args.size() && !isCssSpace(args[end])) ++end;
            // In the space-separated form the loop stops once only spaces are left, so trailing
            // whitespace adds no empty part.
            if (pos == args.size()) break;
        }
        // No further comma: this piece runs to the end of the text.
        if (end == std::string_view::npos) end = args.size();
        parts.push_back(args.substr(pos, end - pos));
        // Skips the comma or the space after the token. After the last comma piece pos becomes
        // size + 1, which ends the loop.
        pos = end + 1;
    }
    // The slash alpha counts as one more part, so "1,2,3,4 / 0.5" makes five parts and is
    // rejected.
    if (!alphaPart.empty()) parts.push_back(alphaPart);
    // rgb( and rgba( accept the same 3- or 4-part forms.
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    Rgba color;
    uint8_t* channels[3] = {&color.red, &color.green, &color.blue};
    for (size_t i = 0; i < 3; ++i) {
        const auto n = parseNumber(parts[i]);
        if (!n) return std::nullopt;
        *channels[i] = toChannel(n->percent ? n->value * 255.0 / 100.0 : n->value);
    }
    if (parts.size() == 4) {
        const auto a = parseNumber(parts[3]);
        if (!a) return std::nullopt;
        // Alpha is a fraction of 1 or a percentage, scaled to 0..255: both 0.5 and 50% give 128.
        color.alpha = toChannel((a->percent ? a->value / 100.0 : a->value) * 255.0);
    }
    return color;
}

}  // namespace

// Splits a style attribute on ';', but not inside quotes or parentheses, into name/value pairs in
// source order. Duplicate names are all kept. Entries without a colon or with an empty name are
// dropped.
std::vector<CssDeclaration> parseCssDeclarations(std::string_view style) {
    std::vector<CssDeclaration> result;
    size_t start = 0;
    int depth = 0;
    char quote = 0;
    for (size_t i = 0; i <= style.size(); ++i) {
        // A virtual ';' past the end flushes the last entry, which needs no terminator.
        const char c = i < style.size() ? style[i] : ';';
        if (quote != 0) {
            if (c == quote) quote = 0;
            // An unclosed quote swallows the rest of the text, but at the end the remainder is
            // still flushed as one entry.
            if (i < style.size()) continue;
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (c == '(') {
            ++depth;
            continue;
        } else if (c == ')') {
            // A stray ')' cannot push depth below zero, so it does not stop later semicolons from
            // splitting.
            if (depth > 0) --depth;
            continue;
        }
        // A ';' inside parentheses, as in "url(a;b)", does not split. At the end the entry is
        // flushed even if a '(' was never closed.
        if (c != ';' || (depth > 0 && i < style.size())) continue;
        const std::string_view entry = style.substr(start, i - start);
        start = i + 1;
        // Only the first colon splits, so a value such as "url(a:b)" keeps its own colons.
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = trim(entry.substr(0, colon));
        std::string_view value = trim(entry.substr(colon + 1));
        if (name.empty()) continue;
        // Only the text after the last '!' is checked; "red ! IMPORTANT" becomes "red", while
        // "a!b" is left as it is.
        if (const size_t bang = value.rfind('!');
            bang != std::string_view::npos && lower(trim(value.substr(bang + 1))) == "important")
            value = trim(value.substr(0, bang));
        // Only the name is lowercased; the value keeps its case, for example for font family
        // names.
        result.push_back({lower(name), std::string(value)});
    }
    return result;
}

std::optional<Rgba> parseCssColor(std::string_view text) {
    text = trim(text);
    if (text.empty()) return std::nullopt;
    // Hex digits are read in either case, so this branch needs no lowercasing.
    if (text.front() == '#') return parseHexColor(text.substr(1));
    const std::string name = lower(text);
    if (name == "transparent") return Rgba{0, 0, 0, 0};
    // Matched after lowercasing, so "RGB(" and "Rgba(" are accepted too.
    if (name.starts_with("rgb(") || name.starts_with("rgba(")) {
        if (name.back() != ')') return std::nullopt;
        const size_t open = name.find('(');
        // For "rgb(1,2,3)" open is 3 and the size is 10, so the argument text is the 5 characters
        // "1,2,3".
        return parseRgbFunction(std::string_view(name).substr(open + 1, name.size() - open - 2));
    }
    // A binary search over the table; an unsorted entry would make names near it unfindable.
    const auto* end = std::end(kNamedColors);
    const auto* it =
        std::lower_bound(std::begin(kNamedColors), end, name,
                         [](const NamedColor& c, const std::string& n) { return c.name < n; });
    if (it == end || it->name != name) return std::nullopt;
    return it->color;
}

// Returns pixels. A number without a unit, or with px, is returned unchanged, pt is scaled by 4/3
// (12pt gives 16), em and rem multiply by emBase, and % takes that share of emBase (50% of 16
// gives 8). Negative numbers pass; any other unit gives nullopt.
std::optional<double> parseCssLength(std::string_view text, double emBase) {
    const std::string value = lower(trim(text));
    if (value.empty()) return std::nullopt;
    const char* begin = value.data();
    const char* end = value.data() + value.size();
    // std::from_chars does not take a leading '+', so one is skipped here.
    if (*begin == '+') ++begin;
    double number = 0;
    const auto [unitStart, ec] = std::from_chars(begin, end, number);
    if (ec != std::errc() || !std::isfinite(number)) return std::nullopt;
    // Whitespace between the number and the unit is allowed: "12 px" works.
    const std::string_view unit =
        trim(std::string_view(unitStart, static_cast<size_t>(end - unitStart)));
    if (unit.empty() || unit == "px") return number;
    if (unit == "pt") return number * 4.0 / 3.0;
    if (unit == "em" || unit == "rem") return number * emBase;
    if (unit == "%") return number * emBase / 100.0;
    return std::nullopt;
}

// Keywords map to fixed pixel sizes. "smaller" and "larger" divide or multiply the parent size by
// 1.2 (16 gives 13.33 or 19.2). Otherwise the value is read as a length, and a negative result is
// rejected.
std::optional<double> parseCssFontSize(std::string_view value, double parentSize, double rootSize) {
    const std::string v = lower(trim(value));
    static constexpr std::pair<std::string_view, double> kKeywords[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13},    {"medium", 16},
        {"large", 18},   {"x-large", 24}, {"xx-large", 32},
    };
    for (const auto& [keyword, size] : kKeywords)
        if (v == keyword) return size;
    if (v == "smaller") return parentSize / 1.2;
    if (v == "larger") return parentSize * 1.2;
    // rem is relative to the root size; em, % and the rest are relative to the parent size.
    const auto size = parseCssLength(v, v.ends_with("rem") ? rootSize : parentSize);
    if (!size || *size < 0) return std::nullopt;
    return size;
}

// Returns the first family of a comma list, trimmed and with one pair of matching quotes removed:
// "'Helvetica Neue', serif" gives Helvetica Neue.
std::string cssFirstFontFamily(std::string_view list) {
    std::string_view family = trim(list.substr(0, list.find(',')));
    if (family.size() >= 2 && (family.front() == '"' || family.front() == '\'') &&
        family.back() == family.front())
        family = trim(family.substr(1, family.size() - 2));
    return std::string(family);
}

// Returns true when name is font-family, font-weight or font-style; for any other name it returns
// false and changes nothing. The name is compared as given, in lowercase, the way
// parseCssDeclarations produces it.
bool applyCssFontDeclaration(std::string_view name, std::string_view rawValue, std::string& family,
                             bool& bold, bool& italic) {
    const std::string value = lower(rawValue);
    if (name == "font-family") {
        // The family comes from the raw value, so its case is kept; an empty first family leaves
        // family as it was.
        std::string first = cssFirstFontFamily(rawValue);
        if (!first.empty()) family = std::move(first);
    } else if (name == "font-weight") {
        if (value == "bold" || value == "bolder")
            bold = true;
        else if (value == "normal" || value == "lighter")
            bold = false;
        else if (auto weight = parseCssLength(value, 0))
            bold = *weight >= 600;
    } else if (name == "font-style") {
        // Any other value, "normal" included, clears italic.
        italic = value == "italic" || value == "oblique";
    } else {
        return false;
    }
    return true;
}

}  // namespace platform::text
