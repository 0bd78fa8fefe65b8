#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_source.h"
#include "platform/foundation/notification_observation.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/pull_to_refresh_header.h"
#include "platform/ui/table_view.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/ports/screen_context.h"
#include "reader/slider/slider_protocols.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"

namespace kalvani {

class News;
class Post;

// The base of the phone's three news lists (top, all, favourites), each the root screen of a
// tab. It turns the stored posts of its source into news items and shows them as NewsCell rows;
// while more can load it adds a NewsLoadingCell row and starts loading the next page whenever
// the table asks for that row; it refreshes when the table is pulled down, reloads on every
// "NotificationUpdateFinished" (also while it is not in front), shows a spinner instead of an
// empty table while loading may still bring rows, warns once when it can show nothing, and is
// the data source of the article slider that a row tap pushes.
//
// Subclasses answer postsArray() and currentSource(), and may answer canBeEmpty() and
// canLoadMore(). The screen's interface file (named after the subclass) connects "view",
// "tableView" (with this controller as data source and delegate) and "activityIndicator".
// Main thread.
class NewsViewController : public CustomViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate,
                           public platform::ui::PullToRefreshHeaderDelegate,
                           public SliderWithLoadingViewControllerDataSource,
                           public ScrollsToTop {
  public:
    static constexpr float kLoadingRowHeight = 44;

    explicit NewsViewController(ScreenContext context,
                                std::optional<std::string> nibName = std::nullopt);
    ~NewsViewController() override;

    // What the list was handed when it was made (its article pages get it too).
    const ScreenContext& context() const { return context_; }

    const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<platform::ui::PullToRefreshHeader>& refreshHeaderView() const {
        return refreshHeaderView_;
    }
    const std::vector<std::shared_ptr<News>>& news() const { return news_; }
    bool alertAboutConnectionShown() const { return alertAboutConnectionShown_; }

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;

    // ---- what a list shows ----
    // The stored posts of the list, in order. Abstract: the base raises "error" / "abstract
    // method".
    virtual std::vector<std::shared_ptr<Post>> postsArray();
    // The source whose next page the loading row loads (none: nothing loads). Abstract too.
    virtual std::optional<ThreadSource> currentSource();
    // Whether an empty list is an answer (no spinner, no warning). No unless a list says so.
    virtual bool canBeEmpty();
    // Whether another page of currentSource() may load (the update cycle decides).
    virtual bool canLoadMore();
    void loadMore();

    // Re-reads the posts; a list that is empty but may still get rows shows the spinner and
    // hides its table (in 0.3 s).
    void reloadData();
    // The one-time warning when the list can show nothing and will get nothing more.
    void showAlertIfNoConnection();
    // "NotificationUpdateFinished": reload, the warning check one run-loop turn later, the
    // pull-to-refresh header closed, the slider on this list told to count its pages again.
    void synchronizerLoaded();
    void preparePullToRefresh();
    // The tab bar's second tap on the tab's root: the table to its top, animated.
    void scrollToTop() override;

    // ---- table ----
    int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<float> heightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                 const platform::ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                 const platform::ui::IndexPath& indexPath) override;
    // Editing is the favourites' alone.
    bool canEditRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
        return false;
    }
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                  bool willDecelerate) override;

    // ---- pull-to-refresh header ----
    void pullToRefreshHeaderDidTriggerRefresh(platform::ui::PullToRefreshHeader& header) override;
    bool pullToRefreshHeaderIsLoading(platform::ui::PullToRefreshHeader& header) override;
    std::optional<platform::Date> pullToRefreshHeaderLastUpdated(
        platform::ui::PullToRefreshHeader& header) override;

    // ---- the slider's data source ----
    // An article page holding a copy of the item at `index` (nullptr for an index out of range).
    platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(
        SliderViewController& slider, int index) override;
    platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int index) override;
    // The thread id of the item at `index`.
    std::optional<std::int64_t> sliderViewControllerItemIdAtIndex(int index) override;
    int sliderViewControllerControllersCount() override;
    void loadNextPage() override;
    bool isNextPageAvailable() override;
    std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const override {
        return sliderDelegate_.lock();
    }
    void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) override {
        sliderDelegate_ = std::move(delegate);
    }

  protected:
    // Replaces the rows without reading the store (a removed favourite).
    void setNews(std::vector<std::shared_ptr<News>> news) { news_ = std::move(news); }

  private:
    // The list's rows with the loading row when more can load.
    int rowCount();

    ScreenContext context_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::ui::PullToRefreshHeader> refreshHeaderView_;
    bool alertAboutConnectionShown_ = false;
    std::vector<std::shared_ptr<News>> news_;
    std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> sliderDelegate_;
    platform::NotificationObservation updateFinished_;
};

}  // namespace kalvani
