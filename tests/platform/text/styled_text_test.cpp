/*
 * Checks StyledText::fromHtml, which turns an HTML fragment into paragraphs of styled runs with
 * shared block boxes, along with the plainText, text, leftIndent and rightIndent views over them.
 * A parameterised fixture builds a forum comment as a phone or a tablet would. commentHtml fills
 * in the quote padding, swaps smileys for image tags and escapes the author, and the tests check
 * the resulting runs, boxes, images and links for both devices. The other tests cover style
 * inheritance, white-space collapsing, shared boxes, image sizes, StyledTextOptions defaults,
 * empty input and very deep nesting.
 */
#include "platform/text/styled_text.h"

#include "platform/text/html_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::text;

constexpr Rgba kBlack{0, 0, 0, 255};
// DarkGray is the CSS named colour 169, 169, 169, used for the date run.
constexpr Rgba kDarkGray{169, 169, 169, 255};

// The HTML of one forum comment as the comment list renders it, for a phone or a tablet.
std::string commentHtml(bool tablet, const std::string& userName, const std::string& date,
                        const std::string& text) {
    // Tablet and phone differ only in font size, outer side padding, quote padding and the
    // smiley's width.
    const std::string size = tablet ? "18" : "13";
    const std::string padding = tablet ? "40" : "0";
    const std::string quotePadding = tablet ? "60" : "20";
    const std::string smiley =
        tablet ? R"(<img src="file:///app/Kalvani.app/icon_smile.gif"></img>)"
               : R"(<img width='13px' src="file:///app/Kalvani.app/icon_smile.gif"></img>)";
    std::string body = text;
    // Replaces every placeholder, not just the first. 15 is the length of "$QUOTE_PADDING$".
    for (size_t at; (at = body.find("$QUOTE_PADDING$")) != std::string::npos;)
        body.replace(at, 15, quotePadding);
    // Each ":)" becomes an image tag. On a phone it carries width='13px'; on a tablet it has no
    // size, which the image checks below read back as 13 and nullopt.
    for (size_t at; (at = body.find(":)")) != std::string::npos;) body.replace(at, 2, smiley);
    // The author name goes through escapeHtmlToAscii, so fromHtml must decode the references back,
    // as the author check expects. The date and body are inserted raw.
    return "        <div style=\"font-family:Georgia;font-size:" + size + "px;padding:0px " +
           padding + "px 0px " + padding + "px;\">        <div><b>" + escapeHtmlToAscii(userName) +
           "</b>&nbsp;&nbsp;<font style=\"font-size:" + size +
           "px;color:DarkGray;\">-&nbsp;&nbsp;" + date + "</font></div>        <div>" + body +
           "</div>        </div>";
}

// Gives three paragraphs after parsing: the author line, a quote block whose side padding is
// filled in per device, and a body with a <br/>, a link and two smileys.
const std::string kCommentText =
    "<div "
    "style=\"padding-left:$QUOTE_PADDING$px;padding-right:$QUOTE_PADDING$px;background-color:#"
    "eee\">"
    "Цитата: <i>было хорошо</i></div>"
    "Согласен :)<br/>Вот <a href=\"http://example.com/forum/showthread.php?t=42\">ссылка</a>, "
    "смотри :)";

class CommentRenderingTest : public ::testing::TestWithParam<bool> {
  protected:
    bool tablet() const { return GetParam(); }
    // Matches the "18"/"13" chosen by commentHtml.
    double fontSize() const { return tablet() ? 18 : 13; }
};

TEST_P(CommentRenderingTest, AuthorLineHasBoldAuthorAndGreyDate) {
    const StyledText text =
        StyledText::fromHtml(commentHtml(tablet(), "Вася", "сегодня, 12:30", kCommentText));
    ASSERT_GE(text.paragraphs().size(), 1u);
    const auto& runs = text.paragraphs()[0].runs;
    // The middle run is the text between </b> and <font>, so it is neither bold nor grey. That
    // split makes exactly three runs.
    ASSERT_EQ(runs.size(), 3u);

    EXPECT_EQ(runs[0].text, "Вася");  // numeric references back to the name
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[0].fontFamily, "Georgia");
    EXPECT_EQ(runs[0].fontSize, fontSize());
    EXPECT_EQ(runs[0].color, kBlack);

    // &nbsp; becomes U+00A0 and is not collapsed the way ordinary spaces are.
    EXPECT_EQ(runs[1].text, "\u00A0\u00A0");
    EXPECT_FALSE(runs[1].bold);

    EXPECT_EQ(runs[2].text, "-\u00A0\u00A0сегодня, 12:30");
    EXPECT_EQ(runs[2].color, kDarkGray);
    EXPECT_EQ(runs[2].fontSize, fontSize());
    EXPECT_EQ(runs[2].fontFamily, "Georgia");
    EXPECT_FALSE(runs[2].bold);
}

TEST_P(CommentRenderingTest, TextHasQuoteBlockLinkAndSmileys) {
    const StyledText text =
        StyledText::fromHtml(commentHtml(tablet(), "Вася", "вчера", kCommentText));
    // Images add no characters; the spaces before them are the text's own.
    EXPECT_EQ(
        text.plainText(),
        "Вася\u00A0\u00A0-\u00A0\u00A0вчера\nЦитата: было хорошо\nСогласен \nВот ссылка, смотри ");
    ASSERT_EQ(text.paragraphs().size(), 3u);

    // The comment's box: padding only on a tablet; on a phone it moves nothing and is left out.
    const double side = tablet() ? 40 : 0;
    // Only the tablet branch checks anything: each paragraph's first block is the same shared box
    // with 40 at both sides. On a phone, the zero-padded box is not recorded.
    for (const auto& paragraph : text.paragraphs()) {
        if (tablet()) {
            ASSERT_GE(paragraph.blocks.size(), 1u);
            EXPECT_EQ(paragraph.blocks[0]->padding, (EdgeInsets{0, 40, 0, 40}));
            EXPECT_EQ(paragraph.blocks[0], text.paragraphs()[0].blocks[0]);  // one box around all
        }
    }

    const TextParagraph& quote = text.paragraphs()[1];
    const double quotePadding = tablet() ? 60 : 20;
    // A tablet has the comment box plus the quote box; a phone has only the quote box.
    ASSERT_EQ(quote.blocks.size(), tablet() ? 2u : 1u);
    EXPECT_EQ(quote.blocks.back()->backgroundColor, (Rgba{238, 238, 238, 255}));
    EXPECT_EQ(quote.blocks.back()->padding, (EdgeInsets{0, quotePadding, 0, quotePadding}));
    // Indents sum the paddings of every enclosing box: 40 + 60 = 100 on a tablet, 0 + 20 = 20 on a
    // phone.
    EXPECT_EQ(quote.leftIndent(), side + quotePadding);
    EXPECT_EQ(quote.rightIndent(), side + quotePadding);
    ASSERT_EQ(quote.runs.size(), 2u);
    EXPECT_EQ(quote.runs[0].text, "Цитата: ");
    EXPECT_TRUE(quote.runs[1].italic);

    const TextParagraph& body = text.paragraphs()[2];
    EXPECT_EQ(body.leftIndent(), side);
    std::vector<const TextRun*> images, links;
    for (const TextRun& run : body.runs) {
        EXPECT_EQ(run.fontSize, fontSize());
        EXPECT_EQ(run.fontFamily, "Georgia");
        if (run.isImage()) images.push_back(&run);
        if (run.link) links.push_back(&run);
    }
    ASSERT_EQ(images.size(), 2u);
    for (const TextRun* image : images) {
        EXPECT_EQ(image->image->source, "file:///app/Kalvani.app/icon_smile.gif");
        // The phone smiley keeps the width from width='13px'. Neither device sets a height.
        EXPECT_EQ(image->image->width, tablet() ? std::nullopt : std::optional<double>(13));
        EXPECT_EQ(image->image->height, std::nullopt);
    }
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]->text, "ссылка");
    EXPECT_EQ(*links[0]->link, "http://example.com/forum/showthread.php?t=42");
    // A link with no colour of its own takes the default link colour of StyledTextOptions and is
    // underlined.
    EXPECT_EQ(links[0]->color, StyledTextOptions().linkColor);
    EXPECT_TRUE(links[0]->underline);
    // text() holds only this paragraph's characters. The smileys add nothing, and the <br/> stays
    // inside as \n.
    EXPECT_EQ(body.text(), "Согласен \nВот ссылка, смотри ");
    // The trailing smiley is the paragraph's last run, after "смотри ".
    EXPECT_TRUE(body.runs.back().isImage());
}

// Bool() runs each TEST_P twice, and the generator names the runs Phone for false and Tablet for
// true.
INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, CommentRenderingTest, ::testing::Bool(),
                         [](const auto& testInfo) { return testInfo.param ? "Tablet" : "Phone"; });

TEST(StyledTextTest, NestedStylesInheritAndOverride) {
    const StyledText text = StyledText::fromHtml(
        "<div style='font-family:\"Times New Roman\", serif;font-size:20px;color:#333'>a<b>b<i "
        "style='color:#f00'>c</i>"
        "<span style='font-weight:normal'>d</span></b><font size=1 face='Arial'>e</font>"
        "<span style='font-size:0.5em'>f<span style='font-size:150%'>g</span></span>"
        "<a href='x' style='color:green;text-decoration:none'>h</a><u>i</u><strong "
        "style='font-weight:400'>j</strong></div>");
    ASSERT_EQ(text.paragraphs().size(), 1u);
    const auto& runs = text.paragraphs()[0].runs;
    // One run per letter, a to j.
    ASSERT_EQ(runs.size(), 10u);
    const Rgba grey{0x33, 0x33, 0x33, 255};
    struct Expected {
        const char* text;
        const char* family;
        double size;
        bool bold, italic, underline;
        Rgba color;
    };
    // Each run inherits from its parents and overrides only what its own tag or style sets. f is
    // 0.5em of 20 = 10, and g is 150% of f's 10 = 15. <font size=1> gives 10 and Arial.
    // font-weight:normal and font-weight:400 cancel the bold of <b> and <strong>.
    // text-decoration:none drops the link's underline.
    const Expected expected[] = {
        {"a", "Times New Roman", 20, false, false, false, grey},
        {"b", "Times New Roman", 20, true, false, false, grey},
        {"c", "Times New Roman", 20, true, true, false, Rgba{255, 0, 0, 255}},
        {"d", "Times New Roman", 20, false, false, false, grey},
        {"e", "Arial", 10, false, false, false, grey},
        {"f", "Times New Roman", 10, false, false, false, grey},
        {"g", "Times New Roman", 15, false, false, false, grey},
        {"h", "Times New Roman", 20, false, false, false, Rgba{0, 128, 0, 255}},
        {"i", "Times New Roman", 20, false, false, true, grey},
        {"j", "Times New Roman", 20, false, false, false, grey},
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(runs[i].text, expected[i].text);
        EXPECT_EQ(runs[i].fontFamily, expected[i].family);
        // Sizes from em and percent arithmetic are compared with a floating tolerance.
        EXPECT_DOUBLE_EQ(runs[i].fontSize, expected[i].size);
        EXPECT_EQ(runs[i].bold, expected[i].bold);
        EXPECT_EQ(runs[i].italic, expected[i].italic);
        EXPECT_EQ(runs[i].underline, expected[i].underline);
        EXPECT_EQ(runs[i].color, expected[i].color);
    }
    // runs[7] is h inside <a href='x'>; g, just before it, has no link.
    EXPECT_EQ(runs[7].link, "x");
    EXPECT_FALSE(runs[6].link);
}

// An HTML input, its expected plainText, and a label printed on failure.
struct PlainCase {
    std::string html;
    std::string text;
    const char* what;
};

// In "breaks at a paragraph's end", the result "a\nb\n\n" reads as a, then b followed by an empty
// line, then the empty paragraph from <div><br></div>; the empty <div></div> adds nothing. In
// "lists", <ul> items get U+2022 bullets and <ol start=3> numbers from 3.
TEST(StyledTextTest, CollapsesWhiteSpaceAndBreaksParagraphsLikeABrowser) {
    const PlainCase cases[] = {
        {"  a \n\t b  ", "a b", "runs of white space"},
        {"<div> a <b> b </b> c </div>", "a b c", "across inline elements"},
        {"a <br> b <br/>c", "a\nb\nc", "none around a line break"},
        {"<div>x</div>   <div>y</div>z", "x\ny\nz", "blocks make paragraphs"},
        {"<div>a<br></div><div>b<br><br></div><div><br></div><div></div>", "a\nb\n\n",
         "breaks at a paragraph's end"},
        {"a&nbsp;&nbsp;b &nbsp; c", "a\u00A0\u00A0b \u00A0 c", "no-break spaces kept"},
        {"&lt;tag&gt; &amp; &#1058;", "<tag> & Т", "references decoded"},
        {"<pre>a  b\n c</pre>d  e", "a  b\n c\nd e", "pre keeps white space"},
        {"<script>var x;</script>ok<style>p{}</style><title>t</title>", "ok", "hidden elements"},
        {"<span style='display:none'>hidden</span>shown <img style=\"display:none\" src=x>",
         "shown", "display:none"},
        {"<span style='display:block'>a</span>b<div style='display:inline'>c</div>", "a\nbc",
         "display changes blocks"},
        {"<ul><li>one</li><li>two</li></ul><ol start=3><li>three</li></ol>",
         "\u2022 one\n\u2022 two\n3. three", "lists"},
        {"<table><tr><td>a</td><td>b</td></tr></table>", "a\nb", "cells"},
        {"<p>Привет, <b>мир</b>!</p>", "Привет, мир!", "UTF-8"},
    };
    // Only plainText is compared, so each case tests text and line breaks, not styling.
    for (const auto& c : cases)
        EXPECT_EQ(StyledText::fromHtml(c.html).plainText(), c.text) << c.what;
}

TEST(StyledTextTest, EmptyParagraphOfALineBreakKeepsItsFont) {
    const StyledText text = StyledText::fromHtml("<div style='font-size:30px'><br></div>");
    ASSERT_EQ(text.paragraphs().size(), 1u);
    ASSERT_EQ(text.paragraphs()[0].runs.size(), 1u);
    EXPECT_EQ(text.paragraphs()[0].runs[0].text, "");
    // A paragraph made of a lone <br> still holds one empty run, and that run carries the div's
    // 30px size.
    EXPECT_EQ(text.paragraphs()[0].runs[0].fontSize, 30);
}

TEST(StyledTextTest, BoxesAreSharedByTheParagraphsOfOneElement) {
    const StyledText text = StyledText::fromHtml(
        "<div style='background:#ddd url(x.png) no-repeat;margin:2px 4px'>p1<div "
        "style='padding:1em'>p2</div>p3</div>"
        "<blockquote>q</blockquote><ul><li>l</li></ul>after");
    const auto& paragraphs = text.paragraphs();
    ASSERT_EQ(paragraphs.size(), 6u);
    ASSERT_EQ(paragraphs[0].blocks.size(), 1u);
    const auto outer = paragraphs[0].blocks[0];
    // From the background shorthand, only the colour is kept; the url and no-repeat parts are
    // ignored.
    EXPECT_EQ(outer->backgroundColor, (Rgba{0xdd, 0xdd, 0xdd, 255}));
    EXPECT_EQ(outer->margin, (EdgeInsets{2, 4, 2, 4}));
    ASSERT_EQ(paragraphs[1].blocks.size(), 2u);
    // The same pointer, not an equal copy. p1, p2 and p3 share one outer box.
    EXPECT_EQ(paragraphs[1].blocks[0], outer);
    EXPECT_EQ(paragraphs[1].blocks[1]->padding,
              (EdgeInsets{16, 16, 16, 16}));  // 1em of the 16px default
    // The outer margin 4 plus the inner padding 16 gives 20. The outer box has no padding.
    EXPECT_EQ(paragraphs[1].leftIndent(), 4 + 16);
    ASSERT_EQ(paragraphs[2].blocks.size(), 1u);
    EXPECT_EQ(paragraphs[2].blocks[0], outer);
    // <blockquote> and lists indent 40 with no style given.
    EXPECT_EQ(paragraphs[3].leftIndent(), 40);  // blockquote
    EXPECT_EQ(paragraphs[3].rightIndent(), 40);
    EXPECT_EQ(paragraphs[4].leftIndent(), 40);  // list
    // "after" lies outside every box.
    EXPECT_TRUE(paragraphs[5].blocks.empty());
}

TEST(StyledTextTest, ImagesKeepTheirGivenSizes) {
    const StyledText text = StyledText::fromHtml(
        "<img src=a.gif width=\"20\" height='10px'><img src=b.gif width=50%><img alt=nosrc>"
        "<img src=c.gif width=5 style='width:30px;height:auto'><a href='http://x'><img "
        "src=d.gif></a>");
    ASSERT_EQ(text.paragraphs().size(), 1u);
    const auto& runs = text.paragraphs()[0].runs;
    // Four runs from five tags: the <img> without src yields no run.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].image, (InlineImage{"a.gif", 20, 10}));
    // A percentage width is left unknown rather than resolved.
    EXPECT_EQ(runs[1].image, (InlineImage{"b.gif", std::nullopt, std::nullopt}));
    // The style width of 30px overrides the width=5 attribute, and height:auto leaves the height
    // unknown.
    EXPECT_EQ(runs[2].image, (InlineImage{"c.gif", 30, std::nullopt}));
    EXPECT_EQ(runs[3].image, (InlineImage{"d.gif", std::nullopt, std::nullopt}));
    // An image inside <a> carries the link like text would.
    EXPECT_EQ(runs[3].link, "http://x");
    // Images add no characters to plainText.
    EXPECT_EQ(text.plainText(), "");
}

TEST(StyledTextTest, OptionsGiveTheDefaults) {
    StyledTextOptions options;
    options.fontFamily = "Verdana";
    options.fontSize = 11;
    options.textColor = Rgba{1, 2, 3, 255};
    options.linkColor = Rgba{4, 5, 6, 255};
    const StyledText text = StyledText::fromHtml("plain <a href=u>link</a>", options);
    ASSERT_EQ(text.paragraphs().size(), 1u);
    const auto& runs = text.paragraphs()[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].fontFamily, "Verdana");
    EXPECT_EQ(runs[0].fontSize, 11);
    EXPECT_EQ(runs[0].color, (Rgba{1, 2, 3, 255}));
    EXPECT_EQ(runs[1].color, (Rgba{4, 5, 6, 255}));

    const StyledText defaults = StyledText::fromHtml("x");
    // Without options, fromHtml uses Helvetica at 16.
    EXPECT_EQ(defaults.paragraphs().at(0).runs.at(0).fontFamily, "Helvetica");
    EXPECT_EQ(defaults.paragraphs().at(0).runs.at(0).fontSize, 16);
}

TEST(StyledTextTest, NothingToShowGivesEmptyText) {
    for (const std::string& html : std::vector<std::string>{
             "", "   ", "<!-- c -->", "<div> </div>", "<script>x</script>", std::string(2, '\0')}) {
        const StyledText text = StyledText::fromHtml(html);
        EXPECT_TRUE(text.empty()) << html;
        EXPECT_EQ(text.plainText(), "");
    }
}

TEST(StyledTextTest, DeepNestingIsCutOffNotFollowedIntoTheStack) {
    std::string html;
    // 50000 unclosed boxes, each with <b>, are far deeper than the 256 allowed per paragraph.
    for (int i = 0; i < 50000; ++i) html += "<div style='padding:1px'><b>";
    html += "deep";
    const StyledText text = StyledText::fromHtml(html);  // the tree stays some hundred deep
    // No paragraph keeps more than 256 boxes, yet the innermost text still comes through.
    for (const auto& paragraph : text.paragraphs()) EXPECT_LE(paragraph.blocks.size(), 256u);
    EXPECT_EQ(text.plainText(), "deep");
}

// 3000 nested, properly closed divs: the text before, inside and after the nesting must all
// survive.
TEST(StyledTextTest, ACommentKeepsAllItsTextAtAnyDepth) {
    std::string html = "<div>Начало</div>";
    for (int i = 0; i < 3000; ++i) html += "<div>";
    html += "глубоко";
    for (int i = 0; i < 3000; ++i) html += "</div>";
    html += "<div>Конец</div>";
    const std::string plain = StyledText::fromHtml(html).plainText();
    // find only checks presence, so the check does not depend on how the deep text is split into
    // paragraphs.
    for (const char* part : {"Начало", "глубоко", "Конец"})
        EXPECT_NE(plain.find(part), std::string::npos) << part << " in " << plain;
}

}  // namespace
