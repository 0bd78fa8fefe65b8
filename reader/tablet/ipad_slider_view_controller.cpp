/*
 * Cuts the section's news list into pages for the paging view and keeps the pager's place across
 * disappearance and rotation. newsRangeForPage fixes each page's slice once, in page order, and
 * keeps it in pageRanges_. setNews does not clear that map, so page boundaries stay put when the
 * list is reloaded. setNews pads the list to a whole last page only when nothing more can load.
 * The page count then either adds a loading page after the last full page or stops at it, and
 * building the loading page asks the delegate for more.
 */
#include "reader/tablet/ipad_slider_view_controller.h"

#include "core/news.h"
#include "platform/foundation/random.h"
#include "reader/slider/loading_page_view.h"
#include "reader/tablet/custom_paging_scroll_view.h"
#include "reader/tablet/news_page_view.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

// The first two pages, and the later ones: eight items with one chance in this many, else five.
constexpr int kFirstPageLength = 4;
constexpr int kSecondPageLength = 5;
constexpr int kLargePageLength = 8;
constexpr int kSmallPageLength = 5;
constexpr std::uint32_t kLargePageOdds = 4;

}  // namespace

IpadSliderViewController::IpadSliderViewController(std::optional<std::string> nibName)
    : ViewController(std::move(nibName)) {}

std::shared_ptr<IpadSliderViewController> IpadSliderViewController::fromNib() {
    return utils::fromNib<IpadSliderViewController>();
}

std::shared_ptr<CustomPagingScrollView> IpadSliderViewController::pagingView() {
    return std::dynamic_pointer_cast<CustomPagingScrollView>(view());
}

// ---- the pages
// ------------------------------------------------------------------------------------

int IpadSliderViewController::newsRangeLengthForPage(int page) {
    if (page == 0) return kFirstPageLength;
    if (page == 1) return kSecondPageLength;
    return platform::random32() % kLargePageOdds == 0 ? kLargePageLength : kSmallPageLength;
}

IpadSliderViewController::NewsRange IpadSliderViewController::newsRangeForPage(int page) {
    // A negative index gets the empty range {0, 0}, which is not stored.
    if (page < 0) return {};
    if (auto known = pageRanges_.find(page); known != pageRanges_.end()) return known->second;
    // Every page before it is known first, so each size is drawn once, in page order.
    int next = pageRanges_.empty() ? 0 : pageRanges_.rbegin()->first + 1;
    // The map is filled from 0 with no gaps, so its highest key plus one is the first unknown
    // page. With pages 0 to 2 known, asking for page 5 draws pages 3, 4 and 5, each starting where
    // the one before it ends.
    for (; next <= page; ++next) {
        const int location = next == 0 ? 0 : pageRanges_.at(next - 1).end();
        pageRanges_[next] = NewsRange{location, newsRangeLengthForPage(next)};
    }
    return pageRanges_.at(page);
}

std::vector<std::shared_ptr<News>> IpadSliderViewController::appendedNewsForFullPage(
    const std::vector<std::shared_ptr<News>>& news) {
    const int count = static_cast<int>(news.size());
    NewsRange range;
    // Walks to the first page that ends past the list. With 11 items, page 0 ends at 4 and page 1
    // at 9. Page 2 starts at 9 and ends at 14 or 17, so 3 or 6 blank items are added.
    for (int page = 0;; ++page) {
        range = newsRangeForPage(page);
        if (range.end() > count) break;
    }
    // The list ends exactly where that page starts (9 items, or none), so no page is partial and
    // nothing is added.
    if (range.location >= count) return news;
    auto full = news;
    while (static_cast<int>(full.size()) < range.end()) full.push_back(News::create());
    return full;
}

void IpadSliderViewController::setNews(std::vector<std::shared_ptr<News>> news) {
    news_ = canLoadMore_ ? std::move(news) : appendedNewsForFullPage(news);
    if (auto paging = pagingView()) paging->reloadData();
}

int IpadSliderViewController::numberOfPagesInPagingScrollView(platform::ui::PagingScrollView&) {
    if (news_.empty()) return 0;
    const int count = static_cast<int>(news_.size());
    int pages = 0;
    // Counts pages up to and including the first one ending past the list. With 9 items, pages 0
    // and 1 end at 4 and 9 and page 2 ends past 9, so 3 are walked: 3 pages with a loading page, 2
    // without.
    for (int page = 0;; ++page) {
        ++pages;
        if (newsRangeForPage(page).end() > count) break;
    }
    // The last page walked is the loading page, or, with nothing more to load, not a page.
    return canLoadMore_ ? pages : pages - 1;
}

platform::ui::ViewPtr IpadSliderViewController::pagingScrollViewPageViewForIndex(
    platform::ui::PagingScrollView& view, int pageIndex) {
    const NewsRange range = newsRangeForPage(pageIndex);
    // A page that reaches past the list is the loading page.
    if (static_cast<int>(news_.size()) < range.end()) {
        // Asked again each time the page is built: the update cycle ignores a request while
        // it runs.
        if (!news_.empty()) {
            if (auto delegate = delegate_.lock()) delegate->ipadSliderViewControllerLoadMore();
        }
        auto loading = LoadingPageView::fromNib();
        // Nothing more can come, so its indicator is stopped.
        if (!canLoadMore_) loading->stopAnimating();
        return loading;
    }
    // Page views are reused by identifier, and a new one is made from its interface file only when
    // none is free.
    auto page = std::dynamic_pointer_cast<NewsPageView>(
        view.dequeueReusablePageWithIdentifier("NewsPageView"));
    if (!page) page = utils::fromNib<NewsPageView>();
    // Taps on the page's items come back to this controller, which hands them to its own delegate.
    page->setDelegate(std::static_pointer_cast<IpadSliderViewController>(shared_from_this()));
    const auto first = news_.begin() + range.location;
    // Here the range ends inside the list, so the slice is whole.
    page->updateWithNews(std::vector<std::shared_ptr<News>>(first, first + range.length));
    return page;
}

// ---- position
// -------------------------------------------------------------------------------------

void IpadSliderViewController::saveCurrentPage() {
    // The index saved here is restored by viewWillAppear and didRotateFromInterfaceOrientation.
    if (auto paging = pagingView()) currentPage_ = paging->centerPageIndex();
}

void IpadSliderViewController::scrollToBegin() {
    if (auto paging = pagingView()) paging->moveToPageAtIndex(0, /*animated=*/false);
}

void IpadSliderViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto paging = pagingView()) paging->moveToPageAtIndex(currentPage_, /*animated=*/true);
}

void IpadSliderViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    saveCurrentPage();
}

void IpadSliderViewController::willRotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation, double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    saveCurrentPage();
}

void IpadSliderViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation fromOrientation) {
    ViewController::didRotateFromInterfaceOrientation(fromOrientation);
    if (auto paging = pagingView()) paging->moveToPageAtIndex(currentPage_, /*animated=*/true);
}

void IpadSliderViewController::newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) {
    if (auto delegate = delegate_.lock()) delegate->newsItemViewDidTapAtNews(news);
}

}  // namespace kalvani
