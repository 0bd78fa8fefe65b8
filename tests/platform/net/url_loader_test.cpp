/*
 * Tests how URLLoader picks the source for a request. The shared URLCache is asked first, then
 * file addresses are read from disk and HTTP addresses from a local server, and cache policies
 * decide whether the cache or the network may be used. RecordingCache replaces the shared cache,
 * logs each URL it is asked for and each response offered to it, and answers only the URLs given
 * to answer(). The fixture installs a fresh RecordingCache and two server routes that count hits,
 * so a test can tell which source produced a result. Synchronous load(), loadAsync() and
 * loadAllAsync() are covered, and the asynchronous two deliver on the main executor.
 */
#include "platform/net/url_loader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/activity.h"
#include "platform/foundation/main_executor.h"
#include "platform/net/url_cache.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"

namespace platform::net {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using kalvani::testing::LoopbackServer;

// A cache that records what it is asked and handed, and answers the addresses it was given.
class RecordingCache : public URLCache {
  public:
    // A later call for the same URL replaces the earlier answer.
    void answer(const std::string& url, std::string data) {
        std::lock_guard lock(mutex_);
        answers_[url] = std::move(data);
    }

    // Every call is logged, hit or miss. A hit is built as text/html with utf-8, the answer's
    // length, and storage NotAllowed.
    std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request) override {
        std::lock_guard lock(mutex_);
        asked_.push_back(request.url());
        const auto found = answers_.find(request.url());
        if (found == answers_.end()) return std::nullopt;
        return CachedURLResponse(
            URLResponse(request.url(), "text/html", static_cast<std::int64_t>(found->second.size()),
                        "utf-8"),
            found->second, {}, URLCacheStoragePolicy::NotAllowed);
    }

    // Logs only the response's URL and keeps nothing, so a later lookup still misses unless
    // answer() was called.
    void storeCachedResponse(const CachedURLResponse& response, const URLRequest&) override {
        std::lock_guard lock(mutex_);
        stored_.push_back(response.response().url());
    }

    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::vector<std::string> stored() const {
        std::lock_guard lock(mutex_);
        return stored_;
    }

  private:
    // One lock guards all three members, so the cache can be called from any thread while the test
    // reads its logs.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> asked_;
    std::vector<std::string> stored_;
};

class URLLoaderTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // The folder is named by process id only; TearDown removes it after each test.
        folder_ = fs::temp_directory_path() / ("url_loader_test." + std::to_string(::getpid()));
        fs::create_directories(folder_);
        cache_ = std::make_shared<RecordingCache>();
        // Each test starts with its own RecordingCache installed as the shared cache.
        URLCache::setSharedURLCache(cache_);
        // Both handlers count hits_, so a test can prove whether the network was used.
        server_->Get("/page", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_content("<p>network</p>", "text/html; charset=UTF-8");
        });
        server_->Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        MainThreadFixture::TearDown();
    }

    // Joins the scheme and the absolute path as they are, with no percent-encoding.
    std::string fileUrl(const std::string& name) { return "file://" + (folder_ / name).string(); }
    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
    }

    LoopbackServer server_;
    // Atomic because the handlers run on server threads while the test reads it.
    std::atomic<int> hits_{0};
    std::shared_ptr<RecordingCache> cache_;
    fs::path folder_;
};

// An HTTP, a file and a custom-scheme address are all answered by the cache; the server is never
// hit, and the cache is asked once per load, in order.
TEST_F(URLLoaderTest, TheSharedCacheAnswersBeforeAnyOtherSource) {
    writeFile("page.html", "on disk");
    // Each address would load from somewhere else (or not at all) without the cache.
    const std::vector<std::string> urls = {server_.url("/page"), fileUrl("page.html"),
                                           "app-host://article/123#"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        cache_->answer(url, "from the cache");
        const auto result = URLLoader::load(URLRequest(url));
        ASSERT_TRUE(result.succeeded()) << result.error->description;
        EXPECT_EQ(result.data, "from the cache");
        EXPECT_EQ(result.response->url(), url);
        EXPECT_EQ(result.response->mimeType(), "text/html");
        EXPECT_EQ(result.response->textEncodingName(), "utf-8");
    }
    EXPECT_EQ(cache_->asked(), urls);
    EXPECT_EQ(hits_, 0);
}

TEST_F(URLLoaderTest, ReplacingTheSharedCacheChangesWhoAnswers) {
    const std::string url = "app-host://article/1#";
    auto other = std::make_shared<RecordingCache>();
    other->answer(url, "other cache");
    URLCache::setSharedURLCache(other);
    EXPECT_EQ(URLCache::sharedURLCache(), other);
    EXPECT_EQ(URLLoader::load(URLRequest(url)).data, "other cache");
    EXPECT_TRUE(cache_->asked().empty());

    // Back to the base cache, which answers nothing: the custom scheme cannot load.
    URLCache::setSharedURLCache(nullptr);
    // Passing nullptr does not leave the shared cache empty; some other, non-null cache takes
    // over.
    EXPECT_NE(URLCache::sharedURLCache(), other);
    EXPECT_NE(URLCache::sharedURLCache(), nullptr);
    const auto result = URLLoader::load(URLRequest(url));
    ASSERT_FALSE(result.succeeded());
    // The base cache answers nothing, and the custom scheme has no other source, so the load fails
    // as UnsupportedURL.
    EXPECT_EQ(result.error->code, URLErrorCode::UnsupportedURL);
}

TEST_F(URLLoaderTest, LoadsFromTheNetworkWhenTheCacheHasNoAnswer) {
    const auto result = URLLoader::load(URLRequest(server_.url("/page")));
    ASSERT_TRUE(result.succeeded()) << result.error->description;
    EXPECT_EQ(result.data, "<p>network</p>");
    EXPECT_EQ(result.response->statusCode(), 200);
    EXPECT_EQ(result.response->mimeType(), "text/html");
    // "text/html; charset=UTF-8" is split into the MIME type and an encoding name, lower-cased to
    // "utf-8".
    EXPECT_EQ(result.response->textEncodingName(), "utf-8");
    // 14 is the length of "<p>network</p>".
    EXPECT_EQ(result.response->expectedContentLength(), 14);
    EXPECT_EQ(cache_->asked(), std::vector<std::string>{server_.url("/page")});
    // A successful answer is offered to the cache; an error status is an answer, not stored.
    EXPECT_EQ(cache_->stored(), std::vector<std::string>{server_.url("/page")});

    const auto missing = URLLoader::load(URLRequest(server_.url("/missing")));
    // A 404 still counts as a successful load; the status lives in the response.
    ASSERT_TRUE(missing.succeeded());
    EXPECT_EQ(missing.response->statusCode(), 404);
    EXPECT_EQ(missing.data, "gone");
    // text/plain with no charset gives no encoding name.
    EXPECT_FALSE(missing.response->textEncodingName().has_value());
    // Still one stored entry, because the 404 was not offered to the cache.
    EXPECT_EQ(cache_->stored().size(), 1u);
    EXPECT_EQ(hits_, 2);
}

TEST_F(URLLoaderTest, CachePoliciesDecideBetweenCacheAndNetwork) {
    const std::string url = server_.url("/page");
    // Each case gets a fresh cache and a zeroed hit counter. cacheAsked says whether the cache saw
    // the request at all. ReloadIgnoringLocalCacheData skips the lookup even when the cache holds
    // an answer.
    const struct {
        URLRequestCachePolicy policy;
        bool cacheHasAnswer;
        bool cacheAsked;
        std::optional<std::string> data;  // nothing: the load fails
        int hits;
    } cases[] = {
        {URLRequestCachePolicy::ReturnCacheDataElseLoad, false, true, "<p>network</p>", 1},
        {URLRequestCachePolicy::ReturnCacheDataDontLoad, false, true, std::nullopt, 0},
        {URLRequestCachePolicy::ReturnCacheDataDontLoad, true, true, "cached", 0},
        {URLRequestCachePolicy::ReloadIgnoringLocalCacheData, true, false, "<p>network</p>", 1},
    };
    for (const auto& c : cases) {
        // An enum class does not stream into the trace, hence the int cast.
        SCOPED_TRACE(static_cast<int>(c.policy));
        auto cache = std::make_shared<RecordingCache>();
        if (c.cacheHasAnswer) cache->answer(url, "cached");
        URLCache::setSharedURLCache(cache);
        hits_ = 0;
        const auto result = URLLoader::load(URLRequest(url, c.policy));
        EXPECT_EQ(!cache->asked().empty(), c.cacheAsked);
        EXPECT_EQ(hits_, c.hits);
        if (c.data) {
            ASSERT_TRUE(result.succeeded());
            EXPECT_EQ(result.data, *c.data);
        } else {
            ASSERT_FALSE(result.succeeded());
            // A cache-only policy that misses fails as CannotLoadFromNetwork without touching the
            // server.
            EXPECT_EQ(result.error->code, URLErrorCode::CannotLoadFromNetwork);
        }
    }
}

TEST_F(URLLoaderTest, FileAddressesReadTheDisk) {
    writeFile("an article.html", "<b>text</b>");
    writeFile("picture.PNG", "png bytes");

    // The %20 is decoded to a space, and the query and fragment are dropped before the path is
    // opened.
    const auto page =
        URLLoader::load(URLRequest("file://" + folder_.string() + "/an%20article.html?x=1#top"));
    ASSERT_TRUE(page.succeeded()) << page.error->description;
    EXPECT_EQ(page.data, "<b>text</b>");
    EXPECT_EQ(page.response->mimeType(), "text/html");
    // 11 is the byte count of "<b>text</b>".
    EXPECT_EQ(page.response->expectedContentLength(), 11);
    // A file load has no HTTP status and reports 0.
    EXPECT_EQ(page.response->statusCode(), 0);

    const auto picture =
        URLLoader::load(URLRequest("file://localhost" + folder_.string() + "/picture.PNG"));
    ASSERT_TRUE(picture.succeeded());
    EXPECT_EQ(picture.response->mimeType(), "image/png");

    // A directory counts as not existing; any host other than localhost is unsupported; file:
    // without //, an empty string and text without a scheme are bad URLs; ftp is unsupported. None
    // of these yields a response.
    const struct {
        std::string url;
        URLErrorCode code;
    } failures[] = {
        {fileUrl("absent.html"), URLErrorCode::FileDoesNotExist},
        {"file://" + folder_.string(), URLErrorCode::FileDoesNotExist},  // a folder
        {"file://elsewhere" + folder_.string() + "/an%20article.html",
         URLErrorCode::UnsupportedURL},
        {"file:relative/path", URLErrorCode::BadURL},
        {"", URLErrorCode::BadURL},
        {"no scheme at all", URLErrorCode::BadURL},
        {"ftp://127.0.0.1/file", URLErrorCode::UnsupportedURL},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.url);
        const auto result = URLLoader::load(URLRequest(f.url));
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.error->code, f.code);
        EXPECT_FALSE(result.response.has_value());
    }
}

TEST_F(URLLoaderTest, NoAnswerFromTheNetworkIsAnError) {
    // Refused: a port that was bound and closed again.
    const int refusing = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets bind pick a free port, and getsockname reads which one it
    // was. Closing the socket without listen leaves nothing to accept there, so a connect is
    // refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(refusing, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(refusing, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(refusing);
    const auto refused = URLLoader::load(
        URLRequest("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x"));
    ASSERT_FALSE(refused.succeeded());
    EXPECT_EQ(refused.error->code, URLErrorCode::NetworkFailure);

    // Silent: the connection is accepted but nothing comes back for 20 s (then a late answer
    // that a load without its time-out would take). The request's time-out (1 s) ends the load
    // long before that, and before the client's own stall limit (30 s). The handler outlives this
    // test body (the server stops in the fixture), so what it waits on is shared with it rather
    // than kept on this stack.
    struct Release {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
    };
    const auto gate = std::make_shared<Release>();
    server_->Get("/silent", [gate](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate->mutex);
        // The handler answers after at most 20 s, or as soon as the test sets release once the
        // load has ended.
        gate->released.wait_for(lock, 20s, [&] { return gate->release; });
        res.set_content("late", "text/plain");
    });
    std::optional<URLLoadResult> silent;
    URLLoader::loadAsync(
        URLRequest(server_.url("/silent"), URLRequestCachePolicy::UseProtocolCachePolicy, 1.0),
        [&](URLLoadResult result) { silent = std::move(result); });
    // The result is asserted only after the gate is released, so the handler is freed whether or
    // not the load ended in time.
    const bool ended = kalvani::testing::pump([&] { return silent.has_value(); });
    {
        std::lock_guard lock(gate->mutex);
        gate->release = true;
    }
    gate->released.notify_all();
    ASSERT_TRUE(ended);
    ASSERT_FALSE(silent->succeeded());
    EXPECT_EQ(silent->error->code, URLErrorCode::NetworkFailure);
}

TEST_F(URLLoaderTest, AsynchronousLoadsCompleteOnTheMainExecutor) {
    writeFile("page.html", "local");
    struct Outcome {
        URLLoadResult result;
        bool onMain = false;
    };
    std::vector<Outcome> outcomes;
    const auto completion = [&](URLLoadResult result) {
        // Records, for each completion, whether it ran on the main thread.
        outcomes.push_back({std::move(result), MainExecutor::shared().isMainThread()});
    };
    URLLoader::loadAsync(URLRequest(server_.url("/page")), completion);
    URLLoader::loadAsync(URLRequest(fileUrl("page.html")), completion);
    // Never before loadAsync returns, even for an answer at hand.
    EXPECT_TRUE(outcomes.empty());
    ASSERT_TRUE(kalvani::testing::pump([&] { return outcomes.size() == 2; }));
    std::vector<std::string> bodies;
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome.onMain);
        ASSERT_TRUE(outcome.result.succeeded());
        bodies.push_back(outcome.result.data);
    }
    // Sorted because the two loads may complete in either order.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"<p>network</p>", "local"}));
}

// One batch: every request in turn, each as a load of its own would end (the cache's answer, a
// cache-only miss, the disk, the network), handed over once on the main executor in the
// requests' order; a cancelled batch hands over nothing.
TEST_F(URLLoaderTest, ABatchLoadsInTurnAndCompletesOnceInOrder) {
    writeFile("page.html", "local");
    // Only the custom-scheme address has a cache answer; the server's page is a miss.
    cache_->answer("app-host://article/7.png", "cached");
    const std::vector<URLRequest> requests = {
        URLRequest("app-host://article/7.png"),
        URLRequest(server_.url("/page"), URLRequestCachePolicy::ReturnCacheDataDontLoad),
        URLRequest(fileUrl("page.html")),
        URLRequest(server_.url("/page")),
    };
    int completions = 0;
    bool onMain = false;
    std::vector<URLLoadResult> results;
    // loadAllAsync returns an object whose cancel() is used below; here it is ignored.
    URLLoader::loadAllAsync(requests, [&](std::vector<URLLoadResult> answered) {
        ++completions;
        onMain = MainExecutor::shared().isMainThread();
        results = std::move(answered);
    });
    // Like loadAsync, the batch never completes before the call returns.
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(kalvani::testing::pump([&] { return completions > 0; }));
    EXPECT_TRUE(onMain);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].data, "cached");
    ASSERT_FALSE(results[1].succeeded());
    EXPECT_EQ(results[1].error->code, URLErrorCode::CannotLoadFromNetwork);
    EXPECT_EQ(results[2].data, "local");
    EXPECT_EQ(results[3].data, "<p>network</p>");
    // One server hit: the cache-only request failed without loading, and only the last request
    // reached the network.
    EXPECT_EQ(hits_, 1);

    bool cancelledCompleted = false;
    URLLoader::loadAllAsync(requests, [&](std::vector<URLLoadResult>) {
        cancelledCompleted = true;
    })->cancel();
    // Waits until no Activity is counted, then drains the main executor, so any completion the
    // cancelled batch had posted would run before the checks.
    ASSERT_TRUE(kalvani::testing::waitUntil([] { return Activity::total() == 0; }));
    kalvani::testing::drain();
    EXPECT_FALSE(cancelledCompleted);
    // Still the single completion from the first batch.
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace platform::net
