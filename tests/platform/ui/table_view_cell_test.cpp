/*
 * Tests check how a table cell builds its subviews, narrows its content view beside an accessory,
 * draws the standard accessory marks, shows highlight and selection on its labels and selected
 * background, and resets through overridable setters on reuse. Each test builds cells directly and
 * reads frames, superviews and the draw operations a graphics context records. Frames are placed
 * only by a layout pass, so tests call layoutIfNeeded before reading positions that layout sets.
 */
#include "platform/ui/table_view_cell.h"

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

// The fixture adds nothing of its own; every test runs under the main-thread fixture's setup.
class TableViewCellTest : public kalvani::testing::MainThreadFixture {};

TEST_F(TableViewCellTest, ContentViewAndLabelsJoinTheCell) {
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, std::string("id"));
    // A new cell starts 320 wide and 44 tall, the sizes the accessory cases below subtract from.
    EXPECT_EQ(cell->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_EQ(cell->textLabel()->superview(), cell->contentView());
    // Only the Subtitle style creates a detail label, so Default returns null here.
    EXPECT_EQ(cell->detailTextLabel(), nullptr);
    EXPECT_EQ(cell->reuseIdentifier(), "id");

    auto subtitle = std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle, std::nullopt);
    ASSERT_NE(subtitle->detailTextLabel(), nullptr);
    // The labels have no useful frames until layout runs, so the comparison below needs this pass.
    subtitle->layoutIfNeeded();
    EXPECT_GT(subtitle->detailTextLabel()->frame().origin.y,
              subtitle->textLabel()->frame().origin.y);
}

TEST_F(TableViewCellTest, AccessoryNarrowsTheContentViewWhichKeepsItsLeftEdge) {
    struct Case {
        TableViewCellAccessoryType type;
        float width;
    };
    // With the content view moved to x 20, its right edge ends at 320 with no accessory, at 300
    // for a disclosure indicator or checkmark, and at 287 for a detail disclosure button.
    const Case cases[] = {
        {TableViewCellAccessoryType::None, 300},
        {TableViewCellAccessoryType::DisclosureIndicator, 280},
        {TableViewCellAccessoryType::Checkmark, 280},
        {TableViewCellAccessoryType::DetailDisclosureButton, 267},
    };
    for (const auto& c : cases) {
        auto cell = std::make_shared<TableViewCell>();
        Rect content = cell->contentView()->frame();
        // The indent is set before the accessory so the layout pass must keep x 20 and change only
        // the width.
        content.origin.x = 20;  // an indented row
        cell->contentView()->setFrame(content);
        cell->setAccessoryType(c.type);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->contentView()->frame(), Rect(20, 0, c.width, 44))
            << static_cast<int>(c.type);
    }

    auto cell = std::make_shared<TableViewCell>();
    cell->setAccessoryView(std::make_shared<View>(Rect(0, 0, 79, 27)));
    cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);  // the view wins
    cell->layoutIfNeeded();
    // The 79×27 view sits 10 in from the right edge, 320 − 10 − 79 = 231, and is centred
    // vertically, (44 − 27) / 2 = 8.5; the content view ends at its left edge, 320 − 89 = 231
    // wide.
    EXPECT_EQ(cell->accessoryView()->frame(), Rect(231, 8.5f, 79, 27));
    EXPECT_EQ(cell->contentView()->frame().size.width, 320 - 89);
}

TEST_F(TableViewCellTest, StandardAccessoriesDrawTheirMarkAtTheRightEdge) {
    auto cell = std::make_shared<TableViewCell>();
    // Each call draws into a fresh 320×44 context made current by the scope, so the returned
    // operations belong to one draw only.
    const auto drawn = [&] {
        auto context = std::make_shared<graphics::GraphicsContext>(Size{320, 44});
        graphics::GraphicsContext::Scope scope(context);
        cell->drawRect(cell->bounds());
        return context->operations();
    };
    // A cell with no accessory draws nothing at all.
    EXPECT_TRUE(drawn().empty());
    cell->setAccessoryType(TableViewCellAccessoryType::Checkmark);
    EXPECT_TRUE(cell->needsDisplay());
    auto check = drawn();
    // The checkmark is seven operations ending in a stroke; its fourth moves to (300, 22), 20 in
    // from the right edge at the vertical middle of 44.
    ASSERT_EQ(check.size(), 7u);
    EXPECT_EQ(check[3], graphics::DrawOp::moveToPoint(300, 22));
    EXPECT_EQ(check.back(), graphics::DrawOp::strokePath());
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_EQ(drawn().size(), 7u);
    // An accessory view stands in the place of the mark.
    cell->setAccessoryView(std::make_shared<View>(Rect(0, 0, 20, 20)));
    // The disclosure type is still set here, yet the view alone suppresses the mark.
    EXPECT_TRUE(drawn().empty());
}

TEST_F(TableViewCellTest, HighlightShowsOnTheLabelsUnlessSelectionIsOff) {
    auto cell = std::make_shared<TableViewCell>();
    auto selectedBackground = std::make_shared<View>();
    cell->setSelectedBackgroundView(selectedBackground);
    // The selected background stays hidden until the cell is highlighted or selected.
    EXPECT_TRUE(selectedBackground->isHidden());
    cell->setHighlighted(true);
    EXPECT_TRUE(cell->textLabel()->isHighlighted());
    EXPECT_FALSE(selectedBackground->isHidden());
    cell->setHighlighted(false);
    cell->setSelected(true);
    // Selection alone, with highlight cleared, still highlights the label.
    EXPECT_TRUE(cell->textLabel()->isHighlighted());

    // Style None undoes both effects at once while the cell is still selected.
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    EXPECT_FALSE(cell->textLabel()->isHighlighted());
    EXPECT_TRUE(selectedBackground->isHidden());
}

TEST_F(TableViewCellTest, PrepareForReuseGoesThroughTheVirtualSetters) {
    // Overrides only the two-argument setter and records each value it receives.
    struct Custom : TableViewCell {
        void setHighlighted(bool highlighted, bool animated) override {
            TableViewCell::setHighlighted(highlighted, animated);
            calls.push_back(highlighted);
        }
        std::vector<bool> calls;
    };
    auto cell = std::make_shared<Custom>();
    cell->setHighlighted(true, false);
    cell->setSelected(true);
    cell->prepareForReuse();
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_FALSE(cell->isSelected());
    // Exactly two calls: true from the explicit call and false from prepareForReuse, so neither
    // setSelected nor the reset of selection goes through this setter.
    EXPECT_EQ(cell->calls, (std::vector<bool>{true, false}));
}

TEST_F(TableViewCellTest, BackgroundViewsLieBelowTheContent) {
    auto cell = std::make_shared<TableViewCell>();
    // Creating the content view first checks that a background set afterwards still goes to the
    // bottom of the subview list.
    cell->contentView();
    auto background = std::make_shared<View>();
    cell->setBackgroundView(background);
    cell->setFrame(Rect(0, 0, 320, 105));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->subviews().front(), background);
    // The background is resized to the cell's new 320×105 bounds by layout.
    EXPECT_EQ(background->frame(), Rect(0, 0, 320, 105));
}

}  // namespace
}  // namespace platform::ui
