#include "reader/news_list/favorite_news_view_controller.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/local_model.h"
#include "core/news.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/cloud_key_value_store.h"
#include "platform/services/network_status.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/core/store_write_refusal.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::IndexPath;

class FavoriteNewsViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        appOptions().cloudFolder = cloudFolder();
        std::filesystem::create_directories(cloudFolder());
        ScreenFixture::SetUp();
    }
    void didStartApp() override {
        ScreenFixture::didStartApp();
        platform::services::AnalyticsTracker::install(tracker_);
    }
    std::string cloudFolder() const { return container_.path() + "/cloud"; }
    // The thread ids of the cloud's favourites list.
    std::vector<std::int64_t> cloudFavourites() {
        platform::services::CloudKeyValueStore cloud(cloudFolder());
        cloud.synchronize();
        return cloud.arrayForKey("FAVORITES_KEY").value_or(std::vector<std::int64_t>{});
    }
    // The number the screen gives the element whose line reads `text`, or 0.
    int elementNumber(const std::string& text) {
        const std::string screen = screenText();
        const auto at = screen.find("] " + text + "\n");
        if (at == std::string::npos) return 0;
        const auto open = screen.rfind('[', at);
        return std::stoi(screen.substr(open + 1, at - open - 1));
    }
    std::shared_ptr<FavoriteNewsViewController> openTab() {
        touch().tap(*phoneTabs()->customTabBar()->buttonFavorite);
        waitIdle();
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            phoneTabs()->selectedViewController());
        return std::dynamic_pointer_cast<FavoriteNewsViewController>(
            navigation->viewControllers().front());
    }
    // Makes the stored top news at `row` a favourite, as the article page does.
    std::optional<std::int64_t> addFavorite(std::size_t row) {
        auto posts = LocalModel::shared()->topPosts();
        auto news = News::createWithPost(*posts.at(row));
        EXPECT_TRUE(news->setFavorite(true));
        waitIdle();
        return news->threadId();
    }

    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker_ =
        std::make_shared<platform::services::RecordingAnalyticsTracker>();
};

TEST_F(FavoriteNewsViewControllerTest, AnEmptyListIsAnAnswer) {
    platform::services::NetworkStatus::set(platform::services::NetworkKind::Offline);
    launch();
    platform::ui::AlertView::resetForTesting();  // the top list's warning
    auto screen = openTab();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->navigationItem()->title(), "Избранное");
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->tableView()->alpha(), 1);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(platform::ui::AlertView::visibleAlerts().empty());
    EXPECT_EQ(tracker_->pageviews().back(), "Favorite");
    EXPECT_NE(screenText().find("phone · portrait · Избранное\n"), std::string::npos);
}

TEST_F(FavoriteNewsViewControllerTest, ShowsTheFavouritesEachTimeItAppears) {
    launch();
    auto screen = openTab();
    EXPECT_TRUE(screen->news().empty());
    touch().tap(*phoneTabs()->customTabBar()->buttonMain);
    waitIdle();
    const auto first = addFavorite(0);
    const auto second = addFavorite(3);
    screen = openTab();
    ASSERT_EQ(screen->news().size(), 2u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 2);
    std::set<std::int64_t> shown;
    for (const auto& news : screen->news()) shown.insert(news->threadId().value_or(0));
    EXPECT_EQ(shown, (std::set<std::int64_t>{*first, *second}));
}

// As a person does it: a swipe over the row shows its delete button, a tap on the button
// removes the favourite from the list, the store and the cloud, also after a restart.
TEST_F(FavoriteNewsViewControllerTest, SwipingARowAwayRemovesThatFavouriteOnly) {
    launch();
    addFavorite(0);
    const auto kept = addFavorite(1);
    auto screen = openTab();
    ASSERT_EQ(screen->news().size(), 2u);
    const auto removed = screen->news()[0]->threadId();
    const auto keptRow = screen->news()[1];
    ASSERT_EQ(cloudFavourites().size(), 2u);

    // The first row is element 2 (the table is 1): "swipe left 2".
    const auto shown = this->screen();
    const auto* row = shown.element(2);
    ASSERT_TRUE(row);
    EXPECT_EQ(elementNumber("Удалить"), 0);
    touch().swipe(row->point, platform::ui::SwipeDirection::Left);
    waitIdle();
    ASSERT_EQ(screen->news().size(), 2u);  // nothing removed yet
    const int button = elementNumber("Удалить");
    ASSERT_GT(button, 0) << screenText();
    ASSERT_TRUE(tapElement(button));
    waitIdle();

    ASSERT_EQ(screen->news().size(), 1u);
    EXPECT_EQ(screen->news()[0], keptRow);
    EXPECT_EQ(elementNumber("Удалить"), 0);
    const auto& update = screen->tableView()->lastRowUpdate();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->kind, platform::ui::TableRowUpdate::Kind::Delete);
    EXPECT_EQ(update->indexPaths, (std::vector<IndexPath>{{0, 0}}));
    EXPECT_EQ(update->animation, platform::ui::TableViewRowAnimation::Top);
    EXPECT_EQ(tracker_->events().back().category, "SaveToFavorite");
    EXPECT_EQ(tracker_->events().back().action, "RemoveFromList");

    // The favourite copy is gone; the ordinary post of that thread stays in the news.
    auto model = LocalModel::shared();
    EXPECT_FALSE(model->favoritePostByThreadId(*removed));
    EXPECT_TRUE(model->postByThreadId(*removed));
    EXPECT_TRUE(model->favoritePostByThreadId(*kept));
    EXPECT_EQ(cloudFavourites(), std::vector<std::int64_t>{*kept});
    // Shown again, the list reads the store: the same one row.
    touch().tap(*phoneTabs()->customTabBar()->buttonMain);
    waitIdle();
    screen = openTab();
    EXPECT_EQ(screen->news().size(), 1u);

    // A restart with its update reconciles with the cloud: the favourite stays removed.
    relaunch();
    wait(2);
    screen = openTab();
    ASSERT_EQ(screen->news().size(), 1u);
    EXPECT_EQ(screen->news()[0]->threadId(), kept);
    EXPECT_EQ(cloudFavourites(), std::vector<std::int64_t>{*kept});
}

// A swipe that is not one, or a touch beside the button, removes nothing.
TEST_F(FavoriteNewsViewControllerTest, ADeleteButtonTouchedBesideRemovesNothing) {
    launch();
    addFavorite(0);
    addFavorite(1);
    auto screen = openTab();
    ASSERT_EQ(screen->news().size(), 2u);
    const auto shown = this->screen();
    const auto* row = shown.element(2);
    ASSERT_TRUE(row);
    touch().swipe(row->point, platform::ui::SwipeDirection::Left);
    waitIdle();
    ASSERT_GT(elementNumber("Удалить"), 0);
    // A tap on the other row hides the button and opens nothing.
    touch().tap(*screen->tableView()->cellForRowAtIndexPath(IndexPath{0, 1}));
    waitIdle();
    EXPECT_EQ(elementNumber("Удалить"), 0);
    EXPECT_EQ(appDelegate()->navigationController()->viewControllers().size(), 1u);
    EXPECT_EQ(screen->news().size(), 2u);
    EXPECT_EQ(cloudFavourites().size(), 2u);
}

// A favourite the store cannot delete (a read-only device folder) keeps its row, its copy and
// its place in the cloud list.
TEST_F(FavoriteNewsViewControllerTest, ARowTheStoreCannotDeleteStays) {
    launch();
    const auto favourite = addFavorite(0);
    auto screen = openTab();
    ASSERT_EQ(screen->news().size(), 1u);
    const auto shown = this->screen();
    const auto* row = shown.element(2);  // the first row
    ASSERT_TRUE(row);
    touch().swipe(row->point, platform::ui::SwipeDirection::Left);
    waitIdle();
    const int button = elementNumber("Удалить");
    ASSERT_GT(button, 0) << screenText();
    {
        testing::StoreWriteRefusal refusal;
        ASSERT_TRUE(tapElement(button));
    }
    EXPECT_EQ(screen->news().size(), 1u);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(LocalModel().favoritePostByThreadId(*favourite));
    EXPECT_EQ(cloudFavourites(), std::vector<std::int64_t>{*favourite});
}

}  // namespace
}  // namespace kalvani
