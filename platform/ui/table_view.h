#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {

class Button;
class TableView;

enum class TableViewStyle { Plain = 0, Grouped = 1 };

enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

// Where scrollToRowAtIndexPath puts the row: None scrolls only as far as needed to show it.
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };

// Headless, row animations are recorded (lastRowUpdate) and the layout changes at once.
enum class TableViewRowAnimation {
    Fade = 0,
    Right = 1,
    Left = 2,
    Top = 3,
    Bottom = 4,
    None = 5,
    Middle = 6,
    Automatic = 100
};

// What a table shows. numberOfRowsInSection and cellForRowAtIndexPath are required; the others
// are optional, with the defaults below.
class TableViewDataSource {
  public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView& tableView, int section) = 0;
    // Asked only for the rows that come into view; must not answer nullptr.
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView,
                                                                 const IndexPath& indexPath) = 0;
    virtual std::optional<std::string> titleForHeaderInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooterInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }

    // Editing (swipe to delete). A row is editable unless this answers false; the commit
    // answers false when the data source does not edit at all (the default).
    virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
    virtual bool commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) {
        return false;
    }
    // Whether the data source commits edits at all, as the platform learns it from the data
    // source answering commitEditingStyle: a data source that overrides it answers true here
    // too. Only then does a sideways swipe over an editable row offer the delete button.
    virtual bool commitsEditingStyle(TableView&) { return false; }
};

// The table's delegate; it is also the table's scroll-view delegate (the table's delegate() and
// setDelegate). Every method is optional: an unanswered height is std::nullopt, an unanswered
// view nullptr.
class TableViewDelegate : public ScrollViewDelegate {
  public:
    // Unanswered: the table's rowHeight.
    virtual std::optional<float> heightForRowAtIndexPath(TableView&, const IndexPath&) {
        return std::nullopt;
    }
    // Unanswered: sectionHeaderHeight (resp. sectionFooterHeight) when the section has a title,
    // else 0.
    virtual std::optional<float> heightForHeaderInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<float> heightForFooterInSection(TableView&, int /*section*/) {
        return std::nullopt;
    }
    // Unanswered: a plain view with a label showing the section's title (none without a title).
    virtual ViewPtr viewForHeaderInSection(TableView&, int /*section*/) { return nullptr; }
    virtual ViewPtr viewForFooterInSection(TableView&, int /*section*/) { return nullptr; }
    // Just before a cell is shown at a row.
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    // A row was selected by a tap (not by selectRowAtIndexPath).
    virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
};

// The last insert, delete or reload of rows, as the table recorded it.
struct TableRowUpdate {
    enum class Kind { Insert, Delete, Reload };
    Kind kind = Kind::Reload;
    std::vector<IndexPath> indexPaths;
    TableViewRowAnimation animation = TableViewRowAnimation::None;
};

// A vertical list of rows in sections, shown as a scroll view that asks its data source only
// for the rows in view.
//
// Data: reloadData (and the first layout of a table that was never loaded) asks the data source
// for the section and row counts and titles and the delegate for every height at once (the
// heights again, for the same rows, when a layout finds the table's width changed), and
// computes the content: the table header view, then per section its header, its rows and its
// footer, then the table footer view (content size: table width by the total height). Cells are
// asked for in the layout pass (the main executor's next turn, or layoutIfNeeded): exactly the
// rows whose rectangles overlap the bounds. As the content offset or the size changes, rows that
// leave the bounds give up their cells (cells with a reuse identifier go to the reuse pool, from
// which dequeueReusableCellWithIdentifier hands them out again) and rows that come in are asked
// for. Cells are the table's direct subviews, put below the other subviews (but above the
// background view), so views an owner adds to the table stay over the rows. Headers scroll with
// the content.
//
// Row updates (insert, delete, reload of rows) check the data source's new counts against the
// change (an inconsistent update throws platform::Exception "NSInternalInconsistencyException"),
// keep the cells of the rows that stay (moved to their new rows), re-read the heights and lay
// out at once, asking only for the rows that appear. An index path out of range throws
// "NSRangeException" in updates and in scrollToRowAtIndexPath; queries answer nothing for it.
//
// Selection: a finger down on a row highlights its cell; a lift without a drag clears the
// highlight, selects the row (the previous one is deselected) and tells the delegate
// didSelectRowAtIndexPath; a drag or a cancelled touch only clears the highlight. A control in
// a cell keeps its own touches. reloadData clears the selection.
//
// Swipe to delete: when the data source commits edits (commitsEditingStyle) and the row is
// editable, a finger that starts on the row and moves sideways (more across than up or down)
// scrolls nothing; once it has gone kDeleteSwipeDistance points sideways, straying at most half
// that up or down, the row shows the red delete button ("Удалить") at its right edge, over the
// cell's content (the button is a view of the table, over the cells). A tap on the button
// hides it and commits the deletion (commitEditingStyle(Delete) for the row); a touch anywhere
// else on the table, a drag of the table, a reload or a row update only hides it (that touch
// selects nothing).
//
// Queries about cells (cellForRowAtIndexPath, visibleCells, indexPathsForVisibleRows,
// indexPathForCell) lay the table out first when it waits for layout.
class TableView : public ScrollView {
  public:
    static constexpr float kDefaultRowHeight = 44;
    static constexpr float kDefaultSectionHeaderHeight = 22;
    static constexpr float kDefaultSectionFooterHeight = 22;

    explicit TableView(const Rect& frame = Rect(), TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;

    TableViewStyle style() const { return style_; }

    // --- Data source and delegate (weak) ---
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    // The delegate as a table delegate (nullptr when none, or when the scroll-view delegate set
    // through ScrollView is not one).
    std::shared_ptr<TableViewDelegate> tableDelegate() const;
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // --- Geometry ---
    float rowHeight() const { return rowHeight_; }
    void setRowHeight(float height) { rowHeight_ = height; }
    float sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(float height) { sectionHeaderHeight_ = height; }
    float sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(float height) { sectionFooterHeight_ = height; }

    // Above the first section, as wide as the table, as tall as its frame (nullptr: none).
    const ViewPtr& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewPtr view);
    // Below the last section.
    const ViewPtr& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewPtr view);
    // Behind everything, filling the bounds (nullptr: none).
    const ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(ViewPtr view);

    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle style) { separatorStyle_ = style; }
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color) { separatorColor_ = color; }

    // --- Data ---
    // Forgets the visible cells (to the reuse pool) and the selection, reads the counts and
    // heights again, and asks for the visible rows in the next layout pass.
    void reloadData();
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation);
    // `indexPaths` name the rows after the insertion.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation);
    // `indexPaths` name the rows before the deletion.
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                TableViewRowAnimation animation);
    const std::optional<TableRowUpdate>& lastRowUpdate() const { return lastRowUpdate_; }

    // The counts as last read from the data source.
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // In content coordinates; an empty rectangle for a row or section out of range.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    // The row at a point in content coordinates (headers and footers are no row).
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);

    // --- Cells ---
    // The cell shown at the row; nullptr when the row is not in view.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
    // The cells in view, in row order, and their rows.
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    // The row of a cell in view.
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);
    // A cell from the reuse pool, after its prepareForReuse; nullptr when none waits.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                bool animated);

    // --- Selection ---
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    const std::optional<IndexPath>& indexPathForSelectedRow() const { return selected_; }
    // Selects the row (nullopt: clears the selection) without telling the delegate, then scrolls
    // to it unless the position is None. A row the table does not have is ignored.
    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                              TableViewScrollPosition position);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- Swipe to delete ---
    static constexpr float kDeleteSwipeDistance = 30;
    static constexpr const char* kDeleteButtonTitle = "Удалить";
    // The row that shows its delete button, and the button (nullopt / nullptr: none shows).
    const std::optional<IndexPath>& indexPathForDeleteConfirmation() const {
        return deleteConfirmationRow_;
    }
    std::shared_ptr<Button> deleteConfirmationButton() const;
    // Shows the delete button on a row in view (what a sideways swipe does); nothing when the
    // data source does not edit the row. Answers whether it shows.
    bool showDeleteConfirmation(const IndexPath& indexPath);
    void hideDeleteConfirmation();

    // --- Test driver ---
    // A confirmed swipe-to-delete on the row: commitEditingStyle(Delete) when the row is
    // editable. Answers whether the data source took it.
    bool simulateSwipeToDelete(const IndexPath& indexPath);

    // --- View ---
    void layoutSubviews() override;
    bool touchesBegan(const TouchList& touches) override;
    bool touchesMoved(const TouchList& touches) override;
    bool touchesEnded(const TouchList& touches) override;
    bool touchesCancelled(const TouchList& touches) override;

    std::string className() const override { return "UITableView"; }
    std::string description() const override;

  protected:
    // A drag of the table hides the delete button.
    void willBeginDragging() override;

  private:
    struct Section {
        int rows = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        float headerTop = 0;
        float headerHeight = 0;
        std::vector<float> rowTops;
        std::vector<float> rowHeights;
        float footerTop = 0;
        float footerHeight = 0;
    };

    // Reads counts, titles and heights and computes the content (no cells asked for).
    void loadGeometry();
    std::vector<int> readRowCounts();
    void placeGeometry(std::vector<int> counts);
    void ensureLoaded();
    // Lays out now when a layout pass waits (not from inside one).
    void layoutForQuery();
    // Asks for the rows in view, gives up the cells that left it, places headers and footers.
    void tile();
    void showCell(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
    void retireCell(const std::shared_ptr<TableViewCell>& cell);
    void dropVisibleViews();
    void tileSectionViews(bool headers);
    ViewPtr makeTitleView(const std::string& title);
    bool isValid(const IndexPath& indexPath) const;
    void requireValid(const std::vector<IndexPath>& indexPaths, const std::vector<int>& counts,
                      const char* what) const;
    void applyUpdate(TableRowUpdate update);
    std::optional<IndexPath> rowAt(Point point) const;
    void setHighlightedRow(const std::optional<IndexPath>& indexPath);
    void selectByTap(const IndexPath& indexPath);
    bool canSwipeToDelete(const IndexPath& indexPath);
    // A sideways finger on an editable row: shows the delete button once it went far enough.
    void trackDeleteSwipe(Point location);
    void commitDeleteConfirmation();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    float rowHeight_ = kDefaultRowHeight;
    float sectionHeaderHeight_ = kDefaultSectionHeaderHeight;
    float sectionFooterHeight_ = kDefaultSectionFooterHeight;
    ViewPtr tableHeaderView_;
    ViewPtr tableFooterView_;
    ViewPtr backgroundView_;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    bool allowsSelection_ = true;

    bool loaded_ = false;
    bool inLayout_ = false;
    std::uint64_t generation_ = 0;  // counts reloads, so that a reload during tiling stops it
    std::vector<Section> sections_;
    float headerViewHeight_ = 0;
    float footerViewTop_ = 0;
    float contentHeight_ = 0;
    // The width the heights were read for.
    float geometryWidth_ = 0;

    std::map<IndexPath, std::shared_ptr<TableViewCell>> visibleCells_;
    std::map<int, ViewPtr> visibleHeaders_;
    std::map<int, ViewPtr> visibleFooters_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusePool_;

    std::optional<IndexPath> selected_;
    std::optional<IndexPath> touchRow_;
    std::optional<TableRowUpdate> lastRowUpdate_;

    // The touch that may swipe a row (its row and where it started, window coordinates), and
    // whether it goes sideways.
    std::optional<IndexPath> swipeRow_;
    Point swipeStart_;
    bool swiping_ = false;
    // The touch that hid the delete button: it selects nothing.
    bool dismissingTouch_ = false;
    std::optional<IndexPath> deleteConfirmationRow_;
    std::shared_ptr<Button> deleteButton_;
};

using TableViewPtr = std::shared_ptr<TableView>;

}  // namespace platform::ui
