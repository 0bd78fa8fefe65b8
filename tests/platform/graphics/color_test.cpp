/*
 * Tests Color: parsing hex text, building colours from byte or float channels with clamping and
 * rounding, and the named colours and greys. Most results are checked through the four bytes that
 * bytes() returns.
 */
#include "platform/graphics/color.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::graphics::Color;
using Bytes = std::array<std::uint8_t, 4>;

// Each case pairs a text with its expected red, green, blue and alpha bytes, or with nullopt where
// fromHex must refuse it. Six digits give alpha 255, eight give an explicit alpha, and three
// repeat each digit, so "#f00" gives 255, 0, 0.
TEST(ColorTest, HexTexts) {
    const struct {
        std::string text;
        std::optional<Bytes> bytes;
    } cases[] = {
        {"#bebebe", Bytes{190, 190, 190, 255}},
        {"BEBEBE", Bytes{190, 190, 190, 255}},
        {"#f00", Bytes{255, 0, 0, 255}},
        {"#00ff0080", Bytes{0, 255, 0, 128}},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#gg0000", std::nullopt},
        {"#1234567890", std::nullopt},
        {"red", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto color = Color::fromHex(c.text);
        // ASSERT ends the case before *c.bytes is read when only one side has a value.
        ASSERT_EQ(color.has_value(), c.bytes.has_value());
        if (color) {
            EXPECT_EQ(color->bytes(), *c.bytes);
        }
    }
}

TEST(ColorTest, BytesClampAndRound) {
    EXPECT_EQ(Color::fromBytes(236, 236, 236).bytes(), (Bytes{236, 236, 236, 255}));
    // Out-of-range integers clamp to 0 and 255, and the fourth argument is alpha, which defaults
    // to 255 as the line above shows.
    EXPECT_EQ(Color::fromBytes(-5, 300, 117, 0).bytes(), (Bytes{0, 255, 117, 0}));
    // Floats clamp to 0..1 and then round: 0.5 × 255 = 127.5 gives 128, and 0.95 × 255 = 242.25
    // gives 242.
    EXPECT_EQ(Color(1.5f, -0.5f, 0.5f, 0.95f).bytes(), (Bytes{255, 0, 128, 242}));
    // A NaN channel comes out as byte 0.
    EXPECT_EQ(Color(NAN, 0, 0, 1).bytes(), (Bytes{0, 0, 0, 255}));
    EXPECT_FLOAT_EQ(Color::fromBytes(117, 0, 0).r, 117.0f / 255.0f);
}

TEST(ColorTest, NamedColoursAndGreys) {
    EXPECT_EQ(Color::black(), Color(0, 0, 0, 1));
    EXPECT_EQ(Color::white(), Color(1, 1, 1, 1));
    EXPECT_EQ(Color::clear().a, 0);
    EXPECT_EQ(Color::gray(), Color::fromWhite(0.5f));
    EXPECT_EQ(Color::fromWhite(0.5f, 1), Color(0.5f, 0.5f, 0.5f, 1));
    // 170 and 85 are two thirds and one third of 255.
    EXPECT_EQ(Color::lightGray().bytes(), (Bytes{170, 170, 170, 255}));
    EXPECT_EQ(Color::darkGray().bytes(), (Bytes{85, 85, 85, 255}));
    EXPECT_EQ(Color::black().withAlpha(0), Color(0, 0, 0, 0));
}

}  // namespace
