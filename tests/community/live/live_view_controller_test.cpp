/*
 * Exercises the Live screen through a simulated app window and a demo site. Each test launches the
 * app, moves through it by tapping elements found in the printed screen text, and checks the
 * controller's splash, web page, manager and timer. The fixture finds the controller in one of two
 * places: on the phone it is the first controller of the fourth tab's navigation stack, and on the
 * tablet it is the magazine's foreground controller. Site faults, the live-status switch and
 * appended messages drive each flow. wait and waitIdle advance the simulated clock so that the
 * status check, the ten-second polling and the animations finish before the assertions run.
 */
#include "community/live/live_view_controller.h"

#include <algorithm>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "community/live/live_web_view.h"
#include "core/news.h"
#include "demo_site/demo_site.h"
#include "platform/foundation/main_executor.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "reader/article/article_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/tablet/main_view_controller.h"
#include "tests/support/character_locale.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

// Path of the broadcast post on the demo site; its request count measures page fetches made by the
// poll timer and by refresh.
constexpr const char* kLivePost = "/live/2026/12/14/keynote/";
// Path of the status file that is checked before the broadcast is offered; its request count tells
// how many checks have run.
constexpr const char* kLiveStatus = "/forum/app/live.txt";

class LiveViewControllerTest : public testing::ScreenFixture {
  protected:
    // On the phone the window's root is a tab bar; under the tablet layout this cast yields null.
    std::shared_ptr<platform::ui::TabBarController> tabs() {
        return std::dynamic_pointer_cast<platform::ui::TabBarController>(
            window().rootViewController());
    }
    std::shared_ptr<platform::ui::NavigationController> liveTab() {
        // Index 3 is the Live tab, the same index the tests pass to setSelectedIndex.
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(
            tabs()->viewControllers()[3]);
    }
    std::shared_ptr<LiveViewController> live() {
        // The Live controller sits at the bottom of its tab's stack, so it stays reachable after
        // an article is pushed above it.
        return std::dynamic_pointer_cast<LiveViewController>(liveTab()->viewControllers().front());
    }

    // Taps the element whose text begins with `text` on the screen as printed.
    void tapOn(const std::string& text) {
        // elementNumber returns 0 when nothing matches, and the message prints the whole screen;
        // ASSERT in a void helper returns only from the helper, not from the test.
        const int number = elementNumber(text);
        ASSERT_NE(number, 0) << "no element \"" << text << "\" on\n" << screenText();
        ASSERT_TRUE(tapElement(number));
    }

    void openLive() {
        launch();
        // Tapping the tab makes the screen appear as a user would see it, and that appearance
        // starts the status check.
        tapOn("Live");
    }
    void beginBroadcast() {
        openLive();
        // The begin button is on screen only once the check has found a running broadcast, so
        // tapOn fails if it has not.
        tapOn("Смотреть трансляцию");
    }

    // Gives an empty string while no page exists, so searches in the tests yield npos instead of
    // dereferencing null.
    std::string pageHtml() { return live()->webView() ? live()->webView()->html() : ""; }

    // The tablet: its magazine, and the Live screen laid over it from the sections list.
    std::shared_ptr<MainViewController> magazine() {
        // On the tablet the root is a navigation controller whose first controller is the
        // magazine; any other root gives null.
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            window().rootViewController());
        return navigation ? std::dynamic_pointer_cast<MainViewController>(
                                navigation->viewControllers().front())
                          : nullptr;
    }
    std::shared_ptr<LiveViewController> tabletLive() {
        auto main = magazine();
        // Null when there is no magazine or when its foreground controller is not a Live screen.
        return main
                   ? std::dynamic_pointer_cast<LiveViewController>(main->foregroundViewController())
                   : nullptr;
    }
    void openTabletLive() {
        // restartAs brings the app back with tablet device facts, so it must come before launch.
        restartAs(platform::DeviceFacts::tablet());
        launch();
        tapOn("Разделы");
        tapOn("Live!");
        ASSERT_TRUE(tabletLive());
    }

    // A drag of the page to `y`, let go there; the page settles.
    void dragPageTo(LiveWebView& page, float y) {
        // simulateScrollTo acts like a finger drag and release, so the page's own settling logic
        // runs; the 0.3 second wait lets that settling finish.
        page.scrollView()->simulateScrollTo({0, y});
        wait(0.3);
    }
    // The separator's top in the page as it is laid out now, plus the separator's 2 points.
    static int measuredHeader(LiveWebView& page) {
        // The script is the one the begin test runs: it sums offsetTop up the offsetParent chain
        // to get the separator's absolute top, and the 2 points added match what headerHeight is
        // expected to hold.
        return std::stoi(page.stringByEvaluatingJavaScriptFromString(
                   "var sep = document.getElementById(\"separator\");getPosY(sep);function "
                   "getPosY(obj) {var curtop = 0; if (obj.offsetParent) {curtop = obj.offsetTop; "
                   "while (obj = obj.offsetParent) {curtop += obj.offsetTop; }}return curtop;}")) +
               2;
    }
};

// ---- the splash ------------------------------------------------------------------------------

TEST_F(LiveViewControllerTest, AppearingChecksTheBroadcastBehindTheSplash) {
    // launch alone does not show the Live tab; selecting it below is what makes the screen appear.
    launch();
    auto screen = live();
    tabs()->setSelectedIndex(3);  // appears: the check starts, the answer is still to come
    ASSERT_TRUE(screen->isViewLoaded());
    EXPECT_EQ(screen->title(), "Live!");
    // Before the answer arrives, the page is hidden, the splash is fully opaque, the button and
    // the message are fully transparent, and the spinner runs.
    EXPECT_TRUE(screen->webView()->isHidden());
    EXPECT_EQ(screen->splashView()->alpha(), 1);
    EXPECT_EQ(screen->beginButton()->alpha(), 0);
    EXPECT_EQ(screen->label()->alpha(), 0);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    ASSERT_TRUE(screen->manager());
    // The screen is its manager's delegate, which is how the check's answer reaches the splash.
    EXPECT_EQ(screen->manager()->delegate(), screen);

    waitIdle();  // a broadcast runs: the offer
    // Once idle, the spinner has stopped and only the button is shown, while the message label
    // stays transparent.
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->beginButton()->alpha(), 1);
    EXPECT_EQ(screen->label()->alpha(), 0);
    EXPECT_NE(screenText().find("Смотреть трансляцию"), std::string::npos) << screenText();
}

TEST_F(LiveViewControllerTest, NoBroadcastShowsTheSitesMessageOrTheNoConnectionMessage) {
    // Each case names itself, says whether the status request's connection is dropped, and gives
    // the message the label must show.
    struct Case {
        const char* what;
        bool dropped;
        std::string expected;
    } cases[] = {
        {"the site's message", false, "Сейчас трансляций нет. Следите за анонсами на сайте."},
        {"no answer", true, "Нет соединения с сервером. Попробуйте позже."},
    };
    site_.setLiveActive(false);
    launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault is installed only for the second case; the first case reads the status the
        // site serves while the broadcast is off.
        if (c.dropped) site_.setFault(kLiveStatus, demo::Fault(demo::FaultKind::DropConnection));
        tabs()->setSelectedIndex(3);
        waitIdle();
        auto screen = live();
        EXPECT_EQ(screen->label()->text(), c.expected);
        EXPECT_EQ(screen->label()->alpha(), 1);
        EXPECT_EQ(screen->beginButton()->alpha(), 0);
        EXPECT_NE(screenText().find(c.expected.substr(0, 20)), std::string::npos) << screenText();
        // Switching to the first tab makes Live disappear, so the next selection is a fresh
        // appearance with a fresh check.
        tabs()->setSelectedIndex(0);
        waitIdle();
    }
}

TEST_F(LiveViewControllerTest, TheRefreshButtonChecksAgainFromTheMessage) {
    site_.setLiveActive(false);
    openLive();
    EXPECT_EQ(live()->label()->alpha(), 1);
    // The manager of the first check, kept so its identity can be compared after the refresh.
    auto first = live()->manager();

    site_.setLiveActive(true);
    // With no broadcast showing, the refresh button runs a new status check, which now finds the
    // broadcast.
    tapOn("Обновить");
    EXPECT_NE(live()->manager(), first) << "a new manager for every check";
    EXPECT_EQ(live()->label()->alpha(), 0);
    EXPECT_EQ(live()->beginButton()->alpha(), 1);
}

// ---- the broadcast ----------------------------------------------------------------------------

TEST_F(LiveViewControllerTest, BeginShowsTheBroadcastWithItsHeaderMeasured) {
    beginBroadcast();
    auto screen = live();
    auto page = screen->webView();
    EXPECT_FALSE(page->isHidden());
    EXPECT_EQ(page->alpha(), 1);
    EXPECT_EQ(screen->splashView()->alpha(), 0);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    // The page holds exactly the content the manager fetched.
    EXPECT_EQ(page->html(), *screen->manager()->content());
    // The header is the part above the separator, which the script finds.
    const int separatorTop = std::stoi(page->stringByEvaluatingJavaScriptFromString(
        "var sep = document.getElementById(\"separator\");getPosY(sep);function getPosY(obj) "
        "{var curtop = 0; if (obj.offsetParent) {curtop = obj.offsetTop; while (obj = "
        "obj.offsetParent) {curtop += obj.offsetTop; }}return curtop;}"));
    // The separator lies more than 100 points down, so the header is a real block above the
    // messages.
    EXPECT_GT(separatorTop, 100);
    // headerHeight is the separator's absolute top plus 2 points; a separator found at 180 gives
    // 182.
    EXPECT_EQ(page->headerHeight(), separatorTop + 2);

    const std::string text = screenText();
    EXPECT_NE(text.find("Цены: складной iPhone"), std::string::npos) << text;
    // The later time comes earlier in the printed screen.
    EXPECT_LT(text.find("21:48"), text.find("21:41")) << "newest first, as the page has them";
    // Images appear in the printed screen as a bracketed image entry carrying the file name.
    EXPECT_NE(text.find("[image stage-600x400.jpg"), std::string::npos) << text;
}

TEST_F(LiveViewControllerTest, NewMessagesAppearEveryTenSecondsWhileTheyCome) {
    beginBroadcast();
    // Fetch count right after begin, the baseline for the timer's next fetch.
    const size_t fetches = site_.requestCount(kLivePost);
    wait(10);
    // One ten-second wait adds exactly one fetch; with nothing new on the site, the page does not
    // gain the message.
    EXPECT_EQ(site_.requestCount(kLivePost), fetches + 1);
    EXPECT_EQ(pageHtml().find("Apple Watch Series 12"), std::string::npos);

    // appendLiveMessage adds a message to the post on the demo site, and the next poll picks it
    // up.
    site_.appendLiveMessage();
    wait(10);
    EXPECT_NE(pageHtml().find("Apple Watch Series 12"), std::string::npos);
    // The reload that follows new content ends with the page fully opaque.
    EXPECT_EQ(live()->webView()->alpha(), 1);
    EXPECT_NE(screenText().find("Apple Watch Series 12"), std::string::npos) << screenText();
}

TEST_F(LiveViewControllerTest, TheRefreshButtonFetchesOnceTheBroadcastShows) {
    beginBroadcast();
    const size_t fetches = site_.requestCount(kLivePost);
    site_.appendLiveMessage();
    tapOn("Обновить");
    // Refresh while the page shows fetches the post once more at once, without waiting for the
    // timer.
    EXPECT_EQ(site_.requestCount(kLivePost), fetches + 1);
    // The status count stays at the single check made when the tab appeared.
    EXPECT_EQ(site_.requestCount(kLiveStatus), 1u) << "no new check while the page shows";
    EXPECT_NE(pageHtml().find("Apple Watch Series 12"), std::string::npos);
}

TEST_F(LiveViewControllerTest, APostThatCannotBeFoundLeavesTheSpinnerOverAnEmptyPage) {
    // A server error set on /live/ makes the post's fetch fail, which leaves the page visible and
    // empty with the spinner still running.
    site_.setFault("/live/", demo::Fault(demo::FaultKind::ServerError));
    beginBroadcast();
    EXPECT_FALSE(live()->webView()->isHidden());
    EXPECT_TRUE(live()->activityIndicator()->isAnimating());
    EXPECT_EQ(pageHtml(), "");

    // After the faults are cleared, the next poll tick loads the post and stops the spinner.
    site_.clearFaults();
    wait(10);  // the timer finds it
    EXPECT_NE(pageHtml().find("Цены: складной iPhone"), std::string::npos);
    EXPECT_FALSE(live()->activityIndicator()->isAnimating());
}

TEST_F(LiveViewControllerTest, RotatingFadesThePageOutAndLoadsItAgainForTheNewWidth) {
    beginBroadcast();
    auto page = live()->webView();
    // rotateDevice returns whether the rotation happened, so the test stops here if it did not.
    ASSERT_TRUE(platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeLeft));
    // Checked before waitIdle: right after the turn, the page is faded out.
    EXPECT_EQ(page->alpha(), 0) << "faded out";
    waitIdle();
    EXPECT_EQ(page->alpha(), 1);
    EXPECT_FALSE(page->isLoading());
    // 480 is the phone's landscape width, so the content has been laid out again for the wider
    // page.
    EXPECT_EQ(page->scrollView()->contentSize().width, 480);
    // The reloaded page still holds the manager's content.
    EXPECT_EQ(page->html(), *live()->manager()->content());
}

// A reload (a new message, a rotation) keeps a collapsed header away: the page stays at the
// header's bottom, and the next drag settles there again.
TEST_F(LiveViewControllerTest, ACollapsedHeaderStaysAwayThroughAReload) {
    beginBroadcast();
    auto page = live()->webView();
    // Dragging to exactly the header's height scrolls the header out of view, and the page marks
    // itself collapsed.
    const int header = page->headerHeight();
    dragPageTo(*page, static_cast<float>(header));
    ASSERT_TRUE(page->headerCollapsed());
    ASSERT_EQ(page->scrollView()->contentOffset().y, header);

    site_.appendLiveMessage();
    wait(10);  // the new message comes: the page loads again
    ASSERT_NE(pageHtml().find("Apple Watch Series 12"), std::string::npos);
    EXPECT_TRUE(page->headerCollapsed());
    EXPECT_EQ(page->headerHeight(), header);
    // The collapsed state is kept by a negative top inset equal to the header: a 182 point header
    // gives an inset of -182, with the offset resting at 182.
    EXPECT_EQ(page->scrollView()->contentInset().top, -header);
    EXPECT_EQ(page->scrollView()->contentOffset().y, header) << screenText();
    // The header's welcome text must not be anywhere in the printed screen.
    EXPECT_EQ(screenText().find("Добро пожаловать"), std::string::npos)
        << "the header stays away:\n"
        << screenText();

    // A short pull into the header: the page rests at the header's bottom again.
    dragPageTo(*page, static_cast<float>(header) - 40);
    // A pull 40 points into the header is short: settling returns the offset to the header's
    // bottom, and the header stays collapsed.
    EXPECT_TRUE(page->headerCollapsed());
    EXPECT_EQ(page->scrollView()->contentOffset().y, header);
}

// ---- the splash -------------------------------------------------------------------------------

// The emblem, the begin button and the message never overlap, in either orientation of either
// device, and the message lies on the splash's own grey.
TEST_F(LiveViewControllerTest, TheSplashKeepsItsEmblemClearOfTheButtonAndTheMessage) {
    struct Case {
        bool tablet;
        InterfaceOrientation orientation;
    } cases[] = {{false, InterfaceOrientation::Portrait},
                 {false, InterfaceOrientation::LandscapeLeft},
                 {true, InterfaceOrientation::Portrait},
                 {true, InterfaceOrientation::LandscapeRight}};
    for (const Case& c : cases) {
        // The trace names the device and the orientation's integer value.
        SCOPED_TRACE(std::string(c.tablet ? "tablet " : "phone ") +
                     std::to_string(static_cast<int>(c.orientation)));
        if (c.tablet) {
            openTabletLive();
        } else {
            openLive();
        }
        // waitIdle lets the splash lay itself out for the new orientation before it is measured.
        platform::ui::rotateDevice(window(), c.orientation);
        waitIdle();
        auto screen = c.tablet ? tabletLive() : live();
        ASSERT_TRUE(screen);
        // Puts the splash into its message state with this text, so the label has a laid-out frame
        // to measure.
        screen->prepareWithLabel("Сейчас трансляций нет. Следите за анонсами на сайте.");
        waitIdle();
        const auto splash = screen->splashView();
        std::shared_ptr<platform::ui::View> emblem;
        // The emblem is the splash's ImageView subview; if there are several, the last one found
        // is used.
        for (const auto& view : splash->subviews())
            if (std::dynamic_pointer_cast<platform::ui::ImageView>(view)) emblem = view;
        ASSERT_TRUE(emblem);
        const auto bounds = splash->bounds();
        // Each of the three views must lie wholly within the splash's bounds.
        for (const auto& view :
             {emblem, std::static_pointer_cast<platform::ui::View>(screen->beginButton()),
              std::static_pointer_cast<platform::ui::View>(screen->label())}) {
            const auto frame = view->frame();
            EXPECT_TRUE(bounds.contains(frame))
                << view->description() << " in " << splash->description();
        }
        EXPECT_FALSE(emblem->frame().intersects(screen->beginButton()->frame()));
        EXPECT_FALSE(emblem->frame().intersects(screen->label()->frame()));
        // A nullopt background means the label has no colour of its own, so the splash's grey
        // shows behind it.
        EXPECT_EQ(screen->label()->backgroundColor(), std::nullopt);
        EXPECT_NE(screenText().find("Сейчас трансляций нет"), std::string::npos) << screenText();
        // restartApp resets the app, so the next case opens Live from a fresh launch.
        restartApp();
    }
}

// ---- the tablet -------------------------------------------------------------------------------

// On the tablet a thread link in the page opens the article as the magazine opens one, and
// Back returns to Live.
TEST_F(LiveViewControllerTest, OnTheTabletAThreadLinkOpensTheArticleOverTheMagazine) {
    openTabletLive();
    tapOn("Смотреть трансляцию");
    auto screen = tabletLive();
    auto scroll = screen->webView()->scrollView();
    // The page puts the newest messages first, so the link sits among the oldest at the end;
    // scrolling to the maximum offset brings it on screen.
    scroll->setContentOffset(scroll->maximumContentOffset());  // the oldest messages
    tapOn("в нашей статье");
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
        window().rootViewController());
    // The stack holds two controllers: the magazine, and the article slider pushed over it.
    ASSERT_EQ(navigation->viewControllers().size(), 2u) << screenText();
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(navigation->topViewController());
    ASSERT_TRUE(slider);
    auto article = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
    ASSERT_TRUE(article);
    ASSERT_TRUE(article->news());
    // The article carries the thread id of the tapped link.
    EXPECT_EQ(article->news()->threadId(), 318515);

    navigation->popViewControllerAnimated(true);  // Назад
    waitIdle();
    // After the pop the magazine is on top again, and the same Live screen is still its
    // foreground.
    EXPECT_EQ(navigation->topViewController(), magazine());
    EXPECT_EQ(tabletLive(), screen) << "Live is still over the magazine";
    EXPECT_NE(screenText().find("Цены: складной iPhone"), std::string::npos) << screenText();
}

// The tablet turns with Live in front: the page is laid out again for the new width and its
// header measured again, so that a collapsed header hides the header only, not the time of
// the first message.
TEST_F(LiveViewControllerTest, OnTheTabletACollapsedHeaderFollowsTheRotation) {
    // Four extra messages lengthen the page, so it can scroll past the header in both
    // orientations.
    for (int message = 0; message < 4; ++message) site_.appendLiveMessage();  // a longer page
    openTabletLive();
    tapOn("Смотреть трансляцию");
    auto page = tabletLive()->webView();
    const int portraitHeader = page->headerHeight();
    dragPageTo(*page, static_cast<float>(portraitHeader));
    ASSERT_TRUE(page->headerCollapsed());

    ASSERT_TRUE(platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeLeft));
    waitIdle();
    // The content width matches the page's new bounds, which shows the page was laid out again.
    EXPECT_EQ(page->scrollView()->contentSize().width, page->bounds().width());
    // The header is measured again here, apart from the value the page stores.
    const int header = measuredHeader(*page);
    EXPECT_LT(header, portraitHeader) << "the wider page's header takes fewer lines";
    EXPECT_EQ(page->headerHeight(), header);
    EXPECT_TRUE(page->headerCollapsed());
    EXPECT_EQ(page->scrollView()->contentInset().top, -header);
    EXPECT_EQ(page->scrollView()->contentOffset().y, header);
    // The first message starts with its time, whole.
    const std::string text = screenText();
    // The printed screen marks the page's top with this line, and the line after it is the first
    // one visible.
    const auto top = text.find("web page, offset ");
    ASSERT_NE(top, std::string::npos) << text;
    // The nine characters are three spaces, a two-digit hour, a colon, two-digit minutes and a
    // newline, so a whole time opens the visible page.
    EXPECT_TRUE(std::regex_match(text.substr(text.find('\n', top) + 1, 9),
                                 std::regex("   \\d\\d:\\d\\d\n")))
        << text;
}

// ---- leaving and coming back -----------------------------------------------------------------

TEST_F(LiveViewControllerTest, LeavingStopsTheFeedAndComingBackChecksAgain) {
    beginBroadcast();
    auto screen = live();
    auto oldPage = screen->webView();
    // The manager's poll timer, kept so its state can be checked after leaving.
    auto timer = screen->manager()->timer();
    ASSERT_TRUE(timer && timer->isValid());

    tapOn("Главное");
    // Leaving for another tab invalidates the timer, drops the manager and unloads the view.
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(screen->manager());
    EXPECT_FALSE(screen->isViewLoaded());
    const size_t requests = site_.requestCount(kLivePost);
    // Thirty seconds covers three poll intervals, and the fetch count must not grow during them.
    wait(30);
    EXPECT_EQ(site_.requestCount(kLivePost), requests) << "no polling while away";

    tapOn("Live");
    EXPECT_NE(screen->webView(), oldPage) << "the view was loaded again";
    EXPECT_TRUE(screen->webView()->isHidden());
    EXPECT_EQ(screen->splashView()->alpha(), 1);
    EXPECT_EQ(screen->beginButton()->alpha(), 1);
    // Two status checks were made, one for each appearance.
    EXPECT_EQ(site_.requestCount(kLiveStatus), 2u);
    EXPECT_EQ(screenText().find("Цены: складной iPhone"), std::string::npos)
        << "the old page is gone from the screen:\n"
        << screenText();
}

TEST_F(LiveViewControllerTest, EachAppearanceReportsAPageView) {
    // A recording tracker is installed before launch so that it sees both appearances.
    auto recorder = std::make_shared<platform::services::RecordingAnalyticsTracker>();
    platform::services::AnalyticsTracker::install(recorder);
    openLive();
    tapOn("Главное");
    tapOn("Live");
    const auto views = recorder->pageviews();
    // Two appearances of the screen give two page views named Live.
    EXPECT_EQ(std::count(views.begin(), views.end(), "Live"), 2);
}

// ---- links and the tab -----------------------------------------------------------------------

TEST_F(LiveViewControllerTest, AThreadLinkOpensTheArticleAndOtherLinksAskFirst) {
    beginBroadcast();
    auto page = live()->webView();
    // tapLink returns false here because the page does not follow an outside link itself; instead
    // it raises a confirmation alert.
    EXPECT_FALSE(page->tapLink("http://example.com/keynote"));
    const auto alerts = platform::ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    const auto& alert = alerts.front();
    EXPECT_EQ(alert->title(), "Открыть в Safari?");
    EXPECT_EQ(alert->message(), "http://example.com/keynote");
    // The button at index 0 declines, so no URL is opened.
    alert->tapButtonAtIndex(0);  // "Нет"
    waitIdle();
    EXPECT_TRUE(platform::ui::Application::shared().openedURLs().empty());
    // Tapping the link again raises the alert again; the button at index 1 accepts, and the
    // application opens the URL once.
    EXPECT_FALSE(page->tapLink("http://example.com/keynote"));
    ASSERT_EQ(platform::ui::AlertView::visibleAlerts().size(), 1u);
    platform::ui::AlertView::visibleAlerts().front()->tapButtonAtIndex(1);  // "Да"
    waitIdle();
    EXPECT_EQ(platform::ui::Application::shared().openedURLs(),
              std::vector<std::string>{"http://example.com/keynote"});

    auto scroll = page->scrollView();
    scroll->setContentOffset(scroll->maximumContentOffset());  // the oldest messages
    tapOn("в нашей статье");
    // The article page's router: a single-article slider on the Live tab, with that thread.
    ASSERT_EQ(liveTab()->viewControllers().size(), 2u) << "the article on the Live tab";
    auto slider =
        std::dynamic_pointer_cast<ArticleSliderViewController>(liveTab()->topViewController());
    ASSERT_TRUE(slider);
    auto article = std::dynamic_pointer_cast<ArticleViewController>(slider->currentController());
    ASSERT_TRUE(article);
    ASSERT_TRUE(article->news());
    EXPECT_EQ(article->news()->threadId(), 318515);
    // Pushing the article makes Live leave, and that ends its feed just as leaving the tab does.
    EXPECT_FALSE(live()->manager()) << "the screen left: its feed ended";

    liveTab()->popViewControllerAnimated(true);  // back: a fresh check
    waitIdle();
    // Coming back shows a fresh splash: the page is hidden, and the begin button is offered once
    // the new check answers.
    EXPECT_TRUE(live()->webView()->isHidden());
    EXPECT_EQ(live()->beginButton()->alpha(), 1);
    EXPECT_NE(screenText().find("Смотреть трансляцию"), std::string::npos) << screenText();
}

TEST_F(LiveViewControllerTest, ThePageMayNotOpenAFileOfTheDevice) {
    beginBroadcast();
    auto screen = live();
    const platform::net::URLRequest file("file:///etc/passwd");
    // File URLs are refused whatever the scheme's letter case, while about:blank is allowed to
    // load.
    EXPECT_FALSE(screen->shouldStartLoadWithRequest(*screen->webView(), file,
                                                    platform::ui::WebViewNavigationType::Other));
    EXPECT_FALSE(screen->shouldStartLoadWithRequest(*screen->webView(),
                                                    platform::net::URLRequest("FILE:///tmp/x"),
                                                    platform::ui::WebViewNavigationType::Other));
    EXPECT_TRUE(screen->shouldStartLoadWithRequest(*screen->webView(),
                                                   platform::net::URLRequest("about:blank"),
                                                   platform::ui::WebViewNavigationType::Other));
    // The scheme reads the same in a character locale whose "I" is not the capital of "i".
    const testing::ScopedCharacterLocale turkish("tr_TR.UTF-8");
    // The check runs only when the locale could be set on this system.
    if (turkish.active()) {
        EXPECT_FALSE(screen->shouldStartLoadWithRequest(
            *screen->webView(), platform::net::URLRequest("FILE:///etc/passwd"),
            platform::ui::WebViewNavigationType::Other));
    }
}

TEST_F(LiveViewControllerTest, TappingTheLiveTabAgainScrollsThePageToTheTop) {
    beginBroadcast();
    auto scroll = live()->webView()->scrollView();
    // Scrolls the page 300 points down from its top.
    scroll->setContentOffset({0, 300});
    // Tapping the Live tab while it is already selected scrolls the page back to offset 0.
    tapOn("Live");
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

}  // namespace
}  // namespace kalvani
