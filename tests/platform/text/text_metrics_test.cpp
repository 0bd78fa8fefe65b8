#include "platform/text/text_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::graphics::LineBreakMode;
using platform::graphics::Size;
using namespace platform::text;

constexpr float kUnlimited = FLT_MAX;

// Helvetica 10: every character 5 points wide, lines 12 points high.
const FontMetrics kTen = FontMetrics::forFamily("Helvetica", 10, false);

std::vector<std::string> shownLines(const std::string& text, const TextLayout& layout) {
    std::vector<std::string> lines;
    for (const TextLine& line : layout.lines) {
        std::string shown = text.substr(line.begin, line.end - line.begin);
        if (line.truncated) shown += "\u2026";
        lines.push_back(shown);
    }
    return lines;
}

struct MetricsCase {
    const char* family;
    float size;
    bool bold;
    float lineHeight;
    float ascent;
    double advance;
};

TEST(FontMetricsTest, FamiliesSizesAndBold) {
    // clang-format off
    const MetricsCase cases[] = {
        {"Helvetica", 10, false, 12, 10, 5.0},  // 10 x 1.2 is exactly 12, not 13
        {"Helvetica", 17, false, 21, 17, 8.5},
        {"helvetica", 10, true, 12, 10, 5.5},
        {"Georgia", 13, false, 15, 12, 6.76},  // three lines of 13-point Georgia: 45
        {"Georgia", 14, true, 16, 13, 7.98},   // one line of 14-point bold Georgia: 16
        {"Georgia-Bold", 14, false, 16, 13, 7.98},
        {"'Times New Roman'", 20, false, 23, 18, 9.0},
        {"serif", 20, false, 23, 18, 9.0},
        {"Courier", 10, true, 12, 10, 6.0},  // bold monospace keeps its width
        {"monospace", 10, false, 12, 10, 6.0},
        {"sans-serif", 10, false, 12, 10, 5.0},
        {"Comic Sans MS", 10, false, 12, 10, 5.0},  // unknown families measure as Helvetica
        {"", 10, false, 12, 10, 5.0},
        {"Georgia", 0, false, 0, 0, 0},
        {"Georgia", -3, false, 0, 0, 0},
        {"Georgia", NAN, false, 0, 0, 0},
    };
    // clang-format on
    for (const MetricsCase& c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.size));
        const FontMetrics m = FontMetrics::forFamily(c.family, c.size, c.bold);
        EXPECT_EQ(m.lineHeight, c.lineHeight);
        EXPECT_EQ(m.ascent, c.ascent);
        EXPECT_NEAR(m.advance, c.advance, 1e-9);
        EXPECT_EQ(m.descent(), c.lineHeight - c.ascent);
    }
}

TEST(FontMetricsTest, CharacterWidths) {
    // clang-format off
    const std::pair<char32_t, int> cases[] = {
        {U'a', 1}, {U' ', 1}, {U'\t', 1}, {U'\u00A0', 1}, {U'Ж', 1}, {U'\uFFFD', 1},
        {U'\u0301', 0},      // combining acute accent
        {U'\u200D', 0},      // zero-width joiner
        {U'\u00AD', 0},      // soft hyphen
        {U'\uFE0F', 0},      // variation selector
        {U'\u0007', 0},      // a control character
        {U'中', 2},
        {U'\uFF21', 2},      // fullwidth A
        {U'\U0001F600', 2},  // emoji
    };
    // clang-format on
    for (const auto& [c, units] : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(characterWidthUnits(c), units);
    }
    EXPECT_EQ(textWidthUnits("e\u0301te\u0301\n中"), 5u);  // line breaks count nothing
    EXPECT_DOUBLE_EQ(
        textWidth("abc", kTen),
        characterWidth(U'a', kTen) + characterWidth(U'b', kTen) + characterWidth(U'c', kTen));
}

// Characters take the widths of the faces that draw them (2048 font units to the em): each
// face its own, bold wider than regular; characters outside the table keep the width units.
TEST(FontMetricsTest, WidthsOfTheFaces) {
    const FontMetrics sans = FontMetrics::forFamily("Helvetica", 10, false);
    const FontMetrics sansBold = FontMetrics::forFamily("Helvetica", 10, true);
    const FontMetrics serif = FontMetrics::forFamily("Georgia", 10, false);
    const FontMetrics mono = FontMetrics::forFamily("Courier", 10, false);
    EXPECT_EQ(sans.face, FontFace::Sans);
    EXPECT_EQ(sansBold.face, FontFace::SansBold);
    EXPECT_EQ(FontMetrics::forFamily("Times-Bold", 10, false).face, FontFace::SerifBold);
    EXPECT_EQ(mono.face, FontFace::Mono);
    // clang-format off
    const struct { const FontMetrics* font; char32_t c; double width; } cases[] = {
        {&sans, U'0', 10 * 1172 / 2048.0},       // digits
        {&sans, U' ', 10 * 585 / 2048.0},
        {&sans, U'\t', 10 * 585 / 2048.0},       // a tab is a space
        {&sansBold, U'0', 10 * 1282 / 2048.0},
        {&serif, U'&', 10 * 1640 / 2048.0},
        {&mono, U'W', 10 * 1233 / 2048.0},
        {&mono, U'Ж', 10 * 1233 / 2048.0},
        {&sans, U'\u0301', 0},                   // combining: no width
        {&sans, U'\u00AD', 0},                   // soft hyphen
        {&sans, U'中', 2 * sans.advance},         // outside the table: two units
        {&sans, U'\U0001F600', 2 * sans.advance},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.c));
        EXPECT_DOUBLE_EQ(characterWidth(c.c, *c.font), c.width);
    }
    // Bold Cyrillic is wider than regular, and a line is the sum of its characters.
    EXPECT_GT(textWidth("Маша", sansBold), textWidth("Маша", sans));
    EXPECT_DOUBLE_EQ(
        textWidth("a\tb\n", sans),
        characterWidth(U'a', sans) + characterWidth(U' ', sans) + characterWidth(U'b', sans));
}

// Wrapping in a monospace face, where every character of these texts (the no-break space and
// the ellipsis too) takes one cell: widths are given in cells.
const FontMetrics kMono = FontMetrics::forFamily("Courier", 10, false);  // 12-point lines
const double kCell = characterWidth(U'a', kMono);

struct MetricsWrapCase {
    const char* name;
    std::string text;
    float width;  // cells (0, NaN and infinity as they are)
    LineBreakMode mode;
    int numberOfLines;
    float height;
    std::vector<std::string> lines;
    Size size;  // the width in cells
};

TEST(LayoutTextTest, WrapTable) {
    using M = LineBreakMode;
    // clang-format off
    const MetricsWrapCase cases[] = {
        {"fits on one line", "hello", 20, M::WordWrap, 0, kUnlimited, {"hello"}, {5, 12}},
        {"exactly as wide as the line", "hello world", 11, M::WordWrap, 0, kUnlimited,
         {"hello world"}, {11, 12}},
        {"wraps at the word boundary", "hello world", 10, M::WordWrap, 0, kUnlimited,
         {"hello", "world"}, {5, 24}},
        {"spaces at a wrap hang", "hello   world", 10, M::WordWrap, 0, kUnlimited,
         {"hello", "world"}, {5, 24}},
        {"inner spaces count", "a  b", 20, M::WordWrap, 0, kUnlimited, {"a  b"}, {4, 12}},
        {"overlong word broken", "abcdefghijkl", 5, M::WordWrap, 0, kUnlimited,
         {"abcde", "fghij", "kl"}, {5, 36}},
        {"overlong word starts a new line", "ab abcdefghijkl", 5, M::WordWrap, 0, kUnlimited,
         {"ab", "abcde", "fghij", "kl"}, {5, 48}},
        {"line break", "a\nb", 20, M::WordWrap, 0, kUnlimited, {"a", "b"}, {1, 24}},
        {"CR LF is one line break", "a\r\nb", 20, M::WordWrap, 0, kUnlimited, {"a", "b"},
         {1, 24}},
        {"final line break adds an empty line", "a\n", 20, M::WordWrap, 0, kUnlimited,
         {"a", ""}, {1, 24}},
        {"only a line break", "\n", 20, M::WordWrap, 0, kUnlimited, {"", ""}, {0, 24}},
        {"spaces after a line break count", "x\n  y", 20, M::WordWrap, 0, kUnlimited,
         {"x", "  y"}, {3, 24}},
        {"empty text has no lines", "", 20, M::WordWrap, 0, kUnlimited, {}, {0, 0}},
        {"no-break space holds words together", "ab cd\u00A0ef", 6, M::WordWrap, 0,
         kUnlimited, {"ab", "cd\u00A0ef"}, {5, 24}},
        {"breaking space splits them", "ab cd ef", 6, M::WordWrap, 0, kUnlimited,
         {"ab cd", "ef"}, {5, 24}},
        {"combining mark stays with its letter", "e\u0301e\u0301e\u0301", 2, M::WordWrap, 0,
         kUnlimited, {"e\u0301e\u0301", "e\u0301"}, {2, 24}},
        {"character wrap breaks anywhere", "abc defgh", 6, M::CharacterWrap, 0, kUnlimited,
         {"abc de", "fgh"}, {6, 24}},
        {"zero width: a character per line", "abc", 0, M::WordWrap, 0, kUnlimited,
         {"a", "b", "c"}, {1, 36}},
        {"NaN width: a character per line", "ab", NAN, M::WordWrap, 0, kUnlimited, {"a", "b"},
         {1, 24}},
        {"infinite width never wraps", "hello world", INFINITY, M::WordWrap, 0, kUnlimited,
         {"hello world"}, {11, 12}},
        {"line limit cuts in word wrap", "one two three four", 6, M::WordWrap, 2, kUnlimited,
         {"one", "two"}, {3, 24}},
        {"line limit truncates the tail", "one two three four", 6, M::TailTruncation, 2,
         kUnlimited, {"one", "two t\u2026"}, {6, 24}},
        {"height limit truncates the tail", "one two three four", 6, M::TailTruncation, 0, 30,
         {"one", "two t\u2026"}, {6, 24}},
        {"truncation keeps a whole last paragraph", "abc\nde\nfg", 20, M::TailTruncation, 2,
         kUnlimited, {"abc", "de\u2026"}, {3, 24}},
        {"clip cuts without ellipsis", "one two three four", 6, M::Clip, 0, 30,
         {"one", "two"}, {3, 24}},
        {"height below one line still shows one", "one two", 3, M::WordWrap, 0, 5, {"one"},
         {3, 12}},
        {"tail truncation wraps with unlimited height", "one two three four", 6,
         M::TailTruncation, 0, kUnlimited, {"one", "two", "three", "four"}, {5, 48}},
    };
    // clang-format on
    for (const MetricsWrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float width = static_cast<float>(c.width * kCell);
        // The widest line rounded up to a whole point, but not past the constraint.
        float shown = static_cast<float>(std::ceil(c.size.width * kCell));
        if (width > 0 && std::isfinite(width)) shown = std::min(shown, width);
        const Size size{shown, c.size.height};
        const TextLayout layout =
            layoutText(c.text, kMono, {width, c.height}, c.mode, c.numberOfLines);
        EXPECT_EQ(shownLines(c.text, layout), c.lines);
        EXPECT_EQ(layout.size, size);
        EXPECT_EQ(sizeWithFont(c.text, kMono, {width, c.height}, c.mode, c.numberOfLines), size);
    }
}

TEST(LayoutTextTest, WidthIsRoundedUpButNotPastTheConstraint) {
    const FontMetrics georgia = FontMetrics::forFamily("Georgia", 13, false);
    const double abc = textWidth("abc", georgia);
    ASSERT_NE(abc, std::ceil(abc));
    EXPECT_EQ(sizeWithFont("abc", georgia, {100, kUnlimited}, LineBreakMode::WordWrap),
              (Size{static_cast<float>(std::ceil(abc)), 15}));
    EXPECT_EQ(sizeWithFont("abc", georgia, {static_cast<float>(abc), kUnlimited},
                           LineBreakMode::WordWrap),
              (Size{static_cast<float>(abc), 15}));
}

// Heights never shrink as the text grows or the width narrows, and tail truncation with an
// unlimited height measures like word wrap.
TEST(LayoutTextTest, AWidthMeasuredHereAndStoredAsPointsHoldsItsText) {
    // A width measured in bold Georgia 13 may be stored by a float a hair lower than it was
    // measured. Such a width must not wrap the last character.
    const auto metrics = FontMetrics::forFamily("Georgia", 13, /*bold=*/true);
    for (const char* text : {"iMaxim", "Тимур", "-\u00a0\u00a0сегодня, 05:24"}) {
        const auto width = static_cast<float>(textWidth(text, metrics));
        const auto layout = layoutText(text, metrics, {width, 1e9f}, LineBreakMode::Clip, 0);
        ASSERT_EQ(layout.lines.size(), 1u) << text;
        EXPECT_EQ(layout.lines[0].end, std::string_view(text).size()) << text;
    }
    // A whole character more still wraps.
    const double shorter = textWidth("iMaxim", metrics) - characterWidth(U'm', metrics) / 2;
    const auto narrow =
        layoutText("iMaxim", metrics, {static_cast<float>(shorter), 1e9f}, LineBreakMode::Clip, 0);
    EXPECT_EQ(narrow.lines.size(), 2u);
}

TEST(LayoutTextTest, HeightGrowsWithTextAndNarrowerWidths) {
    const std::string text =
        "Съешь же ещё этих мягких французских булок, да выпей чаю. The quick brown fox "
        "jumps over the lazy dog; supercalifragilisticexpialidocious!";
    const FontMetrics georgia = FontMetrics::forFamily("Georgia", 13, false);
    for (float width : {320.0f, 200.0f, 97.0f, 40.0f}) {
        float previous = 0;
        for (size_t length = 0; length <= text.size(); ++length) {
            // Only whole UTF-8 sequences.
            if (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                continue;
            const std::string prefix = text.substr(0, length);
            const Size wrapped =
                sizeWithFont(prefix, georgia, {width, kUnlimited}, LineBreakMode::WordWrap);
            EXPECT_GE(wrapped.height, previous) << width << " " << prefix;
            EXPECT_LE(wrapped.width, width);
            EXPECT_EQ(std::fmod(wrapped.height, georgia.lineHeight), 0);
            EXPECT_EQ(
                sizeWithFont(prefix, georgia, {width, kUnlimited}, LineBreakMode::TailTruncation),
                wrapped);
            previous = wrapped.height;
        }
    }
    float previous = 0;
    for (float width = 400; width >= 10; width -= 3) {
        const float height =
            sizeWithFont(text, georgia, {width, kUnlimited}, LineBreakMode::WordWrap).height;
        EXPECT_GE(height, previous) << width;
        previous = height;
    }
}

TEST(LayoutTextTest, IllFormedUtf8IsMeasuredNotRejected) {
    const std::string text = "ab\xFF\xC3 cd\x80";
    const TextLayout layout =
        layoutText(text, kTen, {kUnlimited, kUnlimited}, LineBreakMode::WordWrap);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_EQ(layout.size.height, 12);
    EXPECT_GT(layout.size.width, 0);
}

}  // namespace
