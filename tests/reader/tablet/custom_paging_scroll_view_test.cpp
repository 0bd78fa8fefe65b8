/*
 * Drives a 768×916 CustomPagingScrollView through a recording data source and delegate, and checks
 * three things: which pages it keeps alive, when it asks for new ones, and how the current page
 * fades in. Pages hands out Page views, reusing a dequeued page before making a new one, and
 * counts each index asked for, each page made and each scroll and rest callback. Page keeps every
 * alpha it is given. The fixture wires one Pages object in as both data source and delegate, and
 * alive() reads back the indices of the pages the view holds, in visiblePages order.
 */
#include "reader/tablet/custom_paging_scroll_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/scroll_view.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;

class Page : public platform::ui::View, public platform::ui::PagingScrollViewPage {
  public:
    std::string reuseIdentifier() const override { return "Page"; }
    void setAlpha(float alpha) override {
        View::setAlpha(alpha);
        alphas.push_back(alpha);
    }
    std::vector<float> alphas;
};

class Pages : public platform::ui::PagingScrollViewDataSource,
              public platform::ui::PagingScrollViewDelegate {
  public:
    int numberOfPagesInPagingScrollView(platform::ui::PagingScrollView&) override { return count; }
    platform::ui::ViewPtr pagingScrollViewPageViewForIndex(platform::ui::PagingScrollView& view,
                                                           int index) override {
        asked.push_back(index);
        // Reuse comes first, so made counts only the pages the view could not hand back; the first
        // test bounds that count.
        auto page = view.dequeueReusablePageWithIdentifier("Page");
        if (!page) {
            page = std::make_shared<Page>();
            ++made;
        }
        return page;
    }
    void scrollViewDidScroll(platform::ui::ScrollView&) override { ++scrolls; }
    void scrollViewDidEndDecelerating(platform::ui::ScrollView&) override { ++rests; }

    int count = 0;
    std::vector<int> asked;
    int made = 0;
    int scrolls = 0;
    int rests = 0;
};

class CustomPagingScrollViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        view_ = std::make_shared<CustomPagingScrollView>(Rect(0, 0, 768, 916));
        view_->setDataSource(pages_);
        view_->setDelegate(pages_);
    }

    std::vector<int> alive() const {
        std::vector<int> indices;
        for (const auto& page : view_->visiblePages())
            indices.push_back(dynamic_cast<Page&>(*page).pageIndex());
        return indices;
    }

    std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
    std::shared_ptr<CustomPagingScrollView> view_;
};

TEST_F(CustomPagingScrollViewTest, KeepsTheCurrentPageAndTwoOnEachSide) {
    struct Case {
        int count;
        int centre;
        std::vector<int> alive;
    };
    // Each case is the centre page and up to two pages on each side, cut to 0..count-1. With 10
    // pages, centre 1 gives max(0, 1-2)..3 = 0..3 and centre 5 gives 3..7.
    const Case cases[] = {
        {0, 0, {}},         {1, 0, {0}},           {3, 0, {0, 1, 2}},
        {10, 0, {0, 1, 2}}, {10, 1, {0, 1, 2, 3}}, {10, 5, {3, 4, 5, 6, 7}},
        {10, 9, {7, 8, 9}},
    };
    for (const auto& c : cases) {
        pages_->count = c.count;
        view_->reloadData();
        view_->moveToPageAtIndex(c.centre, /*animated=*/false);
        EXPECT_EQ(alive(), c.alive) << c.count << " pages, centre " << c.centre;
    }
    // All cases run on one view, so pages that leave the window are dequeued again for the next
    // case; a window of at most five pages should need no more than five made.
    EXPECT_LE(pages_->made, 5);
}

TEST_F(CustomPagingScrollViewTest, PagesAreBuiltWhenTheSwipeComesToRest) {
    pages_->count = 10;
    view_->reloadData();
    // Drops the requests of the initial load, so only the pages asked for because of the swipe
    // remain.
    pages_->asked.clear();

    view_->scrollView()->simulateDrag(Point{400, 0}, Point{600, 0});
    // No page is requested while the drag is under way, although scroll callbacks fire.
    EXPECT_TRUE(pages_->asked.empty());
    EXPECT_GT(pages_->scrolls, 0);
    EXPECT_EQ(view_->centerPageIndex(), 0);

    // The deceleration duration lets the scroll come to rest, and only then are the new centre and
    // pages settled.
    advance(platform::ui::kScrollDecelerationDuration);
    EXPECT_EQ(view_->centerPageIndex(), 1);
    // Centre 0 already held pages 0 to 2; centre 1 needs pages 0 to 3, so page 3 is the only new
    // request.
    EXPECT_EQ(pages_->asked, std::vector<int>{3});
    EXPECT_EQ(pages_->rests, 1);
}

TEST_F(CustomPagingScrollViewTest, TheCurrentPageFadesIn) {
    pages_->count = 10;
    view_->reloadData();
    // The current page goes from transparent to opaque; its neighbours appear as they are.
    EXPECT_EQ(dynamic_cast<Page&>(*view_->pageViewAtIndex(0)).alphas, (std::vector<float>{0, 1}));
    EXPECT_TRUE(dynamic_cast<Page&>(*view_->pageViewAtIndex(1)).alphas.empty());
    EXPECT_EQ(view_->pageViewAtIndex(0)->alpha(), 1);

    view_->moveToPageAtIndex(6, /*animated=*/false);
    EXPECT_EQ(dynamic_cast<Page&>(*view_->pageViewAtIndex(6)).alphas.back(), 1);
    // The count must be even and the last value 1, like the 0-then-1 pair recorded for page 0.
    EXPECT_EQ(dynamic_cast<Page&>(*view_->pageViewAtIndex(6)).alphas.size() % 2, 0u);
}

}  // namespace
}  // namespace kalvani
