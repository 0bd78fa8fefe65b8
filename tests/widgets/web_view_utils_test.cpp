/*
 * Tests the web view helpers: scrollView, which finds the scroll view among a web view's subviews,
 * and loadRequestWithString, which turns text into a plain request and loads it. Each test gets a
 * 320 x 480 web view whose delegate records every request it is asked to start and counts finished
 * and failed loads; the load tests pump the main loop until the expected count is reached.
 */
#include "widgets/web_view_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/url_loader.h"
#include "platform/net/url_request.h"
#include "platform/ui/web_view.h"
#include "tests/support/main_pump.h"

namespace kalvani::utils {
namespace {

namespace fs = std::filesystem;
using platform::graphics::Rect;
using platform::net::URLRequest;
using platform::net::URLRequestCachePolicy;
using platform::ui::ScrollView;
using platform::ui::WebView;
using platform::ui::WebViewNavigationType;

class RecordingDelegate : public platform::ui::WebViewDelegate {
  public:
    // Records the request and returns true so every load goes ahead.
    bool shouldStartLoadWithRequest(WebView&, const URLRequest& request,
                                    WebViewNavigationType) override {
        requests.push_back(request);
        return true;
    }
    void webViewDidFinishLoad(WebView&) override { ++finished; }
    void didFailLoadWithError(WebView&, const platform::net::URLError&) override { ++failed; }

    std::vector<URLRequest> requests;
    int finished = 0;
    int failed = 0;
};

class WebViewUtilsTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        webView = std::make_shared<WebView>(Rect(0, 0, 320, 480));
        delegate = std::make_shared<RecordingDelegate>();
        webView->setDelegate(delegate);
    }

    std::shared_ptr<WebView> webView;
    std::shared_ptr<RecordingDelegate> delegate;
};

TEST_F(WebViewUtilsTest, ScrollViewIsTheFirstScrollViewAmongTheSubviews) {
    auto found = scrollView(*webView);
    ASSERT_NE(found, nullptr);
    // Untouched, the answer is the web view's own scroll view.
    EXPECT_EQ(found, webView->scrollView());

    // Plain views before it are passed over; a scroll view put before it is found first.
    webView->insertSubview(std::make_shared<platform::ui::View>(), 0);
    // A plain view in front is passed over.
    EXPECT_EQ(scrollView(*webView), webView->scrollView());
    auto earlier = std::make_shared<ScrollView>();
    webView->insertSubview(earlier, 0);
    EXPECT_EQ(scrollView(*webView), earlier);
}

TEST_F(WebViewUtilsTest, LoadRequestWithStringLoadsAPlainRequest) {
    const fs::path folder =
        fs::temp_directory_path() / ("web_view_utils_test_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "page.html") << "<html><body><p>Привет</p></body></html>";
    const std::string url = "file://" + (folder / "page.html").string();

    loadRequestWithString(*webView, url);
    ASSERT_EQ(delegate->requests.size(), 1u);
    EXPECT_EQ(delegate->requests[0].url(), url);
    // The request carries the default cache policy and timeout.
    EXPECT_EQ(delegate->requests[0].cachePolicy(), URLRequestCachePolicy::UseProtocolCachePolicy);
    EXPECT_EQ(delegate->requests[0].timeoutInterval(), URLRequest::kDefaultTimeoutInterval);
    // pump is true once the load has finished within its wait; the page then reports its URL and
    // holds the file's text.
    EXPECT_TRUE(kalvani::testing::pump([&] { return delegate->finished == 1; }));
    EXPECT_EQ(webView->pageURL(), url);
    EXPECT_NE(webView->html().find("Привет"), std::string::npos);
    fs::remove_all(folder);
}

TEST_F(WebViewUtilsTest, TextThatIsNoAddressFailsLikeAnyBadLoad) {
    for (const std::string text : {"", "not an address", "/relative/page.html"}) {
        // Reset for each text so the pump waits for this text's own failure, not an earlier one.
        delegate->failed = 0;
        loadRequestWithString(*webView, text);
        EXPECT_TRUE(kalvani::testing::pump([&] { return delegate->failed == 1; }))
            << '"' << text << '"';
        EXPECT_EQ(delegate->finished, 0);
        // A failed load leaves no page URL.
        EXPECT_TRUE(webView->pageURL().empty());
    }
}

}  // namespace
}  // namespace kalvani::utils
