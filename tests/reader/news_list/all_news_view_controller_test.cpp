#include "reader/news_list/all_news_view_controller.h"

#include <gtest/gtest.h>

#include "core/news.h"
#include "core/synchronizer.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/network_status.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/news_list/news_filter_view.h"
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
    EXPECT_EQ(screen_->news().size(), 35u);
    for (const auto& news : screen_->news()) EXPECT_EQ(news->top(), false);
    EXPECT_EQ(screen_->currentSource(), ThreadSource::allNewsSource());
    EXPECT_EQ(tracker_->pageviews().back(), "News");
    EXPECT_NE(screenText().find("[1] Все (selected)   [2] Mac   [3] iOS   [4] Cydia"),
              std::string::npos)
        << screenText();
}

TEST_F(AllNewsViewControllerTest, AChosenPrefixShowsOnlyItsPostsFromTheTop) {
    openTab();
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
    EXPECT_EQ(tracker_->events().back().action, "");
}

TEST_F(AllNewsViewControllerTest, CydiaPagesTheCydiaSourceOnly) {
    openTab();
    touch().tap(*filter()->buttonCydia);
    waitIdle();
    EXPECT_TRUE(allRowsHave("Cydia"));
    EXPECT_EQ(screen_->news().size(), 10u);
    EXPECT_EQ(screen_->currentSource(), ThreadSource::cydiaSource());
    site_.resetRequests();
    screen_->loadMore();
    waitIdle();
    ASSERT_EQ(site_.requests("/forum/app/get_news.php").size(), 1u);
    EXPECT_NE(site_.requests("/forum/app/get_news.php")[0].query.find("forumid=42"),
              std::string::npos);
    EXPECT_EQ(screen_->news().size(), 20u);
}

TEST_F(AllNewsViewControllerTest, APrefixWithNoPostsLoadsPagesUntilNoneRemainThenWarnsOnce) {
    openTab();
    // Offline, so that no page can bring a match.
    platform::services::NetworkStatus::set(platform::services::NetworkKind::Offline);
    screen_->newsFilterViewDidUpdateWithPrefix(std::string("Windows"));
    EXPECT_EQ(screen_->tableView()->alpha(), 0);
    EXPECT_TRUE(screen_->activityIndicator()->isAnimating());
    waitIdle();
    EXPECT_FALSE(screen_->canLoadMore());
    EXPECT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(screen_->tableView()->alpha(), 1);
    EXPECT_FALSE(screen_->activityIndicator()->isAnimating());
}

TEST_F(AllNewsViewControllerTest, RotationRemakesTheFilterWithTheChoiceKept) {
    openTab();
    touch().tap(*filter()->buttonIos);
    waitIdle();
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::LandscapeRight));
    waitIdle();
    ASSERT_TRUE(filter());
    EXPECT_EQ(utils::height(*filter()), 28);
    EXPECT_TRUE(filter()->buttonIos->isSelected());
    EXPECT_FALSE(filter()->buttonAll->isSelected());
}

}  // namespace
}  // namespace kalvani
