/*
 * Checks StyledTextLayout, which places the paragraphs and runs of a StyledText into lines and
 * fragments within a given width, and also the lower-level layoutInlineRuns. Most tests build text
 * with helvetica10 and lay it out. They then compare lines, fragment frames, link rects, block
 * backgrounds and total height with values derived from w() and bold(), so the expectations follow
 * the font's measured widths rather than fixed pixel counts. lineTexts turns a layout back into
 * strings, so wrap results can be written as tables of expected lines.
 */
#include "platform/text/styled_text_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using namespace platform::text;

// Helvetica 10 throughout: lines 12 high (10 above the baseline, 2 below), each character as
// wide as its face draws it.
StyledText helvetica10(const std::string& body) {
    // The body is pasted in raw inside a styled div, so it must already be HTML. Every case then
    // shares one family and size, which gives the 12-high lines the expected heights are built
    // from.
    return StyledText::fromHtml("<div style=\"font-family:Helvetica;font-size:10px\">" + body +
                                "</div>");
}

// The width of a text in Helvetica.
float w(const char* text, float size = 10, bool bold = false) {
    // Uses the same textWidth and FontMetrics the layout is checked against, so the EXPECT_EQ
    // comparisons on float frames below can hold exactly. The double width is narrowed to float
    // like the frame coordinates.
    return static_cast<float>(textWidth(text, FontMetrics::forFamily("Helvetica", size, bold)));
}
float bold(const char* text) {
    // Bold Helvetica at 10, for runs inside <b>. Bold faces are wider, so the wrap widths below
    // add bold and regular widths separately.
    return w(text, 10, true);
}

// The text of each line, fragment by fragment ("|" between fragments, "[img]" for images).
std::vector<std::string> lineTexts(const StyledText& text, const StyledTextLayout& layout) {
    std::vector<std::string> result;
    for (const LaidOutLine& line : layout.lines()) {
        std::string shown;
        // A line owns a contiguous slice of layout.fragments(), from firstFragment up to
        // firstFragment + fragmentCount, exclusive.
        for (size_t f = line.firstFragment; f < line.firstFragment + line.fragmentCount; ++f) {
            const LineFragment& fragment = layout.fragments()[f];
            if (f > line.firstFragment) shown += "|";
            // A fragment points back into the source by paragraph and run index, and begin/end are
            // offsets into that run's text. This is why lineTexts needs the same StyledText the
            // layout was built from.
            const TextRun& run = text.paragraphs()[fragment.paragraph].runs[fragment.run];
            // An image fragment has no characters of its own, so it is shown as a marker instead
            // of a slice of the run.
            shown += fragment.isImage
                         ? std::string("[img]")
                         : run.text.substr(fragment.begin, fragment.end - fragment.begin);
        }
        result.push_back(shown);
    }
    return result;
}

// A default StyledText has no paragraphs. The layout gets no lines and zero height, and linkAt
// finds nothing even at a point inside the width.
TEST(StyledTextLayoutTest, EmptyTextTakesNoRoom) {
    const StyledTextLayout layout(StyledText(), 320);
    EXPECT_EQ(layout.height(), 0);
    EXPECT_TRUE(layout.lines().empty());
    EXPECT_TRUE(layout.links().empty());
    EXPECT_EQ(layout.linkAt({1, 1}), nullptr);
}

// One row of the wrap table: HTML body, available width, expected line strings in lineTexts form,
// and total height, which is 12 per line because every row uses Helvetica 10 alone.
struct WrapCase {
    const char* name;
    std::string body;
    float width;
    std::vector<std::string> lines;
    float height;
};

// Worked rows: at width w("hello w") the second word cannot fit, so the line breaks at the space
// and gives 2 x 12 = 24. With bold("ab") + w("cd e"), the word "abcd" spans two runs and is kept
// whole, so "ef" drops. With bold("abc") + w("d"), the word "abcdef" is longer than the line and
// breaks exactly at that width. At width 0, each line holds one character.
TEST(StyledTextLayoutTest, LinesTable) {
    // clang-format off
    const WrapCase cases[] = {
        {"one line", "hello world", 320, {"hello world"}, 12},
        {"wraps at a space", "hello world", w("hello w"), {"hello", "world"}, 24},
        {"a word across runs stays whole", "<b>ab</b>cd ef", bold("ab") + w("cd e"),
         {"ab|cd", "ef"}, 24},
        {"an overlong word across runs breaks by characters", "<b>abc</b>def",
         bold("abc") + w("d"), {"abc|d", "ef"}, 24},
        {"line break", "a<br>b", 320, {"a", "b"}, 24},
        {"two line breaks make an empty line", "a<br><br>b", 320, {"a", "", "b"}, 36},
        {"a lone line break is one empty line", "<br>", 320, {""}, 12},
        {"paragraphs stack", "<p>one</p><p>two</p>", 320, {"one", "two"}, 24},
        {"zero width holds a character per line", "ab", 0, {"a", "b"}, 24},
    };
    // clang-format on
    for (const WrapCase& c : cases) {
        // Labels any failure with the row's name, since every row runs through this one loop.
        SCOPED_TRACE(c.name);
        const StyledText text = helvetica10(c.body);
        const StyledTextLayout layout(text, c.width);
        EXPECT_EQ(lineTexts(text, layout), c.lines);
        // A lone <br> still counts as one 12-high empty line, while empty text gets no lines at
        // all.
        EXPECT_EQ(layout.height(), c.height);
    }
}

// A 20px run raises the whole line to 24, with its baseline at 19. The 10px runs keep their
// 12-high frames and are moved down so their own baselines meet the shared one.
TEST(StyledTextLayoutTest, FragmentsSitOnTheBaselineAtTheirOwnSize) {
    const StyledText text =
        helvetica10("ab<font style=\"font-size:20px\">CD</font>e");  // 20px: line 24, ascent 19
    const StyledTextLayout layout(text, 320);
    ASSERT_EQ(layout.lines().size(), 1u);
    const LaidOutLine& line = layout.lines()[0];
    const float ab = w("ab"), cd = w("CD", 20), e = w("e");
    EXPECT_EQ(line.frame, (Rect{0, 0, ab + cd + e, 24}));  // 19 above the baseline, 5 below
    EXPECT_EQ(line.baseline, 19);
    ASSERT_EQ(line.fragmentCount, 3u);
    // y 9 is the line baseline 19 minus the Helvetica 10 ascent of 10. The 20px fragment in the
    // middle starts at the line top, 0.
    EXPECT_EQ(layout.fragments()[0].frame, (Rect{0, 9, ab, 12}));
    EXPECT_EQ(layout.fragments()[1].frame, (Rect{ab, 0, cd, 24}));
    EXPECT_EQ(layout.fragments()[2].frame, (Rect{ab + cd, 9, e, 12}));
    EXPECT_EQ(layout.height(), 24);
}

TEST(StyledTextLayoutTest, LinkWrappingToTwoLinesHasTwoRects) {
    // "see the long" fills the first line; the link goes on with "link text" on the second;
    // "here" follows on the third.
    const StyledText text =
        helvetica10("see <a href=\"http://example.com/t?id=42\">the long link text</a> here");
    // The width is exactly w("see the long"), so those words fill the first line. The link run is
    // split into one fragment per line, and its LinkArea gets one rect per line.
    const StyledTextLayout layout(text, w("see the long"));
    EXPECT_EQ(lineTexts(text, layout),
              (std::vector<std::string>{"see |the long", "link text", "here"}));
    ASSERT_EQ(layout.links().size(), 1u);
    const LinkArea& link = layout.links()[0];
    EXPECT_EQ(link.url, "http://example.com/t?id=42");
    const float see = w("see "), linkText = w("link text");
    // The first rect starts after "see " at y 0. The second starts at x 0 one line down, at y 12.
    EXPECT_EQ(link.rects, (std::vector<Rect>{{see, 0, w("the long"), 12}, {0, 12, linkText, 12}}));

    EXPECT_EQ(layout.linkAt({see, 0}), &link);  // the left and top edges are in
    // y 23 is the last row inside the second rect, which spans y 12 up to 24, exclusive.
    EXPECT_EQ(layout.linkAt({linkText - 1, 23}), &link);
    EXPECT_EQ(layout.linkAt({linkText, 12}), nullptr);  // the right edge is out
    EXPECT_EQ(layout.linkAt({10, 5}), nullptr);         // "see"
    EXPECT_EQ(layout.linkAt({5, 30}), nullptr);         // "here"
}

// The first link covers two runs, plain "one " and bold "two", yet yields a single rect of their
// combined width. The space between the two links belongs to neither link.
TEST(StyledTextLayoutTest, LinksKeepTheirOwnAreas) {
    // Two links, one of them styled in parts; the bold part belongs to its link.
    const StyledText text =
        helvetica10("<a href=\"http://a/\">one <b>two</b></a> <a href=\"http://b/\">three</a>");
    const StyledTextLayout layout(text, 320);
    ASSERT_EQ(layout.links().size(), 2u);
    EXPECT_EQ(layout.links()[0].url, "http://a/");
    const float first = w("one ") + bold("two");
    EXPECT_EQ(layout.links()[0].rects, (std::vector<Rect>{{0, 0, first, 12}}));
    EXPECT_EQ(layout.links()[1].url, "http://b/");
    // The second rect starts after the first link and the unlinked space: x = first + w(" ").
    EXPECT_EQ(layout.links()[1].rects, (std::vector<Rect>{{first + w(" "), 0, w("three"), 12}}));
    // One point into the second rect returns the second link, so linkAt tells neighbouring links
    // apart by their rects.
    EXPECT_EQ(layout.linkAt({first + w(" ") + 1, 5})->url, "http://b/");
}

TEST(StyledTextLayoutTest, BlockBackgroundCoversItsParagraphs) {
    const StyledText text = helvetica10(
        "before<div style=\"background-color:#eee;margin:5px 20px;padding:3px 4px\">"
        "<p>first</p><p>second</p></div>after");
    // margin:5px 20px gives 5 above and below and 20 at the sides. padding:3px 4px gives 3 above
    // and below and 4 at the sides.
    const StyledTextLayout layout(text, 200);
    // before: 0-12; margin 5; padding 3; first 20-32; second 32-44; padding 3; margin 5.
    ASSERT_EQ(layout.blockBackgrounds().size(), 1u);
    const BlockBackground& block = layout.blockBackgrounds()[0];
    EXPECT_EQ(block.color, (Rgba{0xee, 0xee, 0xee, 255}));
    // The background covers the padding but not the margin. x is 20, width is 200 - 2 x 20 = 160,
    // y is 12 for "before" plus 5 of margin = 17, and height is 3 + 24 + 3 = 30.
    EXPECT_EQ(block.frame, (Rect{20, 17, 160, 30}));
    ASSERT_EQ(layout.lines().size(), 4u);
    // Text starts inside the padding: x = 20 + 4 = 24 and y = 17 + 3 = 20.
    EXPECT_EQ(layout.lines()[1].frame, (Rect{24, 20, w("first"), 12}));
    EXPECT_EQ(layout.lines()[2].frame, (Rect{24, 32, w("second"), 12}));
    // "after" starts at 44 + 3 of padding + 5 of margin = 52, so the total height is 52 + 12 = 64.
    EXPECT_EQ(layout.lines()[3].frame.origin.y, 52);
    EXPECT_EQ(layout.height(), 64);
}

TEST(StyledTextLayoutTest, NestedBackgroundsOuterFirstAndTextWrapsInsideThePadding) {
    const StyledText text = helvetica10(
        "<div style=\"background:#111;padding:10px\">aaaa bbbb"
        "<div style=\"background-color:#222;padding-left:20px\">cccc dddd</div></div>");
    // Width 70 less 10 of padding on each side leaves 50 for the outer content. The inner block's
    // padding-left:20 leaves 30 for its own.
    const StyledTextLayout layout(text, 70);
    // Outer content: 50 wide ("aaaa bbbb" fits), inner content: 30 ("cccc dddd" does not).
    EXPECT_EQ(lineTexts(text, layout), (std::vector<std::string>{"aaaa bbbb", "cccc", "dddd"}));
    ASSERT_EQ(layout.blockBackgrounds().size(), 2u);
    // Backgrounds come outer first, so the darker inner block can be painted over it.
    EXPECT_EQ(layout.blockBackgrounds()[0].color, (Rgba{0x11, 0x11, 0x11, 255}));
    // The outer frame is 10 + 12 ("aaaa bbbb") + 24 (two inner lines) + 10 = 56 high.
    EXPECT_EQ(layout.blockBackgrounds()[0].frame, (Rect{0, 0, 70, 56}));
    // The inner frame sits inside the outer padding: x 10, and y 10 + 12 = 22. It is 50 wide, the
    // outer content width, because padding-left only moves its text.
    EXPECT_EQ(layout.blockBackgrounds()[1].frame, (Rect{10, 22, 50, 24}));
    // The inner text starts at the outer padding 10 plus the inner padding-left 20.
    EXPECT_EQ(layout.lines()[1].frame.origin.x, 30);
}

// attributes are pasted into the <img> tag. natural is what the imageSize callback returns, with
// nullopt meaning the size is unknown. expected is the resulting fragment size.
struct LayoutImageCase {
    const char* name;
    std::string attributes;
    std::optional<Size> natural;
    Size expected;
};

// Worked rows: width 13 with a natural 26 x 20 gives height 13 x 20 / 26 = 10. With nothing given
// and nothing known, the image is a square one line high, 12 x 12. A percentage width is ignored,
// so the natural size is used.
TEST(StyledTextLayoutTest, ImageSizes) {
    // clang-format off
    const LayoutImageCase cases[] = {
        {"both sides given", "width='30' height='20'", Size{100, 100}, {30, 20}},
        {"width given, height by the aspect", "width='13px'", Size{26, 20}, {13, 10}},
        {"height given, width by the aspect", "height='10'", Size{26, 20}, {13, 10}},
        {"width given, nothing known: square", "width='13px'", std::nullopt, {13, 13}},
        {"nothing given: natural size", "", Size{15, 17}, {15, 17}},
        {"nothing known: a line-high square", "", std::nullopt, {12, 12}},
        {"relative width is unknown", "width='50%'", Size{15, 17}, {15, 17}},
    };
    // clang-format on
    for (const LayoutImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        StyledTextLayoutOptions options;
        // Records each source the layout asks about. The final loop checks only the recorded
        // values and does not require the callback to be called.
        options.imageSize = [&](const std::string& source) {
            asked.push_back(source);
            return c.natural;
        };
        const StyledText text =
            helvetica10("<img " + c.attributes + " src=\"file:///app/icon_smile.gif\">");
        const StyledTextLayout layout(text, 320, options);
        ASSERT_EQ(layout.fragments().size(), 1u);
        const LineFragment& image = layout.fragments()[0];
        EXPECT_TRUE(image.isImage);
        EXPECT_EQ(image.frame.size, c.expected);
        // The image stands on the baseline; the font's descent stays below it.
        EXPECT_EQ(image.frame.origin.y, 0);
        // The image top is at line top 0 and its bottom is on the baseline, so the height is the
        // image plus the descent of 2, e.g. 12 + 2 = 14 for the square.
        EXPECT_EQ(layout.height(), c.expected.height + 2);
        for (const std::string& source : asked) EXPECT_EQ(source, "file:///app/icon_smile.gif");
    }
}

TEST(StyledTextLayoutTest, ImagesWrapLikeWords) {
    StyledTextLayoutOptions options;
    // Every image measures 13 x 13, whatever its source.
    options.imageSize = [](const std::string&) { return Size{13, 13}; };
    const StyledText text = helvetica10("abcd<img src=\"s.gif\">ef");
    const StyledTextLayout layout(text, 30, options);
    // "abcd" and the image (13) are wider than 30: the image starts the next line, "ef"
    // follows it.
    ASSERT_GT(w("abcd") + 13, 30);
    EXPECT_EQ(lineTexts(text, layout), (std::vector<std::string>{"abcd", "[img]|ef"}));
    // The second line starts at y 12 under "abcd". It is as high as the image plus the descent, 13
    // + 2 = 15, and as wide as the image plus "ef".
    EXPECT_EQ(layout.lines()[1].frame, (Rect{0, 12, 13 + w("ef"), 15}));
}

// The comment list measures each comment at every width it may show; a narrower width never
// gives a shorter comment.
TEST(StyledTextLayoutTest, CommentHeightsGrowAsTheWidthShrinks) {
    // A bold author, a grey date, a padded quote with a background, a link and one long unbroken
    // word: narrowing the width exercises padding, run splitting and character breaking together.
    const StyledText comment = StyledText::fromHtml(
        "        <div style=\"font-family:Georgia;font-size:13px;padding:0px 0px 0px 0px;\">"
        "        <div><b>Vasya</b>&nbsp;&nbsp;<font style=\"font-size:13px;color:DarkGray;\">"
        "-&nbsp;&nbsp;today, 12:30</font></div>        <div><div style=\"padding-left:20px;"
        "padding-right:20px;background-color:#eee\">Quote: <i>it was good</i></div>Agreed, "
        "see <a href=\"http://example.com/forum/showthread.php?t=42\">this thread</a> for "
        "the whole story and a very_long_word_without_any_spaces_in_it.</div>        </div>");
    float previous = 0;
    // Widths go from widest to narrowest, so each height must be at least the one before.
    for (float width : {1024.0f, 768.0f, 480.0f, 320.0f, 120.0f}) {
        const StyledTextLayout layout(comment, width);
        EXPECT_GE(layout.height(), previous) << width;
        EXPECT_EQ(layout.links().size(), 1u);
        // Links and backgrounds stay single entries at every width, even when their text spans
        // several lines; only their rects multiply.
        EXPECT_EQ(layout.blockBackgrounds().size(), 1u);
        for (const LaidOutLine& line : layout.lines())
            EXPECT_LE(line.frame.origin.x + line.frame.size.width, width + 0.01f) << width;
        previous = layout.height();
    }
}

TEST(StyledTextLayoutTest, InlineRunsHonourLineHeightStrutAndNoWrap) {
    // A run built by hand, without HTML, so the inline layout is checked on its own.
    std::vector<TextRun> runs(1);
    runs[0].text = "aaa bbb";
    runs[0].fontFamily = "Helvetica";
    runs[0].fontSize = 10;

    std::vector<LaidOutLine> lines;
    std::vector<LineFragment> fragments;
    InlineLayoutParams params;
    params.x = 8;
    params.y = 100;
    params.width = 20;
    params.lineHeight = 20;  // 4 more than the font: 4 above, 4 below
    // layoutInlineRuns returns the bottom y: 100 + 2 lines x 20 = 140. The 20-wide box is too
    // narrow for both words.
    EXPECT_EQ(layoutInlineRuns(runs, params, {}, lines, fragments), 140);
    ASSERT_EQ(lines.size(), 2u);
    // The line frame starts at params.x and params.y and has the full line height 20.
    EXPECT_EQ(lines[0].frame, (Rect{8, 100, w("aaa"), 20}));
    // The baseline is 100 + 4 (half the extra height) + 10 (ascent) = 114.
    EXPECT_EQ(lines[0].baseline, 114);

    lines.clear();
    fragments.clear();
    params.lineHeight.reset();
    params.strut = FontMetrics::forFamily("Helvetica", 20, false);  // 19 above, 5 below
    params.wrap = false;
    // With wrapping off there is one line. The strut gives it height 24 although the run is 10px,
    // so the bottom is 100 + 24 = 124.
    EXPECT_EQ(layoutInlineRuns(runs, params, {}, lines, fragments), 124);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].frame.size.width, w("aaa bbb"));

    lines.clear();
    // With no runs there are no lines, and the returned bottom is the starting y, 100.
    EXPECT_EQ(layoutInlineRuns({}, params, {}, lines, fragments), 100);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
