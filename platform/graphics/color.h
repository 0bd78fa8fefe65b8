#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::graphics {

// A colour as red, green, blue and alpha components (r, g, b, a), each 0 to 1, not
// premultiplied. Values are kept as given; drawing clamps them to 0..1. Grey colours are stored
// as equal RGB components, so a grey made from a white level equals the same grey from RGB.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}

    // A grey of the given white level (0 black, 1 white) and alpha.
    static constexpr Color fromWhite(float white, float alpha = 1) {
        return Color(white, white, white, alpha);
    }
    // Components as 0..255 integers (values outside are clamped).
    static Color fromBytes(int red, int green, int blue, int alpha = 255);
    // "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" may be left out), hex digits of either case;
    // nothing for any other text.
    static std::optional<Color> fromHex(std::string_view text);

    static constexpr Color black() { return fromWhite(0); }
    static constexpr Color white() { return fromWhite(1); }
    static constexpr Color clear() { return fromWhite(0, 0); }
    static constexpr Color gray() { return fromWhite(0.5f); }
    static constexpr Color lightGray() { return fromWhite(2.0f / 3.0f); }
    static constexpr Color darkGray() { return fromWhite(1.0f / 3.0f); }

    constexpr Color withAlpha(float alpha) const { return Color(r, g, b, alpha); }

    // The components clamped to 0..1 and rounded to 0..255: {red, green, blue, alpha}.
    std::array<std::uint8_t, 4> bytes() const;

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace platform::graphics
