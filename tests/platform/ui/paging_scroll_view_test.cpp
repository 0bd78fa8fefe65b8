/*
 * Tests the paging scroll view, which keeps only the pages near the centre page as subviews of its
 * inner scroll view. It asks its data source for each page and puts pages that leave into a pool
 * by reuse identifier, so the data source can take them back. Pages are told when they disappear
 * and are reset when a move comes to rest. The delegate hears of each change of centre page and
 * each scroll. A subclass replaces the visible range and the scroll step.
 */
#include "platform/ui/paging_scroll_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class TestPage : public View, public PagingScrollViewPage {
  public:
    std::string reuseIdentifier() const override { return "TestPage"; }
    void pageDidDisappear() override { ++disappeared; }
    void resetPage() override { ++resets; }

    int disappeared = 0;
    int resets = 0;
};

// Hands out TestPages (recycled ones first) and records what it was asked; it is also the
// delegate.
class Pages : public PagingScrollViewDataSource, public PagingScrollViewDelegate {
  public:
    int numberOfPagesInPagingScrollView(PagingScrollView&) override { return count; }
    ViewPtr pagingScrollViewPageViewForIndex(PagingScrollView& view, int index) override {
        asked.push_back(index);
        // A plain view at this index lets a test check that a view which is not a page is left
        // out.
        if (index == plainViewAt) return std::make_shared<View>();
        auto page =
            std::static_pointer_cast<TestPage>(view.dequeueReusablePageWithIdentifier("TestPage"));
        if (!page) {
            page = std::make_shared<TestPage>();
            made.push_back(page);
        }
        return page;
    }
    void pagingScrollViewDidChangePages(PagingScrollView& view) override {
        changes.push_back(view.centerPageIndex());
    }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++decelerationEnds; }
    void pagingScrollViewDidScroll(PagingScrollView&) override { ++scrolls; }

    int count = 10;
    int plainViewAt = -1;
    std::vector<int> asked;
    std::vector<std::shared_ptr<TestPage>> made;
    std::vector<int> changes;
    int decelerationEnds = 0;
    int scrolls = 0;
};

std::vector<int> indicesOf(const PagingScrollView& view) {
    std::vector<int> indices;
    for (const ViewPtr& page : view.visiblePages())
        indices.push_back(dynamic_cast<PagingScrollViewPage&>(*page).pageIndex());
    return indices;
}

// One fixture serves both the base view and a subclass; each gets a 320 by 480 frame and the same
// object as data source and delegate.
template <class ViewClass>
class PagingFixture : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        pages = std::make_shared<Pages>();
        view = std::make_shared<ViewClass>(Rect(0, 0, 320, 480));
        view->setDataSource(pages);
        view->setDelegate(pages);
    }

    std::shared_ptr<Pages> pages;
    std::shared_ptr<ViewClass> view;
};

using PagingScrollViewTest = PagingFixture<PagingScrollView>;

TEST_F(PagingScrollViewTest, OnlyTheCentrePageAndItsNeighboursExistAndLeavingPagesAreReused) {
    view->reloadData();
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{0, 1}));
    // Ten pages of 320 points make the content 3200 wide; at page 0 the only neighbour is page 1.
    EXPECT_EQ(view->scrollView()->contentSize(), (Size{3200, 480}));
    EXPECT_EQ(view->scrollView()->subviews().size(), 2u);

    view->moveToPageAtIndex(5, false);
    EXPECT_EQ(view->centerPageIndex(), 5);
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{4, 5, 6}));
    // Centre 5 at 320 points a page puts the offset at 1600, and page 5's frame starts there too.
    EXPECT_EQ(view->scrollView()->contentOffset(), (Point{1600, 0}));
    // Pages 0 and 1 went to the pool and came back as two of the three.
    EXPECT_EQ(pages->made.size(), 3u);
    EXPECT_EQ(pages->made[0]->disappeared, 1);
    EXPECT_EQ(pages->made[1]->disappeared, 1);
    EXPECT_EQ(view->pageViewAtIndex(5)->frame(), Rect(1600, 0, 320, 480));
    EXPECT_EQ(view->scrollView()->subviews().size(), 3u);
    EXPECT_EQ(view->pageViewAtIndex(2), nullptr);

    view->moveToPageAtIndex(99, false);  // clamped to the last page
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{8, 9}));
    // 99 becomes 9 with ten pages, leaving only page 8 beside it; the pool still covers both, so
    // no new page is made.
    EXPECT_EQ(pages->made.size(), 3u);
}

TEST_F(PagingScrollViewTest, ASwipeMovesOnePageAndTellsTheDelegate) {
    view->reloadData();
    pages->changes.clear();

    view->scrollView()->simulateDrag(Point{200, 0}, Point{300, 0});
    // The drag ends with the offset snapped to a whole page, 320, so the centre becomes page 1.
    EXPECT_EQ(view->scrollView()->contentOffset(), (Point{320, 0}));  // snapped to the next page
    EXPECT_EQ(view->centerPageIndex(), 1);
    EXPECT_EQ(pages->changes, std::vector<int>{1});
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{0, 1, 2}));
    EXPECT_GT(pages->scrolls, 0);

    advance(kScrollDecelerationDuration);
    EXPECT_EQ(pages->decelerationEnds, 1);
    // The pages beside the centre were reset when the move came to rest.
    EXPECT_EQ(dynamic_cast<TestPage&>(*view->pageViewAtIndex(0)).resets, 1);
    EXPECT_EQ(dynamic_cast<TestPage&>(*view->pageViewAtIndex(1)).resets, 0);
}

TEST_F(PagingScrollViewTest, ReloadKeepsTheCentreWithinTheNewCountAndAlwaysReports) {
    view->reloadData();
    view->moveToPageAtIndex(7, false);
    pages->changes.clear();

    pages->count = 3;
    view->reloadData();
    // The old centre 7 is past the last of three pages, so it is brought down to 2, and the
    // content becomes 3 times 320, which is 960.
    EXPECT_EQ(view->centerPageIndex(), 2);
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{1, 2}));
    EXPECT_EQ(view->scrollView()->contentSize(), (Size{960, 480}));
    EXPECT_EQ(pages->changes, std::vector<int>{2});

    view->reloadData();  // same pages: still reported
    EXPECT_EQ(pages->changes, (std::vector<int>{2, 2}));

    pages->count = 0;
    view->reloadData();
    EXPECT_TRUE(view->visiblePages().empty());
    EXPECT_EQ(view->centerPageIndex(), 0);
    EXPECT_TRUE(view->scrollView()->subviews().empty());
}

TEST_F(PagingScrollViewTest, AViewThatIsNotAPageIsNotShown) {
    pages->plainViewAt = 1;
    view->reloadData();
    EXPECT_EQ(indicesOf(*view), std::vector<int>{0});
    // Index 1 came back as a plain view, so only page 0 is shown and the plain view is never
    // added.
    EXPECT_EQ(view->scrollView()->subviews().size(), 1u);
}

TEST_F(PagingScrollViewTest, ASizeChangeKeepsTheCentrePageInView) {
    view->reloadData();
    view->moveToPageAtIndex(3, false);
    view->setFrame(Rect(0, 0, 480, 320));
    EXPECT_EQ(view->scrollView()->frame(), Rect(0, 0, 480, 320));
    EXPECT_EQ(view->scrollView()->contentSize(), (Size{4800, 320}));
    // After the frame change pages are 480 wide: ten of them make 4800, and centre 3 sits at 3
    // times 480, which is 1440.
    EXPECT_EQ(view->scrollView()->contentOffset(), (Point{1440, 0}));
    EXPECT_EQ(view->pageViewAtIndex(3)->frame(), Rect(1440, 0, 480, 320));
    EXPECT_EQ(view->centerPageIndex(), 3);
}

// A paging view that keeps two pages on each side and builds pages only when a move has come
// to rest, through the steps a subclass may replace.
class RestingPagingView : public PagingScrollView {
  public:
    using PagingScrollView::PagingScrollView;

  protected:
    PageRange visiblePageRange() const override {
        // With no pages an empty range is returned, so no page is asked for.
        if (numberOfPages() <= 0) return {};
        const int last = numberOfPages() - 1;
        // The range is the centre minus 2 to the centre plus 2, each end clamped into 0 to last.
        // At centre 6 of ten this gives 4 to 8; at centre 0 it gives 0 to 2.
        return {std::max(0, std::min(centerPageIndex() - 2, last)),
                std::max(0, std::min(centerPageIndex() + 2, last))};
    }
    // Replaces the base scroll step with the delegate notice alone, so a swipe changes neither the
    // centre nor the pages until it comes to rest.
    void scrollViewDidScroll() override { notifyDidScroll(); }
};

using ReplacedStepsTest = PagingFixture<RestingPagingView>;

TEST_F(ReplacedStepsTest, PagesAreBuiltOnlyWhenTheSwipeComesToRest) {
    view->reloadData();
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{0, 1, 2}));
    pages->asked.clear();

    view->scrollView()->simulateDrag(Point{200, 0}, Point{300, 0});
    EXPECT_TRUE(pages->asked.empty());  // nothing built while the swipe moves
    EXPECT_EQ(view->centerPageIndex(), 0);
    EXPECT_GT(pages->scrolls, 0);

    advance(kScrollDecelerationDuration);
    EXPECT_EQ(view->centerPageIndex(), 1);
    // At rest the centre is 1 and the range is 0 to 3. Pages 0 to 2 already exist, so only page 3
    // is asked for.
    EXPECT_EQ(pages->asked, std::vector<int>{3});
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(pages->decelerationEnds, 1);

    view->moveToPageAtIndex(6, false);
    EXPECT_EQ(indicesOf(*view), (std::vector<int>{4, 5, 6, 7, 8}));
    // Moving to 6 needs pages 4 to 8, but pages that left go back to the pool, so at most five
    // TestPages are ever made.
    EXPECT_LE(pages->made.size(), 5u);
}

}  // namespace
}  // namespace platform::ui
