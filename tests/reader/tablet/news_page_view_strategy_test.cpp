/*
 * Tests how the tablet news page lays out its items: which strategy a page picks for a given
 * number of items, the frame each slot gets in portrait and landscape, the separator lines drawn
 * between cells, and how each cell shape places title, author line, picture and preview inside an
 * item. Orientation comes from the shared application's status bar, set through turn() before each
 * layout or drawing. Page-level tests build a real NewsPageView through pageOf, while per-cell
 * tests call the layoutItem methods of a strategy with no page on a detached item made by item().
 * The expected numbers follow cells of 250 by 275 points, a 20-point inner margin and 10-point
 * gaps between stacked parts.
 */
#include "reader/tablet/news_page_view_strategy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/news.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/random.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/application.h"
#include "reader/tablet/news_page_view.h"
#include "tests/support/core/app_fixture.h"
#include "widgets/aligned_label.h"

namespace kalvani {
namespace {

using platform::graphics::DrawOp;
using platform::graphics::GraphicsContext;
using platform::graphics::Point;
using platform::graphics::Rect;

// Orientation values passed to setStatusBarOrientation; every table below has one expected list
// for each of the two.
constexpr int kPortrait = 1;
constexpr int kLandscape = 3;

// A 2×2 bitmap, 16 bytes at four per pixel, for items that must carry a picture.
platform::graphics::BitmapPtr picture() {
    return platform::graphics::Bitmap::withPixels(
        2, 2, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(200)));
}

// A title of exactly `lines` lines of Georgia-Bold of `size` in `width`.
std::string titleOfLines(int lines, float width, float size) {
    const auto font = platform::graphics::Font::fontWithName("Georgia-Bold", size);
    // The measuring box is as wide as the label and 100000 high, so the measured height grows with
    // the text and is not cut short by the box.
    const auto height = [&](const std::string& text) {
        return platform::text::sizeWithFont(text, font, {width, 100000},
                                            platform::graphics::LineBreakMode::TailTruncation)
            .height;
    };
    // A one-character title measures one line, the unit the loop below compares against.
    const float oneLine = height("Т");
    // The title grows one word at a time and stops at the first length whose height reaches
    // `lines` one-line heights; for Georgia-Bold 22 a line is 26 points, so three lines stop once
    // the height is 78 or more.
    std::string title = "Слово";
    while (height(title) < oneLine * static_cast<float>(lines)) title += " слово";
    return title;
}

class NewsPageViewStrategyTest : public testing::AppFixture {
  protected:
    // Layout and drawing in these tests read their orientation from this shared setting, so each
    // test sets it before calling the strategy.
    static void turn(int orientation) {
        platform::ui::Application::shared().setStatusBarOrientation(orientation);
    }

    // A page showing `count` titled items.
    static std::shared_ptr<NewsPageView> pageOf(int count) {
        auto page = std::make_shared<NewsPageView>();
        // awakeFromNib runs before the frame and the news are set, as for a page loaded from a
        // nib; the 750 by 825 frame is three 250-point columns by three 275-point rows.
        page->awakeFromNib();
        page->setFrame(Rect(0, 0, 750, 825));
        std::vector<std::shared_ptr<News>> news;
        for (int i = 0; i < count; ++i) {
            auto item = News::create();
            item->setTitle("Заголовок " + std::to_string(i));
            news.push_back(item);
        }
        // updateWithNews picks the page's strategy from the number of items, which the first test
        // checks.
        page->updateWithNews(news);
        return page;
    }

    // An item with a one-line title (26 points of Georgia-Bold 22), an author line and a
    // preview, and a picture when asked.
    static std::shared_ptr<NewsItemView> item(bool withImage, const std::string& title = "Т") {
        // Texts go onto the labels directly, without a News, so the layout methods always see a
        // one-line title by default, an author line and a preview.
        auto view = NewsItemView::create();
        view->titleLabel()->setText(title);
        view->authorLabel()->setText("Автор  -  Сегодня");
        view->previewLabel()->setText("Текст анонса");
        if (withImage) view->imageView()->setImage(picture());
        return view;
    }

    // A four-item strategy with no page serves the per-cell tests, which only call layoutItem11,
    // 12, 21 and 22 on a detached item.
    NewsPageViewStrategy4 strategy_{std::weak_ptr<NewsPageView>()};
};

TEST_F(NewsPageViewStrategyTest, TheStrategyFollowsTheNumberOfItems) {
    // Four and eight items each map to a single strategy type.
    EXPECT_TRUE(dynamic_cast<NewsPageViewStrategy4*>(pageOf(4)->strategy()));
    EXPECT_TRUE(dynamic_cast<NewsPageViewStrategy8*>(pageOf(8)->strategy()));
    // Five items pick one of two strategies at random; the fixed seed makes the 40 pages
    // repeatable, and both kinds must turn up among them.
    platform::seedRandom(7);
    bool first = false, second = false;
    for (int i = 0; i < 40; ++i) {
        auto page = pageOf(5);
        first = first || dynamic_cast<NewsPageViewStrategy5*>(page->strategy()) != nullptr;
        second = second || dynamic_cast<NewsPageViewStrategy5_2*>(page->strategy()) != nullptr;
    }
    EXPECT_TRUE(first && second);
    // Any other count, none included, must throw an Exception named "error" with reason "wrong
    // type"; pageOf returning at all counts as a failure.
    for (int count : {0, 3, 6, 7, 9}) {
        try {
            pageOf(count);
            ADD_FAILURE() << count << " items made a page";
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.name(), "error");
            EXPECT_EQ(error.reason(), "wrong type");
        }
    }
}

TEST_F(NewsPageViewStrategyTest, TheBaseStrategyIsAbstract) {
    // The base strategy built directly must reject each of its four layout and drawing entry
    // points with reason "abstract method".
    NewsPageViewStrategy base{std::weak_ptr<NewsPageView>()};
    auto view = item(false);
    // A 10 by 10 context is enough because every call is expected to throw before drawing
    // anything.
    auto context = std::make_shared<GraphicsContext>(platform::graphics::Size{10, 10});
    const std::vector<std::function<void()>> calls = {
        [&] { base.portraitLayoutItem(*view, 0); },
        [&] { base.landscapeLayoutItem(*view, 0); },
        [&] { base.portraitDrawRect(*context); },
        [&] { base.landscapeDrawRect(*context); },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception& error) {
            EXPECT_EQ(error.name(), "error");
            EXPECT_EQ(error.reason(), "abstract method");
        }
    }
}

// Every slot of every page kind, in both orientations: the item's frame.
TEST_F(NewsPageViewStrategyTest, EachSlotGoesToItsCellInEachOrientation) {
    using Make =
        std::function<std::unique_ptr<NewsPageViewStrategy>(std::shared_ptr<NewsPageView>)>;
    struct Case {
        const char* name;
        int count;
        Make make;
        std::vector<Rect> portrait;
        std::vector<Rect> landscape;
    };
    // Turns the type of a tag object into a factory, so strategies of different types fit in one
    // Make column; the tag itself is used only for its type.
    const auto make = [](auto tag) -> Make {
        using S = decltype(tag);
        return [](std::shared_ptr<NewsPageView> page) { return std::make_unique<S>(page); };
    };
    // The tables follow a grid of 250 by 275 cells, three columns by three rows in portrait and
    // four by two in landscape, so 500 by 550 is a two-by-two cell and 250 by 550 one column over
    // two rows.
    const std::vector<Case> cases = {
        {"4",
         4,
         make(NewsPageViewStrategy4{std::weak_ptr<NewsPageView>()}),
         {{0, 0, 500, 550}, {0, 550, 500, 275}, {500, 0, 250, 550}, {500, 550, 250, 275}},
         {{0, 0, 500, 550}, {500, 0, 500, 275}, {500, 275, 250, 275}, {750, 275, 250, 275}}},
        {"5",
         5,
         make(NewsPageViewStrategy5{std::weak_ptr<NewsPageView>()}),
         {{0, 0, 250, 550},
          {250, 0, 500, 275},
          {250, 275, 500, 275},
          {0, 550, 500, 275},
          {500, 550, 250, 275}},
         {{0, 0, 250, 275},
          {250, 0, 500, 275},
          {750, 0, 250, 550},
          {0, 275, 500, 275},
          {500, 275, 250, 275}}},
        {"5_2",
         5,
         make(NewsPageViewStrategy5_2{std::weak_ptr<NewsPageView>()}),
         {{0, 0, 250, 550},
          {250, 0, 250, 550},
          {500, 0, 250, 275},
          {0, 550, 500, 275},
          {500, 275, 250, 550}},
         {{0, 0, 500, 275},
          {500, 0, 500, 275},
          {0, 275, 250, 275},
          {250, 275, 500, 275},
          {750, 275, 250, 275}}},
        {"8",
         8,
         make(NewsPageViewStrategy8{std::weak_ptr<NewsPageView>()}),
         {{0, 0, 250, 275},
          {250, 0, 250, 275},
          {500, 0, 250, 275},
          {0, 275, 250, 275},
          {250, 275, 250, 275},
          {500, 275, 250, 275},
          {0, 550, 250, 275},
          {250, 550, 500, 275}},
         {{0, 0, 250, 275},
          {250, 0, 250, 275},
          {500, 0, 250, 275},
          {750, 0, 250, 275},
          {0, 275, 250, 275},
          {250, 275, 250, 275},
          {500, 275, 250, 275},
          {750, 275, 250, 275}}},
    };
    for (const auto& c : cases) {
        auto page = pageOf(c.count);
        // A fresh strategy of the case's type is built on the page made for it, and its
        // layoutSubviews moves that page's eight item views.
        auto strategy = c.make(page);
        for (int orientation : {kPortrait, kLandscape}) {
            turn(orientation);
            strategy->layoutSubviews();
            const auto& expected = orientation == kPortrait ? c.portrait : c.landscape;
            for (std::size_t slot = 0; slot < expected.size(); ++slot) {
                EXPECT_EQ(page->items()[slot]->frame(), expected[slot])
                    << c.name << " orientation " << orientation << " slot " << slot;
            }
            // The slots past the page's items stay hidden and untouched.
            for (std::size_t slot = expected.size(); slot < 8; ++slot)
                EXPECT_TRUE(page->items()[slot]->isHidden());
        }
    }
}

TEST_F(NewsPageViewStrategyTest, ASlotOutsideTheTableLeavesTheItemAlone) {
    auto view = item(true);
    // A frame that no table produces, so any change to it would show.
    view->setFrame(Rect(1, 2, 3, 4));
    NewsPageViewStrategy4 four{std::weak_ptr<NewsPageView>()};
    // Slot 4 is one past the four-item table and -1 comes before it; both layout methods must
    // return without touching the frame set above.
    four.portraitLayoutItem(*view, 4);
    four.landscapeLayoutItem(*view, -1);
    EXPECT_EQ(view->frame(), Rect(1, 2, 3, 4));
}

// The separators: light grey, one point, each segment of the orientation's table, stroked once.
TEST_F(NewsPageViewStrategyTest, SeparatorsOfEachKindAndOrientation) {
    struct Case {
        int count;
        // Points at the strategies declared just below, which live until the loop ends.
        NewsPageViewStrategy* strategy;
        std::vector<std::pair<Point, Point>> portrait;
        std::vector<std::pair<Point, Point>> landscape;
    };
    // Built with no page: drawing the separators needs only the current context.
    NewsPageViewStrategy4 s4{std::weak_ptr<NewsPageView>()};
    NewsPageViewStrategy5 s5{std::weak_ptr<NewsPageView>()};
    NewsPageViewStrategy5_2 s52{std::weak_ptr<NewsPageView>()};
    NewsPageViewStrategy8 s8{std::weak_ptr<NewsPageView>()};
    // Each segment stops 25 points short of the cell edges it runs between; in portrait, the
    // four-item page's first line is the boundary x 500 between the large cell and the right
    // column, drawn from 25 to 525 rather than 0 to 550.
    const std::vector<Case> cases = {
        {4,
         &s4,
         {{{500, 25}, {500, 525}}, {{25, 550}, {725, 550}}, {{500, 575}, {500, 800}}},
         {{{500, 25}, {500, 525}}, {{525, 275}, {975, 275}}, {{750, 300}, {750, 525}}}},
        {5,
         &s5,
         {{{250, 25}, {250, 525}},
          {{275, 275}, {725, 275}},
          {{25, 550}, {725, 550}},
          {{500, 575}, {500, 800}}},
         {{{750, 25}, {750, 525}},
          {{25, 275}, {725, 275}},
          {{250, 25}, {250, 250}},
          {{500, 300}, {500, 525}}}},
        {5,
         &s52,
         {{{250, 25}, {250, 525}},
          {{525, 275}, {725, 275}},
          {{25, 550}, {475, 550}},
          {{500, 25}, {500, 800}}},
         {{{25, 275}, {975, 275}},
          {{500, 25}, {500, 250}},
          {{250, 300}, {250, 525}},
          {{750, 300}, {750, 525}}}},
        {8,
         &s8,
         {{{250, 25}, {250, 250}},
          {{500, 25}, {500, 250}},
          {{250, 300}, {250, 525}},
          {{500, 300}, {500, 525}},
          {{250, 575}, {250, 800}},
          {{25, 275}, {725, 275}},
          {{25, 550}, {725, 550}}},
         {{{25, 275}, {975, 275}},
          {{250, 25}, {250, 250}},
          {{250, 300}, {250, 525}},
          {{500, 25}, {500, 250}},
          {{500, 300}, {500, 525}},
          {{750, 25}, {750, 250}},
          {{750, 300}, {750, 525}}}},
    };
    for (const auto& c : cases) {
        for (int orientation : {kPortrait, kLandscape}) {
            turn(orientation);
            // 1000 by 825 is wide enough for the landscape table and tall enough for the portrait
            // one; the context records each operation for comparison.
            auto context = std::make_shared<GraphicsContext>(platform::graphics::Size{1000, 825});
            {
                // The scope makes this context current for drawRect() only and ends before the
                // recorded operations are read.
                GraphicsContext::Scope scope(context);
                c.strategy->drawRect();
            }
            // One stroke colour, one line width and a single path hold every segment, so one
            // strokePath draws them all.
            std::vector<DrawOp> expected = {
                DrawOp::setStrokeColor(platform::graphics::Color::lightGray()),
                DrawOp::setLineWidth(1),
                DrawOp::beginPath(),
            };
            for (const auto& [from, to] : orientation == kPortrait ? c.portrait : c.landscape) {
                expected.push_back(DrawOp::moveToPoint(from.x, from.y));
                expected.push_back(DrawOp::addLineToPoint(to.x, to.y));
            }
            expected.push_back(DrawOp::strokePath());
            // Comparing the whole list also checks the order: segments must come in table order,
            // each as a move followed by a line.
            EXPECT_EQ(context->operations(), expected) << c.count << " " << orientation;
        }
    }
}

TEST_F(NewsPageViewStrategyTest, OneByOneCellsNeverShowThePicture) {
    auto view = item(true);
    // The 1×1 cell is 250 by 275; inside the 20-point margin labels are 210 wide, the title's one
    // line is 26 high and the author line starts at 20 + 26 + 10 = 56.
    strategy_.layoutItem11(*view);
    EXPECT_EQ(view->frame().size, (platform::graphics::Size{250, 275}));
    // The picture stays hidden even though item(true) gave it an image.
    EXPECT_TRUE(view->imageView()->isHidden());
    EXPECT_EQ(view->titleLabel()->frame(), Rect(20, 20, 210, 26));
    EXPECT_EQ(view->titleLabel()->font(),
              platform::graphics::Font::fontWithName("Georgia-Bold", 22));
    // The author line is 16 high, so the preview starts at 56 + 16 + 10 = 82 and its height is 275
    // - 20 - 82 = 173.
    EXPECT_EQ(view->authorLabel()->frame(), Rect(20, 56, 210, 16));
    EXPECT_EQ(view->authorLabel()->font(), platform::graphics::Font::systemFont(13));
    // The preview runs from 10 below the author line to 20 above the cell's bottom.
    EXPECT_EQ(view->previewLabel()->frame(), Rect(20, 82, 210, 173));
    EXPECT_EQ(view->previewLabel()->font(), platform::graphics::Font::fontWithName("Georgia", 18));
    EXPECT_FALSE(view->previewLabel()->isHidden());
}

TEST_F(NewsPageViewStrategyTest, OneColumnTwoRowsPutsThePictureUnderTheTitle) {
    auto view = item(true);
    // The 1×2 cell is 250 by 550; the picture sits 10 below the title at y 56 and is 150 high,
    // pushing the author line to 216 and the preview to 242 with height 550 - 20 - 242 = 288.
    strategy_.layoutItem12(*view);
    EXPECT_FALSE(view->imageView()->isHidden());
    EXPECT_EQ(view->imageView()->frame(), Rect(20, 56, 210, 150));
    EXPECT_EQ(view->authorLabel()->frame(), Rect(20, 216, 210, 16));
    EXPECT_EQ(view->previewLabel()->frame(), Rect(20, 242, 210, 288));

    auto plain = item(false);
    // Without a picture the image view is hidden and the author line takes the picture's place at
    // 56.
    strategy_.layoutItem12(*plain);
    EXPECT_TRUE(plain->imageView()->isHidden());
    EXPECT_EQ(plain->authorLabel()->frame(), Rect(20, 56, 210, 16));
}

TEST_F(NewsPageViewStrategyTest, TwoColumnsOneRowPutsThePictureOnTheRight) {
    auto view = item(true);
    // The 2×1 cell is 500 by 275, so the title spans 460 while author and preview keep the left
    // 210 and the picture takes the right 210 from x 500 - 20 - 210 = 270, down to 255, a height
    // of 199.
    strategy_.layoutItem21(*view);
    // From 10 below the title to 20 above the cell's bottom, at x 270, 210 wide.
    EXPECT_EQ(view->imageView()->frame(), Rect(270, 56, 210, 199));
    EXPECT_EQ(view->titleLabel()->frame(), Rect(20, 20, 460, 26));
    EXPECT_EQ(view->authorLabel()->frame(), Rect(20, 56, 210, 16));
    EXPECT_EQ(view->previewLabel()->frame(), Rect(20, 82, 210, 173));

    // Without a picture the preview takes the whole width less the two margins.
    auto plain = item(false);
    strategy_.layoutItem21(*plain);
    EXPECT_TRUE(plain->imageView()->isHidden());
    EXPECT_EQ(plain->previewLabel()->frame(), Rect(20, 82, 460, 173));
}

TEST_F(NewsPageViewStrategyTest, TwoByTwoHasTheLargeTitleAndPicture) {
    auto view = item(true);
    // The 2×2 cell is 500 by 550: a 28-point title one line of 32 high, the picture from 62 at 460
    // by 320, the author line at 62 + 320 + 10 = 392 and the preview at 418 with height 550 - 20 -
    // 418 = 112.
    strategy_.layoutItem22(*view);
    EXPECT_EQ(view->titleLabel()->font(),
              platform::graphics::Font::fontWithName("Georgia-Bold", 28));
    EXPECT_EQ(view->titleLabel()->frame(), Rect(20, 20, 460, 32));
    EXPECT_EQ(view->imageView()->frame(), Rect(20, 62, 460, 320));
    EXPECT_EQ(view->authorLabel()->frame(), Rect(20, 392, 210, 16));
    EXPECT_EQ(view->previewLabel()->frame(), Rect(20, 418, 460, 112));

    // Without a picture the author line comes 10 below the title, the preview spans 460.
    auto plain = item(false);
    // Here the preview starts at 62 + 16 + 10 = 88 and runs to 530, which makes it 442 high.
    strategy_.layoutItem22(*plain);
    EXPECT_EQ(plain->authorLabel()->frame(), Rect(20, 62, 210, 16));
    EXPECT_EQ(plain->previewLabel()->frame(), Rect(20, 88, 460, 442));
}

TEST_F(NewsPageViewStrategyTest, ATallTitleShortensTheLargePictureTo413) {
    // Three lines of 32 points: the picture would end at 20 + 96 + 10 + 320 = 446.
    auto view = item(true, titleOfLines(3, 460, 28));
    // The picture now ends at 413, so its height is 413 - 126 = 287, and the author line follows
    // 10 below at 423.
    strategy_.layoutItem22(*view);
    // The numbers below only hold if the generated title really measures three lines of 32.
    ASSERT_EQ(view->titleLabel()->frame().height(), 96);
    EXPECT_EQ(view->imageView()->frame(), Rect(20, 126, 460, 287));
    EXPECT_EQ(view->authorLabel()->frame().minY(), 423);
    // Two lines leave it whole: 20 + 64 + 10 + 320 = 414 is still too low by one point.
    auto lower = item(true, titleOfLines(2, 460, 28));
    // With two lines the picture starts at 94 and is cut to 413 - 94 = 319.
    strategy_.layoutItem22(*lower);
    EXPECT_EQ(lower->imageView()->frame(), Rect(20, 94, 460, 319));
}

TEST_F(NewsPageViewStrategyTest, ATitleTooLongForTheCellHidesThePreview) {
    // The preview of a one-by-one cell starts at 56 + 26 per title line and ends at 255.
    struct Case {
        int lines;
        float height;  // of the preview
        bool hidden;
    };
    // Each title line adds 26 to the preview's start and takes 26 from its height, 255 - (56 + 26
    // × lines): 43 at six lines, 17 at seven and -9 at eight, where it is hidden.
    const Case cases[] = {
        {6, 17 + 26, false},
        {7, 17, false},
        {8, -9, true},  // starts inside the cell, below its bottom margin
    };
    for (const auto& c : cases) {
        auto view = item(false, titleOfLines(c.lines, 210, 22));
        strategy_.layoutItem11(*view);
        EXPECT_EQ(view->previewLabel()->frame().origin.y, 56 + 26 * c.lines) << c.lines;
        EXPECT_EQ(view->previewLabel()->frame().size.height, c.height) << c.lines;
        EXPECT_EQ(view->previewLabel()->isHidden(), c.hidden) << c.lines;
    }

    // Starting at or below the cell's bottom, the preview keeps the height it had: none yet, so
    // it hides; one from an earlier layout stays, outside the item, which clips it away.
    auto view = item(false, titleOfLines(9, 210, 22));
    // Nine lines put the preview's top at 56 + 26 × 9 = 290, past the cell's own 275-point bottom.
    strategy_.layoutItem11(*view);
    EXPECT_EQ(view->previewLabel()->frame().minY(), 290);
    EXPECT_EQ(view->previewLabel()->frame().size.height, 0);
    EXPECT_TRUE(view->previewLabel()->isHidden());
    // Giving the preview a 50-point height beforehand shows that this layout moves it to 290 but
    // keeps that height and leaves it shown.
    view->previewLabel()->setFrame(Rect(20, 0, 210, 50));
    strategy_.layoutItem11(*view);
    EXPECT_EQ(view->previewLabel()->frame(), Rect(20, 290, 210, 50));
    EXPECT_FALSE(view->previewLabel()->isHidden());
    EXPECT_TRUE(view->clipsToBounds());
}

}  // namespace
}  // namespace kalvani
