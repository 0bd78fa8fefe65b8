/*
 * Converts colours between 0..1 float components, 0..255 bytes and hex text, clamping on the way
 * in and on the way out.
 */
#include "platform/graphics/color.h"

#include <algorithm>
#include <cmath>

namespace platform::graphics {

namespace {

float fromByte(int value) {
    return static_cast<float>(std::clamp(value, 0, 255)) / 255.0f;
}

std::uint8_t toByte(float value) {
    // The test is negated so that NaN, like 0 and below, maps to 0.
    if (!(value > 0)) return 0;  // also NaN
    if (value >= 1) return 255;
    // Rounds to nearest: 0.5 gives 127.5, which becomes 128.
    return static_cast<std::uint8_t>(std::lround(value * 255.0f));
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Color Color::fromBytes(int red, int green, int blue, int alpha) {
    return Color(fromByte(red), fromByte(green), fromByte(blue), fromByte(alpha));
}

std::optional<Color> Color::fromHex(std::string_view text) {
    // Only one leading '#' is dropped. The rest must be 3, 6 or 8 characters long, which also
    // keeps the loop within the eight slots of digits.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    int digits[8];
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        digits[i] = hexDigit(text[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    if (text.size() == 3) {
        // Each short digit is doubled: 'a' (10) times 17 is 170, the byte 0xAA.
        return fromBytes(digits[0] * 17, digits[1] * 17, digits[2] * 17);
    }
    int alpha = text.size() == 8 ? digits[6] * 16 + digits[7] : 255;
    return fromBytes(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3],
                     digits[4] * 16 + digits[5], alpha);
}

std::array<std::uint8_t, 4> Color::bytes() const {
    return {toByte(r), toByte(g), toByte(b), toByte(a)};
}

}  // namespace platform::graphics
