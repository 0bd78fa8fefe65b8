#include "reader/app_delegate/app_delegate.h"

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "core/custom_url_cache.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/post.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/color.h"
#include "platform/net/url_cache.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/cloud_key_value_store.h"
#include "platform/services/rating_prompt.h"
#include "platform/ui/tab_bar_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/news_list/all_news_view_controller.h"
#include "reader/news_list/favorite_news_view_controller.h"
#include "reader/news_list/top_news_view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/slider/article_slider_view_controller.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::ApplicationRecord;

class AppDelegateTest : public testing::ScreenFixture {
  protected:
    // Tests that hand in community makers of their own put the process's back afterwards.
    void SetUp() override {
        ScreenFixture::SetUp();
        saved_ = communityScreens();
    }
    void TearDown() override {
        ScreenFixture::TearDown();
        setCommunityScreens(saved_);
    }

    std::shared_ptr<platform::ui::TabBarController> tabs() {
        return std::dynamic_pointer_cast<platform::ui::TabBarController>(
            window().rootViewController());
    }
    std::shared_ptr<platform::ui::NavigationController> tab(int index) {
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(
            tabs()->viewControllers().at(static_cast<std::size_t>(index)));
    }
    // The update cycle's refreshes the site saw (top-news first pages).
    std::size_t refreshes() {
        std::size_t count = 0;
        for (const auto& request : site_.requests("/forum/app/get_news.php"))
            if (request.query.find("show_on_index=1") != std::string::npos &&
                request.query.find("pagenumber=0") != std::string::npos)
                ++count;
        return count;
    }
    static std::size_t registrations() {
        std::size_t count = 0;
        for (const auto& record : platform::ui::Application::shared().records())
            if (record.kind == ApplicationRecord::Kind::RegisterForRemoteNotifications) ++count;
        return count;
    }
    // The thread of the article slider on top of the tab, if one is.
    std::optional<std::int64_t> articleOnTab(int index) {
        auto slider =
            std::dynamic_pointer_cast<ArticleSliderViewController>(tab(index)->topViewController());
        if (!slider) return std::nullopt;
        auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
        return page && page->news() ? page->news()->threadId() : std::nullopt;
    }

    // The number of the element that shows `text` first on the screen, or 0.
    int elementWith(const std::string& text) {
        const std::string screen = screenText();
        const auto at = screen.find(text);
        const auto open = at == std::string::npos ? at : screen.rfind('[', at);
        return open == std::string::npos ? 0 : std::atoi(screen.c_str() + open + 1);
    }

    // Titles that the lists show: the first top news, the first other news and the favourite.
    struct ListTitles {
        std::string top;
        std::string news;
        std::string favorite;
    };
    // Launches with a cloud folder and marks a favourite as a person does: the second top news
    // opened, its star tapped.
    ListTitles launchWithAFavorite() {
        const std::string cloud = container_.path() + "/cloud";
        std::filesystem::create_directories(cloud);
        appOptions().cloudFolder = cloud;
        restartApp();
        launch();
        const auto top = LocalModel::shared()->topPosts();
        const auto news = LocalModel::shared()->notTopPosts();
        if (top.size() < 2 || news.empty()) return {};
        ListTitles titles{top.front()->title().value_or(""), news.front()->title().value_or(""),
                          top.at(1)->title().value_or("")};
        EXPECT_TRUE(tapElement(elementWith(titles.favorite)));
        EXPECT_TRUE(tapElement(elementWith("В избранное")));
        EXPECT_TRUE(tapElement(elementWith("Назад")));
        EXPECT_EQ(LocalModel::shared()->favoritePosts().size(), 1u);
        return titles;
    }
    static std::string storePath() {
        return platform::AppContainer::documentsPath() + "/Kalvani.sqlite";
    }
    // What a failing disk does: a third of the store file (0 the first) turns to zeros.
    static void zeroThirdOfTheStore(int third) {
        const auto size = static_cast<std::streamoff>(std::filesystem::file_size(storePath()));
        std::fstream file(storePath(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(third * size / 3);
        const std::string zeros(static_cast<std::size_t>(size / 3), '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    // Each tab's list shows its news (the favourites list the favourite), without the spinner
    // and without the warning that nothing could be loaded.
    void expectTheLists(const ListTitles& titles) {
        const struct {
            const char* tab;
            const std::string& title;
        } lists[] = {
            {"Главное", titles.top}, {"Новости", titles.news}, {"Избранное", titles.favorite}};
        for (const auto& list : lists) {
            ASSERT_TRUE(tapElement(elementWith(std::string("] ") + list.tab))) << screenText();
            const std::string text = screenText();
            EXPECT_NE(text.find(list.title), std::string::npos) << text;
            EXPECT_EQ(text.find("(loading…)"), std::string::npos) << text;
            EXPECT_EQ(text.find("alert:"), std::string::npos) << text;
        }
        ASSERT_TRUE(tapElement(elementWith("] Главное")));
    }

    CommunityScreens saved_;
};

TEST_F(AppDelegateTest, PhoneStartsIntoFourTabsWithTheServicesOfTheApplication) {
    launch();
    ASSERT_TRUE(tabs());
    ASSERT_EQ(tabs()->viewControllers().size(), 4u);
    EXPECT_EQ(tabs()->selectedIndex(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::dynamic_pointer_cast<CustomNavigationController>(tab(i)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TopNewsViewController>(tab(0)->topViewController()));
    EXPECT_TRUE(std::dynamic_pointer_cast<AllNewsViewController>(tab(1)->topViewController()));
    EXPECT_TRUE(std::dynamic_pointer_cast<FavoriteNewsViewController>(tab(2)->topViewController()));
    EXPECT_EQ(LocalModel::shared(), appDelegate()->localModel());
    EXPECT_TRUE(Synchronizer::shared());
    EXPECT_TRUE(
        std::dynamic_pointer_cast<CustomURLCache>(platform::net::URLCache::sharedURLCache()));
    EXPECT_EQ(window().backgroundColor(), platform::graphics::Color::black());
    EXPECT_EQ(appDelegate()->navigationController(), tab(0));
    EXPECT_EQ(platform::services::RatingPrompt::daysUntilPrompt(), 0);
    EXPECT_EQ(platform::services::RatingPrompt::usesUntilPrompt(), 10);
    EXPECT_TRUE(std::regex_search(
        screenText(),
        std::regex("── tab bar\n   \\[\\d+\\] Главное \\(selected\\)   \\[\\d+\\] Новости   "
                   "\\[\\d+\\] Избранное   \\[\\d+\\] Live\n")))
        << screenText();
}

// The screens reach the store, the update cycle and the root only through what they are handed:
// the application's own, from the lists on the tabs to the article page a push opens.
TEST_F(AppDelegateTest, ScreensAreHandedTheServicesOfTheApplication) {
    launch(nlohmann::json{{"id", "318541"}});
    wait(0.1);
    auto expectTheApplications = [&](const ScreenContext& context, const char* screen) {
        SCOPED_TRACE(screen);
        EXPECT_EQ(context.localModel(), LocalModel::shared());
        EXPECT_EQ(context.updateCycle(), Synchronizer::shared());
        EXPECT_EQ(context.root(), std::static_pointer_cast<Navigator>(appDelegate()));
        EXPECT_EQ(context.navigationController(), appDelegate()->navigationController());
    };
    for (int i = 0; i < 3; ++i) {
        auto list =
            std::dynamic_pointer_cast<NewsViewController>(tab(i)->viewControllers().front());
        ASSERT_TRUE(list);
        expectTheApplications(list->context(), "a news list");
    }
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(tab(0)->topViewController());
    ASSERT_TRUE(slider);
    auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
    ASSERT_TRUE(page);
    expectTheApplications(page->context(), "the pushed article");
}

// Each step of the start-up sees the steps before it done and the steps after it not yet.
TEST_F(AppDelegateTest, StartsItsServicesInOrder) {
    auto tracker = std::make_shared<platform::services::RecordingAnalyticsTracker>();
    platform::services::AnalyticsTracker::install(tracker);
    std::vector<std::string> seen;
    CommunityScreens screens;
    screens.configureSharing = [&] {
        seen.push_back("sharing: analytics " + std::to_string(tracker->starts().size()) +
                       ", rating " + platform::services::RatingPrompt::appStoreId() + ", model " +
                       std::to_string(LocalModel::shared() != nullptr));
    };
    screens.makeLiveViewController = [&](const ScreenContext&) {
        seen.push_back("root: model " + std::to_string(LocalModel::shared() != nullptr) +
                       ", synchronizer " + std::to_string(Synchronizer::shared() != nullptr) +
                       ", url cache " +
                       std::to_string(std::dynamic_pointer_cast<CustomURLCache>(
                                          platform::net::URLCache::sharedURLCache()) != nullptr) +
                       ", window visible " +
                       std::to_string(platform::ui::Application::shared().keyWindow() != nullptr));
        return std::make_shared<platform::ui::ViewController>();
    };
    setCommunityScreens(std::move(screens));
    launch();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "sharing: analytics 1, rating , model 0",
                        "root: model 1, synchronizer 1, url cache 1, window visible 0"}));
    EXPECT_EQ(platform::ui::Application::shared().keyWindow(), appDelegate()->window());
}

TEST_F(AppDelegateTest, BecomingActiveUpdatesOnlyWhenTheLastUpdateIsOlderThan300Seconds) {
    launch();
    const struct {
        std::optional<double> age;
        bool updateOnLoad;
        bool updates;
    } cases[] = {
        {299, true, false},         {300, true, false},   {301, true, true},
        {std::nullopt, true, true}, {3600, false, false},
    };
    for (const auto& c : cases) {
        Settings().setUpdateOnLoad(c.updateOnLoad);
        auto& defaults = platform::UserDefaults::standard();
        if (c.age) {
            defaults.setDate("LAST_UPDATE_KEY", platform::Date::now().addingSeconds(-*c.age));
        } else {
            defaults.removeObjectForKey("LAST_UPDATE_KEY");
        }
        const auto before = refreshes();
        const auto registered = registrations();
        enterBackground();
        becomeActive();
        waitIdle();
        EXPECT_EQ(refreshes() - before, c.updates ? 1u : 0u) << c.age.value_or(-1);
        // The push setting is sent again on every activation.
        EXPECT_EQ(registrations() - registered, 1u);
    }
}

TEST_F(AppDelegateTest, WithPushOffEachActivationTellsTheSite) {
    launch();
    Settings().setPushEnabled(false);
    site_.resetRequests();
    const auto registered = registrations();
    becomeActive();
    waitIdle();
    EXPECT_EQ(registrations(), registered);
    EXPECT_EQ(site_.requestCount("/forum/app/push/enable_push.php"), 1u);
}

TEST_F(AppDelegateTest, ALaunchFromAPushOpensItsArticleAfterAMoment) {
    launch(nlohmann::json{{"id", "318541"}});
    EXPECT_FALSE(articleOnTab(0));
    wait(0.1);
    EXPECT_EQ(articleOnTab(0), 318541);
}

TEST_F(AppDelegateTest, APushOverAModalScreenOnTheLiveTabOpensOnThatTab) {
    launch();
    tabs()->setSelectedIndex(3);
    waitIdle();
    appDelegate()->showLogin();
    waitIdle();
    ASSERT_TRUE(tab(3)->modalViewController());
    tab(3)->pushViewController(std::make_shared<CustomViewController>(), false);

    receivePush(nlohmann::json{{"id", 318541}});
    wait(0.1);
    EXPECT_FALSE(tab(3)->modalViewController());
    ASSERT_EQ(tab(3)->viewControllers().size(), 2u);
    EXPECT_EQ(articleOnTab(3), 318541);
    EXPECT_EQ(tab(0)->viewControllers().size(), 1u);
    EXPECT_EQ(appDelegate()->navigationController(), tab(3));
}

TEST_F(AppDelegateTest, APushWhileActiveOrWithoutAThreadChangesNothing) {
    launch();
    receivePush(nlohmann::json{{"id", 318541}}, /*whileActive=*/true);
    receivePush(nlohmann::json{{"id", "no number"}});
    receivePush(nlohmann::json{{"other", 1}});
    wait(1);
    EXPECT_EQ(tab(0)->viewControllers().size(), 1u);
}

TEST_F(AppDelegateTest, APushIdIsReadAsANumberOrADecimalText) {
    const struct {
        nlohmann::json payload;
        std::optional<std::int64_t> id;
    } cases[] = {
        {{{"id", 42}}, 42},
        {{{"id", "318541"}}, 318541},
        {{{"id", 12.0}}, 12},
        {{{"id", "abc"}}, std::nullopt},
        {{{"id", 0}}, std::nullopt},
        {{{"id", -5}}, std::nullopt},
        {{{"id", nullptr}}, std::nullopt},
        {nlohmann::json::array(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppDelegate::threadIdFromPayload(c.payload), c.id) << c.payload.dump();
}

TEST_F(AppDelegateTest, LoginOnAPhoneIsTheLoginPartOfTheSettingsOverTheTabs) {
    launch();
    bool loginOnly = false;
    CommunityScreens screens;
    screens.makeSettingsViewController = [&](const ScreenContext&, bool showOnlyLogin,
                                             std::weak_ptr<SettingsViewControllerDelegate>) {
        loginOnly = showOnlyLogin;
        return std::make_shared<platform::ui::ViewController>();
    };
    setCommunityScreens(std::move(screens));
    appDelegate()->showLogin();
    waitIdle();
    EXPECT_TRUE(loginOnly);
    auto shown = tabs()->modalViewController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->modalPresentationAnimated(), true);
}

TEST_F(AppDelegateTest, LeavingSavesTheMainStore) {
    launch();
    const auto posts = LocalModel::shared()->topPosts();
    ASSERT_GE(posts.size(), 2u);
    const auto threadId = [](const std::shared_ptr<Post>& post) { return post->threadId(); };
    // Changes of the main context that were not saved yet: kept when the application leaves.
    posts[0]->setTitle(std::string("В фон"));
    enterBackground();
    EXPECT_EQ(LocalModel().postByThreadId(threadId(posts[0]))->title(), "В фон");
    becomeActive();
    waitIdle();
    const auto second = threadId(posts[1]);
    LocalModel::shared()->postByThreadId(second)->setTitle(std::string("Выход"));
    relaunch();
    EXPECT_EQ(LocalModel::shared()->postByThreadId(second)->title(), "Выход");
}

// A store closed cleanly and then damaged by the disk, met by the next start within five minutes
// of the last update: it is moved aside, and the store made in its place is filled by an update
// at once (the favourite comes back from the cloud list). No list waits behind its spinner for
// an update that does not come, at that start or the next. A zeroed middle is found by the first
// list read, a zeroed header when the store opens.
TEST_F(AppDelegateTest, AStoreDamagedBetweenRunsIsMadeAgainAndFilledAtTheNextStart) {
    const ListTitles titles = launchWithAFavorite();
    ASSERT_FALSE(titles.favorite.empty());
    const struct {
        const char* damage;
        int third;
        const char* movedTo;
    } cases[] = {{"the middle zeroed", 1, ".damaged"}, {"the header zeroed", 0, ".damaged-2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        relaunch([&] {
            EXPECT_FALSE(std::filesystem::exists(storePath() + "-wal"));  // closed cleanly
            zeroThirdOfTheStore(c.third);
        });
        EXPECT_TRUE(std::filesystem::exists(storePath() + c.movedTo));
        expectTheLists(titles);
        relaunch();
        expectTheLists(titles);
    }
}

// The same damage, appearing while the application runs, is met by the first read of a page the
// store had not read yet (an article's text): the lists follow the store made in its place, which
// an update fills at once, and the cloud list keeps the favourite.
TEST_F(AppDelegateTest, AStoreDamagedWhileInUseIsMadeAgainAndFilled) {
    const ListTitles titles = launchWithAFavorite();
    ASSERT_FALSE(titles.favorite.empty());
    relaunch();
    zeroThirdOfTheStore(1);
    ASSERT_TRUE(tapElement(elementWith(titles.favorite)));
    ASSERT_TRUE(tapElement(elementWith("Назад")));
    EXPECT_TRUE(std::filesystem::exists(storePath() + ".damaged"));
    expectTheLists(titles);
    platform::services::CloudKeyValueStore cloud(container_.path() + "/cloud");
    cloud.synchronize();
    EXPECT_EQ(cloud.arrayForKey("FAVORITES_KEY").value_or(std::vector<std::int64_t>{}).size(), 1u);
}

}  // namespace
}  // namespace kalvani
