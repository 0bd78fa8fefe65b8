/*
 * Implements the shared news-list screen. Each reload reads postsArray() from the subclass and
 * turns every post into a News item in news_, and the table, the slider data source and the row
 * count all read that one vector. The update cycle from the screen context drives paging and
 * refreshing. Its finish notification, observed from construction onward, calls
 * synchronizerLoaded, which reloads, checks for the connection warning one run-loop turn later and
 * closes the pull-to-refresh header. The tableView outlet must be set through setOutlet before
 * viewDidLoad, which builds the refresh header and does the first reload.
 */
#include "reader/news_list/news_view_controller.h"

#include "core/local_model.h"
#include "core/news.h"
#include "core/post.h"
#include "core/synchronizer.h"
#include "core/update_notifications.h"
#include "core/util/utils.h"
#include "platform/foundation/exception.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/navigation_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/news_list/news_cell.h"
#include "reader/news_list/news_loading_cell.h"
#include "reader/slider/article_slider_view_controller.h"
#include "widgets/block_alert_view.h"
#include "widgets/table_utils.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::TableView;

// The table fades out while an empty list waits for its first rows, and back in.
constexpr double kFadeDuration = 0.3;
// The one-time warning shown by showAlertIfNoConnection: its title, its message and its single
// button.
constexpr const char* kAlertTitle = "Ошибка";
constexpr const char* kAlertText = "Не смогли загрузить новости. Попробуйте обновить позднее.";
constexpr const char* kAlertButton = "ОК";
// The slider's loading page, when its interface file is part of the application.
constexpr const char* kLoadingPageFile = "LoadingPageView";

}  // namespace

// nibName goes unchanged to CustomViewController; a subclass's fromNib passes its own class name
// here.
NewsViewController::NewsViewController(ScreenContext context, std::optional<std::string> nibName)
    : CustomViewController(std::move(nibName)), context_(std::move(context)) {
    // The observation ends with this controller, so the callback never outlives it.
    updateFinished_.observe(kNotificationUpdateFinished,
                            [this](const platform::Notification&) { synchronizerLoaded(); });
}

NewsViewController::~NewsViewController() = default;

// ---- life cycle ---------------------------------------------------------------------------

void NewsViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    tableView_->setSeparatorStyle(platform::ui::TableViewCellSeparatorStyle::None);
    // The header is built before the first reload. preparePullToRefresh reads the table's bounds,
    // so the tableView outlet must already be set at this point.
    preparePullToRefresh();
    // This reload also serves canBeEmpty lists, whose reloadData returned early while they had no
    // table.
    reloadData();
}

void NewsViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    // Before the view is loaded there is no table, so there is no selection to clear.
    if (!tableView_) return;
    // Coming back from an article leaves the tapped row selected, so it is deselected here with
    // animation.
    if (const auto& selected = tableView_->indexPathForSelectedRow())
        tableView_->deselectRowAtIndexPath(*selected, /*animated=*/true);
}

void NewsViewController::viewDidUnload() {
    // With the outlets dropped, tableView_ is null, and reloadData and the other table paths check
    // for that, so reloads while the view is unloaded skip the table work.
    tableView_ = nullptr;
    activityIndicator_ = nullptr;
    CustomViewController::viewDidUnload();
}

bool NewsViewController::setOutlet(const std::string& name,
                                   const platform::ui::InterfaceObject& object) {
    // Only the two outlets this class knows are taken here. Every other name goes to the base, and
    // its answer is returned as is.
    if (name == "tableView") {
        tableView_ = object.as<TableView>();
    } else if (name == "activityIndicator") {
        activityIndicator_ = object.as<platform::ui::ActivityIndicatorView>();
    } else {
        return CustomViewController::setOutlet(name, object);
    }
    return true;
}

// ---- what a list shows --------------------------------------------------------------------

std::vector<std::shared_ptr<Post>> NewsViewController::postsArray() {
    throw platform::Exception("error", "abstract method");
}

std::optional<ThreadSource> NewsViewController::currentSource() {
    throw platform::Exception("error", "abstract method");
}

bool NewsViewController::canBeEmpty() {
    return false;
}

bool NewsViewController::canLoadMore() {
    auto synchronizer = context_.updateCycle();
    // With no update cycle in the context nothing can load, so no loading row is added.
    return synchronizer && synchronizer->canLoadMore(currentSource());
}

void NewsViewController::loadMore() {
    if (auto synchronizer = context_.updateCycle()) synchronizer->loadMore(currentSource());
}

void NewsViewController::reloadData() {
    // A list that may be empty and whose screen was never shown (the favourites, which may be
    // many) reads the store when it is shown: viewDidLoad reloads.
    if (!tableView_ && canBeEmpty()) return;
    // news_ is rebuilt from scratch on every reload, one News per post, in the posts' order.
    news_ = utils::select(postsArray(), [](const std::shared_ptr<Post>& post) {
        return News::createWithPost(*post);
    });
    // Example: a top list with no posts that has not warned yet gives loading=true, so the table
    // fades to alpha 0 and the spinner runs. After the warning, the same empty list gives
    // loading=false and the empty table fades back in.
    const bool loading = news_.empty() && !alertAboutConnectionShown_ && !canBeEmpty();
    // news_ is refreshed before this point, so a list without a table still gives the slider
    // current counts and pages.
    if (!tableView_) return;
    // The animation block captures its own copy of the table pointer instead of reading the member
    // later.
    auto table = tableView_;
    platform::ui::View::animate(kFadeDuration,
                                [table, loading] { table->setAlpha(loading ? 0 : 1); });
    // The spinner is touched only when its outlet was connected.
    if (activityIndicator_) {
        if (loading) {
            activityIndicator_->startAnimating();
        } else {
            activityIndicator_->stopAnimating();
        }
    }
    // The reload asks numberOfRowsInSection again, and that count adds the loading row through
    // canLoadMore.
    tableView_->reloadData();
}

void NewsViewController::showAlertIfNoConnection() {
    // The warning needs a list that must have rows, cannot page further, has none and has not
    // warned yet. For example, an update that leaves news_ empty and canLoadMore false warns once,
    // and later updates stay silent.
    if (canBeEmpty() || canLoadMore() || alertAboutConnectionShown_ || !news_.empty()) return;
    BlockAlertView::showTitle(std::string(kAlertTitle), std::string(kAlertText),
                              std::string(kAlertButton));
    // The flag is set before the reload so that the reload computes loading=false, stops the
    // spinner and shows the table again.
    alertAboutConnectionShown_ = true;
    reloadData();
}

void NewsViewController::synchronizerLoaded() {
    reloadData();
    // The deferred call holds only a weak pointer, so a controller released before the next
    // run-loop turn is skipped.
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    utils::performAfterRunLoop([weak] {
        if (auto self = std::static_pointer_cast<NewsViewController>(weak.lock()))
            self->showAlertIfNoConnection();
    });
    // The header is told that loading finished so it closes, whatever started the update.
    if (refreshHeaderView_ && tableView_)
        refreshHeaderView_->scrollViewDataSourceDidFinishLoading(*tableView_);
    // The slider that registered as this data source's delegate, if it is still alive, is told
    // that a next page arrived.
    if (auto slider = delegate())
        slider->sliderWithLoadingViewControllerDataSourceDidLoadNextPage();
}

void NewsViewController::preparePullToRefresh() {
    // The header sits one table height above the content, at y = -height, so it shows only when
    // the table is pulled past its top. For example, a 460-point table gives the frame (0, -460,
    // width, 460).
    const float tableHeight = tableView_->bounds().height();
    refreshHeaderView_ = std::make_shared<platform::ui::PullToRefreshHeader>(
        Rect(0, -tableHeight, utils::width(*view()), tableHeight));
    refreshHeaderView_->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth);
    // The controller itself answers the header through the three pullToRefreshHeader methods
    // below.
    refreshHeaderView_->setDelegate(
        std::dynamic_pointer_cast<platform::ui::PullToRefreshHeaderDelegate>(shared_from_this()));
    tableView_->addSubview(refreshHeaderView_);
}

void NewsViewController::scrollToTop() {
    if (tableView_) tableView_->setContentOffset({0, 0}, /*animated=*/true);
}

// ---- table --------------------------------------------------------------------------------

int NewsViewController::numberOfRowsInSection(TableView&, int) {
    return rowCount();
}

std::shared_ptr<platform::ui::TableViewCell> NewsViewController::cellForRowAtIndexPath(
    TableView& tableView, const IndexPath& indexPath) {
    // Rows below news_.size() show news; the one row past the end is the loading row.
    if (indexPath.row < static_cast<int>(news_.size())) {
        auto cell = utils::cellFromNib<NewsCell>(tableView);
        cell->updateWithNews(news_[static_cast<std::size_t>(indexPath.row)]);
        return cell;
    }
    auto cell = utils::cellFromNib<NewsLoadingCell>(tableView);
    // The table asking for the loading row is the paging trigger: scrolling to the end requests
    // the next page of currentSource().
    loadMore();
    return cell;
}

std::optional<float> NewsViewController::heightForRowAtIndexPath(TableView&,
                                                                 const IndexPath& indexPath) {
    // Every news row has NewsCell's height, and the loading row is 44 points.
    if (indexPath.row < static_cast<int>(news_.size())) return NewsCell::height();
    return kLoadingRowHeight;
}

void NewsViewController::didSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // A tap on the loading row does nothing.
    if (indexPath.row >= static_cast<int>(news_.size())) return;
    auto navigation = navigationController();
    if (!navigation) return;
    // The slider pages through this list: this controller is its data source and it opens at the
    // tapped index, so slider index i is table row i.
    auto slider = std::make_shared<ArticleSliderViewController>();
    slider->setDataSource(
        std::dynamic_pointer_cast<SliderWithLoadingViewControllerDataSource>(shared_from_this()));
    slider->setCurrentControllerIndex(indexPath.row);
    navigation->pushViewController(slider, /*animated=*/true);
}

void NewsViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    // Scroll events are forwarded so the header can follow the pull and decide when to trigger a
    // refresh.
    if (refreshHeaderView_) refreshHeaderView_->scrollViewDidScroll(scrollView);
}

void NewsViewController::scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool) {
    if (refreshHeaderView_) refreshHeaderView_->scrollViewDidEndDragging(scrollView);
}

// ---- pull-to-refresh header ---------------------------------------------------------------

void NewsViewController::pullToRefreshHeaderDidTriggerRefresh(platform::ui::PullToRefreshHeader&) {
    // A pull starts a full update, and synchronizerLoaded closes the header again.
    if (auto synchronizer = context_.updateCycle()) synchronizer->update();
}

bool NewsViewController::pullToRefreshHeaderIsLoading(platform::ui::PullToRefreshHeader&) {
    auto synchronizer = context_.updateCycle();
    // Without an update cycle the header never shows loading and has no last-update date.
    return synchronizer && synchronizer->updating();
}

std::optional<platform::Date> NewsViewController::pullToRefreshHeaderLastUpdated(
    platform::ui::PullToRefreshHeader&) {
    auto synchronizer = context_.updateCycle();
    return synchronizer ? synchronizer->lastUpdate() : std::nullopt;
}

// ---- the slider's data source -------------------------------------------------------------

platform::ui::ViewControllerPtr NewsViewController::sliderViewControllerControllerAtIndex(
    SliderViewController&, int index) {
    // Any index outside news_, negative ones included, gives no page.
    if (index < 0 || index >= static_cast<int>(news_.size())) return nullptr;
    auto page = ArticleViewController::fromNib(context_);
    // The page gets copy() of the item rather than the list's own object.
    page->updateWithNews(news_[static_cast<std::size_t>(index)]->copy());
    return page;
}

platform::ui::ViewPtr NewsViewController::sliderViewControllerLoadingViewAtIndex(int) {
    // Without the "LoadingPageView" interface file, the slider gets no loading view.
    if (!platform::ui::InterfaceFileRegistry::shared().hasFile(kLoadingPageFile)) return nullptr;
    return utils::fromNib<platform::ui::View>(kLoadingPageFile, {});
}

std::optional<std::int64_t> NewsViewController::sliderViewControllerItemIdAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(news_.size())) return std::nullopt;
    // An index outside news_ gives no id.
    return news_[static_cast<std::size_t>(index)]->threadId();
}

int NewsViewController::sliderViewControllerControllersCount() {
    // The slider counts news items only, without the loading row; paging is reported through
    // isNextPageAvailable.
    return static_cast<int>(news_.size());
}

void NewsViewController::loadNextPage() {
    // The slider's next page is the same next page that the table's loading row requests.
    loadMore();
}

bool NewsViewController::isNextPageAvailable() {
    return canLoadMore();
}

// ---- helpers ------------------------------------------------------------------------------

int NewsViewController::rowCount() {
    // Example: 20 items with more to load give 21 rows, and 20 when nothing more can load; an
    // empty list that cannot load gives 0.
    return static_cast<int>(news_.size()) + (canLoadMore() ? 1 : 0);
}

}  // namespace kalvani
