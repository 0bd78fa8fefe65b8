#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/view_controller.h"
#include "reader/tablet/news_item_view.h"

namespace kalvani {

class CustomPagingScrollView;
class News;

// The tablet shell, as the pager's delegate: told about taps on items, and asked for more news
// when the pager reaches its loading page.
class IpadSliderViewContorllerDelegate : public NewsItemViewDelegate {
  public:
    virtual void ipadSliderViewControllerLoadMore() = 0;
};

// The tablet's magazine: cuts the news of the current section into pages of 4 (the first), 5
// (the second) and then 8 (one chance in four) or 5 items, each page's size drawn once and kept
// for the controller's life; supplies the page views to its paging view; ends with a loading
// page that asks the delegate for more while more can load, and otherwise pads the last page
// with blank items. Made from the interface file "IpadSliderViewController", whose view is the
// paging view with this controller as data source and delegate. Main thread only.
class IpadSliderViewController : public platform::ui::ViewController,
                                 public platform::ui::PagingScrollViewDataSource,
                                 public platform::ui::PagingScrollViewDelegate,
                                 public NewsItemViewDelegate {
  public:
    // The items of one page: from `location`, `length` of them.
    struct NewsRange {
        int location = 0;
        int length = 0;
        int end() const { return location + length; }
        friend bool operator==(const NewsRange&, const NewsRange&) = default;
    };

    explicit IpadSliderViewController(std::optional<std::string> nibName = std::nullopt);
    static std::shared_ptr<IpadSliderViewController> fromNib();

    // The paging view (the controller's view).
    std::shared_ptr<CustomPagingScrollView> pagingView();

    const std::vector<std::shared_ptr<News>>& news() const { return news_; }
    // Stores the list (padded to a full last page first when nothing more can load) and
    // reloads the pages. Set canLoadMore before.
    void setNews(std::vector<std::shared_ptr<News>> news);
    bool canLoadMore() const { return canLoadMore_; }
    void setCanLoadMore(bool canLoadMore) { canLoadMore_ = canLoadMore; }

    std::shared_ptr<IpadSliderViewContorllerDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(std::weak_ptr<IpadSliderViewContorllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::map<int, NewsRange>& pageRanges() const { return pageRanges_; }
    int currentPage() const { return currentPage_; }

    // 4 for page 0, 5 for page 1; for every later page 8 with one chance in four, else 5.
    int newsRangeLengthForPage(int page);
    // The items of a page, computed once per page index and kept.
    NewsRange newsRangeForPage(int page);
    // The list with blank items added up to the end of the page it ends inside (unchanged
    // when it ends at a page's end or is empty).
    std::vector<std::shared_ptr<News>> appendedNewsForFullPage(
        const std::vector<std::shared_ptr<News>>& news);

    void saveCurrentPage();
    // The first page, not animated.
    void scrollToBegin();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override {
        return true;
    }

    // The paging view's data source.
    int numberOfPagesInPagingScrollView(platform::ui::PagingScrollView& pagingView) override;
    platform::ui::ViewPtr pagingScrollViewPageViewForIndex(platform::ui::PagingScrollView& view,
                                                           int pageIndex) override;

    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override;

  private:
    std::vector<std::shared_ptr<News>> news_;
    bool canLoadMore_ = false;
    std::weak_ptr<IpadSliderViewContorllerDelegate> delegate_;
    std::map<int, NewsRange> pageRanges_;
    int currentPage_ = 0;
};

}  // namespace kalvani
