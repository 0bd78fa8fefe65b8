/*
 * Tests the all-news tab. Opened from the custom tab bar, it lists news that are not top news
 * under a filter view in its navigation bar, shows only the posts of a chosen prefix, pages the
 * prefix's source, warns once when a prefix finds nothing, rebuilds the filter on rotation, and
 * supplies the articles to the slider. openTab launches the app, taps the tab's button and takes
 * the first view controller of the chosen navigation controller. filter reads the title view on
 * every call because rotation replaces it.
 */
#include "reader/news_list/all_news_view_controller.h"

#include <gtest/gtest.h>

#include <set>

#include "core/news.h"
#include "core/synchronizer.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/network_status.h"
#include "platform/simulator/screen_reader.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "reader/article/article_view_controller.h"
#include "reader/news_list/news_cell.h"
#include "reader/news_list/news_filter_view.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

// The all-news tab, chosen in the tab bar, with its filter in the bar.
class AllNewsViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // The tracker is installed before openTab launches the app, so the tab's page view is
        // recorded.
        platform::services::AnalyticsTracker::install(tracker_);
    }
    void openTab() {
        launch();
        auto tabs = phoneTabs();
        touch().tap(*tabs->customTabBar()->buttonNews);
        waitIdle();
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            tabs->selectedViewController());
        screen_ =
            std::dynamic_pointer_cast<AllNewsViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(screen_);
    }
    std::shared_ptr<NewsFilterView> filter() {
        return std::dynamic_pointer_cast<NewsFilterView>(screen_->navigationItem()->titleView());
    }
    // Whether every row's item has the prefix.
    bool allRowsHave(const std::string& prefix) {
        for (const auto& news : screen_->news())
            if (news->prefix() != prefix) return false;
        return true;
    }

    std::shared_ptr<AllNewsViewController> screen_;
    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker_ =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
};

TEST_F(AllNewsViewControllerTest, ShowsTheNewsThatAreNotTopWithTheFilterInItsBar) {
    openTab();
    ASSERT_TRUE(filter());
    EXPECT_EQ(utils::height(*filter()), 32);
    EXPECT_TRUE(filter()->buttonAll->isSelected());
    // The first load holds 35 rows, and every one has its top flag cleared.
    EXPECT_EQ(screen_->news().size(), 35u);
    for (const auto& news : screen_->news()) EXPECT_EQ(news->top(), false);
    EXPECT_EQ(screen_->currentSource(), ThreadSource::allNewsSource());
    EXPECT_EQ(tracker_->pageviews().back(), "News");
    // The screen reader numbers the filter's four buttons and marks the first as selected.
    EXPECT_NE(screenText().find("[1] Все (selected)   [2] Mac   [3] iOS   [4] Cydia"),
              std::string::npos)
        << screenText();
}

TEST_F(AllNewsViewControllerTest, AChosenPrefixShowsOnlyItsPostsFromTheTop) {
    openTab();
    // The table is scrolled down first, so the test can check that choosing a prefix scrolls back
    // to the top.
    screen_->tableView()->setContentOffset({0, 500});
    touch().tap(*filter()->buttonMac);
    waitIdle();
    EXPECT_EQ(screen_->prefix(), "Mac");
    EXPECT_FALSE(screen_->news().empty());
    EXPECT_TRUE(allRowsHave("Mac"));
    EXPECT_EQ(screen_->tableView()->contentOffset().y, 0);
    EXPECT_EQ(screen_->currentSource(), ThreadSource::allNewsSource());
    EXPECT_EQ(tracker_->events().back(), (platform::services::RecordingAnalyticsTracker::Event{
                                             "NewsFilter", "Mac", "NewsFilter", 0}));

    touch().tap(*filter()->buttonAll);
    waitIdle();
    EXPECT_EQ(screen_->prefix(), std::nullopt);
    EXPECT_EQ(screen_->news().size(), 35u);
    // Choosing the first button again clears the prefix and records an empty action.
    EXPECT_EQ(tracker_->events().back().action, "");
}

TEST_F(AllNewsViewControllerTest, CydiaPagesTheCydiaSourceOnly) {
    openTab();
    touch().tap(*filter()->buttonCydia);
    waitIdle();
    EXPECT_TRUE(allRowsHave("Cydia"));
    EXPECT_EQ(screen_->news().size(), 10u);
    EXPECT_EQ(screen_->currentSource(), ThreadSource::cydiaSource());
    // Recorded requests are reset so that only the request made by loadMore is counted.
    site_.resetRequests();
    screen_->loadMore();
    waitIdle();
    ASSERT_EQ(site_.requests("/forum/app/get_news.php").size(), 1u);
    EXPECT_NE(site_.requests("/forum/app/get_news.php")[0].query.find("forumid=42"),
              std::string::npos);
    // The request's query names the forum id, and a second page of 10 brings the rows to 20.
    EXPECT_EQ(screen_->news().size(), 20u);
}

TEST_F(AllNewsViewControllerTest, APrefixWithNoPostsLoadsPagesUntilNoneRemainThenWarnsOnce) {
    openTab();
    // Offline, so that no page can bring a match.
    platform::services::NetworkStatus::set(platform::services::NetworkKind::Offline);
    // A prefix that no button offers is set directly through the delegate method.
    screen_->newsFilterViewDidUpdateWithPrefix(std::string("Windows"));
    // While pages are loading, the table is hidden and the spinner runs.
    EXPECT_EQ(screen_->tableView()->alpha(), 0);
    EXPECT_TRUE(screen_->activityIndicator()->isAnimating());
    waitIdle();
    EXPECT_FALSE(screen_->canLoadMore());
    EXPECT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(screen_->tableView()->alpha(), 1);
    // Once no pages remain, one alert is shown, the table is visible again and the spinner has
    // stopped.
    EXPECT_FALSE(screen_->activityIndicator()->isAnimating());
}

TEST_F(AllNewsViewControllerTest, RotationRemakesTheFilterWithTheChoiceKept) {
    openTab();
    touch().tap(*filter()->buttonIos);
    waitIdle();
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::LandscapeRight));
    waitIdle();
    ASSERT_TRUE(filter());
    // In landscape the filter is remade 28 tall instead of 32, and the button chosen before the
    // rotation is still selected.
    EXPECT_EQ(utils::height(*filter()), 28);
    EXPECT_TRUE(filter()->buttonIos->isSelected());
    EXPECT_FALSE(filter()->buttonAll->isSelected());
}

// All news merges the news and the Cydia pages by date, so the page that loads when the reader
// swipes past the last article sorts newer posts in above it: the slider shows that article
// again, and the reader goes on to older ones only.
TEST_F(AllNewsViewControllerTest, ThePageLoadedPastTheLastArticleKeepsThatArticleInFront) {
    openTab();
    auto& table = *screen_->tableView();
    // With 35 rows, last is 34.
    const int last = static_cast<int>(screen_->news().size()) - 1;
    const std::shared_ptr<News> opened = screen_->news()[static_cast<std::size_t>(last)];
    // The last row shows at the bottom; the loading row stays below the edge even once the tab
    // bar made way for the slider (this much room is more than the bar).
    constexpr float kRoomBelow = 60;
    // The visible bottom edge ends up at (last + 1) × row height − 60. That is 60 above where the
    // loading row starts, so the loading row stays out of view.
    table.setContentOffset(
        {0, static_cast<float>(last + 1) * NewsCell::height() - utils::height(table) - kRoomBelow});
    waitIdle();
    auto cell = table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(last, 0));
    ASSERT_TRUE(cell);
    const auto rowInView = platform::simulator::visibleFrameInWindow(*cell);
    // Tapping the centre of the row's visible part opens the slider on the second tab's
    // navigation.
    touch().tap({rowInView.midX(), rowInView.midY()});
    waitIdle();
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(phoneTab(1)->topViewController());
    ASSERT_TRUE(slider);
    const auto shown = [&] {
        auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
        return page ? page->news() : nullptr;
    };
    ASSERT_EQ(shown()->threadId(), opened->threadId());
    // The row count is unchanged, so opening the last article loaded no page.
    ASSERT_EQ(screen_->news().size(), static_cast<std::size_t>(last + 1));
    const auto swipeLeft = [&] {
        const auto bounds = window().bounds();
        touch().swipe({bounds.midX(), bounds.midY()}, platform::ui::SwipeDirection::Left);
        waitIdle();
        wait(1);
    };

    swipeLeft();  // onto the loading page: the next page loads
    ASSERT_GT(screen_->news().size(), static_cast<std::size_t>(last + 1));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->threadId(), opened->threadId()) << shown()->title().value_or("");
    EXPECT_NE(screenText().find(*opened->title()), std::string::npos) << screenText();
    // The slider's index points to the same article in the merged list, after newer posts were
    // sorted in above it.
    const auto index = static_cast<std::size_t>(slider->currentControllerIndex());
    ASSERT_LT(index, screen_->news().size());
    EXPECT_EQ(screen_->news()[index]->threadId(), opened->threadId());

    // The set fails on any article that is shown twice. The timestamp check fails on any article
    // newer than the one before it, across four more swipes.
    std::set<std::int64_t> passed{*opened->threadId()};
    std::shared_ptr<News> before = opened;
    for (int swipe = 0; swipe < 4; ++swipe) {
        swipeLeft();
        auto news = shown();
        ASSERT_TRUE(news);
        EXPECT_TRUE(passed.insert(*news->threadId()).second) << "again: " << *news->title();
        EXPECT_LE(news->timestamp()->secondsSince1970, before->timestamp()->secondsSince1970)
            << "newer: " << *news->title();
        before = news;
    }
}

}  // namespace
}  // namespace kalvani
