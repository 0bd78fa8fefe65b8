/*
 * Lays out a magazine page from fixed tables. strategyWithView picks a subclass by the page's item
 * count, and each subclass gives the base one placement table and one separator table per
 * orientation. The base walks the page's shown items in slot order. It places slot i by entry i of
 * the table, then sizes the item's title, picture, author line and preview for that entry's shape.
 * Drawing adds every separator of the orientation's table to one path and strokes it once. All
 * coordinates are grid coordinates, and the page offsets its bounds to centre the grid.
 */
#include "reader/tablet/news_page_view_strategy.h"

#include "platform/foundation/exception.h"
#include "platform/foundation/random.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "reader/tablet/news_page_view.h"
#include "widgets/aligned_label.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Font;
using platform::graphics::GraphicsContext;
using platform::graphics::Rect;
using platform::graphics::Size;
using Placement = NewsPageViewStrategy::Placement;
using Segment = NewsPageViewStrategy::Segment;
using Shape = NewsItemShape;

// The unit cell of the grid.
constexpr float kPageCellWidth = 250;
constexpr float kPageCellHeight = 275;
// Insets and gaps inside an item.
constexpr float kPageMargin = 20;
constexpr float kGap = 10;
// Fonts.
constexpr const char* kTitleFont = "Georgia-Bold";
constexpr float kTitleSize = 22;
constexpr float kLargeTitleSize = 28;
constexpr float kAuthorSize = 13;
constexpr const char* kPreviewFont = "Georgia";
constexpr float kPreviewSize = 18;
// The narrow column of text (or of the picture) in the larger cells.
constexpr float kColumnWidth = 210;
// Pictures: one column, two rows; two columns, one row (right of the text); two by two.
constexpr float kTallImageHeight = 150;
constexpr float kWideImageX = 270;
constexpr float kWideImageBottomGap = 30;
constexpr float kLargeImageWidth = 460;
constexpr float kLargeImageHeight = 320;
constexpr float kLargeImageLowestBottom = 413;
// A preview this short shows nothing worth reading.
constexpr float kShortestPreview = 10;
// The separators.
constexpr float kPageSeparatorWidth = 1;

// Shapes are columns by rows of the unit cell: OneByTwo is 250 x 550, TwoByOne 500 x 275, TwoByTwo
// 500 x 550.
Size sizeOf(Shape shape) {
    switch (shape) {
        case Shape::OneByOne:
            return {kPageCellWidth, kPageCellHeight};
        case Shape::OneByTwo:
            return {kPageCellWidth, 2 * kPageCellHeight};
        case Shape::TwoByOne:
            return {2 * kPageCellWidth, kPageCellHeight};
        case Shape::TwoByTwo:
            return {2 * kPageCellWidth, 2 * kPageCellHeight};
    }
    // Reached only for a value outside the four enumerators; gives an empty size.
    return {};
}

// Thrown by the base class's four orientation hooks, which every page kind overrides.
[[noreturn]] void abstractMethod() {
    throw platform::Exception("error", "abstract method");
}

// ---- the tables of the page kinds ---------------------------------------------------------------

constexpr Placement kPortrait4[] = {
    {{0, 0}, Shape::TwoByTwo},
    {{0, 550}, Shape::TwoByOne},
    {{500, 0}, Shape::OneByTwo},
    {{500, 550}, Shape::OneByOne},
};
// Entry i places slot i. The entries of each table tile the whole grid with no overlap: here the
// 500 x 550 square fills the left, a wide cell sits top right, and two small cells sit under it.
constexpr Placement kLandscape4[] = {
    {{0, 0}, Shape::TwoByTwo},
    {{500, 0}, Shape::TwoByOne},
    {{500, 275}, Shape::OneByOne},
    {{750, 275}, Shape::OneByOne},
};
// Separators lie on shared cell edges and stop 25 points short of the grid edge or the crossing
// line. The first runs down x = 500 from 25 to 525, beside the 550-point-high square.
constexpr Segment kPortraitLines4[] = {
    {{500, 25}, {500, 525}},
    {{25, 550}, {725, 550}},
    {{500, 575}, {500, 800}},
};
constexpr Segment kLandscapeLines4[] = {
    {{500, 25}, {500, 525}},
    {{525, 275}, {975, 275}},
    {{750, 300}, {750, 525}},
};

constexpr Placement kPortrait5[] = {
    {{0, 0}, Shape::OneByTwo},   {{250, 0}, Shape::TwoByOne},   {{250, 275}, Shape::TwoByOne},
    {{0, 550}, Shape::TwoByOne}, {{500, 550}, Shape::OneByOne},
};
constexpr Placement kLandscape5[] = {
    {{0, 0}, Shape::OneByOne},   {{250, 0}, Shape::TwoByOne},   {{750, 0}, Shape::OneByTwo},
    {{0, 275}, Shape::TwoByOne}, {{500, 275}, Shape::OneByOne},
};
constexpr Segment kPortraitLines5[] = {
    {{250, 25}, {250, 525}},
    {{275, 275}, {725, 275}},
    {{25, 550}, {725, 550}},
    {{500, 575}, {500, 800}},
};
constexpr Segment kLandscapeLines5[] = {
    {{750, 25}, {750, 525}},
    {{25, 275}, {725, 275}},
    {{250, 25}, {250, 250}},
    {{500, 300}, {500, 525}},
};

// Entry order is slot order, not reading order: the fifth slot here is the tall cell at (500,
// 275), beside the wide one at (0, 550).
constexpr Placement kPortrait5_2[] = {
    {{0, 0}, Shape::OneByTwo},   {{250, 0}, Shape::OneByTwo},   {{500, 0}, Shape::OneByOne},
    {{0, 550}, Shape::TwoByOne}, {{500, 275}, Shape::OneByTwo},
};
constexpr Placement kLandscape5_2[] = {
    {{0, 0}, Shape::TwoByOne},     {{500, 0}, Shape::TwoByOne},   {{0, 275}, Shape::OneByOne},
    {{250, 275}, Shape::TwoByOne}, {{750, 275}, Shape::OneByOne},
};
constexpr Segment kPortraitLines5_2[] = {
    {{250, 25}, {250, 525}},
    {{525, 275}, {725, 275}},
    {{25, 550}, {475, 550}},
    {{500, 25}, {500, 800}},
};
constexpr Segment kLandscapeLines5_2[] = {
    {{25, 275}, {975, 275}},
    {{500, 25}, {500, 250}},
    {{250, 300}, {250, 525}},
    {{750, 300}, {750, 525}},
};

// Portrait: seven one-by-one cells by rows of three, then a two-columns cell; landscape: eight
// one-by-one cells by rows of four.
constexpr Placement kPortrait8[] = {
    {{0, 0}, Shape::OneByOne},   {{250, 0}, Shape::OneByOne},   {{500, 0}, Shape::OneByOne},
    {{0, 275}, Shape::OneByOne}, {{250, 275}, Shape::OneByOne}, {{500, 275}, Shape::OneByOne},
    {{0, 550}, Shape::OneByOne}, {{250, 550}, Shape::TwoByOne},
};
constexpr Placement kLandscape8[] = {
    {{0, 0}, Shape::OneByOne},     {{250, 0}, Shape::OneByOne},   {{500, 0}, Shape::OneByOne},
    {{750, 0}, Shape::OneByOne},   {{0, 275}, Shape::OneByOne},   {{250, 275}, Shape::OneByOne},
    {{500, 275}, Shape::OneByOne}, {{750, 275}, Shape::OneByOne},
};
// The last row has a line at x = 250 only, because the two-columns cell spans x = 500 there.
constexpr Segment kPortraitLines8[] = {
    {{250, 25}, {250, 250}},  {{500, 25}, {500, 250}},  {{250, 300}, {250, 525}},
    {{500, 300}, {500, 525}}, {{250, 575}, {250, 800}}, {{25, 275}, {725, 275}},
    {{25, 550}, {725, 550}},
};
constexpr Segment kLandscapeLines8[] = {
    {{25, 275}, {975, 275}},  {{250, 25}, {250, 250}},  {{250, 300}, {250, 525}},
    {{500, 25}, {500, 250}},  {{500, 300}, {500, 525}}, {{750, 25}, {750, 250}},
    {{750, 300}, {750, 525}},
};

}  // namespace

// ---- choice and the page's own layout -----------------------------------------------------------

std::unique_ptr<NewsPageViewStrategy> NewsPageViewStrategy::strategyWithView(
    const std::shared_ptr<NewsPageView>& view) {
    // A null view counts as zero items and throws as well.
    switch (view ? view->news().size() : 0) {
        case 8:
            return std::make_unique<NewsPageViewStrategy8>(view);
        case 5:
            // random32 decides anew on each call, so a five-item page can switch kind between
            // updates.
            if (platform::random32() % 2 == 0) return std::make_unique<NewsPageViewStrategy5>(view);
            return std::make_unique<NewsPageViewStrategy5_2>(view);
        case 4:
            return std::make_unique<NewsPageViewStrategy4>(view);
        default:
            throw platform::Exception("error", "wrong type");
    }
}

NewsPageViewStrategy::NewsPageViewStrategy(std::weak_ptr<NewsPageView> view)
    : view_(std::move(view)) {}

void NewsPageViewStrategy::layoutSubviews() {
    auto page = view();
    // A page that is already gone is left alone.
    if (!page) return;
    const bool landscape = utils::landscape();
    const auto& items = page->items();
    for (std::size_t slot = 0; slot < items.size(); ++slot) {
        auto& item = *items[slot];
        // Hidden items are the slots past the page's list; they are not moved or resized.
        if (item.isHidden()) continue;
        // The slot index is the table index, so the list's first news item takes the table's first
        // place.
        const int index = static_cast<int>(slot);
        if (landscape) {
            landscapeLayoutItem(item, index);
        } else {
            portraitLayoutItem(item, index);
        }
    }
}

void NewsPageViewStrategy::drawRect() {
    auto context = GraphicsContext::current();
    // Without a current context nothing is drawn.
    if (!context) return;
    context->setStrokeColor(platform::graphics::Color::lightGray());
    context->setLineWidth(kPageSeparatorWidth);
    // One path holds every separator; the subclass hooks only add lines to it.
    context->beginPath();
    if (utils::landscape()) {
        landscapeDrawRect(*context);
    } else {
        portraitDrawRect(*context);
    }
    context->strokePath();
}

void NewsPageViewStrategy::portraitLayoutItem(NewsItemView&, int) {
    abstractMethod();
}
void NewsPageViewStrategy::landscapeLayoutItem(NewsItemView&, int) {
    abstractMethod();
}
void NewsPageViewStrategy::portraitDrawRect(GraphicsContext&) {
    abstractMethod();
}
void NewsPageViewStrategy::landscapeDrawRect(GraphicsContext&) {
    abstractMethod();
}

void NewsPageViewStrategy::place(NewsItemView& item, int index, std::span<const Placement> table) {
    // A negative index, or one past the table, returns before the origin moves, so that item keeps
    // its old frame.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return;
    const Placement& placement = table[static_cast<std::size_t>(index)];
    utils::setOrigin(item, placement.origin);
    switch (placement.shape) {
        case Shape::OneByOne:
            layoutItem11(item);
            break;
        case Shape::OneByTwo:
            layoutItem12(item);
            break;
        case Shape::TwoByOne:
            layoutItem21(item);
            break;
        case Shape::TwoByTwo:
            layoutItem22(item);
            break;
    }
}

void NewsPageViewStrategy::addSegments(GraphicsContext& context,
                                       std::span<const Segment> segments) {
    for (const auto& segment : segments) {
        context.moveToPoint(segment.from.x, segment.from.y);
        context.addLineToPoint(segment.to.x, segment.to.y);
    }
}

// ---- inside an item
// ------------------------------------------------------------------------------

void NewsPageViewStrategy::layoutItem11(NewsItemView& item) {
    layoutItem(item, Shape::OneByOne);
}
void NewsPageViewStrategy::layoutItem12(NewsItemView& item) {
    layoutItem(item, Shape::OneByTwo);
}
void NewsPageViewStrategy::layoutItem21(NewsItemView& item) {
    layoutItem(item, Shape::TwoByOne);
}
void NewsPageViewStrategy::layoutItem22(NewsItemView& item) {
    layoutItem(item, Shape::TwoByTwo);
}

void NewsPageViewStrategy::layoutItem(NewsItemView& item, Shape shape) {
    item.setShape(shape);
    utils::setSize(item, sizeOf(shape));
    const float width = utils::width(item);
    const float height = utils::height(item);

    auto& image = *item.imageView();
    // One-by-one cells never show a picture; the other shapes show one only when the image view
    // holds an image.
    const bool hasImage = shape != Shape::OneByOne && image.image() != nullptr;
    image.setHidden(!hasImage);

    auto& title = *item.titleLabel();
    // The title keeps its old height until heightToFit runs; its width is 210 in one-column cells
    // (250 - 2 x 20) and 460 in two-column ones.
    title.setFrame(Rect(kPageMargin, kPageMargin, width - 2 * kPageMargin, utils::height(title)));
    title.setFont(
        Font::fontWithName(kTitleFont, shape == Shape::TwoByTwo ? kLargeTitleSize : kTitleSize));
    utils::heightToFit(title);
    const float titleBottom = utils::bottom(title);

    switch (shape) {
        case Shape::OneByOne:
            break;
        case Shape::OneByTwo:
            // Frames are set even when the picture is hidden; only a shown picture moves the text
            // below.
            image.setFrame(
                Rect(kPageMargin, titleBottom + kGap, width - 2 * kPageMargin, kTallImageHeight));
            break;
        case Shape::TwoByOne:
            // In the wide cell the picture takes the right column, at x = 270 = 250 + 20. Its
            // height puts its bottom 20 above the item's: a title ending at 90 gives top 100,
            // height 275 - 90 - 30 = 155, and bottom 255.
            image.setFrame(Rect(kWideImageX, titleBottom + kGap, kColumnWidth,
                                height - titleBottom - kWideImageBottomGap));
            break;
        case Shape::TwoByTwo:
            image.setFrame(
                Rect(kPageMargin, titleBottom + kGap, kLargeImageWidth, kLargeImageHeight));
            // Example: a title ending at 100 puts the picture at 110 to 430, so its bottom moves
            // up to 413 and its height drops to 303.
            if (utils::bottom(image) > kLargeImageLowestBottom)
                utils::setBottom(image, kLargeImageLowestBottom, /*changeHeight=*/true);
            break;
    }

    auto& author = *item.authorLabel();
    // Only a picture above the text pushes the author line down. The wide cell's picture sits
    // beside the text, and a hidden picture counts as none.
    const bool imageAbove = hasImage && (shape == Shape::OneByTwo || shape == Shape::TwoByTwo);
    const float authorTop = (imageAbove ? utils::bottom(image) : titleBottom) + kGap;
    // The one-by-one inner width is also 210, so every author line is 210 wide.
    author.setFrame(Rect(kPageMargin, authorTop,
                         shape == Shape::OneByOne ? width - 2 * kPageMargin : kColumnWidth,
                         utils::height(author)));
    author.setFont(Font::systemFont(kAuthorSize));
    utils::heightToFit(author);

    auto& preview = *item.previewLabel();
    // The narrow column is used for tall cells and for wide cells whose right column holds the
    // picture. One-by-one cells get their full inner width (210) and two-by-two cells get 460, and
    // a wide cell without a picture spreads to 460.
    float previewWidth = kColumnWidth;
    if (shape == Shape::OneByOne || shape == Shape::TwoByTwo)
        previewWidth = width - 2 * kPageMargin;
    if (shape == Shape::TwoByOne && !hasImage) previewWidth = kLargeImageWidth;
    preview.setFont(Font::fontWithName(kPreviewFont, kPreviewSize));
    // Starts 10 below the author line and keeps its old height until it is stretched below.
    preview.setFrame(
        Rect(kPageMargin, utils::bottom(author) + kGap, previewWidth, utils::height(preview)));
    // The preview reaches down to the item's bottom margin; one that starts below the item
    // keeps its height and is clipped away.
    if (utils::top(preview) < height)
        utils::setBottom(preview, height - kPageMargin, /*changeHeight=*/true);
    // Example: in a one-by-one cell, an author line ending at 240 puts the preview at 250 to 255,
    // height 5, so it is hidden.
    preview.setHidden(utils::height(preview) <= kShortestPreview);
}

// ---- the page kinds
// ---------------------------------------------------------------------------------

NewsPageViewTableStrategy::NewsPageViewTableStrategy(std::weak_ptr<NewsPageView> view,
                                                     Tables tables)
    : NewsPageViewStrategy(std::move(view)), tables_(tables) {}

// The spans point into the constant tables above, which have static storage, so they stay valid
// for as long as any strategy exists.
void NewsPageViewTableStrategy::portraitLayoutItem(NewsItemView& item, int index) {
    place(item, index, tables_.portrait);
}
void NewsPageViewTableStrategy::landscapeLayoutItem(NewsItemView& item, int index) {
    place(item, index, tables_.landscape);
}
void NewsPageViewTableStrategy::portraitDrawRect(GraphicsContext& context) {
    addSegments(context, tables_.portraitLines);
}
void NewsPageViewTableStrategy::landscapeDrawRect(GraphicsContext& context) {
    addSegments(context, tables_.landscapeLines);
}

// Each table here has four entries, one for each news item of a four-item page.
NewsPageViewStrategy4::NewsPageViewStrategy4(std::weak_ptr<NewsPageView> view)
    : NewsPageViewTableStrategy(std::move(view),
                                {kPortrait4, kLandscape4, kPortraitLines4, kLandscapeLines4}) {}

// Five placements per orientation, with four separators each.
NewsPageViewStrategy5::NewsPageViewStrategy5(std::weak_ptr<NewsPageView> view)
    : NewsPageViewTableStrategy(std::move(view),
                                {kPortrait5, kLandscape5, kPortraitLines5, kLandscapeLines5}) {}

// The same counts as the first five-item kind, with a different tiling.
NewsPageViewStrategy5_2::NewsPageViewStrategy5_2(std::weak_ptr<NewsPageView> view)
    : NewsPageViewTableStrategy(
          std::move(view), {kPortrait5_2, kLandscape5_2, kPortraitLines5_2, kLandscapeLines5_2}) {}

// Eight placements per orientation, which covers every item slot of the page.
NewsPageViewStrategy8::NewsPageViewStrategy8(std::weak_ptr<NewsPageView> view)
    : NewsPageViewTableStrategy(std::move(view),
                                {kPortrait8, kLandscape8, kPortraitLines8, kLandscapeLines8}) {}

}  // namespace kalvani
