/*
 * Runs the tablet app on the screen fixture and checks its main magazine screen. The tests cover
 * the start into the pager, the news each section lists, the sections and settings popovers and
 * how rotation closes them, the Live screen laid over the magazine, the bottom panel during
 * updates, and opening articles from the pager. SetUp replaces the community screen factories with
 * ones that record each Live screen made and each settings request; TearDown puts the saved
 * factories back. Most tests start with launchWith, which writes a fixed set of posts into the
 * local store and makes the site's news request fail. Tests then act through taps on elements
 * found by text in the numbered lines of screenText.
 */
#include "reader/tablet/main_view_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/local_model.h"
#include "core/news.h"
#include "core/news_section.h"
#include "core/post.h"
#include "core/settings.h"
#include "core/synchronizer.h"
#include "platform/data/managed_object_context.h"
#include "platform/graphics/draw_op.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/popover_controller.h"
#include "platform/ui/swipe_gesture_recognizer.h"
#include "reader/article/article_view_controller.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tablet/bottom_panel_view.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

// A Live screen that counts its refreshes and appearances.
class RecordingLive : public CustomViewController, public LiveScreen {
  public:
    // Returns itself as the screen the main view shows for Live.
    platform::ui::ViewControllerPtr viewController() override { return shared_from_this(); }
    void refresh() override { ++refreshes; }
    void viewWillAppear(bool animated) override {
        CustomViewController::viewWillAppear(animated);
        ++appearances;
    }
    int refreshes = 0;
    int appearances = 0;
};

// One stored row. By default a post is neither top nor favourite and is in forum 2; the Cydia rows
// use forum 42, the forum the Cydia section asks the site for.
struct StoredPost {
    std::int64_t threadId;
    const char* title;
    double time;
    std::optional<std::string> prefix;
    bool top = false;
    bool favorite = false;
    std::int32_t forum = 2;
};

class MainViewControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        // Kept so TearDown can restore the factories for the tests that follow.
        saved_ = communityScreens();
        CommunityScreens screens;
        // Each Live screen made is kept, so a test can count them and tell a replaced screen from
        // the one that replaced it.
        screens.makeLiveViewController = [this](const ScreenContext&) {
            lives_.push_back(std::make_shared<RecordingLive>());
            return lives_.back();
        };
        // Records the login-only flag and the delegate of each settings request. The 320×510
        // content size is where the settings popover's height of 510 in the rotation test comes
        // from.
        screens.makeSettingsViewController =
            [this](const ScreenContext&, bool showOnlyLogin,
                   std::weak_ptr<SettingsViewControllerDelegate> delegate) {
                loginOnly_.push_back(showOnlyLogin);
                settingsDelegate_ = delegate;
                auto screen = std::make_shared<CustomViewController>();
                screen->setContentSizeForViewInPopover({320, 510});
                return screen;
            };
        setCommunityScreens(screens);
        // Restarts as a tablet with these factories in place, so the screens the tests build come
        // from them.
        restartAs(platform::DeviceFacts::tablet());
    }
    void TearDown() override {
        ScreenFixture::TearDown();
        // The factories are restored only after the fixture has torn the app down.
        setCommunityScreens(saved_);
    }

    // Launches on a store holding only these posts: no update on becoming active, and the site
    // answers no news (the magazine's loading page asks for more).
    void launchWith(const std::vector<StoredPost>& posts) {
        Settings().setUpdateOnLoad(false);
        site_.setFault("/forum/app/get_news.php", demo::Fault(demo::FaultKind::ServerError));
        {
            // The writer lives only in this block, so its context is saved and the writer
            // destroyed before the app launches and reads the store.
            LocalModel writer;
            for (const auto& row : posts) {
                auto post = writer.managedObjectContext()->insertNewObject<Post>("Post");
                post->setThreadId(row.threadId);
                post->setTitle(std::string(row.title));
                post->setTimestamp(platform::Date{row.time});
                // Every post gets the same preview text; only title, time, prefix, flags and forum
                // tell the posts apart.
                post->setPreview(std::string("Анонс"));
                post->setPrefix(row.prefix);
                post->setTop(row.top);
                post->setFavorite(row.favorite);
                post->setForum(row.forum);
            }
            writer.saveContext();
        }
        launch();
    }

    std::shared_ptr<MainViewController> main() const {
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            window().rootViewController());
        // Null when the root is not a navigation controller or holds no screens yet.
        if (!navigation || navigation->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<MainViewController>(navigation->viewControllers().front());
    }
    std::shared_ptr<platform::ui::NavigationController> navigation() const {
        return appDelegate()->navigationController();
    }

    static std::vector<std::string> titles(const std::vector<std::shared_ptr<Post>>& posts) {
        std::vector<std::string> list;
        // A post with no title shows as an empty string.
        for (const auto& post : posts) list.push_back(post->title().value_or(""));
        return list;
    }

    // The number of the element whose line holds `text` on the screen now; 0 when none.
    int element(const std::string& text) {
        const std::string screen = screenText();
        // Matches each numbered screen line, such as "[12] label", capturing the number and the
        // rest of the line.
        std::regex line(R"(\[(\d+)\] ([^\n]*))");
        for (std::sregex_iterator it(screen.begin(), screen.end(), line), end; it != end; ++it) {
            // The first matching line wins, so a text that appears on several lines picks the
            // first one listed.
            if ((*it)[2].str().find(text) != std::string::npos) return std::stoi((*it)[1].str());
        }
        return 0;
    }
    void tapOn(const std::string& text) {
        const int number = element(text);
        // A failed ASSERT returns only from this helper; the test goes on, so later steps may fail
        // as well.
        ASSERT_NE(number, 0) << text << "\n" << screenText();
        ASSERT_TRUE(tapElement(number));
    }
    void chooseSection(const std::string& row) {
        tapOn("Разделы");
        // Opens the sections popover, then taps the row holding this text.
        tapOn(row);
    }

    CommunityScreens saved_;
    std::vector<std::shared_ptr<RecordingLive>> lives_;
    std::vector<bool> loginOnly_;
    std::weak_ptr<SettingsViewControllerDelegate> settingsDelegate_;
};

// The oldest stored news that is not a top post is thread 2 at time 150 (a favourite copy).
const std::vector<StoredPost> kStore = {
    {1, "Старая главная iOS", 100, "iOS", /*top=*/true},
    {2, "Избранная Mac", 150, "Mac", false, /*favorite=*/true},
    {3, "Новость iOS", 200, "iOS"},
    {4, "Новость Mac", 300, "Mac"},
    {5, "Старый твик", 50, "Cydia", false, false, /*forum=*/42},
    {6, "Новый твик", 400, "Cydia", false, false, /*forum=*/42},
    {7, "Главная без раздела", 500, std::nullopt, /*top=*/true},
};

TEST_F(MainViewControllerTest, ATabletStartsIntoTheMagazineWithoutANavigationBar) {
    launch();  // the update on becoming active fills the store from the demo site
    auto screen = main();
    ASSERT_TRUE(screen);
    EXPECT_EQ(navigation(), window().rootViewController());
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomNavigationController>(navigation()));
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
    // Starts on the all-news section, holding at least 25 items from the demo site.
    EXPECT_EQ(screen->currentSection(), NewsSectionAll);
    EXPECT_GE(screen->sliderViewController()->news().size(), 25u);
    const std::string text = screenText();
    // The screen text names the device and orientation, the page position, the layout button and
    // the sections button.
    EXPECT_NE(text.find("tablet · portrait"), std::string::npos) << text;
    EXPECT_NE(text.find("pages, 1 of "), std::string::npos) << text;
    EXPECT_NE(text.find("] 2×2 · "), std::string::npos) << text;
    EXPECT_NE(text.find("] Разделы"), std::string::npos) << text;
    // The loading label shows only while an update runs.
    EXPECT_EQ(screen->bottomPanel()->loadingLabel()->alpha(), 0);
    EXPECT_FALSE(screen->bottomPanel()->activityIndicatorView()->isAnimating());
}

TEST_F(MainViewControllerTest, EachSectionListsItsStoredPosts) {
    launchWith(kStore);
    auto screen = main();
    ASSERT_TRUE(screen);
    // The cut-off is time 150, so thread 1 at 100 and thread 5 at 50 drop out of all news, while
    // the Cydia section keeps thread 5.
    const std::vector<std::pair<int, std::vector<std::string>>> expected = {
        // Top posts too, but nothing older than the oldest news that is not a top post.
        {NewsSectionAll, {"Главная без раздела", "Новый твик", "Новость Mac", "Новость iOS"}},
        {NewsSectionTop, {"Главная без раздела", "Старая главная iOS"}},
        {NewsSectionIos, {"Новость iOS"}},
        {NewsSectionMac, {"Новость Mac"}},
        // Cydia keeps its posts however old.
        {NewsSectionCydia, {"Новый твик", "Старый твик"}},
        {NewsSectionFavorites, {"Избранная Mac"}},
    };
    // Selects each section in turn through the delegate method; the list ends on favourites, which
    // the checks after the loop rely on.
    for (const auto& [section, list] : expected) {
        screen->sectionsViewControllerDidSelectSection(section);
        EXPECT_EQ(screen->currentSection(), section);
        EXPECT_EQ(titles(screen->posts()), list) << section;
    }
    // What the pager shows is that list; favourites cannot load more, so their page is padded.
    const auto& shown = screen->sliderViewController()->news();
    // One favourite, with nothing more to load, is padded with three blank items to page 0's four.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0]->title(), "Избранная Mac");
    EXPECT_FALSE(shown[1]->threadId());
    EXPECT_FALSE(screen->sliderViewController()->canLoadMore());
}

TEST_F(MainViewControllerTest, TheSectionListChecksTheSectionShownAndChangesIt) {
    launchWith(kStore);
    tapOn("Разделы");
    auto popover = main()->currentPopover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    // The sections popover is 374 points high, with its arrow pointing down.
    EXPECT_EQ(popover->popoverContentSize().height, 374);
    EXPECT_EQ(popover->popoverArrowDirection(), platform::ui::PopoverArrowDirection::Down);
    auto list = std::dynamic_pointer_cast<SectionsViewController>(popover->contentViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedSection(), NewsSectionAll);

    // The leading spaces match the indented Mac row of the list rather than a news line that also
    // holds Mac.
    tapOn("     Mac");
    EXPECT_EQ(main()->currentSection(), NewsSectionMac);
    EXPECT_FALSE(main()->currentPopover());
    EXPECT_TRUE(platform::ui::PopoverController::visiblePopovers().empty());
    EXPECT_NE(screenText().find("Новость Mac"), std::string::npos) << screenText();
    EXPECT_EQ(screenText().find("Новость iOS"), std::string::npos) << screenText();
}

TEST_F(MainViewControllerTest, BothPopoversHaveTheFrameAndAnArrowAtTheirButton) {
    launchWith(kStore);
    const float width = window().bounds().width();
    for (const char* button : {"Разделы", "Настройки"}) {
        SCOPED_TRACE(button);
        tapOn(button);
        auto popover = main()->currentPopover();
        ASSERT_TRUE(popover && popover->isPopoverVisible());
        const auto& panel = popover->popoverView();
        const platform::graphics::Rect frame = panel->frame();
        // The frame (8 points round the content) stands 10 points off the screen's edges.
        EXPECT_GE(frame.minX(), 18);
        EXPECT_LE(frame.maxX(), width - 18);

        // The panel draws into a recording context the size of the window; the test then looks for
        // particular operations among those recorded.
        auto context =
            std::make_shared<platform::graphics::GraphicsContext>(window().bounds().size);
        {
            // The scope makes the context current only while the panel draws.
            platform::graphics::GraphicsContext::Scope scope(context);
            panel->drawRect(panel->bounds());
        }
        const auto& ops = context->operations();
        const auto outer = platform::graphics::DrawOp::addPath(
            platform::graphics::Path::roundedRect(panel->bounds().insetBy(-8, -8), 8));
        EXPECT_NE(std::find(ops.begin(), ops.end(), outer), ops.end()) << "the frame";
        // The arrow's tip is at the middle of the button's top edge.
        const platform::graphics::Rect anchor = popover->anchorRect();
        // The anchor is in window coordinates; subtracting the panel frame's origin gives the same
        // point in the panel's drawing coordinates.
        const auto tip = platform::graphics::DrawOp::addLineToPoint(anchor.midX() - frame.minX(),
                                                                    anchor.minY() - frame.minY());
        EXPECT_NE(std::find(ops.begin(), ops.end(), tip), ops.end()) << "the arrow";
        // Closed before the next button, so only one popover is open when the next check runs.
        popover->tapOutside();
    }
}

TEST_F(MainViewControllerTest, RotatingClosesAnOpenPopover) {
    launchWith(kStore);
    tapOn("Разделы");
    ASSERT_EQ(platform::ui::PopoverController::visiblePopovers().size(), 1u);
    platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeLeft);
    // Waits for the rotation to finish before checking that the popover is gone.
    waitIdle();
    EXPECT_TRUE(platform::ui::PopoverController::visiblePopovers().empty());
    EXPECT_FALSE(main()->currentPopover());

    tapOn("Настройки");
    ASSERT_EQ(platform::ui::PopoverController::visiblePopovers().size(), 1u);
    // 510 is the content height set by the settings factory in SetUp, and this request was not
    // login-only.
    EXPECT_EQ(main()->currentPopover()->popoverContentSize().height, 510);
    EXPECT_EQ(loginOnly_, std::vector<bool>{false});
    platform::ui::rotateDevice(window(), InterfaceOrientation::Portrait);
    waitIdle();
    EXPECT_TRUE(platform::ui::PopoverController::visiblePopovers().empty());
}

TEST_F(MainViewControllerTest, TheSettingsScreenIsDoneThroughTheMainScreen) {
    launchWith(kStore);
    tapOn("Настройки");
    auto delegate = settingsDelegate_.lock();
    // The settings screen was given the main screen as its delegate.
    ASSERT_EQ(delegate, main());
    delegate->settingsViewControllerDone();
    EXPECT_TRUE(platform::ui::PopoverController::visiblePopovers().empty());
    // A tap outside closes it too, and the screen forgets it.
    tapOn("Настройки");
    main()->currentPopover()->tapOutside();
    // Closing by a tap outside also clears the screen's own popover reference, not just the list
    // of visible popovers.
    EXPECT_FALSE(main()->currentPopover());
}

TEST_F(MainViewControllerTest, LiveLiesOverTheMagazineAndTakesTheRefreshButton) {
    launchWith(kStore);
    auto screen = main();
    // Mac is selected first, so the checks below can show that the magazine keeps it under Live.
    screen->sectionsViewControllerDidSelectSection(NewsSectionMac);
    chooseSection("Live!");
    ASSERT_EQ(lives_.size(), 1u);
    EXPECT_EQ(screen->foregroundViewController(), lives_[0]);
    EXPECT_EQ(lives_[0]->appearances, 1);
    const auto container = screen->containerView()->frame();
    // Live covers the container with 2 points to spare on each side. It is the last subview of the
    // main view, so it sits on top.
    EXPECT_EQ(lives_[0]->view()->frame(),
              platform::graphics::Rect(container.minX() - 2, container.minY() - 2,
                                       container.width() + 4, container.height() + 4));
    EXPECT_EQ(lives_[0]->view()->superview(), screen->view());
    EXPECT_EQ(screen->view()->subviews().back(), lives_[0]->view());
    // The pager's page line no longer appears in the screen text while Live is shown.
    EXPECT_EQ(screenText().find("pages,"), std::string::npos) << screenText();
    // The magazine behind keeps its section, and the list its check mark.
    EXPECT_EQ(screen->currentSection(), NewsSectionMac);
    tapOn("Разделы");
    auto list = std::dynamic_pointer_cast<SectionsViewController>(
        screen->currentPopover()->contentViewController());
    EXPECT_EQ(list->selectedSection(), NewsSectionMac);
    screen->dismissPopover();

    // The refresh button refreshes the Live screen instead of starting an update.
    const auto before = site_.requests("/forum/app/get_news.php").size();
    tapOn("Обновить");
    EXPECT_EQ(lives_[0]->refreshes, 1);
    EXPECT_EQ(site_.requests("/forum/app/get_news.php").size(), before);

    // Live again: a new screen replaces it; another section takes it away.
    screen->sectionsViewControllerDidSelectSection(NewsSectionLive);
    ASSERT_EQ(lives_.size(), 2u);
    EXPECT_FALSE(lives_[0]->view()->superview());
    screen->sectionsViewControllerDidSelectSection(NewsSectionTop);
    EXPECT_FALSE(screen->foregroundViewController());
    EXPECT_NE(screenText().find("pages, 1 of 1"), std::string::npos) << screenText();
    EXPECT_FALSE(lives_[1]->view()->superview());
    tapOn("Обновить");
    EXPECT_EQ(lives_[1]->refreshes, 0);
    // With Live gone, the refresh button starts an update, which asks the site for news.
    EXPECT_GT(site_.requests("/forum/app/get_news.php").size(), before);
}

TEST_F(MainViewControllerTest, TheBottomPanelShowsAnUpdateUntilTheNewsAreShown) {
    launchWith(kStore);
    auto panel = main()->bottomPanel();
    // Calls the start and end hooks directly, without running an update.
    main()->synchronizerStarted();
    EXPECT_EQ(panel->loadingLabel()->alpha(), 1);
    EXPECT_TRUE(panel->activityIndicatorView()->isAnimating());
    EXPECT_NE(screenText().find("(loading…)"), std::string::npos);
    main()->synchronizerLoaded();
    EXPECT_EQ(panel->loadingLabel()->alpha(), 0);
    EXPECT_FALSE(panel->activityIndicatorView()->isAnimating());
}

TEST_F(MainViewControllerTest, ATappedItemOpensTheArticleSliderOnIt) {
    launchWith(kStore);
    // In all news this item is third, after threads 7 and 6.
    tapOn("Новость Mac");
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(navigation()->topViewController());
    ASSERT_TRUE(slider);
    EXPECT_FALSE(navigation()->isNavigationBarHidden());
    EXPECT_EQ(slider->dataSource(), main());
    // Index 2 is the item's place in the all-news list; the slider counts one controller per item,
    // four here.
    EXPECT_EQ(slider->currentControllerIndex(), 2);
    EXPECT_EQ(main()->sliderViewControllerControllersCount(), 4);
    auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
    ASSERT_TRUE(page);
    // The page works on a copy of the item.
    EXPECT_EQ(page->news()->threadId(), 4);
    // Compares pointers: the page has the same thread id but a different object.
    EXPECT_NE(page->news(), main()->sliderViewController()->news()[2]);

    // Back on the magazine, the bar hides again.
    navigation()->popViewControllerAnimated(/*animated=*/false);
    waitIdle();
    EXPECT_TRUE(navigation()->isNavigationBarHidden());
}

TEST_F(MainViewControllerTest, ABlankItemOfTheLastPageOpensTheSliderToo) {
    launchWith(kStore);
    main()->sectionsViewControllerDidSelectSection(NewsSectionFavorites);
    auto& items = main()->sliderViewController()->news();
    // The one favourite plus three blanks; index 3 is the last blank.
    ASSERT_EQ(items.size(), 4u);
    main()->newsItemViewDidTapAtNews(items[3]);
    waitIdle();
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(navigation()->topViewController());
    ASSERT_TRUE(slider);
    // The slider opens on the blank's index as well.
    EXPECT_EQ(slider->currentControllerIndex(), 3);
}

// The page that loads when the reader swipes past the last article of all news sorts newer posts
// in above it (the Cydia page's): the slider shows that article again, where the magazine now
// holds it.
TEST_F(MainViewControllerTest, ThePageLoadedPastTheLastArticleKeepsThatArticleInFront) {
    launch();  // the update on becoming active fills the store from the demo site
    const auto& magazine = main()->sliderViewController()->news();
    ASSERT_FALSE(magazine.empty());
    tapOn(*magazine.front()->title());
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(navigation()->topViewController());
    ASSERT_TRUE(slider);
    const auto shown = [&] {
        auto page = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
        return page ? page->news() : nullptr;
    };
    const auto swipeLeft = [&] {
        const auto bounds = window().bounds();
        touch().swipe({bounds.midX(), bounds.midY()}, platform::ui::SwipeDirection::Left);
        waitIdle();
        // Also waits out the slider's fade, so the next index check sees the settled page.
        wait(SliderViewController::kFadeDuration);
    };
    // On to the last article, with nothing loaded on the way.
    const std::size_t count = magazine.size();
    // Swipes until the slider reaches the last item the magazine held at the start, checking that
    // each swipe moves one page and loads nothing.
    while (slider->currentControllerIndex() + 1 < static_cast<int>(count)) {
        const int index = slider->currentControllerIndex();
        swipeLeft();
        ASSERT_EQ(slider->currentControllerIndex(), index + 1);
        ASSERT_EQ(magazine.size(), count);
    }
    const std::shared_ptr<News> last = shown();
    ASSERT_TRUE(last);

    swipeLeft();  // onto the loading page: the next page loads
    // The swipe past the end made the list grow; the slider must still show the same thread, now
    // at its new place in the longer list.
    ASSERT_GT(magazine.size(), count);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->threadId(), last->threadId()) << shown()->title().value_or("");
    EXPECT_NE(screenText().find(*last->title()), std::string::npos) << screenText();
    const auto index = static_cast<std::size_t>(slider->currentControllerIndex());
    ASSERT_LT(index, magazine.size());
    EXPECT_EQ(magazine[index]->threadId(), last->threadId());
}

TEST_F(MainViewControllerTest, FavouritesAreReadAgainWhenTheScreenComesBack) {
    launchWith(kStore);
    main()->sectionsViewControllerDidSelectSection(NewsSectionFavorites);
    ASSERT_EQ(titles(main()->posts()), std::vector<std::string>{"Избранная Mac"});
    main()->newsItemViewDidTapAtNews(main()->sliderViewController()->news()[0]);
    waitIdle();
    // On the article page the reader marks another news as a favourite.
    EXPECT_TRUE(News::createWithThreadId(3)->setFavorite(true));
    navigation()->popViewControllerAnimated(/*animated=*/true);
    waitIdle();
    const auto& shown = main()->sliderViewController()->news();
    ASSERT_GE(shown.size(), 2u);
    // Thread 3 at time 200 comes before thread 2 at 150, so the list read again is newest first.
    EXPECT_EQ(shown[0]->title(), "Новость iOS");
    EXPECT_EQ(shown[1]->title(), "Избранная Mac");
}

TEST_F(MainViewControllerTest, LoadingMoreAsksForTheNextPageOfTheSectionsSource) {
    launch();
    auto screen = main();
    // Counts the requests made so far, so only those from loading more are checked.
    const auto before = site_.requests("/forum/app/get_news.php").size();
    screen->sectionsViewControllerDidSelectSection(NewsSectionCydia);
    screen->ipadSliderViewControllerLoadMore();
    waitIdle();
    const auto requests = site_.requests("/forum/app/get_news.php");
    ASSERT_GT(requests.size(), before);
    EXPECT_NE(requests.back().query.find("forumid=42"), std::string::npos);
    // The Cydia section's next page asks the site for forum 42, page number 1.
    EXPECT_NE(requests.back().query.find("pagenumber=1"), std::string::npos);
    // Favourites load nothing more.
    screen->sectionsViewControllerDidSelectSection(NewsSectionFavorites);
    screen->loadMore();
    waitIdle();
    // No new request is made for favourites.
    EXPECT_EQ(site_.requests("/forum/app/get_news.php").size(), requests.size());
    EXPECT_FALSE(screen->isNextPageAvailable());
}

TEST_F(MainViewControllerTest, TheTabletAsksForTheLoginInAPopoverFromTheSettingsButton) {
    launchWith(kStore);
    tapOn("Новость Mac");
    // The login is asked for while an article is open, and the stack goes back to the magazine.
    appDelegate()->showLogin();
    waitIdle();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_TRUE(platform::ui::PopoverController::visiblePopovers().empty());
    // The popover appears only after a short delay, not as soon as the app is idle.
    wait(0.5);
    ASSERT_EQ(loginOnly_, std::vector<bool>{true});
    auto popover = main()->currentPopover();
    ASSERT_TRUE(popover && popover->isPopoverVisible());
    // The login popover is anchored at the bottom panel, with its arrow pointing down.
    EXPECT_EQ(popover->anchorView(), main()->bottomPanel());
    EXPECT_EQ(popover->popoverArrowDirection(), platform::ui::PopoverArrowDirection::Down);
}

}  // namespace
}  // namespace kalvani
