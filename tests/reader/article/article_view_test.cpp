/*
 * Tests that ArticleView picks its error image by idiom and orientation, loads each page from a
 * fresh address, reveals and hides the comments by over-scrolling, and clamps the saved scroll
 * place. Each test opens a stored thread through the fixture, then drives the web view's scroll
 * view or the comments table directly and checks frames, marker visibility, scrolls-to-top
 * ownership and the fixture's community and tracker records. Comment reveals are animated, so the
 * checks that follow a reveal or hide come after a one-second wait.
 */
#include "reader/article/article_view.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/ui/application.h"
#include "tests/reader/article/article_test_support.h"

namespace kalvani {
namespace {

using platform::graphics::Point;

// Keeps the controller of the opened thread in `page`, so tests can reload the same news through
// `page->news()`.
class ArticleViewTest : public testing::ArticleFixture {
  protected:
    // Launches the app before opening the thread; the view only exists once the thread's
    // controller has been created.
    std::shared_ptr<ArticleView> open(std::int64_t threadId) {
        launch();
        page = openThread(threadId);
        return page->articleView();
    }

    // Drags the article's end `over` points above the bottom of the web view.
    void overScroll(ArticleView& view, float over) {
        // The largest normal offset is content height minus visible height, so adding `over` pulls
        // past the end. For example, content 2000, bounds 400 and over 100 give an offset of 1700,
        // which is 100 beyond the last screenful.
        auto scroll = view.webView()->scrollView();
        scroll->setContentOffset(
            Point{0, scroll->contentSize().height - scroll->bounds().size.height + over});
    }

    // Over-scrolls by the threshold (nothing happens but the comments rising with the finger),
    // then by one point more (the comments come to the front).
    void checkThreshold(float threshold) {
        // Exactly at the threshold the comments stay hidden: the marker rises by the full
        // threshold, the comments view sits right under it, and nothing has been prepared for the
        // community yet.
        auto view = open(kStoredThread);
        overScroll(*view, threshold);
        EXPECT_TRUE(view->commentsHidden());
        EXPECT_FLOAT_EQ(view->commentsMarker()->frame().minY(), view->commentsTop() - threshold);
        EXPECT_FLOAT_EQ(view->commentsView()->frame().minY(),
                        view->commentsMarker()->frame().maxY());
        EXPECT_TRUE(community->prepared.empty());

        // One point past the threshold is the first offset that flips `commentsHidden`.
        overScroll(*view, threshold + 1);
        EXPECT_FALSE(view->commentsHidden());
        // Lets the reveal animation finish before the final frames are read.
        wait(1.0);
        EXPECT_EQ(view->commentsView()->frame().minY(), 0);
        EXPECT_FALSE(view->articleMarker()->isHidden());
        EXPECT_TRUE(view->commentsMarker()->isHidden());
        EXPECT_TRUE(view->bottomPanel()->fontButton()->isHidden());
        EXPECT_FALSE(view->bottomPanel()->favoriteButton()->isHidden());
        // The comments are prepared only once the threshold is crossed, and only for this thread.
        EXPECT_EQ(community->prepared, std::vector<std::int64_t>{kStoredThread});
        // Tapping the status bar now scrolls the comments table rather than the article, and the
        // "Comments" pageview is tracked exactly once.
        EXPECT_FALSE(view->webView()->scrollView()->scrollsToTop());
        EXPECT_TRUE(panels.back()->table()->scrollsToTop());
        const auto pageviews = tracker->pageviews();
        EXPECT_EQ(std::count(pageviews.begin(), pageviews.end(), "Comments"), 1);
    }

    std::shared_ptr<ArticleViewController> page;
};

// The expected file names alone tell whether each orientation number counts as portrait or
// landscape; the tablet checks run after restarting as a tablet.
TEST_F(ArticleViewTest, TheErrorImageFollowsTheIdiomAndTheOrientation) {
    EXPECT_EQ(ArticleView::errorImage(), "error_iphone_portrait.png");
    platform::ui::Application::shared().setStatusBarOrientation(4);
    EXPECT_EQ(ArticleView::errorImage(), "error_iphone_landscape.png");
    restartAs(platform::DeviceFacts::tablet());
    platform::ui::Application::shared().setStatusBarOrientation(3);
    EXPECT_EQ(ArticleView::errorImage(), "error_ipad_landscape.png");
    platform::ui::Application::shared().setStatusBarOrientation(2);
    EXPECT_EQ(ArticleView::errorImage(), "error_ipad_portrait.png");
}

// Reloads the same news without a new thread, so any difference between the two addresses comes
// from the load itself.
TEST_F(ArticleViewTest, EveryLoadDrawsANewPageAddress) {
    auto view = open(kStoredThread);
    const std::string appBase = *platform::Bundle::main().infoValue("appBaseUrl");
    const std::string first = view->webView()->request()->url();
    view->updateWithNews(*page->news(), false);
    const std::string second = view->webView()->request()->url();
    EXPECT_NE(first, second);
    for (const auto& url : {first, second}) {
        EXPECT_EQ(url.rfind(appBase, 0), 0u);
        EXPECT_EQ(url.back(), '#');
        // The first character after the base that is not a digit must be the last character, the
        // '#'. So only digits can lie between the base and the '#'.
        EXPECT_EQ(url.find_first_not_of("0123456789", appBase.size()), url.size() - 1) << url;
    }
    // Cached page data is reused when present, and a load gives up after one second.
    EXPECT_EQ(view->webView()->request()->cachePolicy(),
              platform::net::URLRequestCachePolicy::ReturnCacheDataElseLoad);
    EXPECT_EQ(view->webView()->request()->timeoutInterval(), 1.0);
}

// 100 points is the phone threshold; checkThreshold also checks that 101 reveals the comments.
TEST_F(ArticleViewTest, OverScrollingMoreThan100PointsRevealsTheCommentsOnAPhone) {
    checkThreshold(100);
}

// A tablet doubles the threshold, so it must restart as one before opening the article.
TEST_F(ArticleViewTest, OverScrollingMoreThan200PointsRevealsTheCommentsOnATablet) {
    restartAs(platform::DeviceFacts::tablet());
    checkThreshold(200);
}

// Reveals the comments first with a 150-point over-scroll and waits for the animation, then drags
// the comments table down from its top.
TEST_F(ArticleViewTest, PullingTheCommentsDownPastTheThresholdHidesThem) {
    auto view = open(kStoredThread);
    overScroll(*view, 150);
    wait(1.0);
    auto table = panels.back()->table();
    // At -100 the comments stay; -101 is the first offset that hides them.
    table->setContentOffset(Point{0, -100});
    EXPECT_FALSE(view->commentsHidden());
    // The end of the article comes down into view with the marker.
    EXPECT_EQ(view->articleMarker()->frame().maxY(), 100);
    EXPECT_EQ(view->webView()->frame().maxY(), view->articleMarker()->frame().minY());
    table->setContentOffset(Point{0, -101});
    EXPECT_TRUE(view->commentsHidden());
    wait(1.0);
    // After hiding, the web view is back at the top and owns scrolls-to-top again.
    EXPECT_EQ(view->webView()->frame().minY(), 0);
    EXPECT_TRUE(view->articleMarker()->isHidden());
    EXPECT_FALSE(view->commentsMarker()->isHidden());
    EXPECT_FALSE(view->bottomPanel()->fontButton()->isHidden());
    EXPECT_TRUE(view->webView()->scrollView()->scrollsToTop());
}

// The reload starts a load that is still running when the checks below are made.
TEST_F(ArticleViewTest, WhileThePageLoadsScrollingMovesNothingAndSavesNothing) {
    auto view = open(kStoredThread);
    auto scroll = view->webView()->scrollView();
    scroll->setContentOffset(Point{0, 100});
    const float saved = view->lastContentOffset();
    const auto marker = view->commentsMarker()->frame();
    view->updateWithNews(*page->news(), false);
    // Every later expectation depends on being mid-load, so the test stops here if the page is not
    // loading.
    ASSERT_TRUE(view->webView()->isLoading());
    EXPECT_TRUE(view->disabledScrollingInteraction());
    overScroll(*view, 150);
    // While scrolling interaction is disabled, the over-scroll changes neither the saved offset
    // nor the marker and does not reveal the comments.
    EXPECT_EQ(view->lastContentOffset(), saved);
    EXPECT_EQ(view->commentsMarker()->frame(), marker);
    EXPECT_TRUE(view->commentsHidden());
}

TEST_F(ArticleViewTest, TheSavedPlaceIsClampedToThePage) {
    auto view = open(kStoredThread);
    auto scroll = view->webView()->scrollView();
    // Pulled past the top: back to the top.
    scroll->setContentOffset(Point{0, -40});
    // A pull above the top is still recorded as a negative offset; restoring turns it into 0.
    EXPECT_LT(view->lastContentOffset(), 0);
    view->restoreScrollPosition();
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // At the very end, then a page that is shorter (a smaller font): the last screenful.
    Settings().setFontSize(3);
    view->updateWithNews(*page->news(), false);
    // Waits for the reload so the content size reflects the new font before the end offset is
    // computed.
    waitIdle();
    const float end = scroll->contentSize().height - scroll->bounds().size.height;
    scroll->setContentOffset(Point{0, end});
    // With the smaller font the page gets shorter, so the saved end offset exceeds the new
    // maximum. The restored place is clamped to the new last screenful.
    Settings().setFontSize(0);
    view->updateWithNews(*page->news(), false);
    waitIdle();
    EXPECT_EQ(scroll->contentOffset().y,
              scroll->contentSize().height - scroll->bounds().size.height);
}

TEST_F(ArticleViewTest, HidingTheBarGivesTheArticleItsRoom) {
    auto view = open(kStoredThread);
    const float height = view->bounds().size.height;
    // The bottom panel takes 44 points, and both the comments' start and the web view's height
    // stop above it.
    EXPECT_EQ(view->commentsTop(), height - 44);
    EXPECT_EQ(view->webView()->frame().size.height, height - 44);
    // Once the panel is hidden it sits just below the view, the web view and the comments' start
    // use the full height, and a point 10 above the bottom no longer counts as inside the panel.
    view->showBottomPanel(false, false);
    EXPECT_EQ(view->bottomPanel()->frame().minY(), height);
    EXPECT_EQ(view->webView()->frame().size.height, height);
    EXPECT_EQ(view->commentsTop(), height);
    EXPECT_FALSE(view->pointInBottomPanel({160, height - 10}));
}

}  // namespace
}  // namespace kalvani
