#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/comments/comment_cell.h"
#include "platform/ui/index_path.h"
#include "platform/ui/load_more_footer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"

namespace platform::ui {
class ActivityIndicatorView;
}

namespace kalvani {

class CommentsManager;
class PostServerEntity;

// The comments panel of an article page: the thread's forum comments in a table that slides in
// under the article. Pages come in through a CommentsManager; the next page loads when the
// table's loading row comes into view, and pulling up past the end of the list reloads the last
// page. Every comment has its own cell for as long as the list is shown, with its height
// measured once per reload and per rotation. A swiped comment's Answer or Quote becomes the
// start text of a new comment, handed to the delegate. Main thread only.
class CommentsViewController : public platform::ui::ViewController,
                               public CommentsPanel,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate,
                               public platform::ui::LoadMoreFooterClient,
                               public CommentCellDelegate {
  public:
    // The height of the footer that offers the reload, and of the shared loading row.
    static constexpr float kFooterViewHeight = 60.0f;
    static constexpr float kLoadingRowHeight = 44.0f;

    // The panel from its interface file "CommentsViewController".
    static std::shared_ptr<CommentsViewController> fromNib(const ScreenContext& context);
    CommentsViewController(ScreenContext context, std::optional<std::string> nibName);
    ~CommentsViewController() override;

    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;

    // CommentsPanel: how the article page hosts the panel.
    platform::ui::ViewControllerPtr viewController() override;
    // Loads the comments the first time; later calls keep what is loaded.
    void prepareWithThreadId(std::int64_t threadId) override;
    // Reloads the last page and scrolls to the end; only once no more pages are pending.
    void reloadLastPage() override;
    void cancel() override;
    void reportScrollPosition() override;
    // Takes over the previous panel's manager and shows its comments at once, the first one in
    // view at the same place, then loads the last page again (new comments come in below).
    void takeOverFromPanel(CommentsPanel& previous) override;

    // Shows the manager's current list.
    void reloadData();
    void scrollToBottom();
    void hideActionsInCells();
    std::shared_ptr<PostServerEntity> commentAtIndexPath(const platform::ui::IndexPath& indexPath);
    // The cached cell of a comment's row, made when there is none.
    CommentCellPtr cellAtIndexPath(const platform::ui::IndexPath& indexPath);
    void createCache();
    void createHeightsForOrientation(bool landscape);

    // Table data source and delegate.
    int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<float> heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                 const platform::ui::IndexPath& indexPath) override;
    std::optional<float> heightForFooterInSection(platform::ui::TableView& tableView,
                                                  int section) override;
    platform::ui::ViewPtr viewForFooterInSection(platform::ui::TableView& tableView,
                                                 int section) override;

    // Scroll view delegate.
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                  bool willDecelerate) override;

    // Footer client: the reader pulled past the end and let go.
    void loadMoreFooterReloadTable(platform::ui::LoadMoreFooter& footer) override;

    // Comment cells.
    void commentCellDidTapAtQuote(CommentCell& cell) override;
    void commentCellDidTapAtAnswer(CommentCell& cell) override;
    void commentCellDidShowActions(CommentCell& cell) override;
    void commentCellDidHideActions(CommentCell& cell) override;
    // Through the article page's link router: a forum thread opens as an article, any other
    // address asks before leaving the application.
    void commentCellDidTapLink(CommentCell& cell, const std::string& url) override;

    std::shared_ptr<CommentsViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CommentsViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    const std::shared_ptr<CommentsManager>& manager() const { return manager_; }
    // The comments the table shows (reloadData takes them from the manager).
    const std::vector<std::shared_ptr<PostServerEntity>>& comments() const { return comments_; }
    // The comments to show; createCache() then makes cells for the rows whose record changed.
    void setComments(std::vector<std::shared_ptr<PostServerEntity>> comments);
    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::map<platform::ui::IndexPath, CommentCellPtr>& cellCache() const {
        return cellCache_;
    }
    const std::map<platform::ui::IndexPath, float>& cellHeights() const { return cellHeights_; }
    const std::unique_ptr<platform::ui::LoadMoreFooter>& pullToRefreshManager() const {
        return pullToRefreshManager_;
    }
    bool actionsShown() const { return actionsShown_; }

  private:
    // A comment in view and its row's top against the top of the view.
    struct InView {
        std::shared_ptr<PostServerEntity> comment;
        float top = 0;
    };

    // The table's scroll, or the article page asking again (no scroll view: offset 0).
    void didScroll(platform::ui::ScrollView* scrollView);
    void openComment(CommentCell& cell, bool quote);
    // The delayed scroll after a reload of the last page: at once when the table shows the
    // reloaded rows, else as soon as it does (the rows come when the fade-in ends).
    void scrollToBottomOnceRowsReloaded();
    // Makes the table's rows again from the comments, the comment `inView` kept where it was.
    void reloadRows(const std::optional<InView>& inView);
    // The first comment row the table shows in view (the top row, when it is partly hidden).
    std::optional<InView> firstCommentInView();
    // Scrolls the table so that the comment's row is where it was (found by its post when the
    // record is a fresh copy); nothing when the list no longer holds it.
    void keepInView(const InView& inView);
    std::shared_ptr<CommentsViewController> self();

    ScreenContext context_;
    std::weak_ptr<CommentsViewControllerDelegate> delegate_;
    std::shared_ptr<CommentsManager> manager_;
    std::vector<std::shared_ptr<PostServerEntity>> comments_;
    // The comments of the table's rows: comments_ as it was when the rows were last reloaded.
    std::vector<std::shared_ptr<PostServerEntity>> shownComments_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::map<platform::ui::IndexPath, CommentCellPtr> cellCache_;
    std::map<platform::ui::IndexPath, float> cellHeights_;
    // Leading rows whose cells (and heights) show the records of comments_ as they are now.
    std::size_t keptRows_ = 0;
    // The width the heights in cellHeights_ were measured at, and the same heights by row (the
    // leading rows measured), for the table's questions.
    float heightsWidth_ = 0;
    std::vector<float> rowHeights_;
    // Cells that said they show their Quote and Answer buttons.
    std::vector<std::weak_ptr<CommentCell>> cellsShowingActions_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::unique_ptr<platform::ui::LoadMoreFooter> pullToRefreshManager_;
    bool actionsShown_ = false;
    // A reloadData whose rows the table does not show yet, and a scroll to the end waiting
    // for them.
    bool rowsReloadPending_ = false;
    bool scrollToBottomAfterRowsReload_ = false;
    // The next reload of the rows keeps the first comment in view where it is.
    bool keepRowsInView_ = false;
};

}  // namespace kalvani
