/*
 * Checks the CSS value readers against tables of inputs and expected results: colours, inline
 * style declaration lists, and lengths in pixels. In each table, std::nullopt marks input the
 * reader must reject, and the failing text is streamed into the assertion message so a broken row
 * names itself.
 */
#include "platform/text/css_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace platform::text;

struct ColorCase {
    std::string text;
    std::optional<Rgba> color;
};

TEST(CssValuesTest, ReadsColours) {
    // Each hex digit is doubled, so the alpha digit in #f008 becomes 0x88 = 136. Fractional and
    // percentage alpha scale by 255 and round: 0.5 gives 127.5, so 128, and 25% gives 63.75, so
    // 64. Channels outside 0 to 255 are clamped: 300 becomes 255 and -5 becomes 0.
    const ColorCase cases[] = {
        {"DarkGray", Rgba{169, 169, 169, 255}},
        {"darkgrey", Rgba{169, 169, 169, 255}},
        {" Gray ", Rgba{128, 128, 128, 255}},  // CSS grey, not the lighter X11 one
        {"rebeccapurple", Rgba{102, 51, 153, 255}},
        {"yellowgreen", Rgba{154, 205, 50, 255}},
        {"aliceblue", Rgba{240, 248, 255, 255}},
        {"transparent", Rgba{0, 0, 0, 0}},
        {"#eee", Rgba{238, 238, 238, 255}},
        {"#BeBeBe", Rgba{190, 190, 190, 255}},
        {"#f008", Rgba{255, 0, 0, 136}},
        {"#12345678", Rgba{0x12, 0x34, 0x56, 0x78}},
        {"rgb(1, 2, 3)", Rgba{1, 2, 3, 255}},
        {"RGBA(255,0,0,0.5)", Rgba{255, 0, 0, 128}},
        {"rgb(100%, 0%, 50%)", Rgba{255, 0, 128, 255}},
        {"rgb(300 -5 10 / 25%)", Rgba{255, 0, 10, 64}},
        {"#12", std::nullopt},
        {"#ggg", std::nullopt},
        {"notacolor", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCssColor(c.text), c.color) << c.text;
}

TEST(CssValuesTest, ReadsDeclarations) {
    const auto declarations = parseCssDeclarations(
        "font-family:Georgia;Font-Size: 13px ;padding:0px 20px 0px 20px;color:red !important;"
        "background:url('a;b.png') #fff; ; :x; novalue; font-family:\"A;B\"");
    // The text holds nine semicolon-separated pieces, and only six survive. The blank piece, the
    // nameless ":x" and the colon-less "novalue" are dropped. Semicolons inside url('...') and
    // double quotes do not split a declaration.
    ASSERT_EQ(declarations.size(), 6u);
    // Names come back lower-cased and values trimmed, with "!important" removed. The repeated
    // font-family is kept as a separate entry, in source order.
    const std::pair<std::string, std::string> expected[] = {
        {"font-family", "Georgia"},
        {"font-size", "13px"},
        {"padding", "0px 20px 0px 20px"},
        {"color", "red"},
        {"background", "url('a;b.png') #fff"},
        {"font-family", "\"A;B\""},
    };
    for (size_t i = 0; i < declarations.size(); ++i) {
        EXPECT_EQ(declarations[i].name, expected[i].first);
        EXPECT_EQ(declarations[i].value, expected[i].second);
    }
    EXPECT_TRUE(parseCssDeclarations("").empty());
}

struct LengthCase {
    std::string text;
    std::optional<double> px;
};

TEST(CssValuesTest, ReadsLengths) {
    // The base of 10 passed below sets the scale: 1.5em and 150% both give 15, and 2rem gives 20.
    // Points convert at 4/3 pixel each, so 12pt gives 16, and a bare number counts as pixels.
    // Keywords, vw and a unit with no number give no value.
    const LengthCase cases[] = {
        {"13px", 13},           {"13", 13},           {" 0 ", 0},
        {"1.5em", 15},          {"150%", 15},         {"2rem", 20},
        {"12pt", 16},           {"-4px", -4},         {"auto", std::nullopt},
        {"13vw", std::nullopt}, {"px", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCssLength(c.text, 10), c.px) << c.text;
}

}  // namespace
