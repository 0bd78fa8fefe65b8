/*
 * Lays out short HTML in Helvetica 10 and checks the styled-text view's heights, link subviews and
 * the drawing operations it records. Heights follow 12 points per line plus padding and insets.
 * Widths come from text::textWidth, so the expectations track the font metrics. draw renders into
 * a recording GraphicsContext, and opsOfKind picks out the text, fill, stroke or image operations
 * in order. A recording delegate logs the link-view and block-background requests and can refuse
 * them, so tests can see what the view does with and without a delegate.
 */
#include "platform/ui/styled_text_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/graphics/draw_op.h"
#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/styled_text_table_view_cell.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using graphics::DrawOp;
using graphics::GraphicsContext;
using text::StyledText;

// Helvetica 10 throughout: lines 12 high (10 above the baseline).
StyledText helvetica10(const std::string& body) {
    // Wraps the body so that every run inherits the family and size unless its own markup
    // overrides them.
    return StyledText::fromHtml("<div style=\"font-family:Helvetica;font-size:10px\">" + body +
                                "</div>");
}

// The width of a text in Helvetica 10.
float w(const char* text) {
    // Tests compare these widths with EXPECT_EQ, so they are measured here rather than written out
    // as numbers.
    return static_cast<float>(
        text::textWidth(text, text::FontMetrics::forFamily("Helvetica", 10, false)));
}

std::shared_ptr<StyledTextView> makeView(const std::string& body, float width) {
    auto view = std::make_shared<StyledTextView>(Rect(0, 0, width, 100));
    view->setStyledText(helvetica10(body));
    return view;
}

std::vector<DrawOp> draw(StyledTextView& view) {
    // The context has the size of the view's bounds and is current only for the scope, so drawRect
    // records into it and nowhere else.
    auto context = std::make_shared<GraphicsContext>(view.bounds().size);
    GraphicsContext::Scope scope(context);
    view.drawRect(view.bounds());
    return context->operations();
}

std::vector<DrawOp> opsOfKind(const std::vector<DrawOp>& ops, DrawOp::Kind kind) {
    std::vector<DrawOp> result;
    for (const auto& op : ops) {
        if (op.kind == kind) result.push_back(op);
    }
    return result;
}

struct LinkRequest {
    std::string url;
    std::string identifier;
    Rect frame;
};

struct BlockRequest {
    std::optional<text::Rgba> color;
    Rect frame;
};

class TextViewRecordingDelegate : public StyledTextViewDelegate {
  public:
    // The view calls this once for each line a link occupies, and each call is logged. The frame
    // of the returned view is arbitrary because the text view sets it to the link's rect; when
    // giveLinkViews is false, no view is given.
    ViewPtr viewForLink(StyledTextView&, const std::string& url, const std::string& identifier,
                        const Rect& frame) override {
        links.push_back({url, identifier, frame});
        if (!giveLinkViews) return nullptr;
        // A different frame: the text view puts the view over the link itself.
        return std::make_shared<View>(Rect(1, 2, 3, 4));
    }

    // Logs the block's colour and frame, optionally strokes an outline of its own into the
    // context, and tells the view whether to fill the background itself.
    bool shouldDrawBackgroundForTextBlock(StyledTextView&, const text::TextBlock& block,
                                          const Rect& frame, GraphicsContext& context,
                                          const text::StyledTextLayout&) override {
        blocks.push_back({block.backgroundColor, frame});
        if (drawOwnBackground) context.strokeRect(frame);
        return drawBackgrounds;
    }

    bool giveLinkViews = true;
    bool drawBackgrounds = true;
    bool drawOwnBackground = false;
    std::vector<LinkRequest> links;
    std::vector<BlockRequest> blocks;
};

class StyledTextViewTest : public kalvani::testing::MainThreadFixture {};

// Heights are asked for at c.width while the frame stays 320 wide, so they do not depend on the
// frame. At 50 points "aaaa bbbb" fits on a line (47.8 wide), so four words take two lines, 24. At
// 25 points each word has its own line, 48. Six words at 50 take three lines, 36. The padded div
// adds 2.5 above and below: 12 + 5 = 17. sizeThatFits keeps the given width.
TEST_F(StyledTextViewTest, HeightGrowsWithTextAndShrinksWithWidth) {
    struct Case {
        std::string body;
        float width;
        float height;
    };
    // clang-format off
    const Case cases[] = {
        {"", 200, 0},
        {"aaaa bbbb cccc dddd", 200, 12},
        {"aaaa bbbb cccc dddd", 50, 24},
        {"aaaa bbbb cccc dddd", 25, 48},
        {"aaaa bbbb cccc dddd eeee ffff", 50, 36},
        {"aaaa<br>bbbb", 200, 24},
        {"<div style=\"padding:2.5px\">aaaa</div>", 200, 17},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body + " at " + std::to_string(c.width));
        auto view = makeView(c.body, 320);
        EXPECT_EQ(view->heightForWidth(c.width), c.height);
        EXPECT_EQ(view->sizeThatFits(Size{c.width, 1000}), (Size{c.width, c.height}));
    }
}

// sizeToFit changes only the height and lays out at the frame's current width: 50 gives two lines,
// 24, and 200 gives one line, 12.
TEST_F(StyledTextViewTest, SizeToFitKeepsTheWidthSetBefore) {
    auto view = makeView("aaaa bbbb cccc dddd", 320);
    view->setFrame(Rect(0, 0, 50, 5));
    view->sizeToFit();
    EXPECT_EQ(view->frame(), Rect(0, 0, 50, 24));
    EXPECT_EQ(view->layout().width(), 50);
    view->setFrame(Rect(0, 0, 200, 5));
    view->sizeToFit();
    EXPECT_EQ(view->frame(), Rect(0, 0, 200, 12));
}

TEST_F(StyledTextViewTest, EdgeInsetsNarrowTheTextAndMoveItsLinks) {
    auto view = makeView("aaaa <a href=\"http://example.com/x\">bbbb</a>", 320);
    view->setEdgeInsets(graphics::EdgeInsets{3, 7, 4, 9});
    // 16 points of the width go to the sides, 7 of the height to the top and bottom.
    EXPECT_EQ(view->heightForWidth(66), 12 + 7);
    EXPECT_EQ(view->heightForWidth(60), 24 + 7);  // "aaaa bbbb" is 47.8 points wide
    // The insets read top, left, bottom, right, so the text starts at left 7, top 3.
    EXPECT_EQ(view->textOrigin(), (Point{7, 3}));

    auto delegate = std::make_shared<TextViewRecordingDelegate>();
    view->setDelegate(delegate);
    view->setFrame(Rect(0, 0, 66, 19));
    view->layoutIfNeeded();
    EXPECT_EQ(view->layout().width(), 50);
    ASSERT_EQ(view->layout().links().size(), 1u);
    ASSERT_EQ(view->linkViews().size(), 1u);
    const Rect laidOut = view->layout().links()[0].rects.at(0);
    // Link rects are in text coordinates; the view moves each link view by the inset origin (7,
    // 3).
    EXPECT_EQ(view->linkViews()[0]->frame(), laidOut.offsetBy(7, 3));
}

TEST_F(StyledTextViewTest, LinkThatWrapsGetsOneViewPerLine) {
    // "aa bbbb" fills the first line of 50 points; "cccc" goes to the second.
    auto view = makeView("aa <a href=\"http://example.com/x\">bbbb cccc</a> dd", 50);
    auto delegate = std::make_shared<TextViewRecordingDelegate>();
    view->setDelegate(delegate);
    view->layoutIfNeeded();

    // One link over two lines means two delegate calls, one rect each, and both share an
    // identifier.
    ASSERT_EQ(delegate->links.size(), 2u);
    const auto& rects = view->layout().links().at(0).rects;
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].origin.x, w("aa "));
    EXPECT_EQ(rects[0].width(), w("bbbb"));
    EXPECT_EQ(rects[1].origin.x, 0);
    EXPECT_EQ(rects[1].width(), w("cccc"));
    EXPECT_GE(rects[1].minY(), rects[0].maxY());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(delegate->links[i].url, "http://example.com/x");
        EXPECT_EQ(delegate->links[i].frame, rects[i]);
    }
    EXPECT_EQ(delegate->links[0].identifier, delegate->links[1].identifier);

    ASSERT_EQ(view->linkViews().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(view->linkViews()[i]->superview(), view);
        EXPECT_EQ(view->linkViews()[i]->frame(), rects[i]);
    }
    // A tap on the link lands on its view.
    EXPECT_EQ(view->hitTest(Point{2, rects[1].midY()}), view->linkViews()[1]);
}

TEST_F(StyledTextViewTest, LinkViewsFollowTheTextWidthAndDelegate) {
    auto view = makeView("<a href=\"a\">one</a> and <a href=\"b\">two</a>", 320);
    auto delegate = std::make_shared<TextViewRecordingDelegate>();
    view->setDelegate(delegate);
    view->layoutIfNeeded();
    ASSERT_EQ(delegate->links.size(), 2u);
    EXPECT_NE(delegate->links[0].identifier, delegate->links[1].identifier);
    auto first = view->linkViews();
    ASSERT_EQ(first.size(), 2u);

    // Laying out again without a change asks nothing.
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(delegate->links.size(), 2u);

    // New text: the old views leave, the new link gets one.
    view->setStyledText(helvetica10("<a href=\"c\">three</a>"));
    view->layoutIfNeeded();
    EXPECT_EQ(first[0]->superview(), nullptr);
    EXPECT_EQ(first[1]->superview(), nullptr);
    ASSERT_EQ(view->linkViews().size(), 1u);
    EXPECT_EQ(delegate->links.back().url, "c");
    // The only subview left is the new link view.
    EXPECT_EQ(view->subviews().size(), 1u);

    // A new width lays the links out again.
    view->setFrame(Rect(0, 0, 10, 100));
    view->layoutIfNeeded();
    EXPECT_EQ(view->linkViews().size(), 3u);  // "th", "re", "e": two characters a line

    // A delegate that gives no views, or none at all: no link views.
    delegate->giveLinkViews = false;
    // Setting the delegate again, even the same one, lays the links out afresh, which is how the
    // changed answer takes effect.
    view->setDelegate(delegate);
    view->layoutIfNeeded();
    EXPECT_TRUE(view->linkViews().empty());
    EXPECT_TRUE(view->subviews().empty());
    delegate->giveLinkViews = true;
    // With an empty weak pointer there is no delegate to ask.
    view->setDelegate(std::weak_ptr<StyledTextViewDelegate>());
    view->layoutIfNeeded();
    EXPECT_TRUE(view->linkViews().empty());
}

// Three runs give three text operations in document order, each drawn in the rect of the matching
// layout fragment.
TEST_F(StyledTextViewTest, DrawingRecordsTheTextRunsInTheirFontsAndColours) {
    auto view = makeView("<b>bold</b> plain <span style=\"color:#ff0000\">red</span>", 320);
    auto texts = opsOfKind(draw(*view), DrawOp::Kind::DrawText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "bold");
    EXPECT_TRUE(texts[0].font.isBold());
    EXPECT_EQ(texts[0].font.familyName(), "Helvetica");
    EXPECT_EQ(texts[0].font.pointSize(), 10);
    EXPECT_EQ(texts[0].color, Color::black());
    EXPECT_EQ(texts[1].text, " plain ");
    EXPECT_FALSE(texts[1].font.isBold());
    EXPECT_EQ(texts[2].text, "red");
    EXPECT_EQ(texts[2].color, Color(1, 0, 0, 1));
    const auto& layout = view->layout();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].rect, layout.fragments()[i].frame);
}

TEST_F(StyledTextViewTest, EachFragmentDrawsOnOneLineOfItsRectangle) {
    // Fragment widths are sums of character advances; a rectangle exactly that wide must not
    // wrap the fragment's last character or word onto a line that the row has no room for.
    auto view = makeView(
        "<div style=\"font-family:Georgia;font-size:13px\"><b>iMaxim</b>&nbsp;&nbsp;"
        "<font style=\"font-size:13px;color:DarkGray;\">-&nbsp;&nbsp;сегодня, 05:24</font> "
        "<b>Маша</b> <b>Тимур</b> <b>Слава_К</b> <b>applefan77</b></div>",
        320);
    for (const auto& op : opsOfKind(draw(*view), DrawOp::Kind::DrawText)) {
        // Runs made only of spaces are not checked.
        if (op.text.find_first_not_of(' ') == std::string::npos) continue;
        // Lays the run's text out again at exactly its rect width, with no height limit and the
        // same line-break mode; it must come back as one line ending at the last byte.
        const auto lines = text::layoutText(op.text, text::FontMetrics::forFont(op.font),
                                            {op.rect.width(), 1e9f}, op.lineBreakMode, 0)
                               .lines;
        ASSERT_EQ(lines.size(), 1u) << op.text;
        EXPECT_EQ(lines[0].end, op.text.size()) << op.text;
    }
}

// At 50 points "aa bbbb" fills the first line and "cccc" starts the second at y 12. Underlines are
// 1-point fills at y 11, one point below the baseline at 10, and at 12 + 11 = 23 on the second
// line; they are the only fills.
TEST_F(StyledTextViewTest, WrappedTextDrawsOneFragmentPerLineAndLinksAreUnderlined) {
    auto view = makeView("aa <a href=\"x\">bbbb cccc</a>", 50);
    auto ops = draw(*view);
    auto texts = opsOfKind(ops, DrawOp::Kind::DrawText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, "bbbb");
    EXPECT_EQ(texts[2].text, "cccc");
    EXPECT_EQ(texts[2].rect.origin, (Point{0, 12}));
    // The link colour, and a line under each of its fragments.
    EXPECT_EQ(texts[1].color, Color::fromBytes(0, 0, 238));
    auto lines = opsOfKind(ops, DrawOp::Kind::FillRect);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rect, Rect(w("aa "), 11, w("bbbb"), 1));
    EXPECT_EQ(lines[1].rect, Rect(0, 23, w("cccc"), 1));
}

TEST_F(StyledTextViewTest, ImagesComeFromTheLoaderAndTakeTheirSize) {
    // A fully white, opaque 8×6 bitmap made of 8 × 6 × 4 bytes of 255.
    auto smile = graphics::Bitmap::withPixels(8, 6, std::vector<std::uint8_t>(8 * 6 * 4, 255));
    ASSERT_NE(smile, nullptr);
    auto view =
        makeView("a<img src=\"file:///res/smile.gif\">b<img src=\"http://host/x.gif\">", 320);
    std::vector<std::string> asked;
    view->setImageLoader([&](const std::string& source) -> graphics::BitmapPtr {
        asked.push_back(source);
        return source == "file:///res/smile.gif" ? smile : nullptr;
    });
    // Only the source the loader answers is drawn, at the bitmap's own size, right after "a".
    auto images = opsOfKind(draw(*view), DrawOp::Kind::DrawImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].image, smile);
    EXPECT_EQ(images[0].rect.size, (Size{8, 6}));
    EXPECT_EQ(images[0].rect.origin.x, w("a"));
    // Each source is loaded once, whether it gave an image or not.
    draw(*view);
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///res/smile.gif", "http://host/x.gif"}));
}

// A file URL draws only when it names a file inside the bundle's resources. A copy in the temp
// directory, a path that leaves through "..", and a relative path all draw nothing.
TEST_F(StyledTextViewTest, LocalImagesAreReadOnlyFromTheApplicationResources) {
    const auto smiley = Bundle::main().pathForResource("icon_smile", "gif");
    ASSERT_TRUE(smiley.has_value());
    const auto outside = std::filesystem::temp_directory_path() / "styled_text_view_outside.gif";
    std::filesystem::copy_file(*smiley, outside, std::filesystem::copy_options::overwrite_existing);
    const std::string escaping =
        Bundle::main().resourcePath() + "/../resources/smileys/icon_sad.gif";
    const std::pair<std::string, size_t> cases[] = {
        {"file://" + *smiley, 1},
        {"file://" + outside.string(), 0},
        {"file://" + escaping, 0},
        {"file://smileys/icon_smile.gif", 0},
    };
    for (const auto& [source, drawn] : cases) {
        auto view = makeView("a<img src=\"" + source + "\">b", 320);
        EXPECT_EQ(opsOfKind(draw(*view), DrawOp::Kind::DrawImage).size(), drawn) << source;
    }
    // Removal runs even when a case fails, since the loop uses EXPECT rather than ASSERT.
    std::filesystem::remove(outside);
}

class BlockBackgroundTest : public StyledTextViewTest {
  protected:
    // Only the first div has a background colour, so exactly one block background is laid out. Its
    // frame spans the full 200 width and is 12 + 5 + 5 = 22 high.
    void SetUp() override {
        StyledTextViewTest::SetUp();
        view = makeView(
            "<div style=\"background-color:#ff0000;padding:5px\">quote</div>"
            "<div style=\"padding:5px\">plain box</div>",
            200);
        ASSERT_EQ(view->layout().blockBackgrounds().size(), 1u);
        frame = view->layout().blockBackgrounds()[0].frame;
    }

    std::shared_ptr<StyledTextView> view;
    Rect frame;
};

TEST_F(BlockBackgroundTest, DrawnBehindTheTextWithoutDelegate) {
    auto ops = draw(*view);
    auto fills = opsOfKind(ops, DrawOp::Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect, frame);
    EXPECT_EQ(frame, Rect(0, 0, 200, 22));
    // The fill must come right after the fill colour is set to red and before any text, so the
    // text is painted over it.
    auto fill = std::find(ops.begin(), ops.end(), DrawOp::fillRect(frame));
    ASSERT_NE(fill, ops.begin());
    EXPECT_EQ(*(fill - 1), DrawOp::setFillColor(Color(1, 0, 0, 1)));
    auto text = std::find_if(ops.begin(), ops.end(),
                             [](const DrawOp& op) { return op.kind == DrawOp::Kind::DrawText; });
    EXPECT_LT(fill, text);
}

TEST_F(BlockBackgroundTest, DelegateDecidesAndMayDrawItsOwn) {
    auto delegate = std::make_shared<TextViewRecordingDelegate>();
    view->setDelegate(delegate);

    auto ops = draw(*view);
    ASSERT_EQ(delegate->blocks.size(), 1u);
    EXPECT_EQ(delegate->blocks[0].frame, frame);
    EXPECT_EQ(delegate->blocks[0].color, (text::Rgba{255, 0, 0, 255}));
    // Returning true leaves the fill to the view, as happens without a delegate.
    EXPECT_EQ(opsOfKind(ops, DrawOp::Kind::FillRect).size(), 1u);

    // The delegate now refuses the fill and strokes its own outline: there is no fill, one stroke
    // at the block frame, and the text of both divs is still drawn.
    delegate->drawBackgrounds = false;
    delegate->drawOwnBackground = true;
    ops = draw(*view);
    EXPECT_TRUE(opsOfKind(ops, DrawOp::Kind::FillRect).empty());
    EXPECT_EQ(opsOfKind(ops, DrawOp::Kind::StrokeRect),
              std::vector<DrawOp>{DrawOp::strokeRect(frame)});
    EXPECT_EQ(opsOfKind(ops, DrawOp::Kind::DrawText).size(), 2u);
}

class StyledTextTableViewCellTest : public StyledTextViewTest {};

TEST_F(StyledTextTableViewCellTest, TextViewFillsTheContentView) {
    auto cell = std::make_shared<StyledTextTableViewCell>(std::string("Cell"));
    const auto& textView = cell->styledTextContentView();
    ASSERT_NE(textView, nullptr);
    EXPECT_EQ(textView->superview(), cell->contentView());
    EXPECT_EQ(cell->reuseIdentifier(), "Cell");

    cell->setStyledText(helvetica10("aaaa bbbb"));
    EXPECT_EQ(textView->styledText().plainText(), "aaaa bbbb");
    cell->setFrame(Rect(0, 0, 200, 60));
    cell->layoutIfNeeded();
    // After layout the text view takes the whole 200×60 frame given to the cell.
    EXPECT_EQ(textView->frame(), Rect(0, 0, 200, 60));
}

TEST_F(StyledTextTableViewCellTest, HeightForWidth) {
    struct Case {
        TableViewCellAccessoryType accessory;
        float width;
        float height;
    };
    // The text keeps 5 points from every edge; the disclosure indicator takes 20 more.
    const float text = w("aaaa bbbb cccc dddd");
    // A single line gives 12 + 10 = 22 and two lines give 34. The text fits exactly at its width
    // plus 10, and one point less wraps it; the indicator's 20 points mean text + 30 is needed for
    // one line.
    const Case cases[] = {
        {TableViewCellAccessoryType::None, 320, 22},
        {TableViewCellAccessoryType::None, 60, 34},
        {TableViewCellAccessoryType::None, text + 10, 22},
        {TableViewCellAccessoryType::None, text + 9, 34},
        {TableViewCellAccessoryType::DisclosureIndicator, text + 10, 34},
        {TableViewCellAccessoryType::DisclosureIndicator, text + 30, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.accessory)) + " at " +
                     std::to_string(c.width));
        auto cell = std::make_shared<StyledTextTableViewCell>(std::nullopt, c.accessory);
        cell->setStyledText(helvetica10("aaaa bbbb cccc dddd"));
        EXPECT_EQ(cell->heightForWidth(c.width), c.height);
    }

    // Sized off-table: the text view's width is set, then it fits its text.
    auto cell = std::make_shared<StyledTextTableViewCell>(std::nullopt);
    cell->setStyledText(helvetica10("aaaa bbbb cccc dddd"));
    const auto& textView = cell->styledTextContentView();
    Rect frame = textView->frame();
    frame.size.width = 35;
    textView->setFrame(frame);
    textView->sizeToFit();
    // A width of 35 leaves 35 − 10 = 25 for the text, the width that put each word on its own line
    // in the first test: 4 × 12 + 10 = 58.
    EXPECT_EQ(textView->frame().size, (Size{35, 58}));
}

}  // namespace
}  // namespace platform::ui
