/*
 * Tests drive a table view through a recording data source and delegate, a window that holds the
 * table, and a touch driver that feeds synthetic touches. They cover lazy cell requests and reuse,
 * row heights, reloads and row insert and delete with the selection following, exceptions on
 * inconsistent updates, sections with headers and footers, subview order, and the swipe-to-delete
 * button. The fixture gives a 320×480 table with 100 rows of height 100, so content is 10000 tall
 * and rows 0 to 4 are in view at offset 0; most expected numbers follow from that. Cells are asked
 * for only in a layout pass, so tests drain, call layoutIfNeeded or use a query that lays out
 * first.
 */
#include "platform/ui/table_view.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/exception.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using Paths = std::vector<IndexPath>;

// Takes the row first but stores the section first, so row(0, 1) is row 0 of section 1.
IndexPath row(int r, int section = 0) {
    return IndexPath{section, r};
}

// A data source and delegate over per-section row counts that writes down what it is asked.
class Source : public TableViewDataSource, public TableViewDelegate {
  public:
    // One section per entry of rows; the default {100} is one section of 100 rows.
    int numberOfSectionsInTableView(TableView&) override { return static_cast<int>(rows.size()); }
    int numberOfRowsInSection(TableView&, int section) override {
        // at() throws for a section past the list rather than reading out of range.
        return rows.at(static_cast<std::size_t>(section));
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                         const IndexPath& path) override {
        // Every request is recorded in order, which is what the tests compare against expected
        // paths.
        asked.push_back(path);
        if (onCell) onCell(path);
        // Reuse is tried before creating, so made counts only new cells and measures how well the
        // pool is used.
        auto cell = table.dequeueReusableCellWithIdentifier("cell");
        if (!cell) {
            cell =
                std::make_shared<TableViewCell>(TableViewCellStyle::Default, std::string("cell"));
            ++made;
        }
        // The label shows the path as text, section first, so row 2 of section 0 reads "[0, 2]".
        cell->textLabel()->setText(path.toString());
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(TableView&, int section) override {
        auto it = headerTitles.find(section);
        if (it == headerTitles.end()) return std::nullopt;
        return it->second;
    }
    bool canEditRowAtIndexPath(TableView&, const IndexPath& path) override {
        // Locks by row number alone, in any section.
        return lockedRows.count(path.row) == 0;
    }
    // Decides whether the table offers deletion at all; the commit below also refuses while it is
    // false.
    bool commitsEditingStyle(TableView&) override { return editable; }
    bool commitEditingStyle(TableView&, TableViewCellEditingStyle style,
                            const IndexPath& path) override {
        if (!editable) return false;
        commits.push_back(path);
        EXPECT_EQ(style, TableViewCellEditingStyle::Delete);
        return true;
    }

    std::optional<float> heightForRowAtIndexPath(TableView&, const IndexPath& path) override {
        // Without a height function every row falls back to the table's rowHeight.
        if (!height) return std::nullopt;
        return height(path);
    }
    std::optional<float> heightForFooterInSection(TableView&, int section) override {
        auto it = footerHeights.find(section);
        if (it == footerHeights.end()) return std::nullopt;
        return it->second;
    }
    ViewPtr viewForFooterInSection(TableView&, int section) override {
        // A footer view exists only for sections given a footer height.
        if (!footerHeights.count(section)) return nullptr;
        return std::make_shared<View>();
    }
    void willDisplayCell(TableView&, TableViewCell&, const IndexPath& path) override {
        displayed.push_back(path);
    }
    void didSelectRowAtIndexPath(TableView& table, const IndexPath& path) override {
        selected.push_back(path);
        // Records whether the cell is already selected when the delegate hears of it, proving the
        // table marks the cell before calling.
        selectedFlagAtCall =
            table.cellForRowAtIndexPath(path) && table.cellForRowAtIndexPath(path)->isSelected();
    }

    // Inputs the tests set before reloading; the fields after them record what the table asked or
    // did.
    std::vector<int> rows{100};
    std::function<std::optional<float>(const IndexPath&)> height;
    std::function<void(const IndexPath&)> onCell;
    std::map<int, std::string> headerTitles;
    std::map<int, float> footerHeights;
    bool editable = false;
    std::set<int> lockedRows;

    Paths asked;
    Paths displayed;
    Paths selected;
    Paths commits;
    bool selectedFlagAtCall = false;
    int made = 0;
};

class TableViewTest : public kalvani::testing::MainThreadFixture {
  protected:
    // The table is added to the window last, so its first layout pass runs with the source and row
    // height already in place.
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
        table->setRowHeight(100);
        table->setDataSource(source);
        table->setDelegate(source);
        window->addSubview(table);
    }

    // Scrolls to `y` and runs the layout pass that follows.
    void scrollTo(float y) {
        table->setContentOffset(Point{0, y});
        // Running the pass here lets a test read asked right after scrolling.
        table->layoutIfNeeded();
    }

    std::vector<std::string> visibleTexts() {
        std::vector<std::string> texts;
        for (auto& cell : table->visibleCells()) texts.push_back(cell->textLabel()->text());
        return texts;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<TableView> table;
};

TEST_F(TableViewTest, AsksOnlyForTheRowsInViewAndReusesCells) {
    // Nothing is asked before the layout pass.
    EXPECT_TRUE(source->asked.empty());
    // Draining runs the pending pass; at offset 0 rows 0 to 4 (0–480) are in view, so five are
    // asked for.
    kalvani::testing::drain();
    EXPECT_EQ(source->asked, (Paths{row(0), row(1), row(2), row(3), row(4)}));
    EXPECT_EQ(table->contentSize(), (Size{320, 10000}));
    EXPECT_EQ(source->displayed, source->asked);

    // A page further: rows 0-3 leave (row 4 still shows its bottom), rows 5-9 come in, mostly in
    // the cells that left.
    source->asked.clear();
    // Offset 480 shows 480–960: row 4 (400–500) still shows, rows 5 to 9 come in. Rows 0 to 3
    // return four cells to the pool for five new rows, so one more is made: 5 + 1 = 6.
    scrollTo(480);
    EXPECT_EQ(source->asked, (Paths{row(5), row(6), row(7), row(8), row(9)}));
    EXPECT_EQ(source->made, 6);
    EXPECT_EQ(table->indexPathsForVisibleRows(),
              (Paths{row(4), row(5), row(6), row(7), row(8), row(9)}));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(0)), nullptr);
    auto cell = table->cellForRowAtIndexPath(row(7));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->frame(), Rect(0, 700, 320, 100));
    EXPECT_EQ(cell->superview(), table);
    EXPECT_EQ(table->indexPathForCell(*cell), row(7));

    // Back up: only the rows that come in again are asked for.
    source->asked.clear();
    // Offset 250 shows 250–730, rows 2 (200–300) to 7; only rows 2 and 3 were out of view, so only
    // they are asked for.
    scrollTo(250);
    EXPECT_EQ(source->asked, (Paths{row(2), row(3)}));
    EXPECT_EQ(visibleTexts(), (std::vector<std::string>{"[0, 2]", "[0, 3]", "[0, 4]", "[0, 5]",
                                                        "[0, 6]", "[0, 7]"}));
}

TEST_F(TableViewTest, QueriesLayOutAPendingTable) {
    // No drain first: the query itself lays out the pending table and finds five cells.
    EXPECT_EQ(table->visibleCells().size(), 5u);
    // 9520 = 10000 − 480, the largest offset, showing rows 95 to 99.
    table->setContentOffset(Point{0, 9520});  // the end
    EXPECT_EQ(table->indexPathsForVisibleRows(),
              (Paths{row(95), row(96), row(97), row(98), row(99)}));
}

TEST_F(TableViewTest, HeightsComeFromTheDelegateOrTheRowHeight) {
    source->rows = {6};
    // Heights run 200, 50, 200, 100 (row 3 falls back to rowHeight), 200, 50, giving rows 1, 3 and
    // 5 the tops 200, 450 and 750 and a total of 800.
    source->height = [](const IndexPath& path) -> std::optional<float> {
        if (path.row == 3) return std::nullopt;  // unanswered: rowHeight
        return path.row % 2 == 0 ? 200.0f : 50.0f;
    };
    table->reloadData();
    EXPECT_EQ(table->rectForRowAtIndexPath(row(1)), Rect(0, 200, 320, 50));
    EXPECT_EQ(table->rectForRowAtIndexPath(row(3)), Rect(0, 450, 320, 100));
    EXPECT_EQ(table->rectForRowAtIndexPath(row(5)), Rect(0, 750, 320, 50));
    EXPECT_EQ(table->contentSize().height, 800);
    // The view covers 0–480; row 3 spans 450–550, so rows 0 to 3 show.
    EXPECT_EQ(table->indexPathsForVisibleRows(), (Paths{row(0), row(1), row(2), row(3)}));
    EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 449}), row(2));
    // A row's top edge belongs to it: 449 is still row 2 and 450 is row 3; 800, the end of the
    // content, is in no row.
    EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 450}), row(3));
    EXPECT_EQ(table->indexPathForRowAtPoint(Point{10, 800}), std::nullopt);
    // A row past the end gives an empty rect instead of throwing.
    EXPECT_EQ(table->rectForRowAtIndexPath(row(6)), Rect());
}

// Rows whose height follows the width (a rotation) are measured again when the width changes,
// keeping their cells; a layout at the same width reads nothing.
TEST_F(TableViewTest, ANewWidthReadsTheHeightsAgain) {
    source->rows = {4};
    int reads = 0;
    float rowHeight = 105;
    source->height = [&](const IndexPath&) -> std::optional<float> {
        ++reads;
        return rowHeight;
    };
    table->reloadData();
    table->layoutIfNeeded();
    const auto cell = table->cellForRowAtIndexPath(row(1));
    reads = 0;
    table->setNeedsLayout();
    table->layoutIfNeeded();
    // A layout at the same width reuses the stored heights and reads none.
    EXPECT_EQ(reads, 0);

    rowHeight = 94;
    source->asked.clear();
    table->setFrame(Rect(0, 0, 480, 320));
    table->layoutIfNeeded();
    // The width changes to 480, so each of the 4 rows is read once; at 94 each, row 1 sits at y 94
    // and the content is 4 × 94 = 376 tall.
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(table->rectForRowAtIndexPath(row(1)), Rect(0, 94, 480, 94));
    EXPECT_EQ(table->contentSize(), (Size{480, 376}));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(1)), cell);
    EXPECT_EQ(cell->frame(), Rect(0, 94, 480, 94));
    EXPECT_TRUE(source->asked.empty());  // the rows in view keep their cells
}

TEST_F(TableViewTest, ReloadDataReadsAgainAndAsksOnTheNextPass) {
    kalvani::testing::drain();
    auto before = table->cellForRowAtIndexPath(row(1));
    // Selecting a row that is in view marks its cell, which the reload must clear.
    table->selectRowAtIndexPath(row(1), false, TableViewScrollPosition::None);

    source->rows = {3};
    source->asked.clear();
    table->reloadData();
    // Counts and content size change at once; the cells are asked for on the next pass.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(table->contentSize().height, 300);
    EXPECT_TRUE(source->asked.empty());
    // The reload drops the selection and deselects the old cell too.
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(before->isSelected());
    kalvani::testing::drain();
    EXPECT_EQ(source->asked, (Paths{row(0), row(1), row(2)}));
    // The five cells of the first pass go back to the pool and supply all three rows, so no new
    // cell is made.
    EXPECT_EQ(source->made, 5);  // all from the reuse pool
    EXPECT_EQ(table->visibleCells().size(), 3u);
}

TEST_F(TableViewTest, RowsAskedOnlyAsTheyComeIntoView) {
    // The pattern of a list that loads its next page when its last ("loading") row is asked
    // for: the next page must come only when that row scrolls into view.
    source->rows = {10};
    int loads = 0;
    source->onCell = [&](const IndexPath& path) {
        // Counts requests for the last row, row 9 of 10.
        if (path.row == source->rows[0] - 1) ++loads;
    };
    table->reloadData();
    kalvani::testing::drain();
    EXPECT_EQ(loads, 0);
    // Offset 400 shows 400–880, which stops short of row 9 at 900.
    scrollTo(400);
    EXPECT_EQ(loads, 0);
    scrollTo(520);  // the last row (900-1000) shows
    EXPECT_EQ(loads, 1);
    // After the reload the offset is still 520, so row 9 is in view and asked for again on the
    // next pass.
    table->reloadData();
    kalvani::testing::drain();
    EXPECT_EQ(loads, 2);
}

TEST_F(TableViewTest, TapSelectsTheRowAndHighlightsWhileDown) {
    kalvani::testing::drain();
    TouchDriver driver(window);
    // y 250 falls in row 2 (200–300); touching down highlights it but selects nothing until the
    // finger lifts.
    int finger = driver.touchDown(Point{100, 250});
    auto cell = table->cellForRowAtIndexPath(row(2));
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(source->selected.empty());
    driver.touchUp(finger);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(source->selectedFlagAtCall);
    EXPECT_EQ(source->selected, (Paths{row(2)}));
    EXPECT_EQ(table->indexPathForSelectedRow(), row(2));

    // Another row: the first is deselected.
    driver.tap(Point{100, 50});
    EXPECT_FALSE(cell->isSelected());
    EXPECT_EQ(source->selected, (Paths{row(2), row(0)}));

    // A drag only scrolls; a cancelled touch only clears the highlight.
    driver.pan(Point{100, 350}, {{Point{100, 300}, Point{}}});
    driver.panCancelled(Point{100, 150}, {});
    EXPECT_EQ(source->selected.size(), 2u);
    for (auto& shown : table->visibleCells()) EXPECT_FALSE(shown->isHighlighted());

    // Programmatic selection does not tell the delegate.
    table->deselectRowAtIndexPath(row(0), true);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    // The table selects and marks the cell but does not report it through didSelect.
    table->selectRowAtIndexPath(row(3), false, TableViewScrollPosition::None);
    EXPECT_TRUE(table->cellForRowAtIndexPath(row(3))->isSelected());
    EXPECT_EQ(source->selected.size(), 2u);
}

TEST_F(TableViewTest, AButtonInACellKeepsItsTap) {
    kalvani::testing::drain();
    auto button = std::make_shared<Button>(Rect(10, 10, 60, 30));
    int taps = 0;
    button->addAction([&](Control&) { ++taps; }, ControlEvent::TouchUpInside);
    // The button sits at (10, 10) inside row 0, so the tap at (20, 20) lands on it and it takes
    // the touch, leaving the row unselected.
    table->cellForRowAtIndexPath(row(0))->contentView()->addSubview(button);
    TouchDriver driver(window);
    driver.tap(Point{20, 20});
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(source->selected.empty());
}

TEST_F(TableViewTest, ScrollToRowPositions) {
    struct Case {
        const char* name;
        float start;
        int row;
        TableViewScrollPosition position;
        float offset;
    };
    // Row 10 spans 1000–1100 in a 480 view. Middle puts its centre 1050 at mid-view, 1050 − 240 =
    // 810; bottom puts 1100 at the view's bottom, 620. None moves as little as needed: like bottom
    // from below, like top from above, not at all when the row is already inside 950–1430. Row 98
    // at top would be 9800, clamped to 9520; row 1 at bottom would be 200 − 480, clamped to 0.
    const Case cases[] = {
        {"top", 0, 10, TableViewScrollPosition::Top, 1000},
        {"middle", 0, 10, TableViewScrollPosition::Middle, 1050 - 240},
        {"bottom", 0, 10, TableViewScrollPosition::Bottom, 1100 - 480},
        {"none, below", 0, 10, TableViewScrollPosition::None, 1100 - 480},
        {"none, above", 3000, 10, TableViewScrollPosition::None, 1000},
        {"none, in view", 950, 10, TableViewScrollPosition::None, 950},
        {"top near the end is clamped", 0, 98, TableViewScrollPosition::Top, 9520},
        {"bottom near the start is clamped", 500, 1, TableViewScrollPosition::Bottom, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        table->setContentOffset(Point{0, c.start});
        table->scrollToRowAtIndexPath(row(c.row), c.position, false);
        EXPECT_EQ(table->contentOffset(), (Point{0, c.offset}));
    }

    // Animated: the offset at once, the end of the animation on the clock.
    struct Ends : ScrollViewDelegate {
        int ends = 0;
        void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++ends; }
    };
    auto ends = std::make_shared<Ends>();
    table->setDataSource(source);
    // Set through the scroll view's setter, this delegate is not a table delegate, so
    // tableDelegate() reports null afterwards.
    table->ScrollView::setDelegate(ends);
    table->setContentOffset(Point{});
    table->scrollToRowAtIndexPath(row(20), TableViewScrollPosition::Top, true);
    // Even when animated the offset is set at once; only the end callback waits for the animation
    // time.
    EXPECT_EQ(table->contentOffset(), (Point{0, 2000}));
    EXPECT_EQ(table->tableDelegate(), nullptr);
    advance(kScrollAnimationDuration);
    EXPECT_EQ(ends->ends, 1);

    // Rows run 0 to 99, so row 100 is out of range and throws.
    EXPECT_THROW(table->scrollToRowAtIndexPath(row(100), TableViewScrollPosition::Top, false),
                 Exception);
}

TEST_F(TableViewTest, InsertAndDeleteKeepTheCellsOfRowsThatStay) {
    source->rows = {10};
    table->reloadData();
    kalvani::testing::drain();
    auto cellOfRow2 = table->cellForRowAtIndexPath(row(2));
    auto cellOfRow3 = table->cellForRowAtIndexPath(row(3));

    // Delete row 1: row 2 moves up into row 1 with its cell; only the row that comes in at the
    // bottom is asked for.
    source->rows = {9};
    source->asked.clear();
    // With rows 0 to 4 in view, deleting row 1 shifts rows 2 to 4 up to 1 to 3 with their cells,
    // and the old row 5 comes in as row 4, the only one asked for.
    table->deleteRowsAtIndexPaths({row(1)}, TableViewRowAnimation::Top);
    EXPECT_EQ(source->asked, (Paths{row(4)}));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(1)), cellOfRow2);
    EXPECT_EQ(cellOfRow2->frame().origin.y, 100);
    ASSERT_TRUE(table->lastRowUpdate());
    EXPECT_EQ(table->lastRowUpdate()->kind, TableRowUpdate::Kind::Delete);
    EXPECT_EQ(table->lastRowUpdate()->animation, TableViewRowAnimation::Top);
    // Nine rows of 100.
    EXPECT_EQ(table->contentSize().height, 900);

    // Insert at row 1: the rows below move down, the new row is asked for.
    source->rows = {10};
    source->asked.clear();
    table->insertRowsAtIndexPaths({row(1)}, TableViewRowAnimation::Fade);
    // The rows below move down with their cells; only the inserted row needs a new cell.
    EXPECT_EQ(source->asked, (Paths{row(1)}));
    EXPECT_EQ(table->cellForRowAtIndexPath(row(2)), cellOfRow2);
    EXPECT_EQ(table->cellForRowAtIndexPath(row(3)), cellOfRow3);
    EXPECT_EQ(table->lastRowUpdate()->animation, TableViewRowAnimation::Fade);

    // Reloading rows asks for exactly those in view.
    source->asked.clear();
    table->reloadRowsAtIndexPaths({row(3), row(8)}, TableViewRowAnimation::None);
    // Row 8 (800–900) is out of view at offset 0, so only row 3 is asked for.
    EXPECT_EQ(source->asked, (Paths{row(3)}));
}

TEST_F(TableViewTest, SelectionFollowsRowUpdates) {
    source->rows = {10};
    table->reloadData();
    table->selectRowAtIndexPath(row(4), false, TableViewScrollPosition::None);
    source->rows = {8};
    table->deleteRowsAtIndexPaths({row(0), row(2)}, TableViewRowAnimation::Fade);
    // Two rows above the selected row 4 are deleted, so the selection moves to row 2.
    EXPECT_EQ(table->indexPathForSelectedRow(), row(2));
    source->rows = {7};
    table->deleteRowsAtIndexPaths({row(2)}, TableViewRowAnimation::Fade);
    // Deleting the selected row itself clears the selection.
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
}

TEST_F(TableViewTest, InconsistentUpdatesThrow) {
    source->rows = {10};
    table->reloadData();
    struct Case {
        const char* name;
        int newCount;
        bool insert;
        Paths paths;
        const char* exception;
    };
    // The new count must equal the old 10 plus inserts minus deletes: an insert leaving 10, or one
    // delete giving 8, is inconsistent. Row 10 was never among rows 0 to 9, and an insert at 11
    // lies past the new rows 0 to 10, so those are range errors.
    const Case cases[] = {
        {"count not changed", 10, true, {row(1)}, "NSInternalInconsistencyException"},
        {"count changed by two for one row",
         8,
         false,
         {row(1)},
         "NSInternalInconsistencyException"},
        {"delete a row that is not there", 9, false, {row(10)}, "NSRangeException"},
        {"insert past the new end", 11, true, {row(11)}, "NSRangeException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->rows = {c.newCount};
        try {
            if (c.insert) {
                table->insertRowsAtIndexPaths(c.paths, TableViewRowAnimation::Fade);
            } else {
                table->deleteRowsAtIndexPaths(c.paths, TableViewRowAnimation::Fade);
            }
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), c.exception);
        }
        // The table still reports 10 rows although the source now answers otherwise, so a failed
        // update changes none of its state.
        EXPECT_EQ(table->numberOfRowsInSection(0), 10);  // nothing changed
    }
}

TEST_F(TableViewTest, SectionsHeadersFootersAndTableViews) {
    source->rows = {2, 3};
    source->headerTitles = {{1, "Second"}};
    source->footerHeights = {{0, 0.01f}};
    auto header = std::make_shared<View>(Rect(0, 0, 10, 30));
    auto footer = std::make_shared<View>(Rect(0, 0, 10, 40));
    table->setTableHeaderView(header);
    table->setTableFooterView(footer);
    table->reloadData();
    kalvani::testing::drain();

    // 30 header view, 200 rows of section 0, 0.01 footer, 22 title header, 300 rows, 40 footer.
    EXPECT_EQ(table->rectForRowAtIndexPath(row(0)).origin.y, 30);
    // The tiny 0.01 height still yields a footer rect and shifts everything after it.
    EXPECT_EQ(table->rectForFooterInSection(0), Rect(0, 230, 320, 0.01f));
    EXPECT_EQ(table->rectForHeaderInSection(1),
              Rect(0, 230.01f, 320, TableView::kDefaultSectionHeaderHeight));
    EXPECT_EQ(table->rectForRowAtIndexPath(row(0, 1)).origin.y, 252.01f);
    EXPECT_FLOAT_EQ(table->contentSize().height, 30 + 200 + 0.01f + 22 + 300 + 40);
    // The table header keeps its height of 30 but is stretched to the table's width.
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 30));
    EXPECT_EQ(header->superview(), table);
    EXPECT_EQ(table->numberOfSections(), 2);

    // The title header shows the title.
    bool titled = false;
    // The title label is looked for one level inside each table subview, where the header view
    // holds it.
    for (auto& view : table->subviews()) {
        for (auto& inner : view->subviews()) {
            if (auto label = std::dynamic_pointer_cast<Label>(inner);
                label && label->text() == "Second")
                titled = true;
        }
    }
    EXPECT_TRUE(titled);

    scrollTo(table->maximumContentOffset().y);
    // After scrolling to the end the footer keeps its height of 40 and sits against the bottom of
    // the content.
    EXPECT_EQ(footer->frame(), Rect(0, table->contentSize().height - 40, 320, 40));
}

TEST_F(TableViewTest, CellsStayBelowViewsTheOwnerAdds) {
    auto cover = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto background = std::make_shared<View>();
    table->setBackgroundView(background);
    kalvani::testing::drain();
    // Added by the owner after the first pass; cells coming in later must be placed below it.
    table->addSubview(cover);
    scrollTo(1000);  // new cells come in
    const auto& subviews = table->subviews();
    EXPECT_EQ(subviews.front(), background);
    EXPECT_EQ(subviews.back(), cover);
    // The background matches the bounds, whose origin is at offset 1000, so it covers the visible
    // area instead of scrolling with the content.
    EXPECT_EQ(background->frame(), table->bounds());
}

TEST_F(TableViewTest, SwipeToDeleteDriver) {
    EXPECT_FALSE(table->simulateSwipeToDelete(row(1)));  // the data source does not edit
    source->editable = true;
    // Returns true only when a commit happened; row 100 does not exist and commits nothing.
    EXPECT_TRUE(table->simulateSwipeToDelete(row(1)));
    EXPECT_FALSE(table->simulateSwipeToDelete(row(100)));
    EXPECT_EQ(source->commits, (Paths{row(1)}));
}

// A finger that moves steadily from `start` by (dx, dy) and rests before it lifts.
void slowDrag(TouchDriver& driver, Point start, float dx, float dy) {
    std::vector<TouchDriver::PanStep> moves;
    // Eight equal steps, each i/8 of the way, so a move of −120 goes in steps of −15.
    for (int i = 1; i <= 8; ++i) {
        const float part = static_cast<float>(i) / 8;
        moves.push_back({Point{start.x + dx * part, start.y + dy * part}, Point{}});
    }
    driver.pan(start, moves);
}

TEST_F(TableViewTest, ASidewaysSwipeOffersTheDeleteButtonWhoseTapDeletesTheRow) {
    source->editable = true;
    kalvani::testing::drain();
    TouchDriver driver(window);
    // The swipe at y 150 is in row 1 (100–200).
    driver.swipe(Point{200, 150}, SwipeDirection::Left);
    ASSERT_EQ(table->indexPathForDeleteConfirmation(), row(1));
    auto button = table->deleteConfirmationButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "Удалить");
    // At the row's right edge, inside it, over the cell's content.
    const Rect frame = button->frame();
    EXPECT_EQ(button->superview(), table);
    // Last among the table's subviews, so it draws above the cells and hit testing finds it first.
    EXPECT_EQ(table->subviews().back(), button);
    EXPECT_GT(frame.minX(), 160);
    EXPECT_LE(frame.maxX(), 320);
    EXPECT_GE(frame.minY(), 100);
    EXPECT_LE(frame.maxY(), 200);
    EXPECT_EQ(window->hitTest(Point{frame.midX(), frame.midY()}), button);
    // The swipe scrolled nothing and selected nothing.
    EXPECT_EQ(table->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(source->selected.empty());
    EXPECT_TRUE(source->commits.empty());

    // Tapping the button commits exactly that row, removes the button and selects nothing.
    driver.tap(*button);
    EXPECT_EQ(source->commits, (Paths{row(1)}));
    EXPECT_EQ(table->indexPathForDeleteConfirmation(), std::nullopt);
    EXPECT_EQ(button->superview(), nullptr);
    EXPECT_TRUE(source->selected.empty());
}

TEST_F(TableViewTest, WhatOffersTheDeleteButton) {
    struct Case {
        const char* name;
        bool editable;
        std::function<void(TouchDriver&)> gesture;
        std::optional<IndexPath> shown;
    };
    // Swipes in either direction offer the button, as does a slow, mostly sideways drag of 120. A
    // source that does not edit, locked row 3 (y 350), a move of only 20, one as much up as
    // sideways, or a tap offer nothing.
    const std::vector<Case> cases = {
        {"a left swipe", true,
         [](TouchDriver& d) {
             d.swipe(Point{200, 250}, SwipeDirection::Left);
         },
         row(2)},
        {"a right swipe", true,
         [](TouchDriver& d) {
             d.swipe(Point{100, 250}, SwipeDirection::Right);
         },
         row(2)},
        {"a slow sideways drag", true,
         [](TouchDriver& d) {
             slowDrag(d, {250, 50}, -120, 10);
         },
         row(0)},
        {"a data source that does not edit", false,
         [](TouchDriver& d) {
             d.swipe(Point{200, 250}, SwipeDirection::Left);
         },
         std::nullopt},
        {"a row that may not be edited", true,
         [](TouchDriver& d) {
             d.swipe(Point{200, 350}, SwipeDirection::Left);
         },
         std::nullopt},
        {"too short a move", true,
         [](TouchDriver& d) {
             slowDrag(d, {200, 250}, -20, 0);
         },
         std::nullopt},
        {"a move that goes up as much", true,
         [](TouchDriver& d) {
             slowDrag(d, {200, 250}, -60, -60);
         },
         std::nullopt},
        {"a tap", true,
         [](TouchDriver& d) {
             d.tap(Point{200, 250});
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->editable = c.editable;
        source->lockedRows = {3};
        // Each case reloads and drains so it starts from a fresh layout at offset 0.
        table->reloadData();
        kalvani::testing::drain();
        TouchDriver driver(window);
        c.gesture(driver);
        EXPECT_EQ(table->indexPathForDeleteConfirmation(), c.shown);
        EXPECT_EQ(table->deleteConfirmationButton() != nullptr, c.shown.has_value());
        // Clears any confirmation so the next case starts without one.
        table->hideDeleteConfirmation();
    }
    EXPECT_TRUE(source->commits.empty());
}

TEST_F(TableViewTest, TheDeleteButtonGoesAwayWithoutDeleting) {
    struct Case {
        const char* name;
        std::function<void(TouchDriver&)> action;
    };
    // Each way of leaving ends the confirmation without committing, and the tap that dismisses it
    // is taken up without selecting a row.
    const std::vector<Case> cases = {
        {"a tap on another row",
         [](TouchDriver& d) {
             d.tap(Point{100, 350});
         }},
        {
            "a tap on the same row beside the button",
            [](TouchDriver& d) {
                d.tap(Point{40, 150});
            },
        },
        {"a drag of the table",
         [](TouchDriver& d) {
             d.pan(Point{100, 400}, {{{100, 300}, {}}});
         }},
        {"a scroll",
         [this](TouchDriver&) {
             table->simulateDrag(Point{0, 50});
         }},
        {"a reload", [this](TouchDriver&) { table->reloadData(); }},
    };
    source->editable = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The drag cases scroll, so each case goes back to offset 0 before swiping row 1 again.
        table->setContentOffset(Point{0, 0});
        kalvani::testing::drain();
        TouchDriver driver(window);
        driver.swipe(Point{200, 150}, SwipeDirection::Left);
        auto button = table->deleteConfirmationButton();
        ASSERT_TRUE(button);
        source->selected.clear();
        c.action(driver);
        kalvani::testing::drain();
        EXPECT_EQ(table->indexPathForDeleteConfirmation(), std::nullopt);
        EXPECT_EQ(button->superview(), nullptr);
        EXPECT_TRUE(source->selected.empty());
    }
    EXPECT_TRUE(source->commits.empty());
    // The next tap selects again.
    TouchDriver driver(window);
    driver.tap(Point{100, 50});
    // Once the confirmation is gone, taps select rows again.
    EXPECT_EQ(source->selected, (Paths{row(0)}));
}

TEST_F(TableViewTest, ANullCellIsAClearError) {
    struct Empty : TableViewDataSource {
        int numberOfRowsInSection(TableView&, int) override { return 1; }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&,
                                                             const IndexPath&) override {
            return nullptr;
        }
    };
    auto empty = std::make_shared<Empty>();
    table->setDataSource(empty);
    // A null cell from the data source makes the layout pass throw instead of placing nothing.
    EXPECT_THROW(table->layoutIfNeeded(), Exception);
}

TEST(IndexPathTest, OrderedAndHashedByBothParts) {
    // Sections are compared first: row 5 of section 0 comes before row 0 of section 1.
    EXPECT_LT(row(5, 0), row(0, 1));
    EXPECT_LT(row(1, 1), row(2, 1));
    std::map<IndexPath, int> ordered{{row(1, 1), 1}, {row(3, 0), 2}};
    EXPECT_EQ(ordered.begin()->first, row(3, 0));
    std::unordered_map<IndexPath, float> heights;
    heights[row(0, 1)] = 10;
    heights[row(1, 0)] = 20;
    // Paths with swapped parts, (0, 1) and (1, 0), are distinct keys.
    EXPECT_EQ(heights.size(), 2u);
    EXPECT_EQ(heights.at(row(1, 0)), 20);
    // Printed section first, then row.
    EXPECT_EQ(row(2, 3).toString(), "[3, 2]");
}

}  // namespace
}  // namespace platform::ui
