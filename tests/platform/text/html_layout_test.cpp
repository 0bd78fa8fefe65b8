/*
 * Tests HtmlLayout by building a layout from an HTML string and optional HtmlLayoutOptions,
 * calling layout(width), and then reading contentHeight, offsetTopOfElement or pieces. The helpers
 * articlePage and articleText build a reader-style article page. heightOf and piecesOf wrap the
 * construct, lay out and read sequence, and piecesOf puts the body in a margin-free Helvetica 10
 * page. Most tests are tables of cases whose expected heights or left edges are worked out by hand
 * from line heights, character widths, collapsed margins and widths capped by max-width. The
 * imageSize option is a callback that returns a decoded size for an image source, or nullopt when
 * there is none.
 */
#include "platform/text/html_layout.h"

#include "platform/text/text_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::graphics::Size;
using namespace platform::text;

// An article page as the reader renders it: the style sheet with the text size filled in, the
// title, author and date blocks, then the article's own HTML.
std::string articlePage(int textSize, const std::string& text) {
    // The text size goes only into the body rule, while the title, author and date classes keep
    // fixed sizes, so only the article text and its paragraphs scale with textSize.
    const std::string css =
        "html {-webkit-text-size-adjust: none; }"
        "body {font-size:" +
        std::to_string(textSize) +
        "px; font-family:Georgia; text-align:left; padding:0px 0px 0px 0px; "
        "word-wrap:break-word; overflow:hidden; }"
        "code {text-align:left; }"
        "img {max-width:300px; display:block; margin-left:auto; margin-right:auto; "
        "margin-top:5px; }"
        "iframe {max-width:300px; display:block; margin-left:auto; margin-right:auto; }"
        ".title {font-size:16px; font-weight:bold; text-align:left; }"
        ".author {font-size:10px; font-family:Helvetica; color:#626262; "
        "padding:4px 0px 0px 0px; }"
        ".date {font-size:10px; font-family:Helvetica; color:#626262; "
        "padding:0px 0px 4px 0px; }";
    // The article's HTML follows the three header blocks, so any height or offset measured on the
    // page includes the wrapped title line, the author line and the date line.
    return "<html><head><style type=\"text/css\">" + css +
           "</style></head><body><div class=\"title\">A title long enough to wrap on a phone "
           "screen</div><div class=\"author\">Author</div><div class=\"date\">Today</div>" +
           text + "</body></html>";
}

// Each paragraph carries its index, and the image goes after paragraphs 0, 3, 6 and so on, so six
// paragraphs get two images (after 0 and 3) and one paragraph gets one.
std::string articleText(int paragraphs, const std::string& image = "") {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
        text += "<p>Paragraph " + std::to_string(i) +
                ": the new phone is thinner and lighter than the last one, and its battery "
                "lasts a whole day of reading the news.</p>";
        if (!image.empty() && i % 3 == 0) text += image;
    }
    return text;
}

// A fresh layout is built on each call, so no state carries over between two measurements, and the
// options are moved into it.
float heightOf(const std::string& html, float width, HtmlLayoutOptions options = {}) {
    HtmlLayout layout(html, std::move(options));
    layout.layout(width);
    return layout.contentHeight();
}

// Both the empty string and two NUL bytes must lay out to nothing, leaving no height and no
// element to find.
TEST(HtmlLayoutTest, EmptyOrUnreadableDocumentIsZeroHigh) {
    for (const std::string& html : {std::string(), std::string("\0\0", 2)}) {
        HtmlLayout layout(html);
        layout.layout(320);
        EXPECT_EQ(layout.contentHeight(), 0);
        EXPECT_EQ(layout.offsetTopOfElement("separator"), std::nullopt);
    }
    // A default-constructed layout that is never laid out still answers both queries, even through
    // a const reference.
    const HtmlLayout never;
    EXPECT_EQ(never.contentHeight(), 0);
    EXPECT_EQ(never.offsetTopOfElement("x"), std::nullopt);
}

// One table row: the name is shown by SCOPED_TRACE, the body goes inside body, and the height is
// the expected contentHeight.
struct HeightCase {
    const char* name;
    std::string body;
    float height;
};

// Helvetica 10 (lines of 12, characters of 5) at a width of 100, body without margins unless
// the case gives some.
TEST(HtmlLayoutTest, BlockModelTable) {
    // clang-format off
    const HeightCase cases[] = {
        {"one line", "<div>aaa</div>", 12},
        {"wrapped lines", "<div>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii</div>", 36},
        {"sibling margins collapse", "<p style=margin:6px>a</p><p style=margin:10px>b</p>",
         6 + 12 + 10 + 12 + 10},
        {"first and last child margins collapse with the parent's",
         "<div style=margin:4px><p style=margin:6px>a</p></div>", 6 + 12 + 6},
        {"padding keeps the child's margins in",
         "<div style=\"padding:5px 0\"><p style=margin:6px>a</p></div>", 5 + 6 + 12 + 6 + 5},
        {"an empty block's margins collapse through it",
         "<div>a</div><div style=margin:7px></div><div>b</div>", 12 + 7 + 12},
        {"negative margins pull up", "<div>a</div><div style=margin-top:-4px>b</div>", 20},
        {"percent padding of the containing width", "<div style=padding-top:10%>a</div>",
         10 + 12},
        {"em margins at the element's own size",
         "<div style=\"font-size:20px;margin:1em 0\">a</div>", 20 + 24 + 20},
        {"whitespace between blocks adds nothing", "<div>a</div>\n   \n<div>b</div>", 24},
        {"line break", "a<br>b", 24},
        {"a final line break only ends the line", "a<br>", 12},
        {"two line breaks make an empty line", "a<br><br>b", 36},
        {"a lone line break is one line", "<div><br></div>", 12},
        {"inline padding and margin are ignored", "<span style=padding:20px>a</span>", 12},
        {"display none takes nothing", "<div>a</div><div style=display:none>b</div>", 12},
        {"hidden inline text takes nothing", "a<span style=display:none><br>b</span>", 12},
        {"display block on an inline element", "<span style=display:block>a</span>b", 24},
        {"hr is a 2-point block with its margins", "<div>a</div><hr><div>b</div>",
         12 + 5 + 2 + 5 + 12},
        {"pre keeps lines and does not wrap",
         "<pre style=margin:0>aaaa bbbb cccc dddd eeee ffff\nx\n</pre>", 24},
        {"pre-wrap keeps spaces and wraps",
         "<div style=white-space:pre-wrap>a" + std::string(40, ' ') + "b</div>", 24},
        {"line-height in px",
         "<div style=line-height:30px>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii</div>",
         90},
        {"unitless line-height follows the font size",
         "<div style=line-height:1.5><span style=font-size:20px>a</span></div>", 30},
        {"percent line-height", "<div style=line-height:200%>a</div>", 20},
        {"the block's font is the strut", "<div style=font-size:20px><small>a</small></div>",
         24},
        {"max-width narrows a block",
         "<div style=max-width:50px>aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii</div>", 60},
        {"table cells stack", "<table><tr><td>a</td><td>b</td></tr></table>", 24},
    };
    // clang-format on
    for (const HeightCase& c : cases) {
        // For example, "wrapped lines" at 5 points a character fits "aaaa bbbb cccc dddd" (95) on
        // a line but not a fifth word (120), so nine words take lines of 4, 4 and 1 words, which
        // is 36. With max-width:50 only two words fit (45), so the same text takes five lines,
        // which is 60.
        SCOPED_TRACE(c.name);
        // The body rule zeroes the body margin, so each expected height counts only the case's own
        // boxes and lines.
        const std::string html =
            "<html><head><style>body{margin:0;font-family:Helvetica;font-size:10px}</style>"
            "</head><body>" +
            c.body + "</body></html>";
        // Collapsed margins in these cases follow the larger margin: "sibling margins collapse" is
        // 6 + 12 + max(6, 10) + 12 + 10 = 50.
        EXPECT_FLOAT_EQ(heightOf(html, 100), c.height);
    }
}

// Each case is one line, so the expected height is the line of the font size that wins, for
// example 20 gives 24, 30 gives 36, 10 gives 12 and 40 gives 48. The 50px rules are selectors the
// cascade must skip, and one of them sits inside a CSS comment, so any of them applying would make
// the ignored case taller than 24.
TEST(HtmlLayoutTest, StyleSheetSelectorsAndCascade) {
    const std::string css =
        "body{margin:0;font-family:Helvetica} p{margin:0;font-size:20px}"
        ".big{font-size:30px} #small{font-size:10px} p.huge{font-size:40px}"
        "div p{font-size:50px} p:first-child{font-size:50px} p[lang]{font-size:50px}"
        "@media screen { p { font-size:50px } } /* p{font-size:50px} */"
        "h1, .twelve {font-size:12px}";
    // clang-format off
    const HeightCase cases[] = {
        {"tag", "<p>a</p>", 24},
        {"class beats tag", "<p class=big>a</p>", 36},
        {"id beats class", "<p class=big id=small>a</p>", 12},
        {"tag and class beat class", "<p class=\"big huge\">a</p>", 48},
        {"style attribute beats id", "<p id=small style=font-size:20px>a</p>", 24},
        {"descendant, pseudo-class, attribute and @media rules are ignored",
         "<div><p lang=ru>a</p></div>", 24},
        {"selector list", "<div class=twelve>a</div>", 15},
        {"default heading style under author rules",
         "<h1 style=\"margin:0\">a</h1>", 15},  // 12px from the list, still bold
        {"classes are matched whole", "<p class=bigger>a</p>", 24},
    };
    // clang-format on
    for (const HeightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same style sheet goes into every case, so only the body decides which rules match.
        const std::string html =
            "<html><head><style>" + css + "</style></head><body>" + c.body + "</body></html>";
        // A width of 1000 keeps every case on a single line.
        EXPECT_FLOAT_EQ(heightOf(html, 1000), c.height);
    }
}

TEST(HtmlLayoutTest, DefaultStylesLikeABrowser) {
    // Times 16 (lines of 19) with the body's 8-point margin; a paragraph's 16-point margins
    // collapse with it.
    EXPECT_FLOAT_EQ(heightOf("<p>a</p>", 1000), 16 + 19 + 16);
    // (Without a body tag the parser would wrap the bare text in a paragraph.)
    EXPECT_FLOAT_EQ(heightOf("<body>a</body>", 1000), 8 + 19 + 8);
    // h1: 32 points bold, margins of 0.67em.
    EXPECT_FLOAT_EQ(heightOf("<h1>a</h1>", 1000), 21.44f + 37 + 21.44f);

    // Only the default font size changes: the body's line grows from 19 to 23 while its 8-point
    // margins stay the same.
    HtmlLayoutOptions larger;
    larger.defaultFontSize = 20;
    EXPECT_FLOAT_EQ(heightOf("<body>a</body>", 1000, larger), 8 + 23 + 8);
}

// Helvetica 10 (characters of 5 points) at a width of 100, body without margins.
std::vector<HtmlLayout::Piece> piecesOf(const std::string& body, float width = 100) {
    // Paragraph margins are zeroed as well, so a piece's position depends only on alignment, auto
    // margins and padding.
    HtmlLayout layout(
        "<html><head><style>body{margin:0;font-family:Helvetica;font-size:10px}"
        "p{margin:0}</style></head><body>" +
        body + "</body></html>");
    layout.layout(width);
    return layout.pieces();
}

// The width of a text in the pages' Helvetica 10.
float helveticaWidth(const std::string& text) {
    // The expected positions are built from the same text measurement the layout uses, so they
    // follow any change in glyph widths rather than hard-coding them.
    return static_cast<float>(textWidth(text, FontMetrics::forFamily("Helvetica", 10, false)));
}

// Only the first piece's left edge is checked. The inline image case is a 30-wide image centred in
// 100, which gives 35, and the last case is a line exactly as wide as the layout, which leaves no
// room to centre it and so gives 0.
TEST(HtmlLayoutTest, LinesSitWhereTextAlignSays) {
    const float abcd = helveticaWidth("abcd");
    const std::string twenty(20, 'a');
    struct Case {
        const char* what;
        std::string body;
        float left;
        // Layout width for the case, 100 unless the case gives another.
        float width = 100;
    } cases[] = {
        {"left by default", "<div>abcd</div>", 0},
        {"the center element", "<center>abcd</center>", (100 - abcd) / 2},
        {"centred", "<div style=\"text-align:center\">abcd</div>", (100 - abcd) / 2},
        {"right", "<div style=\"text-align:right\">abcd</div>", 100 - abcd},
        {"justified text is set flush left", "<div style=\"text-align:justify\">abcd</div>", 0},
        {"inherited by inner blocks", "<div style=\"text-align:right\"><p>abcd</p></div>",
         100 - abcd},
        {"undone inside", "<center><p style=\"text-align:left\">abcd</p></center>", 0},
        {"an inline image", "<center><img width=\"30\" height=\"10\" src=\"x\"></center>", 35},
        {"a line as wide as the width", "<center>" + twenty + "</center>", 0,
         helveticaWidth(twenty)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = piecesOf(c.body, c.width);
        ASSERT_FALSE(pieces.empty());
        // A case that produces no pieces stops at the ASSERT above, so indexing the first piece
        // here always has an element.
        EXPECT_FLOAT_EQ(pieces[0].frame.minX(), c.left);
    }
}

TEST(HtmlLayoutTest, EachLineOfAParagraphIsAlignedOnItsOwn) {
    // "aaaa" and "bbbbbbbbbb" on two lines 10 wider than the second; the space where it wraps
    // hangs.
    const float width = helveticaWidth("bbbbbbbbbb") + 10;
    const auto pieces = piecesOf("<center>aaaa bbbbbbbbbb</center>", width);
    ASSERT_EQ(pieces.size(), 2u);
    // The first line is centred on "aaaa" alone, because the space where the text wraps is not
    // counted in its width.
    EXPECT_FLOAT_EQ(pieces[0].frame.minX(), (width - helveticaWidth("aaaa")) / 2);
    // The second line leaves 10 points spare (width minus the b's), so centring puts it at 10 / 2
    // = 5.
    EXPECT_FLOAT_EQ(pieces[1].frame.minX(), 5);
    EXPECT_GT(pieces[1].frame.minY(), pieces[0].frame.minY());
}

TEST(HtmlLayoutTest, TextTakesItsColour) {
    const auto pieces = piecesOf(
        "<div style=\"color:gray\">a <b>b</b> <span "
        "style=\"color:#ff0000\">c</span></div><p>d</p>");
    std::map<std::string, Rgba> colours;
    // The map is keyed on each piece's text, so the expected keys show where pieces split: "a "
    // keeps its trailing space, and "b" and "c" are pieces of their own because their style
    // differs.
    for (const auto& piece : pieces) colours[piece.text] = piece.color;
    const Rgba gray{128, 128, 128, 255}, red{255, 0, 0, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(colours["a "], gray);
    EXPECT_EQ(colours["b"], gray) << "inherited";
    EXPECT_EQ(colours["c"], red);
    // "d" sits in a separate paragraph with no colour rule, so it falls back to black.
    EXPECT_EQ(colours["d"], black);
}

TEST(HtmlLayoutTest, LinksLookAsInABrowserUnlessThePageSaysOtherwise) {
    const Rgba blue{0, 0, 238, 255}, black{0, 0, 0, 255}, red{255, 0, 0, 255},
        green{0, 128, 0, 255};
    struct Case {
        const char* what;
        std::string css;
        std::string body;
        Rgba color;
        bool underline;
    } cases[] = {
        {"a link", "", "<a href=\"x\">go</a>", blue, true},
        {"text inside a link", "", "<a href=\"x\"><span>go</span></a>", blue, true},
        {"an anchor without an address", "", "<a name=\"x\">go</a>", black, false},
        {"the page's colour and decoration win", "a {color:red; text-decoration:none}",
         "<a href=\"x\">go</a>", red, false},
        {"the page's :link rule", "a:link {color:green}", "<a href=\"x\">go</a>", green, true},
        {"a rule for hovering is not for a still page", "a:hover {color:red}",
         "<a href=\"x\">go</a>", blue, true},
        {"an underline reaches into the text inside", "",
         "<a href=\"x\"><span style=\"text-decoration:none\">go</span></a>", blue, true},
        {"underlined text that is no link", "",
         "<span style=\"text-decoration:underline\">go</span>", black, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HtmlLayout layout("<html><head><style>" + c.css + "</style></head><body>before " + c.body +
                          " after</body></html>");
        layout.layout(320);
        const auto& pieces = layout.pieces();
        // The check uses the first piece whose text contains "go", which may be a run merged with
        // the text around it.
        const auto go = std::find_if(pieces.begin(), pieces.end(), [](const auto& piece) {
            return piece.text.find("go") != std::string::npos;
        });
        ASSERT_NE(go, pieces.end());
        EXPECT_EQ(go->color, c.color);
        EXPECT_EQ(go->underline, c.underline);
        // When "go" shares a run with the text around it, there is no separate piece to position,
        // so only colour and underline are checked.
        if (go->text != "go") continue;  // one run with the text around it
        // The first piece is the text before the link, and the body starts with "before ".
        EXPECT_FALSE(pieces.front().underline) << "the text before stays plain";
        // No room of its own before it: it starts where the text before (with its space) ends.
        EXPECT_FLOAT_EQ(go->frame.minX(), (go - 1)->frame.maxX());
    }
}

// Six sizes from 12 to 22 at phone width must each give a strictly taller page than the one
// before.
TEST(HtmlLayoutTest, ContentHeightGrowsWithTheFontSize) {
    float previous = 0;
    for (int size = 12; size <= 22; size += 2) {
        const float height = heightOf(articlePage(size, articleText(5)), 320);
        EXPECT_GT(height, previous) << size;
        previous = height;
    }
}

// Laying out the same object again at another width must recompute everything. Returning to 320
// must give back exactly the first results, which are compared without tolerance, so nothing from
// the 768 pass may linger.
TEST(HtmlLayoutTest, ReLayoutAtAnotherWidth) {
    HtmlLayout layout(articlePage(14, articleText(8) + "<hr id=\"end\">"));
    layout.layout(320);
    const float phone = layout.contentHeight();
    const float phoneEnd = *layout.offsetTopOfElement("end");
    layout.layout(768);
    EXPECT_EQ(layout.width(), 768);
    // More room per line means fewer lines, so both the height and the offset of the final rule
    // shrink.
    EXPECT_LT(layout.contentHeight(), phone);
    EXPECT_LT(*layout.offsetTopOfElement("end"), phoneEnd);
    layout.layout(320);
    EXPECT_EQ(layout.contentHeight(), phone);
    EXPECT_EQ(layout.offsetTopOfElement("end"), phoneEnd);
}

TEST(HtmlLayoutTest, HiddenImagesShrinkThePage) {
    std::map<std::string, Size> files{{"a.jpg", {640, 480}}};
    HtmlLayoutOptions options;
    // Any source missing from the map has no decoded size.
    options.imageSize = [&](const std::string& source) -> std::optional<Size> {
        const auto found = files.find(source);
        if (found == files.end()) return std::nullopt;
        return found->second;
    };
    const float shown =
        heightOf(articlePage(14, articleText(6, "<img src=\"a.jpg\" />")), 320, options);
    const float hidden =
        heightOf(articlePage(14, articleText(6, "<img style=\"display:none\" src=\"a.jpg\" />")),
                 320, options);
    const float without = heightOf(articlePage(14, articleText(6)), 320, options);
    // Two images of 225 (640 x 480 capped at 300 wide). Each splits the 14-point gap between
    // two paragraphs into two: its 5-point top margin collapses into the paragraph's bottom
    // margin above it, and the paragraph below keeps its top margin.
    EXPECT_FLOAT_EQ(shown - without, 2 * (225 + 14));
    // An image with display:none must leave the height exactly as it is without the image, not
    // merely close to it.
    EXPECT_EQ(hidden, without);
}

// One image case: css goes into the img rule, attributes into the tag, natural is what imageSize
// returns, and viewport is the layout width.
struct ImageCase {
    const char* name;
    std::string css;
    std::string attributes;
    std::optional<Size> natural;
    float viewport;
    float added;  // height the image adds, its 5-point top margin included
};

// The expected values are traced from the cap and the aspect ratio. At 320 the content width is
// 320 - 16 = 304, so 1000 x 500 becomes 304 x 152. At 1016, 50% of 1000 is 500, so the image is
// 250 high. Attributes of 600 x 400 capped at 300 give 200, and a style size of 400 x 100 capped
// at 300 gives 75.
TEST(HtmlLayoutTest, ImagesAtTheirSizeCappedByMaxWidth) {
    // clang-format off
    const ImageCase cases[] = {
        {"capped at 300 points", "max-width:300px", "", Size{1000, 500}, 320, 5 + 150},
        {"smaller than the cap", "max-width:300px", "", Size{200, 100}, 320, 5 + 100},
        {"capped at the content width", "max-width:100%", "", Size{1000, 500}, 320,
         5 + 152},  // 320 less the body's two 8-point margins
        {"percent cap at another width", "max-width:50%", "", Size{1000, 500}, 1016, 5 + 250},
        {"attributes without a decoded size", "max-width:300px", "width=600 height=400",
         std::nullopt, 320, 5 + 200},
        {"attributes win over the decoded size", "", "width=100 height=30", Size{1000, 500},
         320, 5 + 30},
        {"one attribute keeps the aspect", "", "width=100", Size{1000, 500}, 320, 5 + 50},
        {"no size at all takes nothing", "max-width:300px", "", std::nullopt, 320, 5},
        {"style size", "max-width:300px", "style=\"width:400px;height:100px\"", std::nullopt,
         320, 5 + 75},
    };
    // clang-format on
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        HtmlLayoutOptions options;
        // The callback also checks that the source reaches it exactly as written in src.
        options.imageSize = [&](const std::string& source) -> std::optional<Size> {
            EXPECT_EQ(source, "pic.png");
            return c.natural;
        };
        // The case's css comes first inside the rule, and display:block with a 5-point top margin
        // gives the image a row of its own.
        const std::string css = "img {" + c.css + "; display:block; margin-top:5px}";
        const auto page = [&](const std::string& image) {
            return "<html><head><style>" + css + "</style></head><body><div>before</div>" + image +
                   "<div>after</div></body></html>";
        };
        // Subtracting the page without the image isolates the image's own height. The body keeps
        // the default 8-point margins here, which is why the content width is the viewport less
        // 16.
        const float with =
            heightOf(page("<img " + c.attributes + " src=\"pic.png\">"), c.viewport, options);
        const float without = heightOf(page(""), c.viewport, options);
        EXPECT_FLOAT_EQ(with - without, c.added);
    }
}

// All cases lay out at width 100. A 40-wide image with both side margins auto sits at (100 - 40) /
// 2 = 30. Inside 20 points of left padding the content is 80 wide, so it sits at 20 + (80 - 40) /
// 2 = 40. A 40-point max-width with 5-point padding makes a 50-wide box at 25, and its text starts
// at 30.
TEST(HtmlLayoutTest, AutoSideMarginsShareTheRoomBesideABox) {
    const std::string img = "<img width=\"40\" height=\"10\" src=\"x\" style=\"display:block;";
    struct Case {
        const char* what;
        std::string body;
        float left;
    } cases[] = {
        {"both auto centre an image", img + "margin:0 auto\">", 30},
        {"side properties as the article writes them",
         img + "margin-left:auto; margin-right:auto\">", 30},
        {"a left one alone puts it right", img + "margin-left:auto\">", 60},
        {"a right one alone changes nothing", img + "margin-right:auto\">", 0},
        {"a fixed left margin and an auto right one", img + "margin:0 auto 0 10%\">", 10},
        {"an image wider than the block stays at the left",
         "<img width=\"150\" height=\"10\" src=\"x\" style=\"display:block;margin:0 auto\">", 0},
        {"inside a parent's padding",
         "<div style=\"padding-left:20px\">" + img + "margin:0 auto\"></div>", 40},
        {"a block narrowed by max-width", "<div style=\"max-width:50px;margin:0 auto\">abcd</div>",
         25},
        {"its padding counts in its width",
         "<div style=\"max-width:40px;padding:0 5px;margin:0 auto\">abcd</div>", 30},
        {"a block without a narrower width fills the line",
         "<div style=\"margin:0 auto\">abcd</div>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pieces = piecesOf(c.body);
        ASSERT_FALSE(pieces.empty());
        EXPECT_FLOAT_EQ(pieces[0].frame.minX(), c.left);
    }
}

TEST(HtmlLayoutTest, ArticlePicturesAreCentred) {
    // The reader's style sheet caps pictures at 300 points and centres them with auto side
    // margins: on a landscape phone (480 wide, the body's 8-point margins) a wide picture
    // stands (464 - 300) / 2 points in from the body's edge, a narrow one more.
    HtmlLayoutOptions options;
    // The wide picture, 1000 x 500, is capped to 300 points wide, and every other source is 100 x
    // 80, which is under the cap.
    options.imageSize = [](const std::string& source) -> std::optional<Size> {
        return source == "wide.jpg" ? Size{1000, 500} : Size{100, 80};
    };
    HtmlLayout layout(
        articlePage(14, articleText(1, "<img src=\"wide.jpg\" /><img src=\"small.jpg\" />")),
        options);
    // One layout is laid out at both widths, so the second pass must also recompute the centring.
    for (const float width : {480.0f, 320.0f}) {
        SCOPED_TRACE(width);
        layout.layout(width);
        std::vector<float> lefts, rights;
        for (const auto& piece : layout.pieces()) {
            if (piece.kind != HtmlLayout::Piece::Kind::Image) continue;
            lefts.push_back(piece.frame.minX());
            rights.push_back(width - piece.frame.maxX());
        }
        ASSERT_EQ(lefts.size(), 2u);
        // Equal gaps on the left and the right show that each picture is centred in the full
        // width.
        for (size_t i = 0; i < lefts.size(); ++i) EXPECT_FLOAT_EQ(lefts[i], rights[i]) << i;
        // At 320 the wide picture stands at 8 + (320 - 16 - 300) / 2 = 10, and the small one at 8
        // + (304 - 100) / 2 = 110.
        EXPECT_FLOAT_EQ(lefts[0], 8 + (width - 16 - 300) / 2);
        EXPECT_FLOAT_EQ(lefts[1], 8 + (width - 16 - 100) / 2);
    }
}

TEST(HtmlLayoutTest, InlineImageSitsOnTheBaseline) {
    // A broadcast page: images inline in a centred block, capped at 280 points.
    HtmlLayoutOptions options;
    // 560 x 400 capped at 280 wide scales by a half, giving 200 points high.
    options.imageSize = [](const std::string&) { return Size{560, 400}; };
    const std::string html =
        "<html><head><style>body{margin:0;font-size:15px;font-family:Georgia} "
        "img {max-width:280px;}</style></head><body><center><img src=\"p.jpg\"/></center>"
        "</body></html>";
    // 200 high on the baseline, and the 15-point Georgia line's 4 points below it.
    EXPECT_FLOAT_EQ(heightOf(html, 320, options), 204);
}

TEST(HtmlLayoutTest, EmbeddedFramesTakeTheirSize) {
    const std::string css = "<style>body{margin:0} iframe{max-width:300px;display:block}</style>";
    // The 600 x 400 frame is capped at 300 wide, so it is 400 * 300 / 600 = 200 high.
    EXPECT_FLOAT_EQ(heightOf(css + "<iframe src=\"v\" width=600 height=400></iframe>", 320), 200);
    // A frame without size attributes comes out 150 high.
    EXPECT_FLOAT_EQ(heightOf(css + "<iframe src=\"v\"></iframe>", 320), 150);
}

TEST(HtmlLayoutTest, OffsetOfAnElementById) {
    // Times 16: lines of 19; the paragraph's margin (16) collapses with the body's (8) and
    // with the rule's (8).
    HtmlLayout simple("<p>a</p><hr id=s>");
    simple.layout(320);
    // The paragraph's top margin collapses with the body's, so the rule starts after 16 + 19 + 16
    // = 51.
    EXPECT_EQ(simple.offsetTopOfElement("s"), 16 + 19 + 16);
    // After the rule's own 2 points, its bottom margin collapses with the body's 8.
    EXPECT_EQ(simple.contentHeight(), 16 + 19 + 16 + 2 + 8);

    float previous = -1;
    // The page holds two elements with the same id and a script between them. For zero to five
    // paragraphs the offset must grow strictly and stay inside the page.
    for (int paragraphs = 0; paragraphs < 6; ++paragraphs) {
        HtmlLayout layout(articlePage(14, articleText(paragraphs) +
                                              "<hr id=\"separator\" /><script type=\"text/"
                                              "javascript\">x()</script><hr id=\"separator\" />"
                                              "<p>after</p>"));
        layout.layout(320);
        const auto offset = layout.offsetTopOfElement("separator");
        ASSERT_TRUE(offset.has_value());
        EXPECT_GT(*offset, previous) << paragraphs;
        EXPECT_LT(*offset, layout.contentHeight());
        previous = *offset;
    }
}

TEST(HtmlLayoutTest, OffsetsOfKindsOfElements) {
    HtmlLayout layout(
        "<html><head><style>body{margin:0;font-family:Helvetica;font-size:10px}</style>"
        "<title id=head>t</title></head><body>"
        "<div id=outer><p id=inner style=margin:6px>a</p></div>"  // both at 6
        "<div id=padded style=\"margin-top:10px;padding:3px\">b</div>"
        "<div>cccc dddd <span id=word>eeee</span> ffff</div>"
        "<div style=display:none><span id=hidden>g</span></div>"
        "<p id=dup>first</p><p id=dup>second</p>"
        "</body></html>");
    layout.layout(50);  // 10 characters a line
    EXPECT_EQ(layout.offsetTopOfElement("outer"), 6);
    EXPECT_EQ(layout.offsetTopOfElement("inner"), 6);
    // The 6-point bottom margin of the inner paragraph collapses with the 10-point top margin, so
    // the larger 10 counts.
    EXPECT_EQ(layout.offsetTopOfElement("padded"), 6 + 12 + 10);  // the border edge
    // "cccc dddd" is the first line of the div at 6 + 12 + 10 + 3 + 12 + 3 = 46.
    EXPECT_EQ(layout.offsetTopOfElement("word"), 46 + 12);
    // An element inside a display:none block reports 0 rather than nullopt.
    EXPECT_EQ(layout.offsetTopOfElement("hidden"), 0);
    // An element in the head reports 0 as well.
    EXPECT_EQ(layout.offsetTopOfElement("head"), 0);
    // The div above ends at 46 + 24 = 70, since "eeee ffff" wraps onto a second line, and the
    // first duplicate paragraph adds its 10-point margin, so the first of the two ids is the one
    // reported.
    EXPECT_EQ(layout.offsetTopOfElement("dup"), 46 + 24 + 10);  // after the paragraph margin
    EXPECT_EQ(layout.offsetTopOfElement("missing"), std::nullopt);
    // An empty id matches nothing, even though elements without an id are present.
    EXPECT_EQ(layout.offsetTopOfElement(""), std::nullopt);
}

}  // namespace
