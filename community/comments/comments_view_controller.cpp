/*
 * Shows a thread's comments in a table whose rows come from a CommentsManager. Each manager
 * callback calls reloadData, which takes the manager's list through setComments, builds cells in
 * createCache, measures heights in createHeightsForOrientation, fades the table in, and reloads
 * the rows when the fade ends. Cells and heights are kept per row across reloads for the leading
 * rows whose record is unchanged, so keptRows_, cellCache_, cellHeights_ and rowHeights_ must
 * change together. The table asks back through the data source methods, and its loading row past
 * the last comment asks the manager for the next page. Every callback holds the panel weakly, so a
 * page that arrives after the panel is gone is ignored.
 */
#include "community/comments/comments_view_controller.h"

#include <algorithm>
#include <utility>

#include "community/comments/comments_manager.h"
#include "core/post_server_entity.h"
#include "core/util/analytics.h"
#include "platform/foundation/main_executor.h"
#include "platform/ui/activity_indicator_view.h"
#include "reader/article/article_view_controller.h"
#include "reader/news_list/news_loading_cell.h"
#include "widgets/table_utils.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::IndexPath;

// The panel's section footer: no visible gap.
constexpr float kSectionFooterHeight = 0.01f;
// Showing a new list fades the table in.
constexpr double kReloadAnimationDuration = 0.5;
// After a reload of the last page, the list scrolls to its end this much later.
constexpr double kScrollToBottomDelay = 0.3;

// The width comments are laid out at: the screen's, by idiom and orientation.
constexpr float kPhonePortraitWidth = 320;
constexpr float kPhoneLandscapeWidth = 480;
constexpr float kTabletPortraitWidth = 768;
constexpr float kTabletLandscapeWidth = 1024;

}  // namespace

// ---- construction -------------------------------------------------------------------------------

std::shared_ptr<CommentsViewController> CommentsViewController::fromNib(
    const ScreenContext& context) {
    // The interface file is looked up by the class's own name, so the file must carry exactly that
    // name.
    return std::make_shared<CommentsViewController>(context,
                                                    utils::classNameOf<CommentsViewController>());
}

CommentsViewController::CommentsViewController(ScreenContext context,
                                               std::optional<std::string> nibName)
    : ViewController(std::move(nibName)), context_(std::move(context)) {}

CommentsViewController::~CommentsViewController() = default;

std::shared_ptr<CommentsViewController> CommentsViewController::self() {
    // The cast does no check; it relies on this object being a CommentsViewController owned by a
    // shared_ptr, as fromNib makes it.
    return std::static_pointer_cast<CommentsViewController>(shared_from_this());
}

bool CommentsViewController::setOutlet(const std::string& name,
                                       const platform::ui::InterfaceObject& object) {
    // Outlets that are not claimed here go to the base class, which reports whether it knew the
    // name.
    if (name == "tableView") {
        tableView_ = object.as<platform::ui::TableView>();
        return true;
    }
    if (name == "activityIndicator") {
        activityIndicator_ = object.as<platform::ui::ActivityIndicatorView>();
        return true;
    }
    return ViewController::setOutlet(name, object);
}

// ---- life cycle ---------------------------------------------------------------------------------

void CommentsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Cells and heights from an earlier view are dropped, so a view loaded again starts without
    // the old table's cells.
    cellCache_.clear();
    cellHeights_.clear();
    // The table stays invisible and the spinner turns until the first reloadData fades the table
    // in.
    tableView_->setAlpha(0);
    activityIndicator_->startAnimating();
    // The footer holds the panel only weakly, so it does not keep the panel alive. It stays hidden
    // until the list has no more pages; reloadData decides when it shows.
    pullToRefreshManager_ = std::make_unique<platform::ui::LoadMoreFooter>(
        tableView_, kFooterViewHeight, std::weak_ptr<platform::ui::LoadMoreFooterClient>(self()));
    pullToRefreshManager_->setViewVisible(false);
}

void CommentsViewController::viewDidUnload() {
    // The footer goes first, since it was made around the table that is released next.
    pullToRefreshManager_.reset();
    tableView_.reset();
    activityIndicator_.reset();
    ViewController::viewDidUnload();
}

void CommentsViewController::willRotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation, double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    // Heights are measured again at the width of the new orientation, so the table's later height
    // questions get the new values.
    createHeightsForOrientation(platform::ui::isLandscape(orientation));
}

void CommentsViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation fromOrientation) {
    ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The footer is placed again against the rotated table. The check is needed because the footer
    // is absent before the view loads and after an unload.
    if (pullToRefreshManager_) pullToRefreshManager_->relocateView();
}

// ---- the panel as the article page hosts it -----------------------------------------------------

platform::ui::ViewControllerPtr CommentsViewController::viewController() {
    return shared_from_this();
}

void CommentsViewController::prepareWithThreadId(std::int64_t threadId) {
    // A second call is ignored: the first thread's manager and its pages stay.
    if (manager_) return;
    manager_ = std::make_shared<CommentsManager>(static_cast<std::uint64_t>(threadId));
    std::weak_ptr<CommentsViewController> weak = self();
    // No page has come yet, so this loads page 1, past the cache.
    manager_->reloadLastPageWithAction([weak] {
        if (auto panel = weak.lock()) panel->reloadData();
    });
}

void CommentsViewController::reloadLastPage() {
    // This runs only when every page has come. While more pages are pending, the loading row does
    // the loading instead.
    if (!manager_ || manager_->hasMoreComments()) return;
    std::weak_ptr<CommentsViewController> weak = self();
    manager_->reloadLastPageWithAction([weak] {
        auto panel = weak.lock();
        if (!panel) return;
        panel->reloadData();
        // The scroll waits kScrollToBottomDelay (0.3 s). If reloadData's fade is still running, it
        // then waits further until the rows are in.
        platform::MainExecutor::shared().performAfter(kScrollToBottomDelay, [weak] {
            if (auto later = weak.lock()) later->scrollToBottomOnceRowsReloaded();
        });
    });
}

void CommentsViewController::cancel() {
    if (manager_) manager_->cancel();
}

void CommentsViewController::reportScrollPosition() {
    // With no scroll view the offset is 0, so the delegate always hears 0 here, and any open
    // actions are closed.
    didScroll(nullptr);
}

void CommentsViewController::takeOverFromPanel(CommentsPanel& previous) {
    // Only a panel of this class can hand over. Nothing changes when the previous panel is this
    // one, when this panel already has a manager, or when the previous panel has none.
    auto* old = dynamic_cast<CommentsViewController*>(&previous);
    if (!old || old == this || manager_ || !old->manager_) return;
    view();  // the table, the spinner and the footer
    // The previous panel is left without a manager.
    manager_ = std::move(old->manager_);
    std::weak_ptr<CommentsViewController> weak = self();
    auto refreshed = [weak] {
        if (auto panel = weak.lock()) panel->reloadData();
    };
    // The list is copied at once only when the old table was visible, that is, already faded in.
    // Otherwise this panel keeps its spinner until the page below arrives.
    if (tableView_ && old->tableView_ && old->tableView_->alpha() > 0) {
        // The list as the reader saw it, at once: no spinner, no fade-in, no jump.
        const auto inView = old->firstCommentInView();
        // The old panel's list is used, not the manager's, so the rows match exactly what the
        // reader saw.
        setComments(old->comments_);
        createCache();
        createHeightsForOrientation(utils::landscape());
        if (pullToRefreshManager_)
            pullToRefreshManager_->setViewVisible(!manager_->hasMoreComments());
        tableView_->setAlpha(1);
        if (activityIndicator_) activityIndicator_->stopAnimating();
        // reloadRows scrolls this table so that the old first comment sits at the same offset from
        // the top.
        reloadRows(inView);
        // The reload that follows when the page arrives keeps that comment in place as well.
        keepRowsInView_ = true;
    }
    // A page on its way comes here now; else the last page is asked for again.
    if (manager_->loading()) {
        manager_->setCurrentAction(std::move(refreshed));
    } else {
        manager_->reloadLastPageWithAction(std::move(refreshed));
    }
}

// ---- showing the data ---------------------------------------------------------------------------

void CommentsViewController::reloadData() {
    // Open actions are closed before the list changes.
    hideActionsInCells();
    // With no manager the list becomes empty.
    setComments(manager_ ? manager_->allComments()
                         : std::vector<std::shared_ptr<PostServerEntity>>());
    createCache();
    createHeightsForOrientation(utils::landscape());
    // Without a table, the view is not loaded: cells and heights are still made, and only the
    // showing is skipped.
    if (!tableView_) return;
    if (pullToRefreshManager_)
        pullToRefreshManager_->setViewVisible(manager_ && !manager_->hasMoreComments());
    auto table = tableView_;
    auto spinner = activityIndicator_;
    std::weak_ptr<CommentsViewController> weak = self();
    // Until the fade ends, the table still shows the old rows. scrollToBottomOnceRowsReloaded
    // waits on this flag.
    rowsReloadPending_ = true;
    // The rows are reloaded only when the fade-in ends. The completion holds the panel weakly and
    // returns if the panel or its table is gone.
    platform::ui::View::animate(
        kReloadAnimationDuration,
        [table, spinner] {
            table->setAlpha(1);
            if (spinner) spinner->stopAnimating();
        },
        [weak](bool) {
            auto panel = weak.lock();
            if (!panel || !panel->tableView_) return;
            // keepRowsInView_ is read and cleared in one step, so it serves one reload only. The
            // first comment is found before the rows change.
            const auto inView = std::exchange(panel->keepRowsInView_, false)
                                    ? panel->firstCommentInView()
                                    : std::nullopt;
            panel->rowsReloadPending_ = false;
            panel->reloadRows(inView);
            // A scroll to the end that was asked for during the fade runs now, once.
            if (std::exchange(panel->scrollToBottomAfterRowsReload_, false))
                panel->scrollToBottom();
        });
}

void CommentsViewController::setComments(std::vector<std::shared_ptr<PostServerEntity>> comments) {
    // A page that arrives adds records behind the ones shown; a reload of the last page puts new
    // records in place of that page's. The rows in front of the first record that changed keep
    // their cells and heights, so a page costs what it adds, not what is shown already.
    std::size_t kept = 0;
    // Example: shown [a,b,c] with keptRows_ 3, and a new list [a,b,d,e]. The loop stops at 2, so
    // rows 2 and 3 get new cells. The comparison is by pointer, so a fresh copy of the same record
    // counts as changed. kept never exceeds keptRows_, so rows that have no cell yet are not
    // counted.
    while (kept < keptRows_ && kept < comments.size() && kept < comments_.size() &&
           comments[kept] == comments_[kept])
        ++kept;
    keptRows_ = kept;
    comments_ = std::move(comments);
}

void CommentsViewController::createCache() {
    const int kept = static_cast<int>(keptRows_);
    // The maps are ordered by index path, so lower_bound at row kept finds the first entry to
    // drop; everything from there to the end goes.
    cellCache_.erase(cellCache_.lower_bound(IndexPath::forRow(kept, 0)), cellCache_.end());
    cellHeights_.erase(cellHeights_.lower_bound(IndexPath::forRow(kept, 0)), cellHeights_.end());
    // Heights are cut to the kept rows, so createHeightsForOrientation measures the changed rows
    // again.
    rowHeights_.resize(std::min(rowHeights_.size(), keptRows_));
    // A cell is made now for each row from kept on, so the height pass that follows can measure
    // it.
    for (int row = kept; row < static_cast<int>(comments_.size()); ++row)
        cellAtIndexPath(IndexPath::forRow(row, 0));
    // Every row now has a cell for its current record.
    keptRows_ = comments_.size();
}

CommentCellPtr CommentsViewController::cellAtIndexPath(const IndexPath& indexPath) {
    // A hit returns the cell as it is. Cells are filled only when made, so a row whose record
    // changes must lose its cell first, as createCache does.
    if (auto found = cellCache_.find(indexPath); found != cellCache_.end()) return found->second;
    auto cell = CommentCell::create();
    cell->setDelegate(std::weak_ptr<CommentCellDelegate>(self()));
    cellCache_[indexPath] = cell;
    // A row past the list still gets a cached cell, left without a comment.
    if (auto comment = commentAtIndexPath(indexPath)) cell->updateWithComment(*comment);
    // Rows alternate: rows 0, 2 and 4 are plain, and rows 1, 3 and 5 are gray.
    cell->setGray(indexPath.row % 2 == 1);
    return cell;
}

std::shared_ptr<PostServerEntity> CommentsViewController::commentAtIndexPath(
    const IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(comments_.size())) return nullptr;
    return comments_[static_cast<std::size_t>(indexPath.row)];
}

void CommentsViewController::createHeightsForOrientation(bool landscape) {
    // Example: a phone in landscape measures at 480, and a tablet in portrait at 768.
    float width = landscape ? kPhoneLandscapeWidth : kPhonePortraitWidth;
    if (utils::isTabletIdiom()) width = landscape ? kTabletLandscapeWidth : kTabletPortraitWidth;
    // A row measured at this width keeps its height (its cell shows the same record); a new
    // width (a rotation) measures every row again.
    if (width != heightsWidth_) {
        cellHeights_.clear();
        rowHeights_.clear();
    }
    heightsWidth_ = width;
    // Measuring starts after the rows already measured. With 10 heights kept and 12 comments, only
    // rows 10 and 11 are measured.
    for (int row = static_cast<int>(rowHeights_.size()); row < static_cast<int>(comments_.size());
         ++row) {
        const IndexPath indexPath = IndexPath::forRow(row, 0);
        const auto& text = cellAtIndexPath(indexPath)->styledTextContentView();
        // The cell's text view is set to the width and fitted, and its fitted height becomes the
        // row's height in both maps.
        utils::setWidth(*text, width);
        text->sizeToFit();
        cellHeights_[indexPath] = utils::height(*text);
        rowHeights_.push_back(utils::height(*text));
    }
}

void CommentsViewController::scrollToBottom() {
    if (!tableView_) return;
    // Example: content 900 high in a table 400 high scrolls to 500. Content no taller than the
    // table leaves the offset alone.
    const float contentHeight = tableView_->contentSize().height;
    const float tableHeight = utils::height(*tableView_);
    if (contentHeight > tableHeight)
        tableView_->setContentOffset({0, contentHeight - tableHeight}, /*animated=*/true);
}

void CommentsViewController::scrollToBottomOnceRowsReloaded() {
    // The fade is still running, so the completion in reloadData does the scroll once the rows are
    // in.
    if (rowsReloadPending_) {
        scrollToBottomAfterRowsReload_ = true;
        return;
    }
    scrollToBottom();
}

void CommentsViewController::reloadRows(const std::optional<InView>& inView) {
    tableView_->reloadData();
    // shownComments_ now matches the table's rows; firstCommentInView reads it instead of
    // comments_, which may be ahead of the table.
    shownComments_ = comments_;
    if (pullToRefreshManager_) pullToRefreshManager_->tableViewReloadFinished();
    if (inView) keepInView(*inView);
}

std::optional<CommentsViewController::InView> CommentsViewController::firstCommentInView() {
    if (!tableView_) return std::nullopt;
    // Rows are checked in the order the table gives them, and the first whose bottom lies below
    // the top offset wins, so a row partly scrolled off counts.
    const float top = tableView_->contentOffset().y;
    for (const auto& indexPath : tableView_->indexPathsForRowsInRect(tableView_->bounds())) {
        const auto row = static_cast<std::size_t>(indexPath.row);
        if (row >= shownComments_.size()) break;  // the loading row
        const auto rect = tableView_->rectForRowAtIndexPath(indexPath);
        // top is the row's top against the view's top. Example: a row from 950 to 1030 with offset
        // 1000 gives -50.
        if (rect.maxY() > top) return InView{shownComments_[row], rect.minY() - top};
    }
    return std::nullopt;
}

void CommentsViewController::keepInView(const InView& inView) {
    // There is nothing to keep with no table or no comment.
    if (!tableView_ || !inView.comment) return;
    const auto& post = inView.comment->postId();
    // A match is first the same record, else an equal non-empty post id, so a reloaded page's
    // fresh copy of the comment is still found.
    const auto found = std::find_if(comments_.begin(), comments_.end(), [&](const auto& comment) {
        return comment == inView.comment ||
               (comment && post && !post->empty() && comment->postId() == post);
    });
    if (found == comments_.end()) return;
    const auto rect = tableView_->rectForRowAtIndexPath(
        IndexPath::forRow(static_cast<int>(found - comments_.begin()), 0));
    // Example: a row at 1200 with top -50 gives an offset of 1250. The offset never goes below the
    // table's minimum.
    const float y = std::max(tableView_->minimumContentOffset().y, rect.minY() - inView.top);
    // Setting is skipped when the table is already there, so no scroll is made for nothing.
    if (y != tableView_->contentOffset().y) tableView_->setContentOffset({0, y});
}

void CommentsViewController::hideActionsInCells() {
    // Only cells that said they show their actions have any to hide (the others would return at
    // once): a long list is not walked for them.
    const auto showing = std::move(cellsShowingActions_);
    // A moved-from vector has no guaranteed contents, so it is cleared before cells are added
    // back.
    cellsShowingActions_.clear();
    for (const auto& weak : showing) {
        if (auto cell = weak.lock()) {
            cell->hideActions();
            if (cell->actionsShown()) cellsShowingActions_.push_back(weak);  // until it says so
        }
    }
}

// ---- table --------------------------------------------------------------------------------------

int CommentsViewController::numberOfRowsInSection(platform::ui::TableView&, int) {
    // While more pages remain there is one extra row, the loading row.
    const bool loadingRow = manager_ && manager_->hasMoreComments();
    return static_cast<int>(comments_.size()) + (loadingRow ? 1 : 0);
}

std::shared_ptr<platform::ui::TableViewCell> CommentsViewController::cellForRowAtIndexPath(
    platform::ui::TableView& tableView, const IndexPath& indexPath) {
    if (indexPath.row < static_cast<int>(comments_.size())) return cellAtIndexPath(indexPath);
    // The loading row came into view: the next page (dropped while one loads).
    if (manager_) {
        std::weak_ptr<CommentsViewController> weak = self();
        manager_->loadNextPageWithAction([weak] {
            if (auto panel = weak.lock()) panel->reloadData();
        });
    }
    // The loading row's cell comes from its interface file and is not cached.
    return utils::cellFromNib<NewsLoadingCell>(tableView);
}

std::optional<float> CommentsViewController::heightForRowAtIndexPath(platform::ui::TableView&,
                                                                     const IndexPath& indexPath) {
    // The loading row has its fixed height.
    if (indexPath.row >= static_cast<int>(comments_.size())) return kLoadingRowHeight;
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A row that has not been measured yet answers 0.
    return row < rowHeights_.size() ? rowHeights_[row] : 0.0f;
}

std::optional<float> CommentsViewController::heightForFooterInSection(platform::ui::TableView&,
                                                                      int) {
    return kSectionFooterHeight;
}

platform::ui::ViewPtr CommentsViewController::viewForFooterInSection(platform::ui::TableView&,
                                                                     int) {
    return std::make_shared<platform::ui::View>();
}

// ---- scrolling ----------------------------------------------------------------------------------

void CommentsViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    didScroll(&scrollView);
}

void CommentsViewController::didScroll(platform::ui::ScrollView* scrollView) {
    // Only a pull down at or past the top, an offset of 0 or less, goes to the delegate.
    const float offset = scrollView ? scrollView->contentOffset().y : 0.0f;
    if (offset <= 0) {
        if (auto listener = delegate()) listener->commentsViewControllerDidScrollWithOffset(offset);
    }
    // Any scroll closes open actions.
    if (actionsShown_) hideActionsInCells();
    if (pullToRefreshManager_) pullToRefreshManager_->tableViewScrolled();
}

void CommentsViewController::scrollViewDidEndDragging(platform::ui::ScrollView&, bool) {
    if (pullToRefreshManager_) pullToRefreshManager_->tableViewReleased();
}

void CommentsViewController::loadMoreFooterReloadTable(platform::ui::LoadMoreFooter&) {
    // This goes through reloadLastPage, so the pull reloads only when no more pages are pending.
    reloadLastPage();
}

// ---- answer and quote ---------------------------------------------------------------------------

void CommentsViewController::commentCellDidTapAtQuote(CommentCell& cell) {
    openComment(cell, /*quote=*/true);
}

void CommentsViewController::commentCellDidTapAtAnswer(CommentCell& cell) {
    openComment(cell, /*quote=*/false);
}

void CommentsViewController::openComment(CommentCell& cell, bool quote) {
    Analytics::trackEvent("Comment", quote ? "Quote" : "Answer");
    // The table knows the cell only while the cell is on screen; otherwise the cache is searched
    // for the cell by address.
    std::optional<IndexPath> indexPath =
        tableView_ ? tableView_->indexPathForCell(cell) : std::nullopt;
    if (!indexPath) {
        for (const auto& [path, cached] : cellCache_)
            if (cached.get() == &cell) indexPath = path;
    }
    auto comment = indexPath ? commentAtIndexPath(*indexPath) : nullptr;
    // A cell found in neither place, or a row past the list, does nothing.
    if (!comment) return;
    const std::string text = quote ? CommentsManager::quoteTextForComment(*comment)
                                   : CommentsManager::answerTextForComment(*comment);
    if (auto listener = delegate()) listener->commentsViewControllerOpenCommentWithText(text);
}

void CommentsViewController::commentCellDidShowActions(CommentCell& cell) {
    // actionsShown_ takes the last report of any cell.
    actionsShown_ = true;
    // Dead entries and this cell are dropped before the cell is added, so each cell appears at
    // most once.
    std::erase_if(cellsShowingActions_, [&cell](const auto& weak) {
        const auto shown = weak.lock();
        return !shown || shown.get() == &cell;
    });
    // The cell is held weakly, so a cell the cache drops leaves this list when it is next pruned.
    cellsShowingActions_.push_back(std::static_pointer_cast<CommentCell>(cell.shared_from_this()));
}

void CommentsViewController::commentCellDidHideActions(CommentCell& cell) {
    // A dead entry or this cell is removed; other cells that still show their actions stay listed.
    actionsShown_ = false;
    std::erase_if(cellsShowingActions_, [&cell](const auto& weak) {
        const auto shown = weak.lock();
        return !shown || shown.get() == &cell;
    });
}

void CommentsViewController::commentCellDidTapLink(CommentCell&, const std::string& url) {
    // The link opens through the article screen with this panel's navigation controller and
    // context.
    ArticleViewController::openUrl(url, context_.navigationController(), context_);
}

}  // namespace kalvani
