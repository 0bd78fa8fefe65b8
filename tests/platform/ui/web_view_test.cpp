/*
 * Tests WebView against a shared URL cache that answers fixed addresses and a delegate that
 * records every callback, with a loopback picture server for network images. Each test builds a
 * fresh cache, delegate and 320 by 100 view in SetUp, loads a page by request or HTML string, and
 * pumps the main loop until the delegate's finish count rises. It then checks what the cache or
 * server was asked for, the laid-out heights and scroll view sizes, the delegate's calls and their
 * order, and the drawing operations recorded in a graphics context. The cache and the picture site
 * are reached from other threads, so their state is kept behind a mutex.
 */
#include "platform/ui/web_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"
#include "platform/net/url_cache.h"
#include "platform/net/url_loader.h"
#include "platform/text/glyph_painter.h"
#include "platform/text/html_layout.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/movie_player_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using net::CachedURLResponse;
using net::URLRequest;
using net::URLResponse;

// kHost ends in a slash so that names like "wide.png" appended to it give the same absolute
// addresses the view resolves. The cache matches exact strings, so the page is asked for as kPage,
// '#' included.
const std::string kHost = "http://app.test/";
const std::string kPage = kHost + "4217#";

// A PNG of the size, in bytes.
std::string png(int width, int height) {
    // Four bytes per pixel, all set to 200: for example 100 x 50 gives 20000 bytes. The product is
    // taken in int before the cast.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 200);
    return graphics::Bitmap::withPixels(width, height, std::move(pixels))->pngData();
}

// The shared URL cache of the tests: it answers the addresses it was given and counts every
// request it is asked for (from the loader's threads).
class AnsweringCache : public net::URLCache {
  public:
    // A later answer for the same address replaces the earlier one, which lets loadPage hand new
    // HTML to kPage on every call.
    void answer(const std::string& url, std::string body, std::string mimeType) {
        std::lock_guard lock(mutex_);
        answers_[url] = {std::move(body), std::move(mimeType)};
    }

    // The address is recorded before the lookup, so misses are counted too; a miss returns
    // nullopt. Each hit reports the body's byte length and "utf-8".
    std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(request.url());
        auto found = answers_.find(request.url());
        if (found == answers_.end()) return std::nullopt;
        const auto& [body, mime] = found->second;
        return CachedURLResponse(
            URLResponse(request.url(), mime, static_cast<std::int64_t>(body.size()), "utf-8"),
            body);
    }

    // Returns a copy taken under the lock, so the caller can read it while loader threads keep
    // appending.
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Counts exact matches only, so callers pass absolute addresses rather than the names written
    // in the page.
    int timesAsked(const std::string& url) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(asked_.begin(), asked_.end(), url));
    }

  private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    // Address to (body, MIME type).
    std::map<std::string, std::pair<std::string, std::string>> answers_;
    // Every address asked for, in order, duplicates kept.
    std::vector<std::string> asked_;
};

// Records every delegate call; refuses the addresses in `refused`.
class WebViewRecordingDelegate : public WebViewDelegate {
  public:
    // One shouldStartLoadWithRequest call: the address and the navigation type it came with.
    struct Asked {
        std::string url;
        WebViewNavigationType type;
    };

    // Allows every load except those whose absolute address is exactly in refused.
    bool shouldStartLoadWithRequest(WebView&, const URLRequest& request,
                                    WebViewNavigationType type) override {
        asked.push_back({request.url(), type});
        events.push_back("should-start " + request.url());
        return !refused.count(request.url());
    }
    void webViewDidStartLoad(WebView& view) override {
        events.push_back("start");
        // Snapshot taken inside the callback, to show the view already reports loading when it
        // announces the start.
        loadingAtStart = view.isLoading();
    }
    void webViewDidFinishLoad(WebView& view) override {
        events.push_back("finish");
        ++finished;
        loadingAtFinish = view.isLoading();
        // finished is what the pump conditions wait on. The content size is read here to show the
        // layout is done before the finish is reported.
        contentAtFinish = view.scrollView()->contentSize();
    }
    void didFailLoadWithError(WebView&, const net::URLError& error) override {
        events.push_back("fail");
        // Left empty until a load fails; tests wait on has_value().
        failure = error.code;
    }

    std::set<std::string> refused;
    std::vector<Asked> asked;
    std::vector<std::string> events;
    int finished = 0;
    bool loadingAtStart = false;
    // Starts true so that a finish that never came cannot pass a check for false.
    bool loadingAtFinish = true;
    Size contentAtFinish;
    std::optional<net::URLErrorCode> failure;
};

class WebViewTest : public kalvani::testing::MainThreadFixture {
  protected:
    // The cache is made shared before the view exists, so every load goes through it. The view is
    // 320 wide and 100 high, which the height and scrolling tests rely on.
    void SetUp() override {
        MainThreadFixture::SetUp();
        cache = std::make_shared<AnsweringCache>();
        net::URLCache::setSharedURLCache(cache);
        cache->answer(kHost + "wide.png", png(100, 50), "image/png");
        cache->answer(kHost + "tall.png", png(200, 80), "image/png");
        cache->answer(kHost + "poll.js", "document.write('poll');", "application/javascript");
        delegate = std::make_shared<WebViewRecordingDelegate>();
        webView = std::make_shared<WebView>(Rect(0, 0, 320, 100));
        webView->setDelegate(delegate);
    }

    // Loads the page address after handing the cache `html` for it; waits for the end.
    void loadPage(const std::string& html) {
        cache->answer(kPage, html, "text/html");
        // Comparing with the count before the call, not with 1, lets one test call this many
        // times.
        const int before = delegate->finished;
        webView->loadRequest(
            URLRequest(kPage, net::URLRequestCachePolicy::ReturnCacheDataElseLoad, 1.0));
        // A fatal assertion in a helper only returns from the helper; the test body carries on.
        ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished > before; }));
    }

    // The height of a page laid out at 320 points with `html` loaded as a string.
    float heightOf(const std::string& html) {
        const int before = delegate->finished;
        // kHost is the base address, so relative image names resolve against it.
        webView->loadHTMLString(html, kHost);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(kalvani::testing::pump([&] { return delegate->finished > before; }));
        return webView->documentHeight();
    }

    std::shared_ptr<AnsweringCache> cache;
    std::shared_ptr<WebViewRecordingDelegate> delegate;
    std::shared_ptr<WebView> webView;
};

// Body margin 0 and block images make the page height the plain sum of image heights. wide.png is
// named twice.
const std::string kImagesPage =
    "<html><head><style>body { margin: 0 } img { display: block }</style></head><body>"
    "<img src=\"wide.png\"><script src=\"poll.js\"></script><img src=\"tall.png\">"
    "<img src=\"wide.png\"></body></html>";

TEST_F(WebViewTest, LoadsThePageAndEveryResourceOnceThroughTheSharedCache) {
    loadPage(kImagesPage);

    EXPECT_EQ(cache->timesAsked(kPage), 1);
    EXPECT_EQ(cache->timesAsked(kHost + "wide.png"), 1);  // named twice, loaded once
    EXPECT_EQ(cache->timesAsked(kHost + "tall.png"), 1);
    EXPECT_EQ(cache->timesAsked(kHost + "poll.js"), 1);
    // Page, wide.png, poll.js and tall.png: four requests in all.
    EXPECT_EQ(cache->asked().size(), 4u);
    EXPECT_EQ(
        webView->resourceURLs(),
        (std::vector<std::string>{kHost + "wide.png", kHost + "poll.js", kHost + "tall.png"}));

    // The images take the sizes of their decoded data: 50 + 80 + 50.
    EXPECT_FLOAT_EQ(webView->documentHeight(), 180);
    // Content width is the view's 320; height is the document's 180, since the page is taller than
    // the 100-point view.
    EXPECT_EQ(webView->scrollView()->contentSize(), (Size{320, 180}));
    EXPECT_EQ(webView->html(), kImagesPage);
    EXPECT_EQ(webView->pageURL(), kPage);
}

TEST_F(WebViewTest, AsksBeforeTheMainLoadAndFinishesOnALaterTurnWithTheContentInPlace) {
    cache->answer(kPage, kImagesPage, "text/html");
    // Default cache policy. The delegate is asked and the start reported within this call, while
    // the finish waits for a later turn of the loop, which the checks before pumping show.
    webView->loadRequest(URLRequest(kPage));

    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].url, kPage);
    EXPECT_EQ(delegate->asked[0].type, WebViewNavigationType::Other);
    EXPECT_TRUE(delegate->loadingAtStart);
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(delegate->finished, 0);

    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished > 0; }));
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should-start " + kPage, "start", "finish"}));
    EXPECT_FALSE(delegate->loadingAtFinish);
    EXPECT_FALSE(webView->isLoading());
    // The content size seen inside webViewDidFinishLoad is already the final one.
    EXPECT_EQ(delegate->contentAtFinish, (Size{320, 180}));
}

TEST_F(WebViewTest, AnHtmlStringFinishesOnALaterTurnToo) {
    // With no base address the delegate is asked about "about:blank".
    webView->loadHTMLString("<p>Hello</p>", std::nullopt);
    ASSERT_EQ(delegate->asked.size(), 1u);
    EXPECT_EQ(delegate->asked[0].url, "about:blank");
    EXPECT_EQ(delegate->asked[0].type, WebViewNavigationType::Other);
    EXPECT_EQ(delegate->finished, 0);
    EXPECT_TRUE(webView->isLoading());

    // drain runs the queued work, after which exactly one finish has arrived.
    kalvani::testing::drain();
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(webView->plainText(), "Hello");
    EXPECT_TRUE(cache->asked().empty());  // nothing to load
}

TEST_F(WebViewTest, ARefusedLoadLeavesEverythingAsItWas) {
    loadPage("<p>first</p>");
    const std::string other = kHost + "other";
    delegate->refused.insert(other);

    // A refusal leaves the view not loading at once; draining then shows no request, no new finish
    // and the old text kept.
    webView->loadRequest(URLRequest(other));
    EXPECT_FALSE(webView->isLoading());
    kalvani::testing::drain();
    EXPECT_EQ(cache->timesAsked(other), 0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(webView->plainText(), "first");
}

TEST_F(WebViewTest, ALaterLoadReplacesOneStillRunning) {
    cache->answer(kHost + "one", "<p>one</p>", "text/html");
    cache->answer(kHost + "two", "<p>two</p>", "text/html");
    webView->loadRequest(URLRequest(kHost + "one"));
    webView->loadRequest(URLRequest(kHost + "two"));
    // Pump to the first finish, then drain so that a late finish from the first load would still
    // be counted.
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished > 0; }));
    kalvani::testing::drain();
    EXPECT_EQ(delegate->finished, 1);  // the first load was dropped
    EXPECT_EQ(webView->plainText(), "two");
    EXPECT_EQ(webView->request()->url(), kHost + "two");
}

TEST_F(WebViewTest, AFailedPageIsReportedAndThePageShownStays) {
    loadPage("<p>kept</p>");
    // A missing local file ends in didFailLoadWithError; request() still reports the page that is
    // shown.
    webView->loadRequest(URLRequest("file:///nonexistent/kalvani/page.html"));
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->failure.has_value(); }));
    EXPECT_EQ(*delegate->failure, net::URLErrorCode::FileDoesNotExist);
    EXPECT_FALSE(webView->isLoading());
    EXPECT_EQ(webView->request()->url(), kPage);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(webView->plainText(), "kept");
}

// The gopher image is still asked of the cache once, but its failure neither fails the page nor
// adds height: only wide.png's 50 counts.
TEST_F(WebViewTest, AResourceThatFailsOnlyLosesItsSize) {
    loadPage(
        "<body style=\"margin:0\"><img style=\"display:block\" src=\"wide.png\">"
        "<img style=\"display:block\" src=\"gopher://app.test/x.png\"></body>");
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_FALSE(delegate->failure.has_value());
    EXPECT_EQ(cache->timesAsked("gopher://app.test/x.png"), 1);
    EXPECT_FLOAT_EQ(webView->documentHeight(), 50);
}

TEST_F(WebViewTest, AnImageDamagedPastItsHeaderKeepsTheHeaderSizeAndHasNoPixels) {
    std::string damaged = png(120, 60);
    const std::size_t data = damaged.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // Overwrites the eight bytes after the "IDAT" chunk type, leaving the header before it intact:
    // the 120 x 60 size stays known, so 60 + 50 = 110, but no image decodes.
    damaged.replace(data + 4, 8, std::string(8, '\xff'));
    cache->answer(kHost + "damaged.png", damaged, "image/png");
    loadPage(
        "<body style=\"margin:0\"><img style=\"display:block\" src=\"damaged.png\">"
        "<img style=\"display:block\" src=\"wide.png\"></body>");
    EXPECT_FLOAT_EQ(webView->documentHeight(), 110);
    EXPECT_EQ(webView->pageImage("damaged.png"), nullptr);
    ASSERT_NE(webView->pageImage("wide.png"), nullptr);
    // The same pointer twice shows the decoded image is kept and not decoded again.
    EXPECT_EQ(webView->pageImage("wide.png"), webView->pageImage("wide.png"));  // decoded once
}

TEST_F(WebViewTest, OnlyALocalPageLoadsLocalFiles) {
    const std::string html =
        "<img src=\"file:///nonexistent/kalvani/x.png\"><img src=\"wide.png\">";
    loadPage(html);
    // An http page drops the file image and loads only wide.png.
    EXPECT_EQ(webView->resourceURLs(), std::vector<std::string>{kHost + "wide.png"});
    EXPECT_EQ(cache->timesAsked("file:///nonexistent/kalvani/x.png"), 0);

    webView->loadHTMLString(html, std::nullopt);
    // Count 2, since loadPage gave the first finish. With no base address no resource loads at
    // all, wide.png included.
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished == 2; }));
    EXPECT_TRUE(webView->resourceURLs().empty());

    // With a file base both resources load, wide.png resolved against the file's directory.
    webView->loadHTMLString(html, "file:///nonexistent/kalvani/page.html");
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished == 3; }));
    EXPECT_EQ(webView->resourceURLs(),
              (std::vector<std::string>{"file:///nonexistent/kalvani/x.png",
                                        "file:///nonexistent/kalvani/wide.png"}));
}

TEST_F(WebViewTest, TappedLinksAreAskedAsLinkClickedWithTheirAbsoluteAddress) {
    loadPage(
        "<p><a href=\"showthread?t=12345#post\">thread</a> <a "
        "href=\"http://example.org/x\">out</a></p>");
    const std::string thread = kHost + "showthread?t=12345#post";
    EXPECT_EQ(webView->links().size(), 2u);
    // links() holds absolute addresses and the link text.
    EXPECT_EQ(webView->links()[0].url, thread);
    EXPECT_EQ(webView->links()[0].text, "thread");

    delegate->refused.insert(thread);
    // tapLink takes the href as written in the page, but the delegate sees the absolute address. A
    // refusal returns false and starts nothing.
    EXPECT_FALSE(webView->tapLink("showthread?t=12345#post"));
    ASSERT_EQ(delegate->asked.size(), 2u);
    // asked[0] was the page load itself.
    EXPECT_EQ(delegate->asked[1].url, thread);
    EXPECT_EQ(delegate->asked[1].type, WebViewNavigationType::LinkClicked);
    EXPECT_FALSE(webView->isLoading());

    // An allowed link loads like any page.
    cache->answer("http://example.org/x", "<p>outside</p>", "text/html");
    // An allowed tap returns true and starts loading at once; the finish count reaches 2.
    EXPECT_TRUE(webView->tapLink("http://example.org/x"));
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished == 2; }));
    EXPECT_EQ(webView->plainText(), "outside");
}

TEST_F(WebViewTest, ImageTapsRunTheClickHandlerOrFollowTheLinkAroundTheImage) {
    // Image 0 has a click handler that sets window.location, image 1 sits inside a link, image 2
    // has neither.
    loadPage(
        "<img onclick=\"window.location = this.src + '#image_click';\" src=\"wide.png\">"
        "<a href=\"gallery\"><img src=\"tall.png\"></a>"
        "<img src=\"wide.png\">");
    // Refusing both targets keeps the page in place so every tap can be checked against it.
    delegate->refused = {kHost + "wide.png#image_click", kHost + "gallery"};
    ASSERT_EQ(webView->numberOfImages(), 3);

    // Handler navigation is asked as Other; the link around image 1 as LinkClicked. Image 2 and
    // the out-of-range index 3 return false and ask nothing, so three asks in all: the page plus
    // two taps.
    EXPECT_FALSE(webView->tapImage(0));
    EXPECT_FALSE(webView->tapImage(1));
    EXPECT_FALSE(webView->tapImage(2));  // neither handler nor link: nothing is asked
    EXPECT_FALSE(webView->tapImage(3));
    ASSERT_EQ(delegate->asked.size(), 3u);
    EXPECT_EQ(delegate->asked[1].url, kHost + "wide.png#image_click");
    EXPECT_EQ(delegate->asked[1].type, WebViewNavigationType::Other);
    EXPECT_EQ(delegate->asked[2].url, kHost + "gallery");
    EXPECT_EQ(delegate->asked[2].type, WebViewNavigationType::LinkClicked);
}

TEST_F(WebViewTest, EmbeddedVideosPlayFullScreen) {
    std::vector<std::string> posted;
    // posted is a local captured by reference, so the observer is removed at the end, before the
    // vector goes away.
    NotificationCenter::defaultCenter().addObserver(
        this, kMoviePlayerDidEnterFullscreenNotification,
        [&](const Notification& n) { posted.push_back(n.name); });
    loadPage(
        "<p>Keynote</p><iframe src=\"clips/keynote.mp4\"></iframe>"
        "<object data=\"talk.mov\"></object><video></video>");
    // Sources are kept as written, not resolved; a video element without a source gives an empty
    // string.
    EXPECT_EQ(webView->pageVideos(),
              (std::vector<std::string>{"clips/keynote.mp4", "talk.mov", ""}));
    std::vector<std::string> frames;
    // The layout's embedded pieces carry the same sources in the same order.
    for (const auto& piece : webView->pageLayout()->pieces())
        if (piece.embedded) frames.push_back(piece.source);
    EXPECT_EQ(frames, webView->pageVideos());

    // Playing resolves the source against the page address and posts one full-screen notification.
    // An empty source (2) or an index past the end (3) returns false.
    EXPECT_TRUE(webView->playVideo(0));
    ASSERT_TRUE(MoviePlayerView::current());
    EXPECT_EQ(MoviePlayerView::current()->url(), kHost + "clips/keynote.mp4");
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_FALSE(webView->playVideo(2));  // nothing to play
    EXPECT_FALSE(webView->playVideo(3));
    // Closes the player so no player stays current after this test.
    MoviePlayerView::current()->done();
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(WebViewTest, ContentHeightFollowsTheFontSizeAndDisplayNone) {
    // 400 characters wrap over several lines at 320 points, so a larger font gives more lines and
    // a taller page.
    const std::string text(400, 'x');
    const auto withFont = [&](int px) {
        return "<style>body{margin:0;font-size:" + std::to_string(px) + "px}</style><body><p>" +
               text + "</p><img src=\"tall.png\" style=\"display:block\"></body>";
    };
    const float small = heightOf(withFont(12));
    const float large = heightOf(withFont(22));
    EXPECT_GT(large, small);
    // The content height is the last page's, since that page is taller than the 100-point view.
    EXPECT_EQ(webView->scrollView()->contentSize().height, large);

    const float shown = heightOf(
        "<body style=\"margin:0\"><img src=\"wide.png\" style=\"display:block\">"
        "<img src=\"tall.png\" style=\"display:block\"></body>");
    const float hidden = heightOf(
        "<body style=\"margin:0\"><img src=\"wide.png\" style=\"display:block\">"
        "<img src=\"tall.png\" style=\"display:none\"></body>");
    // 50 + 80 when both show; display:none removes tall.png's 80 entirely.
    EXPECT_FLOAT_EQ(shown, 130);
    EXPECT_FLOAT_EQ(hidden, 50);
}

TEST_F(WebViewTest, AWidthChangeLaysThePageOutAgainAndTheContentNeverFallsBelowTheView) {
    const std::string html = "<body style=\"margin:0\"><p>" + std::string(600, 'w') + "</p></body>";
    const float wide = heightOf(html);
    // Narrowing to 160 lays the page out again at once: the same text needs more lines, and the
    // scroll view's frame and content width follow.
    webView->setFrame(Rect(0, 0, 160, 100));
    EXPECT_GT(webView->documentHeight(), wide);
    EXPECT_EQ(webView->scrollView()->frame(), Rect(0, 0, 160, 100));
    EXPECT_EQ(webView->scrollView()->contentSize().width, 160);
    EXPECT_EQ(webView->scrollView()->contentSize().height, webView->documentHeight());

    heightOf("<p>short</p>");
    // A page shorter than the view still gets a content height of 100, the view's height.
    EXPECT_LT(webView->documentHeight(), 100);
    EXPECT_EQ(webView->scrollView()->contentSize().height, 100);
    // A page that fits its view can still be pulled up and down.
    EXPECT_TRUE(webView->scrollView()->scrollsVertically());
    EXPECT_FALSE(webView->scrollView()->scrollsHorizontally());
}

// A new page keeps the offset its owner left the scroll view at, inset included, moved only
// into the new page's limits.
TEST_F(WebViewTest, ANewPageKeepsTheOffsetWithinItsLimits) {
    // Each paragraph is one line, so 40 of them make a page far taller than the view and 2 a short
    // one.
    const auto page = [](int paragraphs) {
        std::string html = "<body style=\"margin:0\">";
        for (int i = 0; i < paragraphs; ++i) html += "<p>Строка " + std::to_string(i) + "</p>";
        return html + "</body>";
    };
    // A reference to the fixture's pointer, valid for the whole test.
    const auto& scroll = webView->scrollView();
    struct Case {
        float insetTop;
        float offset;
        int paragraphs;  // of the next page
        float kept;      // offset after it loaded; -1: the new page's end
    } cases[] = {
        {0, 0, 40, 0},
        {0, 120, 40, 120},
        {-60, 60, 40, 60},  // a header held away by an inset
        {0, 400, 2, -1},    // a shorter page: its end
    };
    // Per case: set the inset, load a long page, scroll to the offset, load the next page. The
    // offset must survive the second load, or be clamped to the new page's maximum, as for 400 on
    // a two-paragraph page; the inset is never reset.
    for (const Case& c : cases) {
        // Failures are labelled with the case's offset.
        SCOPED_TRACE(c.offset);
        scroll->setContentInset({c.insetTop, 0, 0, 0});
        heightOf(page(40));
        scroll->setContentOffset({0, c.offset});
        heightOf(page(c.paragraphs));
        const float expected = c.kept < 0 ? scroll->maximumContentOffset().y : c.kept;
        EXPECT_EQ(scroll->contentOffset().y, expected);
        EXPECT_EQ(scroll->contentInset().top, c.insetTop);
    }
}

TEST_F(WebViewTest, EachLineIsDrawnWholeInItsPlace) {
    // Lines whose width the layout computed to the very edge of their box.
    heightOf(
        "<body style=\"font-family:Georgia; font-size:12px\"><p>прототипа складного iPhone. "
        "Судя по снимкам, Apple выбрала форм-фактор «книжки»: в разложенном виде устройство "
        "напоминает iPad mini.</p><p style=\"font-size:16px\"><b>Складной iPhone: первые "
        "фотографии прототипа</b></p></body>");
    // Drawing with no current context must do nothing, so only the scoped draw is recorded.
    auto context = std::make_shared<graphics::GraphicsContext>(Size{320, 480});
    webView->drawRect(webView->bounds());  // nothing without a current context
    {
        graphics::GraphicsContext::Scope scope(context);
        webView->drawRect(webView->bounds());
    }
    int lines = 0;
    // Each text operation is laid out again in its own rectangle with its font and break mode; one
    // line ending at the text's end means the rectangle is wide enough for the whole text.
    for (const auto& op : context->operations()) {
        if (op.kind != graphics::DrawOp::Kind::DrawText) continue;
        ++lines;
        const auto laid = text::layoutText(op.text, text::FontMetrics::forFont(op.font),
                                           op.rect.size, op.lineBreakMode);
        ASSERT_EQ(laid.lines.size(), 1u) << op.text;
        EXPECT_EQ(laid.lines[0].end, op.text.size()) << op.text;
    }
    EXPECT_GT(lines, 3);
}

TEST_F(WebViewTest, TheScrollViewIsTheFirstSubviewAndTheWebViewItsDelegate) {
    // Adding the view to a superview must keep the scroll view first among its subviews.
    auto superview = std::make_shared<View>(Rect(0, 0, 320, 480));
    superview->addSubview(webView);
    ASSERT_FALSE(webView->subviews().empty());
    EXPECT_EQ(webView->subviews().front(), webView->scrollView());
    EXPECT_EQ(webView->scrollView()->delegate(), webView);
}

TEST_F(WebViewTest, ADoubleTapRecognizerOnTheWebViewIsRecognisedOverThePage) {
    // A key, visible window gives the touch driver a hierarchy to send touches through.
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(webView);
    loadPage(kImagesPage);
    auto doubleTap = std::make_shared<TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    int recognised = 0;
    doubleTap->addAction([&](GestureRecognizer&) { ++recognised; });
    webView->addGestureRecognizer(doubleTap);

    TouchDriver driver(window);
    driver.tap(*webView);
    // A single tap must not satisfy a recognizer that needs two taps.
    EXPECT_EQ(recognised, 0);
    driver.doubleTap(*webView);
    EXPECT_EQ(recognised, 1);
    // The double tap fires the action exactly once and leaves the page unscrolled.
    EXPECT_EQ(webView->scrollView()->contentOffset(), Point(0, 0));  // a tap does not scroll
}

TEST_F(WebViewTest, TheOffsetScriptAnswersTheElementTopOrNothing) {
    const std::string script =
        "var sep = document.getElementById(\"separator\");getPosY(sep);function getPosY(obj) "
        "{var curtop = 0; if (obj.offsetParent) {curtop = obj.offsetTop; while (obj = "
        "obj.offsetParent) {curtop += obj.offsetTop; }}return curtop;}";
    // With no page loaded the script answers an empty string.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(script), "");  // no page yet

    heightOf(
        "<body style=\"margin:0\"><img src=\"tall.png\" style=\"display:block\">"
        "<hr id=\"separator\" style=\"margin:0\"><p>messages</p></body>");
    // The 80-point image above the rule gives the rule's top of 80, by the offsetParent walk and
    // by offsetTop alike.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(script), "80");
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(
                  "document.getElementById('separator').offsetTop"),
              "80");
    // Not every expression is answered: innerHTML comes back empty.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.body.innerHTML"), "");

    heightOf("<p>no separator</p>");
    // No element with that id also gives an empty string.
    EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString(script), "");
}

TEST_F(WebViewTest, EveryTextFragmentIsDrawnWhole) {
    // A fragment is drawn in a rectangle where all its text fits on the first line, though
    // its measured width went through single precision (15-point Georgia: 7.8 a character).
    heightOf(
        "<html><head><style>body{font-family:Georgia;font-size:15px;padding:5px}</style></head>"
        "<body><p>Добро пожаловать на текстовую трансляцию декабрьской презентации Apple. "
        "Начало в 21:00 по московскому времени.</p><center style=\"font-size:13px\">21:51"
        "</center></body></html>");
    auto context = std::make_shared<graphics::GraphicsContext>(Size{320, 100});
    // pushContext and popContext pair by hand what Scope does, around a single draw.
    graphics::GraphicsContext::pushContext(context);
    webView->drawRect(webView->bounds());
    graphics::GraphicsContext::popContext();
    int texts = 0;
    for (const auto& op : context->operations()) {
        if (op.kind != graphics::DrawOp::Kind::DrawText) continue;
        ++texts;
        // Only the first line must reach the end of the text, so a wider rectangle is allowed, but
        // one too narrow fails.
        const auto layout = text::layoutText(op.text, text::FontMetrics::forFont(op.font),
                                             op.rect.size, op.lineBreakMode);
        ASSERT_FALSE(layout.lines.empty());
        EXPECT_EQ(layout.lines[0].end, op.text.size()) << op.text;
    }
    EXPECT_GE(texts, 4);
}

TEST_F(WebViewTest, LinksAreDrawnBlueAndUnderlined) {
    heightOf(
        "<html><head><style>body{margin:0;font-family:Helvetica;font-size:10px}</style></head>"
        "<body>Read <a href=\"next.html\">more</a> here</body></html>");
    auto context = std::make_shared<graphics::GraphicsContext>(Size{320, 100});
    {
        graphics::GraphicsContext::Scope scope(context);
        webView->drawRect(webView->bounds());
    }
    const auto& ops = context->operations();
    // Each text's colour, and every filled rectangle drawn after it and before the next text.
    std::map<std::string, Color> colours;
    std::map<std::string, std::vector<Rect>> linesAfter;  // filled rectangles after each text
    std::string last;
    for (const auto& op : ops) {
        if (op.kind == graphics::DrawOp::Kind::DrawText) {
            last = op.text;
            colours[last] = op.color;
            // Creates an empty entry, so a text with no line after it still appears, with an empty
            // list.
            linesAfter[last];
        } else if (op.kind == graphics::DrawOp::Kind::FillRect && !last.empty()) {
            linesAfter[last].push_back(op.rect);
        }
    }
    ASSERT_EQ(colours.count("more"), 1u);
    // The link is drawn in (0, 0, 238) and the plain text black; only the link is followed by a
    // filled rectangle.
    EXPECT_EQ(colours["more"], Color::fromBytes(0, 0, 238));
    EXPECT_EQ(colours["Read "], Color::black());
    EXPECT_TRUE(linesAfter["Read "].empty());
    EXPECT_TRUE(linesAfter[" here"].empty());
    // A line of one point just below the baseline, as wide as the link's text, right after
    // "Read ".
    const auto* layout = webView->pageLayout();
    ASSERT_NE(layout, nullptr);
    const auto more = std::find_if(layout->pieces().begin(), layout->pieces().end(),
                                   [](const auto& piece) { return piece.text == "more"; });
    ASSERT_NE(more, layout->pieces().end());
    ASSERT_EQ(linesAfter["more"].size(), 1u);
    const Rect line = linesAfter["more"][0];
    const auto helvetica = text::FontMetrics::forFamily("Helvetica", 10, false);
    // With margin 0 the underline starts at the width of "Read " and is exactly as wide as "more".
    EXPECT_FLOAT_EQ(line.minX(), static_cast<float>(text::textWidth("Read ", helvetica)));
    EXPECT_FLOAT_EQ(line.width(), static_cast<float>(text::textWidth("more", helvetica)));
    EXPECT_FLOAT_EQ(line.height(), 1);
    // One point high, below the baseline and within a point of the piece's bottom edge.
    EXPECT_GT(line.minY(), more->baseline);
    EXPECT_LT(line.maxY(), more->frame.maxY() + 1);
}

// In the page's picture a link starts right after the space before it: the text before it
// ends where its glyphs end, with no room left over from measuring.
TEST_F(WebViewTest, ALinkInThePictureStartsRightAfterTheSpaceBeforeIt) {
    // Real glyphs are drawn so the picture has pixels; without the font the test stops here.
    text::GlyphPainter::install();
    ASSERT_TRUE(text::GlyphPainter::shared().available()) << "fonts-dejavu-core is not installed";
    for (const char* family : {"Helvetica", "Georgia"}) {
        SCOPED_TRACE(family);
        heightOf(std::string("<html><head><style>body{margin:0;font-family:") + family +
                 ";font-size:15px}</style></head><body>The whole story of the new phone is "
                 "<a href=\"next.html\">here</a></body></html>");
        constexpr float kScale = 2;
        // Scale 2: every point is two pixel columns.
        auto context = std::make_shared<graphics::GraphicsContext>(Size{320, 40}, kScale);
        {
            graphics::GraphicsContext::Scope scope(context);
            webView->drawRect(webView->bounds());
        }
        auto picture = context->makeImage();
        ASSERT_NE(picture, nullptr);
        // The last column of the black text, and the first of the blue link (its text or its
        // underline).
        int textEnds = -1, linkStarts = -1;
        // Columns are scanned left to right; pixels mostly transparent are skipped, blue ones mark
        // the link and dark ones the black text, and the scan stops at the first link column.
        for (int x = 0; x < picture->pixelWidth(); ++x) {
            for (int y = 0; y < picture->pixelHeight(); ++y) {
                const auto pixel = picture->pixelAt(x, y);
                if (pixel.a < 128) continue;
                if (pixel.b > 150 && pixel.r < 100) {
                    if (linkStarts < 0) linkStarts = x;
                } else if (pixel.r < 100 && pixel.b < 100) {
                    textEnds = x;
                }
            }
            if (linkStarts >= 0) break;
        }
        ASSERT_GE(textEnds, 0);
        ASSERT_GT(linkStarts, textEnds);
        const auto metrics = text::FontMetrics::forFamily(family, 15, false);
        // The space and the last glyph's side bearing, no more.
        EXPECT_LE(linkStarts - textEnds,
                  std::ceil((text::characterWidth(U' ', metrics) + 2) * kScale));
    }
}

// Pictures on the loopback network: /p/<name>.png is a PNG of 100 x 40, anything else a 404.
// Every path asked for is recorded; while held, answers wait until released.
class PictureSite {
  public:
    // The server is set up with one handler for every path; it records the path, then waits while
    // the site is held.
    PictureSite()
        : server_([this](httplib::Server& server) {
              server.Get(
                  R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
                      std::unique_lock lock(mutex_);
                      paths_.push_back(request.path);
                      // Bounded, so that a failing test still ends.
                      released_.wait_for(lock, std::chrono::seconds(90), [this] { return !held_; });
                      // rfind from position 0 is a starts-with test: "/p/" paths get a 100 x 40
                      // PNG.
                      if (request.path.rfind("/p/", 0) == 0)
                          response.set_content(png(100, 40), "image/png");
                      else
                          response.status = 404;
                  });
          }) {}
    ~PictureSite() {
        // Releasing first wakes any handler still waiting, so the server can stop.
        release();
        server_.stop();
    }

    std::string url(const std::string& path) const { return server_.url(path); }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    // A set, so repeated paths collapse; requests() keeps the full count.
    std::set<std::string> paths() const {
        std::lock_guard lock(mutex_);
        return {paths_.begin(), paths_.end()};
    }
    std::size_t requests() const {
        std::lock_guard lock(mutex_);
        return paths_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<std::string> paths_;
    bool held_ = false;
    // Declared last, so it is built after, and destroyed before, the mutex, condition and vector
    // its handler uses.
    kalvani::testing::LoopbackServer server_;
};

// A page of 30 pictures from the network, 90 points high each, one under the other, in a view
// 100 high: it shows while the network still holds every picture, only the pictures in view or
// within a view's height of it are asked for, as the page scrolls too, and the load ends once
// those near the view at first are in.
TEST_F(WebViewTest, ThePageShowsBeforeItsNetworkPicturesWhichLoadOnlyNearTheView) {
    PictureSite site;
    std::string html = "<body style=\"margin:0\">";
    // Picture i spans 90·i to 90·(i+1); with the view at 0 to 100 and a view's height below it
    // reaching 200, pictures 0, 1 and 2 qualify.
    for (int i = 0; i < 30; ++i)
        html += "<img style=\"display:block\" width=\"100\" height=\"90\" src=\"" +
                site.url("/p/" + std::to_string(i) + ".png") + "\">";
    html += "<img src=\"wide.png\"><p>Конец</p></body>";
    // Holding the site keeps the pictures from arriving, so the page must be shown without them.
    site.hold();
    cache->answer(kPage, html, "text/html");
    webView->loadRequest(
        URLRequest(kPage, net::URLRequestCachePolicy::ReturnCacheDataElseLoad, 1.0));
    // In view: 0 and 1; within a view's height below: 2.
    ASSERT_TRUE(kalvani::testing::pump(
        [&] { return webView->pageLayout() != nullptr && site.requests() == 3; }));
    EXPECT_EQ(webView->plainText(), "Конец");
    EXPECT_TRUE(webView->pageImage("wide.png"));  // the cache's picture is in at once
    const auto paths = [](std::vector<int> pictures) {
        std::set<std::string> result;
        for (int i : pictures) result.insert("/p/" + std::to_string(i) + ".png");
        return result;
    };
    EXPECT_EQ(site.paths(), paths({0, 1, 2}));
    // Asked for but not yet answered, so no image, and the load is still running with no finish.
    EXPECT_FALSE(webView->pageImage(site.url("/p/0.png")));
    EXPECT_TRUE(webView->isLoading());
    EXPECT_EQ(delegate->finished, 0);

    site.release();
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished == 1; }));
    EXPECT_FALSE(webView->isLoading());
    EXPECT_TRUE(webView->pageImage(site.url("/p/0.png")));
    EXPECT_TRUE(webView->pageImage(site.url("/p/2.png")));
    // At 900 the view spans 900 to 1000; a view's height either side reaches 800 to 1100, which
    // pictures 8 (720 to 810) through 12 (1080 to 1170) overlap, while 7 ends at 720 and 13 starts
    // at 1170.
    webView->scrollView()->setContentOffset({0, 900});
    // Those near the view load at the same time, so each one is waited for.
    ASSERT_TRUE(kalvani::testing::pump([&] {
        for (int i = 8; i <= 12; ++i) {
            if (!webView->pageImage(site.url("/p/" + std::to_string(i) + ".png"))) return false;
        }
        return true;
    }));
    EXPECT_EQ(site.paths(), paths({0, 1, 2, 8, 9, 10, 11, 12}));
    EXPECT_EQ(site.requests(), 8u);
    // Loads started by scrolling move neither the offset nor the finish count.
    EXPECT_EQ(webView->scrollView()->contentOffset().y, 900);
    EXPECT_EQ(delegate->finished, 1);
}

// Pictures of no given size all lie at one spot, here below the first screen: the load ends
// without them, no more than the limit of them are asked for however the page scrolls, and one
// that arrives lays the page out again at its size, the offset kept.
TEST_F(WebViewTest, PicturesFromTheNetworkAreBoundedAndLayThePageOutAgainAsTheyArrive) {
    PictureSite site;
    // The real picture and the 40 missing ones have no size, so all lie at one spot 500 points
    // down, out of the first screen's reach of 200.
    std::string html =
        "<body style=\"margin:0\"><div style=\"padding-top:500px\"></div>"
        "<img style=\"display:block\" src=\"" +
        site.url("/p/real.png") + "\">";
    for (int i = 0; i < 40; ++i)
        html += "<img src=\"" + site.url("/missing/" + std::to_string(i) + ".png") + "\">";
    html += "<div style=\"padding-top:500px\"></div></body>";
    // At most five network pictures may be asked for.
    webView->setMaximumNetworkImages(5);
    loadPage(html);
    // The load finished before any picture was asked for.
    EXPECT_EQ(site.requests(), 0u);
    const float shown = webView->documentHeight();
    const auto& scroll = webView->scrollView();
    // At 400 the view reaches 500; the real picture arrives at 100 x 40, adding 40 to the height,
    // and the offset stays at 400.
    scroll->setContentOffset({0, 400});
    ASSERT_TRUE(kalvani::testing::pump([&] { return webView->documentHeight() == shown + 40; }));
    EXPECT_EQ(scroll->contentOffset().y, 400);
    // Scrolling away and back asks again for nearby pictures, but the limit holds.
    scroll->setContentOffset({0, 600});
    scroll->setContentOffset({0, 400});
    ASSERT_TRUE(kalvani::testing::pump([&] { return site.requests() >= 5; }));
    // A further short pump, its result ignored, gives any sixth request the chance to show up.
    kalvani::testing::pump([&] { return site.requests() > 5; }, 1);
    EXPECT_EQ(site.requests(), 5u);
    EXPECT_EQ(site.paths().count("/p/real.png"), 1u);
}

TEST_F(WebViewTest, RelativeAddressesResolveAgainstThePageAddress) {
    // ".." climbs to the host root, "./a b" stays in dir with the space encoded as %20, "/" keeps
    // the query, "//" takes the page's scheme, and a blank source yields no resource.
    cache->answer(kHost + "dir/page.html",
                  "<img src=\"../wide.png\"><img src=\"./a b.png\"><img src=\"/tall.png?v=1\">"
                  "<img src=\"//cdn.test/c.png\"><img src=\"  \">",
                  "text/html");
    webView->loadRequest(
        URLRequest(kHost + "dir/page.html", net::URLRequestCachePolicy::ReturnCacheDataDontLoad));
    ASSERT_TRUE(kalvani::testing::pump([&] { return delegate->finished > 0; }));
    EXPECT_EQ(webView->resourceURLs(),
              (std::vector<std::string>{kHost + "wide.png", kHost + "dir/a%20b.png",
                                        kHost + "tall.png?v=1", "http://cdn.test/c.png"}));
}

}  // namespace
}  // namespace platform::ui
