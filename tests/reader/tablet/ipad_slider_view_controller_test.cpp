/*
 * Checks how IpadSliderViewController cuts its news list into pages and feeds them to its paging
 * view: four items on page 0, five on page 1, then five or eight at random, each page starting
 * where the one before ended. RecordingShell stands in as the delegate and records load-more
 * requests and tapped items. The fixture loads the controller from its interface file at 768×916,
 * and show() sets the load-more flag before handing over a list of numbered items. The tests cover
 * short lists that end on a loading page or are padded with blank items, page sizes kept across
 * reloads, and the current page kept across rotation and disappearing.
 */
#include "reader/tablet/ipad_slider_view_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/news.h"
#include "platform/foundation/random.h"
#include "reader/slider/loading_page_view.h"
#include "reader/tablet/custom_paging_scroll_view.h"
#include "reader/tablet/news_page_view.h"
#include "reader/tablet/tablet_interface.h"
#include "tests/support/core/app_fixture.h"

namespace kalvani {
namespace {

using platform::graphics::Rect;

class RecordingShell : public IpadSliderViewContorllerDelegate {
  public:
    void ipadSliderViewControllerLoadMore() override { ++loadMore; }
    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override {
        tapped.push_back(news);
    }
    int loadMore = 0;
    std::vector<std::shared_ptr<News>> tapped;
};

class IpadSliderViewControllerTest : public testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The tablet interface files are registered before fromNib loads the controller from them.
        registerTabletInterfaceFiles();
        // A fixed seed makes the five-or-eight draws come out the same on every run.
        platform::seedRandom(2024);
        pager_ = IpadSliderViewController::fromNib();
        pager_->setDelegate(shell_);
        pager_->view()->setFrame(Rect(0, 0, 768, 916));
    }

    static std::vector<std::shared_ptr<News>> items(int count) {
        std::vector<std::shared_ptr<News>> list;
        for (int i = 0; i < count; ++i) {
            auto item = News::create();
            // Each item gets its own thread id and a title carrying its index.
            item->setThreadId(1000 + i);
            item->setTitle("Новость " + std::to_string(i));
            list.push_back(item);
        }
        return list;
    }

    void show(int count, bool canLoadMore) {
        // The flag goes first because the pages setNews builds depend on it. In the
        // CuttingShortLists cases, the same seven items give either a loading page or a padded
        // page.
        pager_->setCanLoadMore(canLoadMore);
        pager_->setNews(items(count));
    }

    int pages() { return pager_->pagingView()->numberOfPages(); }

    // The page view of an index as the paging view holds it now.
    platform::ui::ViewPtr page(int index) { return pager_->pagingView()->pageViewAtIndex(index); }
    std::shared_ptr<NewsPageView> newsPage(int index) {
        // Null when the page at that index is not a NewsPageView, as with the loading page.
        return std::dynamic_pointer_cast<NewsPageView>(page(index));
    }

    std::shared_ptr<RecordingShell> shell_ = std::make_shared<RecordingShell>();
    std::shared_ptr<IpadSliderViewController> pager_;
};

TEST_F(IpadSliderViewControllerTest, PagesHoldFourThenFiveThenEightOrFive) {
    EXPECT_EQ(pager_->newsRangeForPage(0), (IpadSliderViewController::NewsRange{0, 4}));
    EXPECT_EQ(pager_->newsRangeForPage(1), (IpadSliderViewController::NewsRange{4, 5}));
    int eights = 0;
    // Pages 2 to 3999 give 3998 draws, so about 1000 eights are expected; the margin of 150 either
    // way allows for chance.
    constexpr int kPages = 4000;
    for (int page = 2; page < kPages; ++page) {
        const auto range = pager_->newsRangeForPage(page);
        // Each query of page - 1 repeats an earlier query, so this also checks that a page's range
        // stays the same once drawn.
        EXPECT_EQ(range.location, pager_->newsRangeForPage(page - 1).end());
        ASSERT_TRUE(range.length == 5 || range.length == 8) << range.length;
        if (range.length == 8) ++eights;
    }
    // One chance in four.
    EXPECT_GT(eights, kPages / 4 - 150);
    EXPECT_LT(eights, kPages / 4 + 150);
}

TEST_F(IpadSliderViewControllerTest, CuttingShortLists) {
    struct Case {
        int count;
        bool canLoadMore;
        int pages;
        std::vector<int> shown;  // items per page; 0: the loading page
        int listed;              // the list the pager keeps (blank items included)
        int askedForMore;
    };
    // Page 0 takes items 0–3 and page 1 items 4–8, so page 1 needs a list of nine. Seven items
    // fill only page 0; with more to load, page 1 becomes the loading page. With nine items both
    // pages are full, and a loading page follows as page 2 only when more can be loaded.
    const Case cases[] = {
        {0, true, 0, {}, 0, 0},
        {0, false, 0, {}, 0, 0},
        // The three items of page 1 wait until the list reaches 9.
        {7, true, 2, {4, 0}, 7, 1},
        // Page 1 gets its three items and two blank ones.
        {7, false, 2, {4, 5}, 9, 0},
        {9, true, 3, {4, 5, 0}, 9, 1},
        {9, false, 2, {4, 5}, 9, 0},
    };
    for (const auto& c : cases) {
        // Reset for each case, since each show builds the pages again on the same controller and
        // shell.
        shell_->loadMore = 0;
        show(c.count, c.canLoadMore);
        const std::string name =
            std::to_string(c.count) + (c.canLoadMore ? " with more" : " without more");
        EXPECT_EQ(pages(), c.pages) << name;
        EXPECT_EQ(static_cast<int>(pager_->news().size()), c.listed) << name;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            const int index = static_cast<int>(i);
            if (c.shown[i] == 0) {
                auto loading = std::dynamic_pointer_cast<LoadingPageView>(page(index));
                ASSERT_TRUE(loading) << name << " page " << i;
                // The spinner runs when more can be loaded; the last loading-page test shows it
                // stopped when nothing more can.
                EXPECT_TRUE(loading->activityIndicator()->isAnimating());
            } else {
                ASSERT_TRUE(newsPage(index)) << name << " page " << i;
                EXPECT_EQ(static_cast<int>(newsPage(index)->news().size()), c.shown[i]);
            }
        }
        EXPECT_EQ(shell_->loadMore, c.askedForMore) << name;
    }
}

TEST_F(IpadSliderViewControllerTest, BlankItemsFillTheLastPageAndCanBeTapped) {
    show(7, false);
    auto last = newsPage(1);
    ASSERT_TRUE(last);
    // Index 4 of page 1 is list index 4 + 4 = 8, the second of the two blanks that pad seven items
    // to nine.
    const auto& blank = last->news()[4];
    EXPECT_FALSE(blank->threadId());
    EXPECT_FALSE(blank->title());
    EXPECT_EQ(last->items()[4]->titleLabel()->text(), "");
    EXPECT_EQ(last->items()[4]->authorLabel()->text(), "");
    // The tap passes the blank item itself to the delegate, the same object the pager keeps in its
    // list.
    last->items()[4]->tap();
    ASSERT_EQ(shell_->tapped.size(), 1u);
    EXPECT_EQ(shell_->tapped[0], blank);
    EXPECT_EQ(pager_->news()[8], blank);
}

TEST_F(IpadSliderViewControllerTest, FortyItemsMakeEveryPageOfItsDrawnSize) {
    for (bool canLoadMore : {true, false}) {
        show(40, canLoadMore);
        const int count = static_cast<int>(pager_->news().size());
        int page = 0;
        // Stops at the first page whose range runs past the list. Each page is moved to before it
        // is read, because only pages within two of the centre are held.
        for (; pager_->newsRangeForPage(page).end() <= count; ++page) {
            pager_->pagingView()->moveToPageAtIndex(page, /*animated=*/false);
            auto shown = newsPage(page);
            ASSERT_TRUE(shown) << page;
            EXPECT_EQ(shown->news().size(),
                      static_cast<std::size_t>(pager_->newsRangeForPage(page).length));
            EXPECT_EQ(
                shown->news().front(),
                pager_->news()[static_cast<std::size_t>(pager_->newsRangeForPage(page).location)]);
        }
        if (canLoadMore) {
            // The page after the last full one is the loading page.
            EXPECT_EQ(pages(), page + 1);
            pager_->pagingView()->moveToPageAtIndex(page, /*animated=*/false);
            EXPECT_TRUE(std::dynamic_pointer_cast<LoadingPageView>(this->page(page)));
        } else {
            // Padded to the end of the page the list ended in.
            EXPECT_EQ(pages(), page);
            // Padding makes the list end exactly where the last page's range ends, so the count
            // can exceed the forty items given.
            EXPECT_EQ(count, pager_->newsRangeForPage(page - 1).end());
            EXPECT_GE(count, 40);
        }
    }
}

TEST_F(IpadSliderViewControllerTest, PageSizesStayAcrossReloads) {
    show(40, false);
    // Copies the ranges drawn for forty items; later reloads must return the same ranges for these
    // pages whatever the list length or load-more flag.
    const auto ranges = pager_->pageRanges();
    for (int reload = 0; reload < 5; ++reload) {
        // Lists of 40, 43, 46, 49 and 52 items, with load-more on for the even-numbered reloads.
        show(40 + reload * 3, reload % 2 == 0);
        for (const auto& [page, range] : ranges) EXPECT_EQ(pager_->pageRanges().at(page), range);
    }
    // An eight-item page stays an eight-item page.
    pager_->setCanLoadMore(true);
    // Two hundred items fill every recorded page, so each page can be built and its item count
    // compared with its range.
    pager_->setNews(items(200));
    for (const auto& [page, range] : ranges) {
        pager_->pagingView()->moveToPageAtIndex(page, /*animated=*/false);
        ASSERT_TRUE(newsPage(page));
        EXPECT_EQ(newsPage(page)->news().size(), static_cast<std::size_t>(range.length));
    }
}

TEST_F(IpadSliderViewControllerTest, TheLoadingPageAsksForMoreEachTimeItIsBuilt) {
    show(9, true);
    // Nine items fill pages 0 and 1, so page 2 is the loading page, and building it asks for more
    // once.
    EXPECT_EQ(shell_->loadMore, 1);
    // Away (beyond two pages) and back: built again, asked again.
    pager_->setNews(items(9));
    EXPECT_EQ(shell_->loadMore, 2);
    pager_->pagingView()->moveToPageAtIndex(2, /*animated=*/false);
    EXPECT_EQ(shell_->loadMore, 2);  // still alive: not built again

    // A range beyond the list with nothing more to load: a loading page whose spinner stopped.
    pager_->setCanLoadMore(false);
    auto beyond = std::dynamic_pointer_cast<LoadingPageView>(
        pager_->pagingScrollViewPageViewForIndex(*pager_->pagingView(), 7));
    ASSERT_TRUE(beyond);
    EXPECT_FALSE(beyond->activityIndicator()->isAnimating());
}

TEST_F(IpadSliderViewControllerTest, ThePageIsKeptAcrossRotationAndDisappearing) {
    show(40, true);
    pager_->pagingView()->moveToPageAtIndex(3, /*animated=*/false);
    // The page shown before rotating is recorded. Moving to page 0 in between shows that didRotate
    // restores page 3 rather than keeping wherever the view is.
    pager_->willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation::LandscapeLeft,
                                             0.3);
    EXPECT_EQ(pager_->currentPage(), 3);
    pager_->pagingView()->moveToPageAtIndex(0, /*animated=*/false);
    pager_->didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(pager_->pagingView()->centerPageIndex(), 3);

    pager_->pagingView()->moveToPageAtIndex(5, /*animated=*/false);
    // Disappearing and appearing work the same way: page 5 comes back although the view was moved
    // to page 0.
    pager_->viewWillDisappear(true);
    pager_->pagingView()->moveToPageAtIndex(0, /*animated=*/false);
    pager_->viewWillAppear(true);
    EXPECT_EQ(pager_->pagingView()->centerPageIndex(), 5);

    pager_->scrollToBegin();
    EXPECT_EQ(pager_->pagingView()->centerPageIndex(), 0);
}

}  // namespace
}  // namespace kalvani
