/*
 * Tests the table helpers cellFromNib, previousCell and heightForText. A registered "SampleCell"
 * interface file counts its loads, and the Rows data source builds every cell through cellFromNib,
 * so the count shows whether a cell was reused or loaded. SetUp lays the 320 x 480 table out once
 * so visible cells exist before each test, and TearDown unregisters the file. The height tests
 * build their own tables of chosen width and style and read each expected value as wrapped
 * 12-point lines plus 20.
 */
#include "widgets/table_utils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/interface_file_registry.h"
#include "tests/support/main_pump.h"

namespace kalvani::utils {
namespace {

using platform::graphics::Font;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::InterfaceFileRegistry;
using platform::ui::InterfaceLoadContext;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TableViewCellAccessoryType;
using platform::ui::TableViewCellStyle;
using platform::ui::TableViewDataSource;
using platform::ui::TableViewStyle;

class SampleCell : public TableViewCell {
  public:
    using TableViewCell::TableViewCell;
    // The row the data source last gave this cell; -1 until then, so a test can tell which row a
    // reused cell now shows.
    int row = -1;
};

// 100 rows of 44 points, each a SampleCell from cellFromNib.
class Rows : public TableViewDataSource {
  public:
    int numberOfRowsInSection(TableView&, int) override { return 100; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                         const IndexPath& indexPath) override {
        auto cell = cellFromNib<SampleCell>(tableView);
        cell->row = indexPath.row;
        return cell;
    }
};

class TableUtilsTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        InterfaceFileRegistry::shared().registerFile(
            "SampleCell", [this](InterfaceLoadContext& context) {
                // Counted once per file load, not per reuse; the first test relies on this.
                ++loads;
                // The file gives the cell its reuse identifier, the class's name.
                context.makeTopLevel<SampleCell>(TableViewCellStyle::Default, "SampleCell");
            });
        table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        // Lays out now so visibleCells already holds the first page of cells when a test reads it.
        table->layoutIfNeeded();
    }
    void TearDown() override {
        InterfaceFileRegistry::shared().unregisterFile("SampleCell");
        MainThreadFixture::TearDown();
    }

    int loads = 0;
    std::shared_ptr<TableView> table;
    std::shared_ptr<Rows> rows;
};

TEST_F(TableUtilsTest, CellFromNibLoadsOnlyWhenNoCellWaitsForReuse) {
    const auto visible = table->visibleCells();
    ASSERT_EQ(visible.size(), 11u);  // 480 / 44
    // One load per visible cell, since no cell was waiting for reuse on the first layout.
    EXPECT_EQ(loads, 11);
    for (const auto& cell : visible)
        EXPECT_NE(std::dynamic_pointer_cast<SampleCell>(cell), nullptr);

    // Scrolled a page on, the cells that left the bounds are handed out again.
    table->setContentOffset(Point{0, 44 * 20});
    table->layoutIfNeeded();
    const auto moved = table->visibleCells();
    ASSERT_FALSE(moved.empty());
    // With the offset at 44 x 20 = 880, row 20 is the top visible row.
    EXPECT_EQ(std::static_pointer_cast<SampleCell>(moved.front())->row, 20);
    // Still 11: the cells scrolled out were handed out again for the new rows, so no file was
    // loaded.
    EXPECT_EQ(loads, 11);
}

TEST_F(TableUtilsTest, PreviousCellIsTheVisibleCellJustAbove) {
    const auto visible = table->visibleCells();
    ASSERT_GE(visible.size(), 3u);
    EXPECT_EQ(previousCell(*visible[0]), nullptr);
    EXPECT_EQ(previousCell(*visible[1]), visible[0]);
    EXPECT_EQ(previousCell(*visible[2]), visible[1]);

    // Scrolled, the first visible cell has none before it, whatever its row.
    table->setContentOffset(Point{0, 44 * 5});
    table->layoutIfNeeded();
    const auto scrolled = table->visibleCells();
    // Row 5 is on top now and rows 0 to 4 are not visible, so it gets nothing.
    EXPECT_EQ(previousCell(*scrolled[0]), nullptr);
    EXPECT_EQ(previousCell(*scrolled[1]), scrolled[0]);
}

TEST_F(TableUtilsTest, PreviousCellOutsideATableIsNothing) {
    // A cell with no superview at all.
    SampleCell loose;
    EXPECT_EQ(previousCell(loose), nullptr);
    auto inView = std::make_shared<SampleCell>();
    auto plain = std::make_shared<platform::ui::View>();
    // Inside a plain view rather than a table.
    plain->addSubview(inView);
    EXPECT_EQ(previousCell(*inView), nullptr);
    // In the table's subviews but not one of its visible cells.
    auto extra = std::make_shared<SampleCell>();
    table->addSubview(extra);
    EXPECT_EQ(previousCell(*extra), nullptr);
}

// Helvetica 10: 12-point lines. The text is 60 characters, `t` points on one line; a width of
// `t` or more holds it on one line.
TEST_F(TableUtilsTest, RowHeightMeasuresAtTheWidthLeftAndAddsTwenty) {
    const std::string text(60, 'a');
    const Font font = Font::systemFont(10);
    // The exact one-line width of the text in this font; each case's table width is an offset from
    // it.
    const auto t = static_cast<float>(
        platform::text::textWidth(text, platform::text::FontMetrics::forFont(font)));
    using A = TableViewCellAccessoryType;
    struct Case {
        const char* name;
        float tableWidth;
        TableViewStyle style;
        A accessory;
        bool image;
        bool detail;
        float expected;
    };
    // Each pair pins the width one feature takes from the line. Just wide enough, the text fits
    // one 12-point line, 12 + 20 = 32; one point less, it wraps to two, 24 + 20 = 44. So a
    // disclosure indicator or checkmark costs 20 points, the detail button 33, the grouped style
    // 19, an image 40 and a detail label 36, while an unknown accessory costs nothing. At t / 3 +
    // 1 the text needs three lines, 36 + 20 = 56.
    const std::vector<Case> cases = {
        {"plain, full width", t, TableViewStyle::Plain, A::None, false, false, 32},
        {"plain, one point short", t - 1, TableViewStyle::Plain, A::None, false, false, 44},
        {"disclosure indicator", t + 20, TableViewStyle::Plain, A::DisclosureIndicator, false,
         false, 32},
        {"disclosure indicator, short", t + 19, TableViewStyle::Plain, A::DisclosureIndicator,
         false, false, 44},
        {"checkmark", t + 20, TableViewStyle::Plain, A::Checkmark, false, false, 32},
        {"checkmark, short", t + 19, TableViewStyle::Plain, A::Checkmark, false, false, 44},
        {"detail button", t + 33, TableViewStyle::Plain, A::DetailDisclosureButton, false, false,
         32},
        {"detail button, short", t + 32, TableViewStyle::Plain, A::DetailDisclosureButton, false,
         false, 44},
        {"unknown accessory", t, TableViewStyle::Plain, static_cast<A>(9), false, false, 32},
        {"grouped", t + 19, TableViewStyle::Grouped, A::None, false, false, 32},
        {"grouped, short", t + 18, TableViewStyle::Grouped, A::None, false, false, 44},
        {"image", t + 40, TableViewStyle::Plain, A::None, true, false, 32},
        {"image, short", t + 39, TableViewStyle::Plain, A::None, true, false, 44},
        {"detail label", t + 36, TableViewStyle::Plain, A::None, false, true, 32},
        {"detail label, short", t + 35, TableViewStyle::Plain, A::None, false, true, 44},
        {"everything", t + 33 + 19 + 40 + 36, TableViewStyle::Grouped, A::DetailDisclosureButton,
         true, true, 32},
        {"everything, short", t - 1 + 33 + 19 + 40 + 36, TableViewStyle::Grouped,
         A::DetailDisclosureButton, true, true, 44},
        {"a third of the width", t / 3 + 1, TableViewStyle::Plain, A::None, false, false, 56},
    };
    for (const auto& c : cases) {
        // A fresh table per case, built with the width and style under test.
        TableView tableView(Rect(0, 0, c.tableWidth, 400), c.style);
        EXPECT_EQ(heightForText(text, c.image, c.detail, c.accessory, font, tableView), c.expected)
            << c.name;
    }
}

TEST_F(TableUtilsTest, RowHeightWrapsAtWords) {
    TableView tableView(Rect(0, 0, 50, 400));
    const Font font = Font::systemFont(10);
    // "aaaaaaa bbbbbbb ccc" wraps at words into three lines at 50 points (ten characters).
    EXPECT_EQ(heightForText("aaaaaaa bbbbbbb ccc", false, false, TableViewCellAccessoryType::None,
                            font, tableView),
              56);
    // Empty text has no lines, so only the added 20 remains.
    EXPECT_EQ(heightForText("", false, false, TableViewCellAccessoryType::None, font, tableView),
              20);
}

}  // namespace
}  // namespace kalvani::utils
