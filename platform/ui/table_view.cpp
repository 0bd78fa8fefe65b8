/*
 * Lays out sectioned rows from a data source and delegate, and caches each section's header, row
 * and footer tops and heights in sections_ so that hit tests and range queries become binary
 * searches. Layout runs from layoutSubviews into tile, which turns the bounds into wanted index
 * paths, retires cells that left into a reuse pool keyed by reuse identifier, asks the data source
 * for cells of rows that came in, and then places header and footer views. generation_ goes up on
 * every reload or data-source change, so a tile pass stops if a callback reloaded the table
 * midway. Row insertions, deletions and reloads go through applyUpdate, which checks the counts,
 * rekeys visible cells and the selection, and re-tiles. Touches highlight a row, select it on an
 * undragged release, or turn a sideways drag on an editable row into a delete button whose tap
 * commits through the data source.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/exception.h"
#include "platform/graphics/font.h"
#include "platform/graphics/layer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// Sets a flag for the life of a scope (re-entrant layout guard).
class FlagGuard {
  public:
    // The previous value is restored rather than false, so a guard nested inside another (a tile
    // inside applyUpdate inside layout) leaves the outer flag set when it ends.
    explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

  private:
    bool& flag_;
    bool old_;
};

// Clamps negative heights from the delegate or a header view to 0 so tops never decrease; NaN
// compares false and also becomes 0.
float nonNegative(float value) {
    return value > 0 ? value : 0;
}

// Whether [top, top + height) overlaps [from, to) with some area.
bool overlaps(float top, float height, float from, float to) {
    // Half-open on both ends: a row at top 100 with height 20 overlaps [80, 101) but neither [80,
    // 100) nor [120, 140), and a zero-height row never overlaps, so it never gets a cell.
    return height > 0 && top < to && top + height > from;
}

std::string rangeText(const IndexPath& indexPath) {
    return "index path " + indexPath.toString();
}

// The delete button: red with a white bold title, at the row's right edge, centred.
constexpr float kDeleteButtonHeight = 30;
// The button is never narrower than this; a longer title widens it to the title plus the padding
// on each side.
constexpr float kDeleteButtonMinimumWidth = 64;
constexpr float kDeleteButtonTitlePadding = 10;
constexpr float kDeleteButtonRightMargin = 8;
constexpr float kDeleteButtonCornerRadius = 5;
const Color kDeleteButtonColor = Color::fromBytes(204, 23, 23);

// Each section's row count after an update is the one before, plus the rows inserted into it or
// minus the rows deleted from it; anything else is the data source's fault.
void requireCountsAfter(TableRowUpdate::Kind kind, const std::vector<IndexPath>& paths,
                        const std::vector<int>& oldCounts, const std::vector<int>& newCounts) {
    using Kind = TableRowUpdate::Kind;
    // Counts how many of `paths` fall in each section. Example: with 3 rows before and {0,1} and
    // {0,2} deleted, the data source must now answer 1 row for section 0; a reload changes no
    // counts, so they must stay equal.
    for (std::size_t s = 0; s < oldCounts.size(); ++s) {
        int changed = 0;
        for (const auto& path : paths) changed += path.section == static_cast<int>(s) ? 1 : 0;
        int inserted = kind == Kind::Insert ? changed : 0;
        int deleted = kind == Kind::Delete ? changed : 0;
        if (newCounts[s] != oldCounts[s] + inserted - deleted) {
            throw Exception(
                "NSInternalInconsistencyException",
                "Invalid update: invalid number of rows in section " + std::to_string(s) +
                    ". The number of rows after the update (" + std::to_string(newCounts[s]) +
                    ") must be equal to the number before the update (" +
                    std::to_string(oldCounts[s]) +
                    "), plus or minus the rows inserted or deleted (" + std::to_string(inserted) +
                    " inserted, " + std::to_string(deleted) + " deleted)");
        }
    }
}

// Where a row that stays goes after an update of `paths` (unique, ascending); nothing for a row
// that goes away (or is reloaded).
std::optional<IndexPath> rowAfter(TableRowUpdate::Kind kind, const std::vector<IndexPath>& paths,
                                  const IndexPath& indexPath) {
    using Kind = TableRowUpdate::Kind;
    // Deleted and reloaded rows lose their place. binary_search needs `paths` sorted by
    // IndexPath's operator<, which applyUpdate ensures by building them from a std::set.
    if (kind != Kind::Insert && std::binary_search(paths.begin(), paths.end(), indexPath))
        return std::nullopt;
    int row = indexPath.row;
    if (kind == Kind::Delete) {
        // Each deleted row above this one in the same section moves it up by one: deleting rows 1
        // and 3 turns row 5 into row 3.
        int before = 0;
        for (const auto& path : paths) {
            if (path.section == indexPath.section && path.row < indexPath.row) ++before;
        }
        row -= before;
    } else if (kind == Kind::Insert) {
        // Relies on ascending rows within a section: each inserted row at or above the current
        // position pushes this row down, and that bump can bring later insertions into reach.
        // Inserting rows 2 and 3 moves old row 2 to 3 and then to 4.
        for (const auto& path : paths) {  // ascending
            if (path.section == indexPath.section && path.row <= row) ++row;
        }
    }
    return IndexPath{indexPath.section, row};
}

}  // namespace

// Bounces vertically even when the rows don't fill the view; the data source is not read here,
// only on the first layout or query.
TableView::TableView(const Rect& frame, TableViewStyle style) : ScrollView(frame), style_(style) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(Color::white());
}

TableView::~TableView() = default;

// --- Data source and delegate ---

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    // The confirmation belongs to the old data, so it is hidden first. Bumping generation_ stops
    // any tile pass that is still running, and dropped cells go into the reuse pool, which is
    // kept; geometry is read lazily on the next layout or query.
    hideDeleteConfirmation();
    dataSource_ = std::move(dataSource);
    ++generation_;
    dropVisibleViews();
    loaded_ = false;
    setNeedsLayout();
}

std::shared_ptr<TableViewDelegate> TableView::tableDelegate() const {
    // ScrollView stores the delegate; this narrows it, and the answer is null when the delegate is
    // not a TableViewDelegate.
    return std::dynamic_pointer_cast<TableViewDelegate>(delegate());
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    // The pointer is locked only to convert its type; the new weak pointer follows the same
    // object, so the table still does not own its delegate.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

// --- Accessory views ---

void TableView::setTableHeaderView(ViewPtr view) {
    // Setting the same view again does nothing; an old view is removed only if it is still a
    // subview of this table.
    if (view == tableHeaderView_) return;
    if (tableHeaderView_ && tableHeaderView_->superview().get() == this)
        tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    // The index skips past the background view when there is one.
    if (tableHeaderView_) insertSubview(tableHeaderView_, backgroundView_ ? 1 : 0);
    // Every section and row top is offset by the header's height, so a loaded table rebuilds its
    // geometry with its current row counts; the data source's counts are not read again.
    if (loaded_) {
        std::vector<int> counts;
        for (const auto& section : sections_) counts.push_back(section.rows);
        placeGeometry(std::move(counts));
    }
    setNeedsLayout();
}

void TableView::setTableFooterView(ViewPtr view) {
    if (view == tableFooterView_) return;
    if (tableFooterView_ && tableFooterView_->superview().get() == this)
        tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    // Only footerViewTop_ and the content height depend on the footer, but the whole geometry is
    // rebuilt the same way as for the header.
    if (tableFooterView_) insertSubview(tableFooterView_, backgroundView_ ? 1 : 0);
    if (loaded_) {
        std::vector<int> counts;
        for (const auto& section : sections_) counts.push_back(section.rows);
        placeGeometry(std::move(counts));
    }
    setNeedsLayout();
}

void TableView::setBackgroundView(ViewPtr view) {
    if (view == backgroundView_) return;
    if (backgroundView_ && backgroundView_->superview().get() == this)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    // Index 0 puts the background beneath the cells, headers and footers, which are all inserted
    // after it.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

// --- Geometry ---

std::vector<int> TableView::readRowCounts() {
    // With no data source the table has no sections; negative section or row counts become 0.
    std::vector<int> counts;
    auto source = dataSource();
    if (!source) return counts;
    int sections = std::max(0, source->numberOfSectionsInTableView(*this));
    counts.reserve(static_cast<std::size_t>(sections));
    for (int section = 0; section < sections; ++section) {
        counts.push_back(std::max(0, source->numberOfRowsInSection(*this, section)));
    }
    return counts;
}

// Lays sections out downward from the table header's height: each section's header, then its rows,
// then its footer. Example: a 44-tall header view, a titled section header of sectionHeaderHeight_
// 22, two rows of rowHeight_ 44 and no footer give headerTop 44, rowTops 66 and 110, footerTop 154
// and content height 154. Titles and heights are read again; only the counts are passed in.
void TableView::placeGeometry(std::vector<int> counts) {
    // Set before any callback, so a query from a data source or delegate callback sees a loaded
    // table and doesn't start a second load.
    loaded_ = true;
    // Recorded so that layoutSubviews can tell when the width changed and the heights need reading
    // again.
    geometryWidth_ = bounds().size.width;
    auto source = dataSource();
    auto delegate = tableDelegate();
    std::vector<Section> sections(counts.size());
    headerViewHeight_ = tableHeaderView_ ? nonNegative(tableHeaderView_->frame().size.height) : 0;
    float y = headerViewHeight_;
    for (std::size_t index = 0; index < counts.size(); ++index) {
        int s = static_cast<int>(index);
        Section& section = sections[index];
        section.rows = counts[index];
        if (source) {
            section.headerTitle = source->titleForHeaderInSection(*this, s);
            section.footerTitle = source->titleForFooterInSection(*this, s);
        }
        std::optional<float> header =
            delegate ? delegate->heightForHeaderInSection(*this, s) : std::nullopt;
        section.headerTop = y;
        // A delegate height wins, even 0; without one, a titled header takes sectionHeaderHeight_
        // and an untitled one takes no space.
        section.headerHeight =
            nonNegative(header.value_or(section.headerTitle ? sectionHeaderHeight_ : 0));
        y += section.headerHeight;
        section.rowTops.reserve(static_cast<std::size_t>(section.rows));
        section.rowHeights.reserve(static_cast<std::size_t>(section.rows));
        for (int row = 0; row < section.rows; ++row) {
            std::optional<float> height =
                delegate ? delegate->heightForRowAtIndexPath(*this, IndexPath{s, row})
                         : std::nullopt;
            float h = nonNegative(height.value_or(rowHeight_));
            section.rowTops.push_back(y);
            section.rowHeights.push_back(h);
            y += h;
        }
        std::optional<float> footer =
            delegate ? delegate->heightForFooterInSection(*this, s) : std::nullopt;
        section.footerTop = y;
        section.footerHeight =
            nonNegative(footer.value_or(section.footerTitle ? sectionFooterHeight_ : 0));
        y += section.footerHeight;
    }
    // Swapped in only once the layout is complete, so callbacks made above still saw the previous
    // sections_.
    sections_ = std::move(sections);
    footerViewTop_ = y;
    // The footer view keeps its own height; layout only sets its top and width.
    if (tableFooterView_) y += nonNegative(tableFooterView_->frame().size.height);
    contentHeight_ = y;
    setContentSize(Size{bounds().size.width, contentHeight_});
}

void TableView::loadGeometry() {
    placeGeometry(readRowCounts());
}

void TableView::ensureLoaded() {
    if (!loaded_) loadGeometry();
}

int TableView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRowsInSection(int section) {
    ensureLoaded();
    // A section out of range answers 0 rather than throwing.
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[static_cast<std::size_t>(section)].rows;
}

// Checks against the cached geometry without loading it, so callers that can run first call
// ensureLoaded before it.
bool TableView::isValid(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < static_cast<int>(sections_.size()) &&
           indexPath.row >= 0 &&
           indexPath.row < sections_[static_cast<std::size_t>(indexPath.section)].rows;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    ensureLoaded();
    if (!isValid(indexPath)) return Rect();
    const Section& section = sections_[static_cast<std::size_t>(indexPath.section)];
    auto row = static_cast<std::size_t>(indexPath.row);
    // Rows always span the table's full width at their cached top and height.
    return Rect(0, section.rowTops[row], bounds().size.width, section.rowHeights[row]);
}

Rect TableView::rectForHeaderInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect();
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return Rect(0, s.headerTop, bounds().size.width, s.headerHeight);
}

Rect TableView::rectForFooterInSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return Rect();
    const Section& s = sections_[static_cast<std::size_t>(section)];
    return Rect(0, s.footerTop, bounds().size.width, s.footerHeight);
}

// Points outside the table's width miss. Within a section, upper_bound finds the last row whose
// top is at or above the point, which is then checked against that row's height. Example: tops 66
// and 110 with heights 44 and y = 120 give row 1, since 120 < 154.
std::optional<IndexPath> TableView::rowAt(Point point) const {
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const Section& section = sections_[index];
        if (section.rows == 0) continue;
        // Skips sections with no rows (front() needs one) and points in a section's header or
        // footer space.
        if (point.y < section.rowTops.front() || point.y >= section.footerTop) continue;
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), point.y);
        auto row = static_cast<std::size_t>(it - section.rowTops.begin()) - 1;
        // Rows of height 0 share a top; the row holding the point is the last with that top.
        if (point.y < section.rowTops[row] + section.rowHeights[row]) {
            return IndexPath{static_cast<int>(index), static_cast<int>(row)};
        }
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    return rowAt(point);
}

// Returns rows ordered by section, then by row, that overlap the rect's vertical extent; the
// rect's x and width are ignored.
std::vector<IndexPath> TableView::indexPathsForRowsInRect(const Rect& rect) {
    ensureLoaded();
    std::vector<IndexPath> paths;
    float from = rect.minY();
    float to = rect.maxY();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        const Section& section = sections_[index];
        if (section.rows == 0 || section.rowTops.front() >= to || section.footerTop <= from)
            continue;
        // The first row that ends below `from`.
        auto it = std::upper_bound(section.rowTops.begin(), section.rowTops.end(), from);
        // When `from` lies above the section's first row, the walk starts at row 0.
        auto row = it == section.rowTops.begin()
                       ? 0
                       : static_cast<std::size_t>(it - section.rowTops.begin()) - 1;
        // Walks down until a row starts at or past `to`; zero-height rows are passed over by
        // overlaps.
        for (; row < section.rowTops.size() && section.rowTops[row] < to; ++row) {
            if (overlaps(section.rowTops[row], section.rowHeights[row], from, to)) {
                paths.push_back(IndexPath{static_cast<int>(index), static_cast<int>(row)});
            }
        }
    }
    return paths;
}

// --- Layout ---

void TableView::layoutSubviews() {
    // Marks layout as running, so a query made from a cell or delegate callback during tile does
    // not start a nested layout.
    FlagGuard guard(inLayout_);
    ensureLoaded();
    float width = bounds().size.width;
    if (width != geometryWidth_) {
        // A new width (a rotation) may change the rows' heights: they are read again, for the
        // rows the table has now.
        std::vector<int> counts;
        for (const auto& section : sections_) counts.push_back(section.rows);
        placeGeometry(std::move(counts));
    }
    // Keeps the content exactly as wide as the table, including when the content size was changed
    // elsewhere without a width change.
    if (contentSize().width != width) setContentSize(Size{width, contentHeight_});
    if (backgroundView_) backgroundView_->setFrame(bounds());
    if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, width, headerViewHeight_));
    if (tableFooterView_) {
        tableFooterView_->setFrame(
            Rect(0, footerViewTop_, width, tableFooterView_->frame().size.height));
    }
    tile();
}

// Visible-cell queries need tiling done first. Inside layout only the geometry is ensured, because
// layoutIfNeeded there would nest a layout; outside, a pending layout runs now so the answer
// matches the current bounds.
void TableView::layoutForQuery() {
    if (inLayout_) {
        ensureLoaded();
        return;
    }
    if (needsLayout()) {
        layoutIfNeeded();
    } else {
        ensureLoaded();
    }
}

void TableView::tile() {
    // Callbacks below can reload the table. If generation_ has changed, visibleCells_ and
    // sections_ may no longer match `wanted`, so the pass returns and the layout requested by the
    // reload does the work again.
    std::uint64_t generation = generation_;
    Rect visible = bounds();
    float width = visible.size.width;
    std::vector<IndexPath> wanted;
    // A view with no height wants no rows, so every cell is retired.
    if (visible.size.height > 0) wanted = indexPathsForRowsInRect(visible);

    // Rows that left give up their cells first, so that the rows coming in can reuse them.
    std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    for (auto it = visibleCells_.begin(); it != visibleCells_.end();) {
        if (wantedSet.count(it->first)) {
            ++it;
            continue;
        }
        // The pointer is copied before erasing, because retireCell keeps any cell it still finds
        // in the map.
        auto cell = it->second;
        it = visibleCells_.erase(it);
        retireCell(cell);
    }
    // The confirmation is hidden once its row's cell has scrolled away.
    if (deleteConfirmationRow_ && !visibleCells_.count(*deleteConfirmationRow_))
        hideDeleteConfirmation();
    // Cells that stay move to their rows' current frames, which change after an update or a width
    // change.
    for (auto& [indexPath, cell] : visibleCells_) {
        const Section& section = sections_[static_cast<std::size_t>(indexPath.section)];
        auto row = static_cast<std::size_t>(indexPath.row);
        cell->setFrame(Rect(0, section.rowTops[row], width, section.rowHeights[row]));
    }

    for (const auto& indexPath : wanted) {
        if (visibleCells_.count(indexPath)) continue;
        auto source = dataSource();
        // Without a data source no new cells appear, but the cells that were kept stay.
        if (!source) break;
        auto cell = source->cellForRowAtIndexPath(*this, indexPath);
        if (generation != generation_) return;  // reloaded meanwhile: the next pass starts over
        // A null cell is the data source's fault, and the table throws rather than leaving a gap.
        if (!cell) {
            throw Exception(
                "NSInternalInconsistencyException",
                "The table's data source answered no cell for row " + indexPath.toString());
        }
        showCell(indexPath, cell);
        // willDisplayCell comes after showCell, so the cell is already in the map and on screen
        // when the delegate sees it.
        if (auto delegate = tableDelegate()) delegate->willDisplayCell(*this, *cell, indexPath);
        if (generation != generation_) return;
    }
    // Headers first, then footers, each pass checking generation_ on its own.
    tileSectionViews(true);
    if (generation != generation_) return;
    tileSectionViews(false);
}

void TableView::showCell(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell) {
    if (auto identifier = cell->reuseIdentifier()) {
        // Handed back without being dequeued: it leaves the pool.
        auto pool = reusePool_.find(*identifier);
        if (pool != reusePool_.end()) {
            auto& cells = pool->second;
            // Removes every copy of this cell from its pool, so it can never be handed out while
            // it is on screen.
            cells.erase(std::remove(cells.begin(), cells.end(), cell), cells.end());
        }
    }
    visibleCells_[indexPath] = cell;
    const Section& section = sections_[static_cast<std::size_t>(indexPath.section)];
    auto row = static_cast<std::size_t>(indexPath.row);
    cell->setFrame(Rect(0, section.rowTops[row], bounds().size.width, section.rowHeights[row]));
    // Inserted just above the background view when the background is a subview, otherwise at the
    // bottom.
    std::size_t index = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
    insertSubview(cell, index);
    // A reused cell may still show the state of its previous row, so it is brought in line with
    // the table's selection and touch highlight, without animation.
    bool selected = selected_ && *selected_ == indexPath;
    if (cell->isSelected() != selected) cell->setSelected(selected, false);
    bool highlighted = touchRow_ && *touchRow_ == indexPath;
    if (cell->isHighlighted() != highlighted) cell->setHighlighted(highlighted, false);
}

void TableView::retireCell(const std::shared_ptr<TableViewCell>& cell) {
    // A cell still shown at another row (a data source that handed one cell out twice) stays.
    for (const auto& [indexPath, shown] : visibleCells_) {
        if (shown == cell) return;
    }
    // Cells without a reuse identifier are only removed from the table; cells with one join their
    // identifier's pool.
    if (cell->superview().get() == this) cell->removeFromSuperview();
    if (auto identifier = cell->reuseIdentifier()) {
        auto& cells = reusePool_[*identifier];
        // The find keeps a cell from entering the pool twice.
        if (std::find(cells.begin(), cells.end(), cell) == cells.end()) cells.push_back(cell);
    }
}

void TableView::dropVisibleViews() {
    // The map is moved out first so that retireCell finds no visible cells and pools every one.
    auto cells = std::move(visibleCells_);
    visibleCells_.clear();
    for (auto& [indexPath, cell] : cells) retireCell(cell);
    // Header and footer views are only removed, never pooled.
    for (auto* views : {&visibleHeaders_, &visibleFooters_}) {
        auto taken = std::move(*views);
        views->clear();
        for (auto& [section, view] : taken) {
            if (view->superview().get() == this) view->removeFromSuperview();
        }
    }
}

// Builds the default section view for a title, used for footers too: a full-width view
// sectionHeaderHeight_ tall holding a bold label whose size follows the view by autoresizing. The
// caller sets its final frame.
ViewPtr TableView::makeTitleView(const std::string& title) {
    auto view = std::make_shared<View>(Rect(0, 0, bounds().size.width, sectionHeaderHeight_));
    view->setBackgroundColor(Color::fromBytes(144, 159, 171));
    auto label = std::make_shared<Label>(
        Rect(10, 0, std::max(0.0f, bounds().size.width - 20), sectionHeaderHeight_));
    label->setText(title);
    label->setFont(graphics::Font::boldSystemFont(17));
    label->setTextColor(Color::white());
    label->setBackgroundColor(std::nullopt);
    label->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    view->addSubview(label);
    return view;
}

void TableView::tileSectionViews(bool headers) {
    std::uint64_t generation = generation_;
    auto& shown = headers ? visibleHeaders_ : visibleFooters_;
    Rect visible = bounds();
    for (std::size_t index = 0; index < sections_.size(); ++index) {
        int s = static_cast<int>(index);
        const Section& section = sections_[index];
        float top = headers ? section.headerTop : section.footerTop;
        float height = headers ? section.headerHeight : section.footerHeight;
        Rect rect(0, top, visible.size.width, height);
        // Sections out of view lose their view. Since these views are not pooled, the delegate is
        // asked again each time a section scrolls back in.
        bool inView =
            visible.size.height > 0 && overlaps(top, height, visible.minY(), visible.maxY());
        auto it = shown.find(s);
        if (!inView) {
            if (it != shown.end()) {
                if (it->second->superview().get() == this) it->second->removeFromSuperview();
                shown.erase(it);
            }
            continue;
        }
        // A view already shown is only moved to the section's current rect.
        if (it != shown.end()) {
            it->second->setFrame(rect);
            continue;
        }
        ViewPtr view;
        if (auto delegate = tableDelegate()) {
            view = headers ? delegate->viewForHeaderInSection(*this, s)
                           : delegate->viewForFooterInSection(*this, s);
            // The delegate may have reloaded the table, and then `section` and `shown` may be
            // stale.
            if (generation != generation_) return;
        }
        const auto& title = headers ? section.headerTitle : section.footerTitle;
        // Without a delegate view, a title falls back to the default title view.
        if (!view && title) view = makeTitleView(*title);
        // With neither a view nor a title the space stays empty, and the section is asked again on
        // the next pass.
        if (!view) continue;
        view->setFrame(rect);
        insertSubview(view, backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0);
        shown[s] = view;
    }
}

// --- Data ---

void TableView::reloadData() {
    // Bumped first, so any tile pass this call interrupts stops when it resumes.
    ++generation_;
    hideDeleteConfirmation();
    // Cleared while the cells are still in visibleCells_, because setHighlightedRow looks the
    // highlighted cell up there.
    setHighlightedRow(std::nullopt);
    // Selection does not survive a reload; the cell is deselected before it is pooled, so it
    // doesn't carry that state to another row.
    if (selected_) {
        auto it = visibleCells_.find(*selected_);
        if (it != visibleCells_.end()) it->second->setSelected(false, false);
        selected_.reset();
    }
    dropVisibleViews();
    // Geometry is read now, but cells are only requested in the next layout.
    loadGeometry();
    setNeedsLayout();
}

// Insertions must name rows in the new counts; deletions and reloads must name rows in the old
// counts. Throws on the first path that is out of range.
void TableView::requireValid(const std::vector<IndexPath>& indexPaths,
                             const std::vector<int>& counts, const char* what) const {
    for (const auto& indexPath : indexPaths) {
        bool valid = indexPath.section >= 0 &&
                     indexPath.section < static_cast<int>(counts.size()) && indexPath.row >= 0 &&
                     indexPath.row < counts[static_cast<std::size_t>(indexPath.section)];
        if (!valid) {
            throw Exception("NSRangeException", std::string("Attempt to ") + what + " " +
                                                    rangeText(indexPath) +
                                                    ", which the table does not have");
        }
    }
}

void TableView::applyUpdate(TableRowUpdate update) {
    // Duplicate paths count once.
    std::set<IndexPath> unique(update.indexPaths.begin(), update.indexPaths.end());
    if (!loaded_) {
        // Nothing was shown yet: the update is simply the first load.
        loadGeometry();
        lastRowUpdate_ = std::move(update);
        setNeedsLayout();
        return;
    }
    std::vector<int> oldCounts;
    for (const auto& section : sections_) oldCounts.push_back(section.rows);
    std::vector<int> newCounts = readRowCounts();
    // A row update may not add or remove sections.
    if (newCounts.size() != oldCounts.size()) {
        throw Exception("NSInternalInconsistencyException",
                        "Invalid update: the number of sections changed from " +
                            std::to_string(oldCounts.size()) + " to " +
                            std::to_string(newCounts.size()) + " in a row update");
    }
    using Kind = TableRowUpdate::Kind;
    // A sorted vector without duplicates, which rowAfter's binary search and ascending walk both
    // need.
    std::vector<IndexPath> paths(unique.begin(), unique.end());
    switch (update.kind) {
        case Kind::Insert:
            requireValid(paths, newCounts, "insert");
            break;
        case Kind::Delete:
            requireValid(paths, oldCounts, "delete");
            break;
        case Kind::Reload:
            requireValid(paths, oldCounts, "reload");
            break;
    }
    // Every check throws before any state changes, so a rejected update leaves the table as it
    // was.
    requireCountsAfter(update.kind, paths, oldCounts, newCounts);

    auto remap = [&](const IndexPath& indexPath) {
        return rowAfter(update.kind, paths, indexPath);
    };

    setHighlightedRow(std::nullopt);
    hideDeleteConfirmation();
    // Visible cells are rekeyed to their rows after the update, and cells of deleted or reloaded
    // rows are retired, so a reloaded row gets a new cell from the data source in tile. Example:
    // deleting row 1 while rows 0 to 3 are visible keeps 0 and moves 2 to 1 and 3 to 2.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    std::vector<std::shared_ptr<TableViewCell>> gone;
    for (auto& [indexPath, cell] : visibleCells_) {
        if (auto target = remap(indexPath)) {
            moved[*target] = cell;
        } else {
            gone.push_back(cell);
        }
    }
    // The map is replaced before retiring, so retireCell does not find the gone cells and pools
    // them.
    visibleCells_ = std::move(moved);
    for (auto& cell : gone) retireCell(cell);
    if (selected_) {
        // A reloaded selected row keeps its index path; a deleted one clears the selection,
        // because remap gives nothing.
        auto target = update.kind == Kind::Reload ? selected_ : remap(*selected_);
        selected_ = target;
    }

    // Heights and titles are read again for the new counts.
    placeGeometry(std::move(newCounts));
    lastRowUpdate_ = std::move(update);
    // When the update comes from a callback during layout, the flag is already set and tiling runs
    // directly.
    if (inLayout_) {
        tile();
        return;
    }
    // Guards tile, so queries made from data source callbacks during it don't start a layout.
    FlagGuard guard(inLayout_);
    tile();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation animation) {
    // Each of these three methods only forwards to applyUpdate, which checks and applies the
    // change at once.
    applyUpdate(TableRowUpdate{TableRowUpdate::Kind::Reload, indexPaths, animation});
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation animation) {
    applyUpdate(TableRowUpdate{TableRowUpdate::Kind::Insert, indexPaths, animation});
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths,
                                       TableViewRowAnimation animation) {
    applyUpdate(TableRowUpdate{TableRowUpdate::Kind::Delete, indexPaths, animation});
}

// --- Cells ---

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
    // Answers only for rows that have a cell on screen; a valid row that is scrolled away gives
    // null.
    layoutForQuery();
    auto it = visibleCells_.find(indexPath);
    return it == visibleCells_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    layoutForQuery();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    cells.reserve(visibleCells_.size());
    // Ordered by index path, the order of the map.
    for (const auto& [indexPath, cell] : visibleCells_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    layoutForQuery();
    std::vector<IndexPath> paths;
    paths.reserve(visibleCells_.size());
    for (const auto& [indexPath, cell] : visibleCells_) paths.push_back(indexPath);
    return paths;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) {
    layoutForQuery();
    for (const auto& [indexPath, shown] : visibleCells_) {
        // Matched by identity, not by content.
        if (shown.get() == &cell) return indexPath;
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    auto it = reusePool_.find(identifier);
    // Null when no cell with that identifier is pooled.
    if (it == reusePool_.end() || it->second.empty()) return nullptr;
    // Last in, first out: the most recently retired cell is handed out first, after
    // prepareForReuse.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated) {
    ensureLoaded();
    // Unlike the rect queries, an invalid path throws here.
    if (!isValid(indexPath))
        throw Exception("NSRangeException", "Attempt to scroll to " + rangeText(indexPath));
    Rect row = rectForRowAtIndexPath(indexPath);
    Rect visible = bounds();
    float y = visible.origin.y;
    switch (position) {
        case TableViewScrollPosition::Top:
            y = row.minY();
            break;
        case TableViewScrollPosition::Middle:
            // Example: a row from 200 to 244 in a view 400 tall gives y = 222 - 200 = 22.
            y = row.midY() - visible.height() / 2;
            break;
        case TableViewScrollPosition::Bottom:
            y = row.maxY() - visible.height();
            break;
        // Scrolls only far enough to show the row, to its top edge if it is above the view and to
        // its bottom edge if it is below; a row already fully in view leaves y unchanged.
        case TableViewScrollPosition::None:
            if (row.minY() < visible.minY()) {
                y = row.minY();
            } else if (row.maxY() > visible.maxY()) {
                y = row.maxY() - visible.height();
            }
            break;
    }
    // Clamped to the scrollable range, so a row near the end may not reach the top.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y == visible.origin.y) return;
    setContentOffset(Point{visible.origin.x, y}, animated);
}

// --- Selection ---

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
    ensureLoaded();
    // An invalid path is ignored without error; a null path clears the selection.
    if (indexPath && !isValid(*indexPath)) return;
    if (selected_ && selected_ != indexPath) {
        auto it = visibleCells_.find(*selected_);
        if (it != visibleCells_.end()) it->second->setSelected(false, animated);
    }
    selected_ = indexPath;
    if (!indexPath) return;
    auto it = visibleCells_.find(*indexPath);
    if (it != visibleCells_.end() && !it->second->isSelected())
        it->second->setSelected(true, animated);
    // Programmatic selection does not notify the delegate, unlike selectByTap.
    if (position != TableViewScrollPosition::None)
        scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    // Only the selected path can be deselected; any other path does nothing.
    if (!selected_ || *selected_ != indexPath) return;
    selected_.reset();
    auto it = visibleCells_.find(indexPath);
    if (it != visibleCells_.end()) it->second->setSelected(false, animated);
}

void TableView::setHighlightedRow(const std::optional<IndexPath>& indexPath) {
    if (touchRow_ == indexPath) return;
    if (touchRow_) {
        auto it = visibleCells_.find(*touchRow_);
        // Reset before the cell is told, so touchRow_ is already cleared when the cell updates.
        touchRow_.reset();
        if (it != visibleCells_.end()) it->second->setHighlighted(false, false);
    }
    if (!indexPath) return;
    auto it = visibleCells_.find(*indexPath);
    // A row without a visible cell is not highlighted, so touchRow_ is only set for a row that has
    // a cell at that moment.
    if (it == visibleCells_.end()) return;
    touchRow_ = indexPath;
    it->second->setHighlighted(true, false);
}

void TableView::selectByTap(const IndexPath& indexPath) {
    if (!isValid(indexPath)) return;
    if (selected_ && *selected_ != indexPath) {
        auto it = visibleCells_.find(*selected_);
        if (it != visibleCells_.end()) it->second->setSelected(false, false);
    }
    selected_ = indexPath;
    auto it = visibleCells_.find(indexPath);
    if (it != visibleCells_.end()) it->second->setSelected(true, false);
    // The delegate is told after the cell shows its new state.
    if (auto delegate = tableDelegate()) delegate->didSelectRowAtIndexPath(*this, indexPath);
}

// --- Touches ---

bool TableView::touchesBegan(const TouchList& touches) {
    // Each touch starts with no swipe armed and no dismissal pending.
    swipeRow_.reset();
    swiping_ = false;
    dismissingTouch_ = false;
    if (deleteConfirmationRow_) {
        // A touch beside the delete button only hides it (the button keeps its own touches);
        // it may still scroll the table.
        hideDeleteConfirmation();
        dismissingTouch_ = true;
        ScrollView::touchesBegan(touches);
        return true;
    }
    bool handled = ScrollView::touchesBegan(touches);
    // While the scroll view reports dragging, a touch neither arms a swipe nor highlights a row.
    if (!touches.empty() && !isDragging()) {
        const auto row = rowAt(touches.front()->locationInView(this));
        if (row && canSwipeToDelete(*row)) {
            swipeRow_ = row;
            swipeStart_ = touches.front()->locationInWindow();
            handled = true;
        }
        // A row is highlighted only when none is held already, so a second touch does not move the
        // highlight.
        if (allowsSelection_ && !touchRow_ && row) {
            setHighlightedRow(row);
            handled = handled || touchRow_.has_value();
        }
    }
    return handled;
}

bool TableView::touchesMoved(const TouchList& touches) {
    // The first movement decides the gesture. Example: 12 across and 3 down makes it a swipe; 2
    // across and 5 down drops the swipe and lets the table scroll. Once dropped, the swipe is not
    // armed again during this touch.
    if (swipeRow_ && !touches.empty() && !isDragging()) {
        const Point location = touches.front()->locationInWindow();
        const float dx = std::fabs(location.x - swipeStart_.x);
        const float dy = std::fabs(location.y - swipeStart_.y);
        if (!swiping_ && dx > dy) {
            // Sideways: the row's swipe, not a scroll.
            swiping_ = true;
            setHighlightedRow(std::nullopt);
        } else if (!swiping_ && dy > 0) {
            swipeRow_.reset();
        }
        if (swiping_) {
            trackDeleteSwipe(location);
            return true;
        }
    }
    bool handled = ScrollView::touchesMoved(touches);
    // A drag clears the highlight, so the release will not select.
    if (isDragging()) setHighlightedRow(std::nullopt);
    return handled || touchRow_.has_value();
}

bool TableView::touchesEnded(const TouchList& touches) {
    // Read before the reset: a swipe, or a touch that only dismissed the confirmation, never
    // selects a row.
    const bool swiped = swiping_ || dismissingTouch_;
    swipeRow_.reset();
    swiping_ = false;
    dismissingTouch_ = false;
    // Both values are taken before ScrollView handles the end of the touch.
    bool dragged = isDragging();
    auto row = touchRow_;
    bool handled = ScrollView::touchesEnded(touches);
    if (row) {
        setHighlightedRow(std::nullopt);
        if (!dragged && !swiped) selectByTap(*row);
    }
    return handled || row.has_value() || swiped;
}

bool TableView::touchesCancelled(const TouchList& touches) {
    swipeRow_.reset();
    swiping_ = false;
    dismissingTouch_ = false;
    // A cancelled touch clears the highlight and never selects.
    bool handled = ScrollView::touchesCancelled(touches);
    bool had = touchRow_.has_value();
    setHighlightedRow(std::nullopt);
    return handled || had;
}

void TableView::willBeginDragging() {
    // Any scroll hides the delete button.
    hideDeleteConfirmation();
    ScrollView::willBeginDragging();
}

// --- Swipe to delete ---

bool TableView::canSwipeToDelete(const IndexPath& indexPath) {
    // Both answers from the data source are needed: the table-wide commitsEditingStyle and the
    // per-row canEditRowAtIndexPath.
    auto source = dataSource();
    return source && isValid(indexPath) && source->commitsEditingStyle(*this) &&
           source->canEditRowAtIndexPath(*this, indexPath);
}

void TableView::trackDeleteSwipe(Point location) {
    // Nothing happens once a confirmation is shown, so the button is placed only once per swipe.
    if (!swipeRow_ || deleteConfirmationRow_) return;
    const float across = std::fabs(location.x - swipeStart_.x);
    const float along = std::fabs(location.y - swipeStart_.y);
    // The swipe must cover kDeleteSwipeDistance across while drifting at most half as far
    // vertically: with 30 across, a drift of 10 passes and a drift of 20 does not.
    if (across >= kDeleteSwipeDistance && along <= across / 2) showDeleteConfirmation(*swipeRow_);
}

std::shared_ptr<Button> TableView::deleteConfirmationButton() const {
    // The button is kept after hiding, but it is reported only while a confirmation shows.
    return deleteConfirmationRow_ ? deleteButton_ : nullptr;
}

bool TableView::showDeleteConfirmation(const IndexPath& indexPath) {
    // Layout is brought up to date first, so the row's cell exists and has its current frame.
    layoutForQuery();
    hideDeleteConfirmation();
    if (!canSwipeToDelete(indexPath)) return false;
    auto it = visibleCells_.find(indexPath);
    if (it == visibleCells_.end()) return false;
    const auto& cell = it->second;
    // Built once and then reused for every row.
    if (!deleteButton_) {
        deleteButton_ = Button::buttonWithType(ButtonType::Custom);
        deleteButton_->setTitle(std::string(kDeleteButtonTitle), ControlState::Normal);
        deleteButton_->setTitleColor(Color::white(), ControlState::Normal);
        deleteButton_->setBackgroundColor(kDeleteButtonColor);
        deleteButton_->layer()->setCornerRadius(kDeleteButtonCornerRadius);
        deleteButton_->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        // The button belongs to the table, so the handler holds the table only weakly to avoid a
        // cycle. The static cast is valid because the weak pointer comes from this table.
        std::weak_ptr<View> weak = weak_from_this();
        deleteButton_->addTarget(
            std::weak_ptr<void>(),
            [weak](Control&) {
                if (auto table = std::static_pointer_cast<TableView>(weak.lock()))
                    table->commitDeleteConfirmation();
            },
            ControlEvent::TouchUpInside);
    }
    // Example: a title that measures 45.3 wide gives ceil 46 plus 20 of padding, 66, which is
    // above the 64 minimum.
    const Size title = deleteButton_->titleLabel()->sizeThatFits(Size{1000, kDeleteButtonHeight});
    const float width =
        std::max(kDeleteButtonMinimumWidth, std::ceil(title.width) + 2 * kDeleteButtonTitlePadding);
    // Over the row, as a view of the table (it stays over the cells and scrolls with them).
    const Rect row = cell->frame();
    // Right-aligned with an 8 margin and centred vertically with floor: a row 44 tall puts the
    // button 7 below the row's top.
    deleteButton_->setFrame(
        Rect(row.maxX() - kDeleteButtonRightMargin - width,
             row.minY() + std::floor((row.size.height - kDeleteButtonHeight) / 2), width,
             kDeleteButtonHeight));
    addSubview(deleteButton_);
    // Setting the row marks the confirmation as shown; hideDeleteConfirmation and the touch
    // handlers test it.
    deleteConfirmationRow_ = indexPath;
    return true;
}

void TableView::hideDeleteConfirmation() {
    if (!deleteConfirmationRow_) return;
    // Reset before the button is removed; removing a button that is not in a view is also reached
    // when deleteButton_ exists.
    deleteConfirmationRow_.reset();
    if (deleteButton_) deleteButton_->removeFromSuperview();
}

void TableView::commitDeleteConfirmation() {
    if (!deleteConfirmationRow_) return;
    // Copied before hideDeleteConfirmation clears it.
    const IndexPath row = *deleteConfirmationRow_;
    hideDeleteConfirmation();
    // The row is checked against the current geometry, since the data may have changed while the
    // button was shown.
    if (auto source = dataSource(); source && isValid(row))
        source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, row);
}

// --- Test driver ---

bool TableView::simulateSwipeToDelete(const IndexPath& indexPath) {
    // Skips commitsEditingStyle and the button, and commits straight away; the result is what
    // commitEditingStyle answers.
    ensureLoaded();
    auto source = dataSource();
    if (!source || !isValid(indexPath)) return false;
    if (!source->canEditRowAtIndexPath(*this, indexPath)) return false;
    return source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, indexPath);
}

std::string TableView::description() const {
    return describe(scrollDescription());
}

}  // namespace platform::ui
