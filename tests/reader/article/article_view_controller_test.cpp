/*
 * Tests of the article page, run against the demo site through the application's own screens, taps
 * and timers. ArticleViewControllerTest opens a thread by link, push or row tap, then reads back
 * the web view's text, images and address, the bar title, the site's request log, alerts,
 * analytics events and the calls recorded by the fake community panels. Several tests rebuild the
 * page with an update on return and check that the reader's place, hidden bars, comments and
 * composer carry over. HostileLinksTest serves a generated site whose article, comment and Live
 * post hold every link of a table, taps each link on each surface and checks whether it was
 * ignored with one log line, asked about before the system opened it, or opened a thread. Tests
 * share process-wide state, namely Settings, Bundle info values, the status overlay and the
 * application's opened URLs, so each sets what it reads.
 */
#include "reader/article/article_view_controller.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/local_model.h"
#include "core/post_image_extractor.h"
#include "core/settings.h"
#include "core/util/utils.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/services/cloud_key_value_store.h"
#include "platform/services/network_status.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "reader/article/article_view.h"
#include "reader/article/ipad_article_view_controller.h"
#include "reader/font_panel/change_font_view.h"
#include "reader/gallery/images_view_controller.h"
#include "tests/reader/article/article_test_support.h"
#include "tests/support/core/store_write_refusal.h"
#include "tests/support/test_files.h"

namespace kalvani {
namespace {

using platform::net::URLRequest;
using platform::ui::WebViewNavigationType;

// Adds readers over the state that ArticleFixture leaves behind: the demo site's request log, the
// bundle's two base addresses, the slider's bar title and the alert on top.
class ArticleViewControllerTest : public testing::ArticleFixture {
  protected:
    // The info value is dereferenced without a check, so the bundle has to hold both keys. Tests
    // compare resource addresses against these bases with rfind(base, 0) == 0, which is a
    // starts-with test.
    std::string appBase() const { return *platform::Bundle::main().infoValue("appBaseUrl"); }
    std::string siteBase() const { return *platform::Bundle::main().infoValue("siteBaseUrl"); }

    // Requests for the pictures of the demo site's many-images answer, and how many different.
    std::pair<std::size_t, std::size_t> manyImageRequests() const {
        // The set keeps distinct paths, so a picture fetched twice counts twice in the first
        // number but once in the second; the bound checks in the many-pictures test use both.
        std::set<std::string> different;
        std::size_t count = 0;
        for (const auto& request : site_.requests())
            if (request.path.rfind("/forum/images/many/", 0) == 0) {
                ++count;
                different.insert(request.path);
            }
        return {count, different.size()};
    }

    // Counts every picture request, many-images ones included. Tests take it before and after
    // opening a stored article, and an unchanged count shows that no picture left the process.
    std::size_t imageRequests() const {
        std::size_t count = 0;
        for (const auto& request : site_.requests())
            if (request.path.rfind("/forum/images/", 0) == 0) ++count;
        return count;
    }

    // The title the navigation bar shows for the front screen.
    std::string barTitle() {
        // Gives an empty string when no slider is on top or its item has no title, so a failed
        // comparison prints a value instead of dereferencing nothing.
        auto slider = currentSlider();
        return slider && slider->navigationItem()->title() ? *slider->navigationItem()->title()
                                                           : "";
    }

    std::shared_ptr<platform::ui::AlertView> shownAlert() {
        // Null when no alert shows, else the last of the visible ones; tests that need exactly one
        // alert count them themselves.
        auto alerts = platform::ui::AlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
};

TEST_F(ArticleViewControllerTest, AStoredArticleShowsItsTextWithLocalImagesOnly) {
    launch();
    // Taken after launch, so the pictures fetched while the lists filled are outside the count and
    // only the opening of the article is measured.
    const auto imagesBefore = imageRequests();
    auto page = openThread(kStoredThread);
    ASSERT_TRUE(page);
    auto web = page->articleView()->webView();

    EXPECT_TRUE(page->articleLoaded());
    // The title is the thread's prefix; the fixture gives this thread the prefix "iOS".
    EXPECT_EQ(barTitle(), "iOS");
    EXPECT_NE(web->plainText().find("Складной iPhone"), std::string::npos);
    EXPECT_NE(web->plainText().find("диагональ внутреннего экрана"), std::string::npos);
    // Every image and script came from the URL cache: the page's own host, each one loaded.
    ASSERT_EQ(web->numberOfImages(), 2);
    for (const auto& address : web->resourceURLs())
        EXPECT_EQ(address.rfind(appBase(), 0), 0u) << address;
    for (const auto& image : web->pageImages())
        EXPECT_TRUE(web->pageImage(image.source)) << image.source;
    EXPECT_EQ(imageRequests(), imagesBefore);
    EXPECT_EQ(web->pageURL().rfind(appBase(), 0), 0u);
    // The page is loaded from an address on appBase ending in '#'; the link policy test allows
    // exactly that form of its own address.
    EXPECT_EQ(web->pageURL().back(), '#');
    const auto pageviews = tracker->pageviews();
    EXPECT_EQ(std::count(pageviews.begin(), pageviews.end(), "Article"), 1);
    const std::string screen = screenText();
    // The screen text's status line names device, orientation and the bar title, and each picture
    // shows up as an "[image" element.
    EXPECT_NE(screen.find("phone · portrait · iOS"), std::string::npos) << screen;
    EXPECT_NE(screen.find("[image "), std::string::npos) << screen;
}

// The road as a reader takes it: a tap on a row of the top news opens its stored article with
// its local images, and a swipe brings the next row's article, counted once.
TEST_F(ArticleViewControllerTest, ARowTapOpensItsArticleAndASwipeTheNextOne) {
    launch();
    wait(2);
    // Taken after two seconds of the list being up, so fetches caused by the list itself are not
    // counted against the article.
    const auto imagesBefore = imageRequests();
    const std::string list = screenText();
    // The screen text numbers each element in brackets; finding "[3]" before this row title is
    // what makes tapElement(3) hit this row.
    const auto row = list.find("[3] Презентация Apple сегодня в 21:00");
    ASSERT_NE(row, std::string::npos) << list;
    ASSERT_TRUE(tapElement(3));
    waitIdle();
    wait(1);

    // Checks that the page in front shows the thread's stored text with exactly `images` pictures,
    // each present locally and every resource on appBase. ASSERTs inside the lambda leave only the
    // lambda, so a failure here does not end the test.
    const auto expectStoredPage = [&](std::int64_t threadId, const std::string& headline,
                                      int images) {
        auto page = currentPage();
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->news());
        EXPECT_EQ(page->news()->threadId(), threadId);
        EXPECT_TRUE(page->articleLoaded());
        auto web = page->articleView()->webView();
        EXPECT_NE(web->plainText().find(headline), std::string::npos) << web->plainText();
        ASSERT_EQ(web->numberOfImages(), images);
        for (const auto& image : web->pageImages())
            EXPECT_TRUE(web->pageImage(image.source)) << image.source;
        for (const auto& address : web->resourceURLs())
            EXPECT_EQ(address.rfind(appBase(), 0), 0u) << address;
    };
    // The third row is the thread without a prefix, so the bar falls back to "Apple".
    expectStoredPage(kNoPrefixThread, "Презентация Apple сегодня в 21:00", 1);
    EXPECT_EQ(barTitle(), "Apple");

    // A swipe to the left: the second row's article.
    touch().pan(platform::ui::Point{200, 240},
                {{platform::ui::Point{180, 240}, platform::ui::Point{-300, 0}},
                 {platform::ui::Point{60, 240}, platform::ui::Point{-400, 0}}});
    // The pan moves 140 points leftward, from x 200 to 60, with leftward velocities; the slider
    // turns to the next article, that of the second row.
    waitIdle();
    wait(1);
    expectStoredPage(kStoredThread, "Складной iPhone: первые фотографии прототипа", 2);
    EXPECT_EQ(barTitle(), "iOS");
    // One ArticleSlider event for the one swipe; opening the first article by a tap adds none.
    EXPECT_EQ(events("ArticleSlider", "ArticleSlider"), 1);
    // The stored images came from the URL cache: no request for them left the process.
    EXPECT_EQ(imageRequests(), imagesBefore);
}

TEST_F(ArticleViewControllerTest, TheStoredArticleReadsOfflineAfterARestart) {
    launch();
    // The relaunch drops everything held in memory, so the article has to come from the store and
    // the pictures from the URL cache on disk.
    relaunch();
    // Offline, and with the site's request count checked unchanged at the end, the test shows that
    // neither the text nor any picture is asked of the site.
    platform::services::NetworkStatus::set(platform::services::NetworkKind::Offline);
    const auto requestsBefore = site_.requests().size();
    auto page = openThread(kStoredThread);
    auto web = page->articleView()->webView();
    EXPECT_NE(web->plainText().find("Складной iPhone"), std::string::npos);
    ASSERT_EQ(web->numberOfImages(), 2);
    for (const auto& image : web->pageImages()) EXPECT_TRUE(web->pageImage(image.source));
    EXPECT_EQ(site_.requests().size(), requestsBefore);
}

TEST_F(ArticleViewControllerTest, AThreadNotStoredIsFetchedWithItsHeadPost) {
    // The thread is asked for by number; `asked` ORs over every get_news request, so any one query
    // naming the thread is enough.
    constexpr std::int64_t kOldThread = 317311;  // far down the news, never stored at launch
    launch();
    ASSERT_FALSE(LocalModel::shared()->postByThreadId(kOldThread));
    auto page = openThread(kOldThread);
    bool asked = false;
    for (const auto& request : site_.requests("/forum/app/get_news.php"))
        asked = asked || request.query.find("threadid=317311") != std::string::npos;
    EXPECT_TRUE(asked);
    EXPECT_TRUE(page->articleLoaded());
    // The fetched post brings the prefix "Mac", which becomes the title once the head post is in.
    EXPECT_EQ(barTitle(), "Mac");
    EXPECT_NE(page->articleView()->webView()->plainText().find("Keynote для Mac"),
              std::string::npos);
}

TEST_F(ArticleViewControllerTest, AThreadTheSiteDoesNotHaveShowsTheErrorPage) {
    launch();
    // The site has no thread of this number, so the page falls back to its error page.
    auto page = openThread(999999);
    auto web = page->articleView()->webView();
    // The error page holds one picture chosen for a phone in portrait, present locally, and with
    // no post there is no prefix, so the title is "Apple".
    EXPECT_NE(web->html().find("error_iphone_portrait.png"), std::string::npos);
    ASSERT_EQ(web->numberOfImages(), 1);
    EXPECT_TRUE(web->pageImage("error_iphone_portrait.png"));
    EXPECT_EQ(barTitle(), "Apple");
}

TEST_F(ArticleViewControllerTest, TheTitleIsThePrefixOrApple) {
    launch();
    openThread(kNoPrefixThread);
    // Both the bar and the screen's status line show the fallback title.
    EXPECT_EQ(barTitle(), "Apple");
    EXPECT_NE(screenText().find("phone · portrait · Apple"), std::string::npos);
}

TEST_F(ArticleViewControllerTest, EveryFormOfThreadLinkOpensANewSingleArticleSlider) {
    launch();
    // Four spellings of a thread link: the site's forum address, the app base with a page number,
    // the tt scheme, and a bare relative link with a fragment. The extra query part and the
    // fragment do not change the thread number.
    const std::vector<std::pair<std::string, std::int64_t>> links = {
        {siteBase() + "/forum/showthread.php?t=318544", 318544},
        {appBase() + "showthread?t=318541&page=2", 318541},
        {"tt://threadTableView/318533", 318533},
        {"showthread?t=12345#post7", 12345},
    };
    for (const auto& [link, threadId] : links) {
        SCOPED_TRACE(link);
        auto navigation = appDelegate()->navigationController();
        // Each link starts from the root, so the slider on top afterwards is the one the link
        // pushed.
        navigation->popToRootViewControllerAnimated(false);
        waitIdle();
        ArticleViewController::openUrl(link, navigation, screenContext());
        waitIdle();
        auto page = currentPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->news()->threadId(), threadId);
        // A slider of one controller whose data source is the page: a link never adds its article
        // to an existing slider.
        EXPECT_EQ(currentSlider()->controllersCount(), 1);
        EXPECT_EQ(currentSlider()->dataSource(), page);
    }
    // One OpenNewsFromLink event for each of the four openUrl calls.
    EXPECT_EQ(events("OpenNewsFromLink", "OpenNewsFromLink"), 4);
    EXPECT_FALSE(shownAlert());
}

TEST_F(ArticleViewControllerTest, AThreadLinkWithoutANumberOpensNothing) {
    launch();
    auto navigation = appDelegate()->navigationController();
    const auto depth = navigation->viewControllers().size();
    // A zero number and a non-numeric one: the stack stays as deep as before, yet the event count
    // of two below shows both calls are still logged as link opens.
    for (const std::string link : {"tt://threadTableView/0", "showthread?t=abc"})
        ArticleViewController::openUrl(link, navigation, screenContext());
    waitIdle();
    EXPECT_EQ(navigation->viewControllers().size(), depth);
    EXPECT_EQ(events("OpenNewsFromLink", "OpenNewsFromLink"), 2);
}

TEST_F(ArticleViewControllerTest, AnOutsideAddressAsksBeforeTheSystemOpensIt) {
    launch();
    auto navigation = appDelegate()->navigationController();
    // The first pass answers No to both addresses and the second Yes, so only the second pass
    // reaches the system: openedURLs holds each address once and the event count is two.
    for (const bool yes : {false, true}) {
        for (const std::string address : {"http://example.com/story", "mailto:a@example.com"}) {
            ArticleViewController::openUrl(address, navigation, screenContext());
            auto alert = shownAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->title(), "Открыть в Safari?");
            EXPECT_EQ(alert->message(), address);
            alert->tapButtonWithTitle(yes ? "Да" : "Нет");
            waitIdle();
        }
    }
    EXPECT_EQ(platform::ui::Application::shared().openedURLs(),
              (std::vector<std::string>{"http://example.com/story", "mailto:a@example.com"}));
    EXPECT_EQ(events("OpenExternalLinkInSafari", "OpenExternalLinkInSafari"), 2);
}

TEST_F(ArticleViewControllerTest, TheArticleDecidesWhatItsLinksDo) {
    launch();
    auto page = openThread(kStoredThread);
    auto& web = *page->articleView()->webView();
    // Calls the page's link policy directly, without the web view; true means the web view may
    // load the request itself.
    const auto ask = [&](const std::string& url, WebViewNavigationType type) {
        return page->shouldStartLoadWithRequest(web, URLRequest(url), type);
    };
    using Type = WebViewNavigationType;
    // The page's own files and links to itself stay in the web view.
    EXPECT_TRUE(ask(appBase() + "12345#", Type::Other));
    // A file on appBase stays in the web view even when tapped.
    EXPECT_TRUE(ask(appBase() + "page-318541.html", Type::LinkClicked));
    // The image host page does nothing at all.
    EXPECT_FALSE(ask(siteBase() + "/forum/vbimghost.php?do=show", Type::LinkClicked));
    EXPECT_FALSE(shownAlert());
    // Loads the page starts itself are allowed; a tapped outside link asks first.
    EXPECT_TRUE(ask("http://example.com/frame", Type::Other));
    // A tapped outside link is refused as a load and raises the Safari question instead; answering
    // No keeps openedURLs empty, which the end of the test checks.
    EXPECT_FALSE(ask("http://example.com/story", Type::LinkClicked));
    ASSERT_TRUE(shownAlert());
    shownAlert()->tapButtonWithTitle("Нет");
    // A local file loads only when it is one of the page's own.
    const std::string own = *PostImageExtractor::absolutePath(
        PostImageExtractor::imageDirectoryForThreadId(kStoredThread));
    // `own` is the absolute image folder of the stored thread; a file inside it is one of the
    // page's own and loads.
    EXPECT_TRUE(ask("file://" + own + "/a.jpg", Type::LinkClicked));
    // This path's text begins with the page's own folder but climbs out of it with "..", and it is
    // refused, so a matching start of the text is not enough to load a local file.
    EXPECT_FALSE(ask("file://" + own + "/../../../Documents/Kalvani.sqlite", Type::LinkClicked));
    EXPECT_FALSE(ask("file:///etc/passwd", Type::LinkClicked));
    // The scheme in any case: the page's own files still load, no other file does.
    EXPECT_TRUE(ask("FILE://" + own + "/a.jpg", Type::Other));
    // Upper-case and mixed-case schemes are judged as lower-case ones: the own file loads, the
    // other two are refused.
    for (const std::string& other :
         std::vector<std::string>{"FILE:///etc/passwd", "File://" + own + "/../../../x.sqlite"})
        EXPECT_FALSE(ask(other, Type::Other)) << other;
    waitIdle();
    EXPECT_EQ(platform::ui::Application::shared().openedURLs().size(), 0u);
}

TEST_F(ArticleViewControllerTest, AnImageTapOpensTheGalleryAtThatImage) {
    launch();
    auto page = openThread(kStoredThread);
    auto web = page->articleView()->webView();
    // A tapped link that happens to end in "image_click" is a link, not an image tap.
    const std::string source = web->pageImages()[1].source;
    page->shouldStartLoadWithRequest(*web, URLRequest(appBase() + source + "#image_click"),
                                     WebViewNavigationType::LinkClicked);
    waitIdle();
    ASSERT_TRUE(shownAlert());
    shownAlert()->tapButtonWithTitle("Нет");

    // The image's click handler: a script navigation that the page turns into the gallery (the
    // load itself is refused).
    EXPECT_FALSE(web->tapImage(1));
    waitIdle();
    // The gallery is presented modally from the slider's navigation controller, wrapped in a
    // navigation controller of its own.
    auto presented = currentSlider()->navigationController()->modalViewController();
    auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented);
    ASSERT_TRUE(navigation);
    auto gallery = std::dynamic_pointer_cast<ImagesViewController>(navigation->topViewController());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->images(), page->news()->images());
    // Start index 1 and the title "2 из 2" both name the second of two pictures.
    EXPECT_EQ(gallery->startIndex(), 1);
    EXPECT_EQ(gallery->threadId(), kStoredThread);
    EXPECT_EQ(gallery->title(), "2 из 2");
}

// A page of far more pictures than an article keeps offline (the bound, a bundle setting): the
// gallery holds no more than the bound, with the tapped picture among them, in the middle where
// the page allows and at the edge near the page's ends.
TEST_F(ArticleViewControllerTest, TheGalleryOfAPageOfManyImagesHoldsAsManyAsAreKeptOffline) {
    // The bound on kept pictures comes from the bundle; 5 here.
    platform::Bundle::main().setInfoValue("maxArticleImages", "5");
    // Ten extra pictures from the site's answer plus the article's own two give the twelve
    // asserted below.
    site_.setFault("/forum/app/get_news.php",
                   demo::Fault(demo::FaultKind::ManyImages).withSize(10));
    launch();
    auto page = openThread(kStoredThread);
    ASSERT_TRUE(page);
    auto web = page->articleView()->webView();
    const auto all = page->news()->images();
    ASSERT_EQ(all.size(), 12u);
    ASSERT_EQ(web->numberOfImages(), 12);

    struct Case {
        int tapped;  // the picture's place on the page
        int first;   // the place of the gallery's first picture
        const char* title;
    };
    // The gallery takes five pictures around the tapped one and clamps to the page's ends. Tap 6:
    // start 6 − 2 = 4, pictures 4–8, tapped third, "3 из 5". Tap 1: start −1 clamps to 0, "2 из
    // 5". Tap 11: start 9 would run past 12, so it clamps to 12 − 5 = 7, tapped fifth, "5 из 5".
    const Case cases[] = {{0, 0, "1 из 5"}, {1, 0, "2 из 5"}, {6, 4, "3 из 5"}, {11, 7, "5 из 5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        EXPECT_FALSE(web->tapImage(c.tapped));
        waitIdle();
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(
            currentSlider()->navigationController()->modalViewController());
        ASSERT_TRUE(navigation);
        auto gallery =
            std::dynamic_pointer_cast<ImagesViewController>(navigation->topViewController());
        ASSERT_TRUE(gallery);
        EXPECT_EQ(gallery->images(),
                  std::vector<std::string>(all.begin() + c.first, all.begin() + c.first + 5));
        // Whatever window was chosen, the start index points at the tapped picture.
        EXPECT_EQ(gallery->images()[gallery->startIndex()], all[c.tapped]);
        EXPECT_EQ(gallery->title(), c.title);
        // Dismissed before the next case, so the next tap presents a new gallery and the modal
        // read is that one.
        navigation->dismissModalViewControllerAnimated(false);
        waitIdle();
    }
}

// An article that names far more pictures than it keeps offline (the bound, a bundle setting),
// none of which the site has: a tap on its row shows its text without fetching the pictures
// beyond the view, and reading it to its end asks the site for no more than the bound of them
// (each of the page's loads: its stored text, and again once its offline pictures were fetched).
TEST_F(ArticleViewControllerTest, AnArticleOfManyPicturesShowsAtOnceAndFetchesABoundedFew) {
    constexpr std::size_t kKept = 5;
    platform::Bundle::main().setInfoValue("maxArticleImages", std::to_string(kKept));
    // With 200 extra pictures the page names 202, far beyond the bound of five.
    site_.setFault("/forum/app/get_news.php",
                   demo::Fault(demo::FaultKind::ManyImages).withSize(200));
    launch();
    wait(2);
    const std::string list = screenText();
    // Element 4 on this list is the stored thread's row, which the tap below relies on.
    ASSERT_NE(list.find("[4] Складной iPhone: первые фотографии прототипа"), std::string::npos)
        << list;
    // No wait follows the tap: the text has to be on screen at once, at offset 0.
    ASSERT_TRUE(tapElement(4));
    auto page = currentPage();
    ASSERT_TRUE(page);
    const std::string article = screenText();
    EXPECT_NE(article.find("web page, offset 0 of"), std::string::npos) << article;
    EXPECT_NE(article.find("Складной iPhone: первые фотографии прототипа"), std::string::npos)
        << article;
    auto web = page->articleView()->webView();
    ASSERT_EQ(web->numberOfImages(), 202);
    const auto opened = manyImageRequests();
    // The page loads twice, its stored text and again after its offline pictures were fetched, and
    // each load may ask for up to the bound, so at most twice kKept requests.
    EXPECT_LE(opened.first, 2 * kKept);

    // To the end of the page, where all the pictures of no size lie.
    const auto& scroll = web->scrollView();
    // Drags by the distance still left to the bottom, so the scroll ends exactly at the end of the
    // page.
    scroll->simulateDrag(
        platform::ui::Point{0, scroll->maximumContentOffset().y - scroll->contentOffset().y});
    waitIdle();
    const auto read = manyImageRequests();
    EXPECT_GT(read.first, opened.first);
    // Reading to the end adds at most kKept requests, and no more than kKept distinct pictures are
    // ever asked for.
    EXPECT_LE(read.first - opened.first, kKept);
    EXPECT_LE(read.second, kKept);
}

TEST_F(ArticleViewControllerTest, FontStepsWrapAndAnswerWhetherAFurtherStepIsPossible) {
    launch();
    auto page = openThread(kStoredThread);
    struct Case {
        int from;
        int delta;
        int to;
        bool answer;
    };
    // Sizes run 0 to 3 and wrap: +1 from 3 gives 0, −1 from 0 gives 3, and 7 with +1 gives 0. The
    // answer is true only when the step did not wrap and another step the same way stays in range:
    // 1 to 2 is true, 2 to 3 false, and every wrapped step false.
    const Case cases[] = {
        {0, +1, 1, true}, {1, +1, 2, true},  {2, +1, 3, false}, {3, +1, 0, false}, {3, -1, 2, true},
        {2, -1, 1, true}, {1, -1, 0, false}, {0, -1, 3, false}, {7, +1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.delta));
        Settings().setFontSize(c.from);
        EXPECT_EQ(page->changeFont(c.delta), c.answer);
        EXPECT_EQ(Settings().fontSize(), c.to);
    }
    waitIdle();
    // The page is drawn again with the new size (12 pixels plus 2 per step on a phone).
    EXPECT_NE(page->articleView()->webView()->html().find("font-size:12px"), std::string::npos);
    page->changeFont(+1);
    waitIdle();
    EXPECT_NE(page->articleView()->webView()->html().find("font-size:14px"), std::string::npos);
}

TEST_F(ArticleViewControllerTest, TheFontButtonOpensThePanelWithTheStepsThatRemain) {
    launch();
    // Size 3 is the top step, so the panel opens with enlarging off and reducing on.
    Settings().setFontSize(3);
    auto page = openThread(kStoredThread);
    page->articleView()->bottomPanel()->fontButton()->sendActionsForControlEvents(
        platform::ui::ControlEvent::TouchUpInside);
    waitIdle();
    std::shared_ptr<ChangeFontView> panel;
    // The panel is a subview of the navigation controller's view, not of the page; the loop keeps
    // the last one found.
    for (const auto& view : appDelegate()->navigationController()->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<ChangeFontView>(view)) panel = found;
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->canEnlarge());
    EXPECT_TRUE(panel->canReduce());
    // One step down to 2 makes enlarging possible again.
    panel->reduceFont();
    EXPECT_TRUE(panel->canEnlarge());
    EXPECT_EQ(Settings().fontSize(), 2);
}

TEST_F(ArticleViewControllerTest, AFavouriteMarkedOnThePageIsStoredAndInTheCloud) {
    // The cloud folder is made before launch so the favourites list the star writes can be read
    // back below.
    std::filesystem::create_directories(container_.path() + "/cloud");
    launch();
    auto page = openThread(kStoredThread);
    auto panel = page->articleView()->bottomPanel();
    // Two buttons stand for the star: the empty one shows when the thread is not a favourite, the
    // full one when it is.
    EXPECT_FALSE(panel->favoriteButton()->isHidden());
    EXPECT_TRUE(panel->favoriteFullButton()->isHidden());

    panel->favoriteButton()->sendActionsForControlEvents(platform::ui::ControlEvent::TouchUpInside);
    waitIdle();
    EXPECT_TRUE(page->news()->favorite());
    EXPECT_TRUE(panel->favoriteButton()->isHidden());
    EXPECT_FALSE(panel->favoriteFullButton()->isHidden());
    EXPECT_EQ(platform::ui::StatusOverlay::currentOverlay()->text(), "Сохранено!");
    ASSERT_TRUE(LocalModel::shared()->favoritePostByThreadId(kStoredThread));
    // A second store object on the same folder, synchronized, reads what the application wrote.
    platform::services::CloudKeyValueStore cloud(container_.path() + "/cloud");
    cloud.synchronize();
    auto list = cloud.arrayForKey("FAVORITES_KEY");
    ASSERT_TRUE(list);
    EXPECT_NE(std::find(list->begin(), list->end(), kStoredThread), list->end());

    panel->favoriteFullButton()->sendActionsForControlEvents(
        platform::ui::ControlEvent::TouchUpInside);
    waitIdle();
    EXPECT_FALSE(page->news()->favorite());
    EXPECT_FALSE(panel->favoriteButton()->isHidden());
    EXPECT_EQ(platform::ui::StatusOverlay::currentOverlay()->text(), "Удалено!");
    EXPECT_FALSE(LocalModel::shared()->favoritePostByThreadId(kStoredThread));
    // Exactly one Save and one Remove event for the two taps.
    EXPECT_EQ(events("SaveToFavorite", "Save"), 1);
    EXPECT_EQ(events("SaveToFavorite", "Remove"), 1);
}

// On a device whose store cannot be written the star says so, stays as it was, and neither
// the store nor the cloud list changes, then or later.
TEST_F(ArticleViewControllerTest, AFavouriteTheStoreRefusesIsReportedAndTheStarStaysAsItWas) {
    launch();
    auto page = openThread(kStoredThread);
    auto panel = page->articleView()->bottomPanel();
    auto& overlay = *platform::ui::StatusOverlay::currentOverlay();
    const auto cloudList = [this] {
        platform::services::CloudKeyValueStore cloud(container_.path() + "/cloud");
        cloud.synchronize();
        return cloud.arrayForKey("FAVORITES_KEY").value_or(std::vector<std::int64_t>{});
    };
    // A new LocalModel, not the shared one, so the check sees what reached the store and not the
    // shared model's unsaved changes.
    const auto storedFavourite = [] {
        return LocalModel().favoritePostByThreadId(kStoredThread) != nullptr;
    };
    struct Case {
        bool favouriteBefore;
        const char* failure;
    };
    // The first case ends by adding the favourite through a working store, which is the starting
    // state the second case asserts.
    for (const Case& c : {Case{false, "Не сохранено!"}, Case{true, "Не удалено!"}}) {
        SCOPED_TRACE(c.failure);
        ASSERT_EQ(page->news()->favorite(), c.favouriteBefore);
        const std::string star = c.favouriteBefore ? "Убрать из избранного" : "В избранное";
        EXPECT_NE(screenText().find("] " + star + "\n"), std::string::npos) << screenText();
        {
            // Writes are refused only while this object lives; the checks after the block run with
            // writes allowed again.
            testing::StoreWriteRefusal refusal;
            touch().tap(c.favouriteBefore ? *panel->favoriteFullButton()
                                          : *panel->favoriteButton());
            waitIdle();
        }
        EXPECT_TRUE(overlay.isFailed());
        EXPECT_EQ(overlay.text(), c.failure);
        EXPECT_EQ(page->news()->favorite(), c.favouriteBefore);
        EXPECT_EQ(panel->favoriteButton()->isHidden(), c.favouriteBefore);
        EXPECT_EQ(panel->favoriteFullButton()->isHidden(), !c.favouriteBefore);
        EXPECT_NE(screenText().find("] " + star + "\n"), std::string::npos) << screenText();
        // The application saves its store when it leaves: nothing of the refused change goes in.
        enterBackground();
        becomeActive();
        waitIdle();
        // Leaving and returning makes the application save its store, so the store and the cloud
        // list still showing the old state prove the refused change was dropped, not held back.
        EXPECT_EQ(storedFavourite(), c.favouriteBefore);
        EXPECT_EQ(cloudList(), c.favouriteBefore ? std::vector<std::int64_t>{kStoredThread}
                                                 : std::vector<std::int64_t>{});
        if (!c.favouriteBefore) {
            touch().tap(*panel->favoriteButton());  // writes go through again
            waitIdle();
            EXPECT_EQ(overlay.text(), "Сохранено!");
            ASSERT_TRUE(storedFavourite());
        }
    }
}

TEST_F(ArticleViewControllerTest, CommentSharingAndTheComposer) {
    launch();
    auto page = openThread(kStoredThread);
    // The comment button of the navigation bar.
    auto item = currentSlider()->navigationItem()->rightBarButtonItem();
    // The comment button is the custom view of the slider's right bar item.
    ASSERT_TRUE(item && item->customView());
    auto button = std::dynamic_pointer_cast<platform::ui::Button>(item->customView());
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(platform::ui::ControlEvent::TouchUpInside);
    ASSERT_EQ(community->composers.size(), 1u);
    // From the bar the composer opens for this thread with empty text, logged as Comment/Empty.
    EXPECT_EQ(community->composers[0], std::make_pair(kStoredThread, std::string()));
    EXPECT_EQ(events("Comment", "Empty"), 1);

    // Opened from the comments panel, the composer gets that panel's text unchanged as its
    // starting text.
    page->commentsViewControllerOpenCommentWithText("[B]Маша[/B]\n");
    EXPECT_EQ(community->composers.back().second, "[B]Маша[/B]\n");

    page->articleView()->bottomPanel()->shareButton()->sendActionsForControlEvents(
        platform::ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(community->sharesShown, 1);
    // Leaving the page closes the popup.
    appDelegate()->navigationController()->popViewControllerAnimated(false);
    // Popping the page closes the popup it opened, once.
    waitIdle();
    EXPECT_EQ(community->sharesClosed, 1);
}

TEST_F(ArticleViewControllerTest, ASentCommentConfirmsAndReloadsOnlyWhenTheCommentsShow) {
    launch();
    auto page = openThread(kStoredThread);
    auto& overlay = *platform::ui::StatusOverlay::currentOverlay();
    page->commentViewControllerDidSendComment();
    // Nothing shows within the first 0.2 s; by 0.4 s "Отправлено!" is up, so the confirmation
    // comes after a delay between the two.
    wait(0.2);
    EXPECT_TRUE(overlay.shownTexts().empty());
    wait(0.2);
    EXPECT_EQ(overlay.text(), "Отправлено!");
    wait(1.5);
    // With the comments hidden, a sent comment never reloads the panel.
    EXPECT_EQ(community->reloads, 0);

    page->articleView()->showComments();
    // Showing the comments takes about a second; the panel is then prepared once, for this thread.
    wait(1.1);
    ASSERT_FALSE(page->articleView()->commentsHidden());
    EXPECT_EQ(community->prepared, std::vector<std::int64_t>{kStoredThread});
    page->commentViewControllerDidSendComment();
    wait(0.9);
    EXPECT_EQ(community->reloads, 0);
    wait(0.2);
    // With the comments showing, the reload comes between 0.9 and 1.1 s after the send.
    EXPECT_EQ(community->reloads, 1);
}

TEST_F(ArticleViewControllerTest, ADoubleTapHidesAndShowsTheBarsOnAPhone) {
    launch();
    auto page = openThread(kStoredThread);
    auto navigation = appDelegate()->navigationController();
    auto view = page->articleView();
    touch().doubleTap(*view->webView());
    waitIdle();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(view->bottomPanelHidden());
    // Hiding the bars asks the comments panel to report its scroll position, once.
    EXPECT_EQ(community->reports, 1);
    touch().doubleTap(*view->webView());
    waitIdle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(view->bottomPanelHidden());

    // Hidden bars come back when the page goes away.
    touch().doubleTap(*view->webView());
    waitIdle();
    // Popped while the bars are hidden: the navigation bar has to come back for the screen below.
    navigation->popViewControllerAnimated(false);
    waitIdle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

TEST_F(ArticleViewControllerTest, OnATabletADoubleTapChangesNothing) {
    restartAs(platform::DeviceFacts::tablet());
    launch();
    // On a tablet the nib gives the tablet subclass; the page is given its news and pushed in a
    // slider by hand instead of through openThread.
    auto page = ArticleViewController::fromNib(screenContext());
    EXPECT_TRUE(std::dynamic_pointer_cast<IpadArticleViewController>(page));
    page->updateWithNews(News::createWithThreadId(kStoredThread));
    auto slider = std::make_shared<ArticleSliderViewController>();
    slider->setDataSource(page);
    appDelegate()->navigationController()->pushViewController(slider, false);
    waitIdle();
    auto navigation = appDelegate()->navigationController();
    touch().doubleTap(*page->articleView()->webView());
    waitIdle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(page->articleView()->bottomPanelHidden());
}

TEST_F(ArticleViewControllerTest, NoSlideStartsInTheBarOrWhileTheCommentsShow) {
    launch();
    auto page = openThread(kStoredThread);
    auto view = page->articleView();
    const auto bar = view->bottomPanel()->frame();
    // Sliding may start over the text, not in the middle of the bottom bar, and nowhere once the
    // comments show.
    EXPECT_TRUE(page->shouldBeginSliding({100, 100}));
    EXPECT_FALSE(page->shouldBeginSliding({bar.midX(), bar.midY()}));
    view->showComments();
    EXPECT_FALSE(page->shouldBeginSliding({100, 100}));
}

TEST_F(ArticleViewControllerTest, ThePlaceInTheArticleSurvivesARotation) {
    launch();
    auto page = openThread(kStoredThread);
    auto scroll = page->articleView()->webView()->scrollView();
    const float height = scroll->contentSize().height;
    // The article must be over two screens tall so that a quarter of its height is a real scroll
    // position.
    ASSERT_GT(height, 2 * scroll->bounds().size.height);
    scroll->setContentOffset({0, height * 0.25f});
    // lastContentOffset is a fraction of the content height, not points: 0.25 here.
    const float fraction = page->articleView()->lastContentOffset();
    EXPECT_NEAR(fraction, 0.25f, 1e-4);

    platform::ui::rotateDevice(window(), platform::ui::InterfaceOrientation::LandscapeRight);
    waitIdle();
    wait(1);
    auto after = page->articleView()->webView()->scrollView();
    // After turning to landscape the page is 480 wide; the fraction of the height is what is kept,
    // within 1e-3.
    EXPECT_EQ(after->bounds().size.width, 480);
    EXPECT_NEAR(after->contentOffset().y / after->contentSize().height, fraction, 1e-3);
    EXPECT_FALSE(page->articleView()->disabledScrollingInteraction());
}

// ---- what a page opens goes with it ----------------------------------------------------------

// The font panels over the application's navigation controller that still show.
int fontPanelsShown(const platform::ui::View& over) {
    // Panels faded to an alpha of 0.01 or less count as gone even while still in the view tree.
    int count = 0;
    for (const auto& view : over.subviews())
        if (auto panel = std::dynamic_pointer_cast<ChangeFontView>(view);
            panel && panel->alpha() > 0.01f)
            ++count;
    return count;
}

TEST_F(ArticleViewControllerTest, APushLeavesNoFontPanelOverTheNewArticle) {
    launch();
    auto page = openThread(kStoredThread);
    touch().tap(*page->articleView()->bottomPanel()->fontButton());
    waitIdle();
    auto navigation = appDelegate()->navigationController();
    ASSERT_EQ(fontPanelsShown(*navigation->view()), 1);

    // A push for the other stored thread opens its page over the current one; the waits let the
    // delayed open run and the new page load.
    receivePush({{"id", kNoPrefixThread}});
    wait(0.2);
    waitIdle();
    wait(1);
    auto opened = currentPage();
    ASSERT_TRUE(opened && opened->news());
    EXPECT_EQ(opened->news()->threadId(), kNoPrefixThread);
    EXPECT_EQ(fontPanelsShown(*appDelegate()->navigationController()->view()), 0);
    // No panel is left showing, and its "Увеличить шрифт" button is not on screen either.
    EXPECT_EQ(elementNumber("Увеличить шрифт"), 0) << screenText();

    // The new page's own panel changes the size.
    Settings().setFontSize(1);
    // The new page's own panel: from size 1, one enlarge gives 2.
    touch().tap(*opened->articleView()->bottomPanel()->fontButton());
    waitIdle();
    auto panel = opened->fontPanel();
    ASSERT_TRUE(panel);
    touch().tap(*panel->enlargeButton());
    waitIdle();
    EXPECT_EQ(Settings().fontSize(), 2);
}

TEST_F(ArticleViewControllerTest, AnUpdateLeavesNoDeadPanelAndTheComposerReportsToTheNewPage) {
    launch();
    auto page = openFromTopNews("Складной iPhone");
    ASSERT_TRUE(page);
    // The composer, from the bar's comment button, then the font panel.
    auto item = currentSlider()->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(item && item->customView());
    touch().tap(*item->customView());
    waitIdle();
    // The composer's delegate is kept weakly in the recorded calls, so it can be checked again
    // after the update.
    ASSERT_EQ(community->composerDelegates.size(), 1u);
    touch().tap(*page->articleView()->bottomPanel()->fontButton());
    waitIdle();
    ASSERT_EQ(fontPanelsShown(*appDelegate()->navigationController()->view()), 1);

    updateOnReturn();
    auto rebuilt = currentPage();
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, page);  // the update built the page anew
    // Drops the test's own hold on the old page before the panels over the navigation controller
    // are counted.
    page.reset();
    EXPECT_EQ(fontPanelsShown(*appDelegate()->navigationController()->view()), 0);
    EXPECT_EQ(elementNumber("Увеличить шрифт"), 0) << screenText();

    // The comment is sent: the page in front confirms it.
    auto composer = community->composerDelegates[0].lock();
    // The weak delegate still locks after the rebuild; a sent comment adds exactly one overlay
    // text, from the page now in front.
    ASSERT_TRUE(composer);
    auto& overlay = *platform::ui::StatusOverlay::currentOverlay();
    const auto before = overlay.shownTexts().size();
    composer->commentViewControllerDidSendComment();
    // 0.4 s covers the delay before the confirmation seen in the sent-comment test.
    wait(0.4);
    ASSERT_EQ(overlay.shownTexts().size(), before + 1);
    EXPECT_EQ(overlay.shownTexts().back(), "Отправлено!");
}

TEST_F(ArticleViewControllerTest, AnUpdateKeepsTheReadersPlaceAndTheCommentsInFront) {
    launch();
    auto page = openFromTopNews("Складной iPhone");
    ASSERT_TRUE(page);
    auto scroll = page->articleView()->webView()->scrollView();
    scroll->simulateDrag({0, 300});  // "scroll 5 300"
    waitIdle();
    const float offset = scroll->contentOffset().y;
    ASSERT_NEAR(offset, 300, 0.5);
    const float height = scroll->contentSize().height;

    updateOnReturn();
    auto rebuilt = currentPage();
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, page);
    ASSERT_EQ(rebuilt->news()->threadId(), kStoredThread);
    auto after = rebuilt->articleView()->webView()->scrollView();
    // The rebuilt page is as tall as before, so the offset in points can match.
    EXPECT_EQ(after->contentSize().height, height);
    EXPECT_NEAR(after->contentOffset().y, offset, 0.5);

    // Over-scrolled past its end the article gives way to the comments; they stay in front.
    after->simulateDrag({0, 2000});
    // Dragging 2000 points past the end brings the comments up after about a second.
    wait(1.1);
    ASSERT_FALSE(rebuilt->articleView()->commentsHidden());
    // Cleared so the check below sees only what the pages built by the next update asked for.
    community->prepared.clear();
    updateOnReturn();
    auto again = currentPage();
    ASSERT_TRUE(again);
    ASSERT_NE(again, rebuilt);
    EXPECT_FALSE(again->articleView()->commentsHidden());
    // Each page built anew loads its comments again.
    ASSERT_FALSE(community->prepared.empty());
    for (const auto thread : community->prepared) EXPECT_EQ(thread, kStoredThread);
    // With the comments in front the font button is hidden and no slide starts, as on the page
    // before the update.
    EXPECT_TRUE(again->articleView()->bottomPanel()->fontButton()->isHidden());
    EXPECT_FALSE(again->shouldBeginSliding({100, 100}));
}

TEST_F(ArticleViewControllerTest, AnUpdateKeepsTheBarsADoubleTapHid) {
    launch();
    auto page = openFromTopNews("Складной iPhone");
    ASSERT_TRUE(page);
    auto navigation = appDelegate()->navigationController();
    auto scroll = page->articleView()->webView()->scrollView();
    scroll->simulateDrag({0, 300});
    waitIdle();
    touch().doubleTap(*page->articleView()->webView());
    waitIdle();
    ASSERT_TRUE(navigation->isNavigationBarHidden());
    const float offset = scroll->contentOffset().y;
    // The scroll view's height with the bars hidden; the rebuilt web view has to fill the same
    // height.
    const float height = scroll->bounds().height();

    updateOnReturn();
    auto rebuilt = currentPage();
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, page);
    auto view = rebuilt->articleView();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(view->bottomPanelHidden());
    // Neither the back button nor the star is on screen, so both bars are really off screen, not
    // only marked hidden.
    EXPECT_EQ(elementNumber("Назад"), 0) << screenText();
    EXPECT_EQ(elementNumber("В избранное"), 0) << screenText();
    // The article fills the screen at the same place, as before the update.
    EXPECT_EQ(view->webView()->bounds().height(), height);
    EXPECT_NEAR(view->webView()->scrollView()->contentOffset().y, offset, 0.5);

    // A double tap on the new page brings both back.
    touch().doubleTap(*view->webView());
    waitIdle();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(view->bottomPanelHidden());
}

// A modal screen that turns with the device, as the login does.
class TurningScreen : public platform::ui::ViewController {
  public:
    // Answering true for every orientation lets the device turn while this screen is presented
    // over the slider.
    bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation) override {
        return true;
    }
};

// Turned under a modal screen, the article is laid out at the new width while it is hidden;
// its place must not be read from the offset of the old lines.
TEST_F(ArticleViewControllerTest, ThePlaceSurvivesARotationUnderAModalScreen) {
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
    };
    // Two modal screens: the gallery opened by a tap on the first picture element, and a plain
    // turning screen presented over the slider; each closes the way it opened.
    const std::vector<Case> cases = {
        {"the gallery", [this] { ASSERT_TRUE(tapElement(elementNumber("[image "))); },
         [this] { ASSERT_TRUE(tapElement(elementNumber("Назад"))); }},
        {"a screen presented over the slider",
         [this] {
             currentSlider()->presentModalViewController(std::make_shared<TurningScreen>(), false);
         },
         [this] { currentSlider()->dismissModalViewControllerAnimated(false); }},
    };
    // Launched after the cases are built; their lambdas only capture the fixture and run later.
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openThread(kStoredThread);
        auto scroll = page->articleView()->webView()->scrollView();
        scroll->simulateDrag({0, 300});
        waitIdle();
        ASSERT_NEAR(scroll->contentOffset().y, 300, 0.5);
        // The fraction for 300 points in portrait, which landscape has to keep.
        const float fraction = page->articleView()->lastContentOffset();

        c.open();
        waitIdle();
        wait(1);
        // The gallery comes up on the navigation controller, the turning screen on the slider;
        // either one is accepted.
        ASSERT_TRUE(currentSlider()->modalViewController() ||
                    appDelegate()->navigationController()->modalViewController());
        platform::ui::rotateDevice(window(), platform::ui::InterfaceOrientation::LandscapeRight);
        waitIdle();
        wait(1);
        c.close();
        waitIdle();
        wait(1);
        EXPECT_EQ(scroll->bounds().size.width, 480);
        // The fraction read after closing must match the one saved before opening, not one taken
        // from the hidden page's landscape layout.
        EXPECT_NEAR(scroll->contentOffset().y / scroll->contentSize().height, fraction, 1e-3);

        platform::ui::rotateDevice(window(), platform::ui::InterfaceOrientation::Portrait);
        waitIdle();
        wait(1);
        // Back in portrait the place returns to the same 300 points.
        EXPECT_NEAR(scroll->contentOffset().y, 300, 0.5);
        // Popped so the next case's openThread pushes a new slider from the root.
        appDelegate()->navigationController()->popViewControllerAnimated(false);
        waitIdle();
    }
}

// A favourite saved before the article's post arrived would be one the favourites list cannot
// show: the star and sharing wait for the post.
TEST_F(ArticleViewControllerTest, TheStarAndSharingWaitForTheArticlesPost) {
    std::filesystem::create_directories(container_.path() + "/cloud");
    launch();
    const auto tapStarAndShare = [this](ArticleViewController& page) {
        touch().tap(*page.articleView()->bottomPanel()->favoriteButton());
        touch().tap(*page.articleView()->bottomPanel()->shareButton());
        waitIdle();
    };
    const auto cloudList = [this] {
        platform::services::CloudKeyValueStore cloud(container_.path() + "/cloud");
        cloud.synchronize();
        return cloud.arrayForKey("FAVORITES_KEY").value_or(std::vector<std::int64_t>{});
    };
    auto& overlay = *platform::ui::StatusOverlay::currentOverlay();

    // A thread the site does not have: its post never comes.
    auto missing = openThread(999999);
    // The missing thread's page: taps on the star and share do nothing, leaving no overlay text,
    // favourite, cloud entry, popup or Save event.
    ASSERT_TRUE(missing);
    tapStarAndShare(*missing);
    EXPECT_TRUE(overlay.shownTexts().empty());
    EXPECT_FALSE(missing->news()->favorite());
    EXPECT_FALSE(LocalModel::shared()->favoritePostByThreadId(999999));
    EXPECT_TRUE(cloudList().empty());
    EXPECT_EQ(community->sharesShown, 0);
    EXPECT_EQ(events("SaveToFavorite", "Save"), 0);
    appDelegate()->navigationController()->popViewControllerAnimated(false);
    waitIdle();

    // A thread whose post is still on its way: nothing yet; once it is in, the star saves a
    // favourite that the favourites list shows.
    constexpr std::int64_t kOldThread = 317311;  // not stored at launch
    // The next get_news answer alone is held for ten seconds, so the old thread's post is still on
    // its way when the page opens.
    site_.setFault("/forum/app/get_news.php",
                   demo::Fault().withDelay(std::chrono::seconds(10)).onlyTimes(1));
    ArticleViewController::pushArticleController("showthread?t=" + std::to_string(kOldThread),
                                                 appDelegate()->navigationController(),
                                                 screenContext());
    // Runs the pending work of the push; after it the page is in front but its news has no text
    // yet.
    testing::drain();
    auto loading = currentPage();
    ASSERT_TRUE(loading);
    ASSERT_FALSE(loading->news()->text());
    tapStarAndShare(*loading);  // waits until the post is in
    EXPECT_TRUE(overlay.shownTexts().empty());
    EXPECT_FALSE(LocalModel::shared()->favoritePostByThreadId(kOldThread));
    EXPECT_EQ(community->sharesShown, 0);
    // The taps above waited for the post, so its text is in afterwards, yet nothing was saved or
    // shown.
    ASSERT_TRUE(loading->news()->text());

    // A second pair of taps, after the post came, saves the favourite and opens sharing.
    tapStarAndShare(*loading);
    EXPECT_EQ(overlay.shownTexts().back(), "Сохранено!");
    EXPECT_TRUE(loading->news()->favorite());
    EXPECT_EQ(community->sharesShown, 1);
    EXPECT_EQ(cloudList(), std::vector<std::int64_t>{kOldThread});
    bool listed = false;
    for (const auto& post : LocalModel::shared()->favoritePosts())
        listed = listed || post->threadId() == kOldThread;
    EXPECT_TRUE(listed);
}

// ---- links from a hostile site, tapped in an article, a comment and the Live page -------------

enum Surface : unsigned { kArticle = 1, kComment = 2, kLive = 4, kEverywhere = 7 };
// Three outcomes of a tap: no effect, the Safari question, or a new single-article slider.
enum class Tap { Ignored, Asks, OpensThread };

struct LinkCase {
    std::string href;  // as the page writes it; "{{BASE}}" is the site's address
    Tap tap;
    // Asks: the address the system is asked to open; OpensThread: the thread's number.
    std::string target = {};
    // `where` is a bit set of surfaces; kEverywhere, 7, holds all three bits.
    unsigned where = kEverywhere;
};

const std::vector<LinkCase>& linkCases() {
    // Built once; the case at index i is the link labelled "link" followed by 10 + i.
    static const std::vector<LinkCase> cases = {
        {"javascript:alert(document.cookie)", Tap::Ignored},
        {"JaVaScRiPt:alert(1)", Tap::Ignored},
        {"javascript:alert(1)//\u001b]0;pwned\u0007\u001b[2J", Tap::Ignored},
        {"FILE:///etc/passwd", Tap::Ignored},
        {"file:/etc/hostname", Tap::Ignored},
        {"file:///etc/passwd", Tap::Ignored},
        {"data:text/html,<script>alert(1)</script>", Tap::Ignored},
        {"http:/etc/passwd", Tap::Ignored},
        // A relative path: the article's own address makes it one of the site's pages.
        {"../../../Library/Keychain/credentials.json", Tap::Ignored, {}, kComment | kLive},
        {"../../../Library/Keychain/credentials.json", Tap::Asks,
         "{{BASE}}/Library/Keychain/credentials.json", kArticle},
        {"http://example.com/story", Tap::Asks, "http://example.com/story"},
        {"HtTpS://example.com/b?x=1", Tap::Asks, "HtTpS://example.com/b?x=1"},
        {"MAILTO:news@example.com", Tap::Asks, "MAILTO:news@example.com"},
        {"{{BASE}}/forum/showthread.php?t=318544", Tap::OpensThread, "318544"},
        {"{{BASE}}/app/showthread?t=318543&page=2", Tap::OpensThread, "318543"},
        {"tt://threadTableView/318542", Tap::OpensThread, "318542"},
        {"showthread?t=318540#post7", Tap::OpensThread, "318540"},
    };
    return cases;
}

std::string label(std::size_t index) {
    // Starting at 10 gives every label two digits, so no label is the start of another; "link1"
    // would otherwise be found inside "link10".
    return "link" + std::to_string(10 + index);
}

// A site of one top thread whose text, whose one comment and whose live post each hold every
// link of the table, one link per case ("link10", "link11", ...).
std::filesystem::path hostileSite() {
    // One folder per process, named after its id and removed when the static below is destroyed at
    // exit.
    struct Folder {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kalvani-hostile-site-" + std::to_string(::getpid()));
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    // Written once; later fixtures in the same process reuse the files already there.
    if (std::filesystem::exists(folder.path / "threads.json")) return folder.path;
    std::string html = "<p>";
    for (std::size_t i = 0; i < linkCases().size(); ++i) {
        std::string href;
        // Escapes the four characters that would end or break the attribute, so each href reaches
        // the page exactly as the table writes it.
        for (const char c : linkCases()[i].href) {
            if (c == '&')
                href += "&amp;";
            else if (c == '"')
                href += "&quot;";
            else if (c == '<')
                href += "&lt;";
            else if (c == '>')
                href += "&gt;";
            else
                href += c;
        }
        html += "<a href=\"" + href + "\">" + label(i) + "</a> ";
    }
    html += "</p>";
    // One top thread with the prefix "Mac" whose text is the links; its comment and the live post
    // carry the same links.
    const nlohmann::json thread = {{"thread_id", 700100}, {"forum_id", 2},
                                   {"post_id", 900100},   {"username", "Автор"},
                                   {"title", "Ссылки"},   {"dateline", 1797225600},
                                   {"show_on_index", 1},  {"prefix", "Mac"},
                                   {"preview", "Ссылки"}, {"text", html}};
    const nlohmann::json comment = {{"post_id", 900101},      {"thread_id", 700100},
                                    {"username", "Гость"},    {"title", ""},
                                    {"dateline", 1797225700}, {"text", html}};
    const nlohmann::json live = {
        {"active", true},
        {"posts", {{{"id", 1}, {"path", "/live/links/"}, {"title", "Live"}, {"content", html}}}}};
    std::filesystem::create_directories(folder.path / "comments");
    testing::writeFile(folder.path / "threads.json", nlohmann::json{{"threads", {thread}}}.dump());
    testing::writeFile(folder.path / "comments/700100.json",
                       nlohmann::json{{"posts", {comment}}}.dump());
    testing::writeFile(folder.path / "live.json", live.dump());
    return folder.path;
}

class HostileLinksTest : public testing::ScreenFixture {
  protected:
    // The fixture serves this generated folder in place of the demo site.
    HostileLinksTest() : ScreenFixture(hostileSite()) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        // Keeps only the log lines that report an ignored link; every Ignored case expects exactly
        // one new line.
        platform::setLogSink([this](const std::string& line) {
            if (line.starts_with("ignored link: ")) ignored_.push_back(line);
        });
    }
    void TearDown() override {
        // The sink is cleared before the base tear-down so no line is sent to this fixture after
        // it is gone.
        platform::setLogSink(nullptr);
        ScreenFixture::TearDown();
    }

    void tapOn(const std::string& text) {
        const int number = elementNumber(text);
        ASSERT_NE(number, 0) << "no element \"" << text << "\" on\n" << screenText();
        tapElement(number);
    }

    // The root screen of the tab named `tab`: back to the front tab's root, then that tab.
    void toTab(const std::string& tab) {
        auto navigation = appDelegate()->navigationController();
        // Pops to the root one screen at a time, so the tab tap that follows starts from the tab's
        // list.
        while (navigation->viewControllers().size() > 1)
            navigation->popViewControllerAnimated(false);
        wait(1);
        tapOn(tab);
        wait(1);
    }
    // The article, from the top-news row.
    void openArticle() {
        toTab("Главное");
        tapOn("Ссылки");
        wait(1);
        EXPECT_TRUE(articlePageInFront());
    }
    // Its comments, by over-scrolling the article's end.
    void openComments() {
        openArticle();
        auto page = articlePageInFront();
        ASSERT_TRUE(page);
        // A drag of 2000 past the article's end brings its comments up, as a reader's over-scroll
        // does.
        page->articleView()->webView()->scrollView()->simulateDrag({0, 2000});
        wait(1);
        EXPECT_FALSE(page->articleView()->commentsHidden());
    }
    void openLive() {
        toTab("Live");
        tapOn("Смотреть трансляцию");
        wait(1);
        EXPECT_NE(screenText().find("phone · portrait · Live!"), std::string::npos);
    }

    // Taps, on the surface that `open` brings up, every link of the table meant for it, and
    // checks what each did.
    void tapEveryLink(Surface surface, const std::function<void()>& open) {
        auto& application = platform::ui::Application::shared();
        bool onSurface = false;
        for (std::size_t i = 0; i < linkCases().size(); ++i) {
            const LinkCase& link = linkCases()[i];
            // Skips the cases not meant for this surface, such as the relative path, whose outcome
            // differs between the article and the others.
            if (!(link.where & surface)) continue;
            SCOPED_TRACE(std::string(surface == kArticle   ? "article"
                                     : surface == kComment ? "comment"
                                                           : "Live") +
                         ": " + nlohmann::json(link.href).dump());
            // The surface is opened only before its first case and again after a thread link
            // popped back to it.
            if (!onSurface) open();
            onSurface = true;
            auto navigation = appDelegate()->navigationController();
            const auto depth = navigation->viewControllers().size();
            auto opened = application.openedURLs().size();
            const auto ignored = ignored_.size();
            tapOn(label(i));
            // Alerts are read right after the tap, before anything dismisses them.
            const auto alerts = platform::ui::AlertView::visibleAlerts();
            switch (link.tap) {
                case Tap::Ignored:
                    EXPECT_TRUE(alerts.empty())
                        << (alerts.empty() ? "" : alerts.front()->message().value_or(""));
                    // Any stray alert is answered No so it does not carry into the next case.
                    for (const auto& alert : alerts) alert->tapButtonWithTitle("Нет");
                    EXPECT_EQ(ignored_.size(), ignored + 1) << "one line says it was ignored";
                    EXPECT_EQ(navigation->viewControllers().size(), depth);
                    break;
                case Tap::Asks: {
                    ASSERT_EQ(alerts.size(), 1u);
                    std::string target = link.target;
                    // The table's placeholder becomes the served site's base address before
                    // comparing.
                    utils::replaceOccurrencesOfString(target, "{{BASE}}", site_.baseUrl());
                    EXPECT_EQ(alerts.front()->title(), "Открыть в Safari?");
                    EXPECT_EQ(alerts.front()->message(), target);
                    alerts.front()->tapButtonWithTitle("Да");
                    waitIdle();
                    ASSERT_EQ(application.openedURLs().size(), opened + 1);
                    EXPECT_EQ(application.openedURLs().back(), target);
                    // Counts the opened address so the check after the switch measures from here.
                    ++opened;
                    break;
                }
                case Tap::OpensThread: {
                    EXPECT_TRUE(alerts.empty());
                    auto page = articlePageInFront();
                    ASSERT_TRUE(page) << "a new single-article slider";
                    EXPECT_EQ(page->news()->threadId(), std::stoll(link.target));
                    navigation->popViewControllerAnimated(false);
                    waitIdle();
                    onSurface = false;  // back where it was, though not always as it was
                    break;
                }
            }
            // For ignored links and thread links no address reached the system.
            if (link.tap != Tap::Asks) {
                EXPECT_EQ(application.openedURLs().size(), opened);
            }
        }
    }

    std::vector<std::string> ignored_;
};

TEST_F(HostileLinksTest, OnlyWebAndMailAddressesReachTheSystem) {
    launch();
    tapEveryLink(kArticle, [this] { openArticle(); });
    tapEveryLink(kComment, [this] { openComments(); });
    tapEveryLink(kLive, [this] { openLive(); });
    // Every line is one line of printable text, whatever the link held.
    for (const std::string& line : ignored_) {
        // Each reported line holds only printable ASCII from 0x20 to 0x7e, whatever control or
        // non-ASCII characters the link text carried.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
            return c >= 0x20 && c < 0x7f;
        })) << line;
    }
}

}  // namespace
}  // namespace kalvani
