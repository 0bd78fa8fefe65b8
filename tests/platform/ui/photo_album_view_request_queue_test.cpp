/*
 * Checks how the photo album request queue limits, orders and cancels image requests. A shared URL
 * cache blocks each lookup on the loader's thread until the test releases it. A held lookup keeps
 * its request executing, so the tests can count how many requests run at once and see which
 * waiting request starts when one ends. A recorder delegate collects finished URLs, bodies, failed
 * URLs and error codes, and the tests wait for these by pumping the main loop. Teardown opens the
 * gate so that no loader thread is left waiting.
 */
#include "platform/ui/photo_album_view_request_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/net/url_cache.h"
#include "platform/net/url_loader.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using net::CachedURLResponse;
using net::URLRequest;
using net::URLResponse;

// A shared URL cache that holds every request (on the loader's thread) until the test lets it
// through, and keeps count of how many it holds at once.
class GateCache : public net::URLCache {
  public:
    // Blocks the calling loader thread until the whole cache is opened or this URL is released.
    // held_ counts the lookups blocked right now and mostHeld_ keeps the peak, which equals the
    // number of requests that ran together.
    std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request) override {
        std::unique_lock lock(mutex_);
        asked_.push_back(request.url());
        ++held_;
        mostHeld_ = std::max(mostHeld_, held_);
        // The predicate is checked again after every notification, so releasing a different URL
        // leaves this lookup waiting.
        changed_.wait(lock, [&] { return open_ || released_.count(request.url()) != 0; });
        --held_;
        // A URL that contains "missing" gets status 404, which the queue reports as a failure;
        // every other URL gets status 0 and the four-byte body "data".
        const long status = request.url().find("missing") != std::string::npos ? 404 : 0;
        return CachedURLResponse(URLResponse(request.url(), "image/png", 4, std::nullopt, status),
                                 "data");
    }

    // Lets one held lookup through by its URL; a URL released before it is asked for also passes
    // at once.
    void release(const std::string& url) {
        std::lock_guard lock(mutex_);
        released_.insert(url);
        changed_.notify_all();
    }
    // Lets every current and later lookup through.
    void openAll() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Returns a copy taken under the lock, so the caller can read it while loader threads keep
    // appending.
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    int mostHeld() const {
        std::lock_guard lock(mutex_);
        return mostHeld_;
    }

  private:
    // Guards every field below; it is mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> asked_;
    std::set<std::string> released_;
    bool open_ = false;
    int held_ = 0;
    int mostHeld_ = 0;
};

class Recorder : public PhotoAlbumViewRequestDelegate {
  public:
    // Both callbacks append in the order the queue delivers them.
    void requestDidFinish(PhotoAlbumViewRequest& request) override {
        finished.push_back(request.url());
        bodies.push_back(request.responseData());
    }
    void requestDidFail(PhotoAlbumViewRequest& request, const net::URLError& error) override {
        failed.push_back(request.url());
        errors.push_back(error.code);
    }

    std::vector<std::string> finished;
    std::vector<std::string> bodies;
    std::vector<std::string> failed;
    std::vector<net::URLErrorCode> errors;
};

class PhotoAlbumViewRequestQueueTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        cache = std::make_shared<GateCache>();
        net::URLCache::setSharedURLCache(cache);
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override {
        // Without this, a loader thread still blocked in the cache would never return.
        cache->openAll();  // no loader thread stays held
        MainThreadFixture::TearDown();
    }

    // Builds a request for a URL under a fixed test host, with a 30-second timeout, the given tag
    // and priority, and the recorder as its delegate.
    PhotoAlbumViewRequestPtr request(
        const std::string& name, int tag,
        PhotoAlbumViewRequestPriority priority = PhotoAlbumViewRequestPriority::Normal) {
        auto made = std::make_shared<PhotoAlbumViewRequest>("http://images.test/" + name, 30);
        made->setTag(tag);
        made->setQueuePriority(priority);
        made->setDelegate(recorder);
        return made;
    }

    // Pumps the main loop until the cache has been asked for at least count URLs, and returns
    // whether that happened.
    bool askedCountReaches(std::size_t count) {
        return kalvani::testing::pump([&] { return cache->asked().size() >= count; });
    }

    std::shared_ptr<GateCache> cache;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(PhotoAlbumViewRequestQueueTest, AtMostFiveRunAtOnceAndEachEndMakesRoomForTheNext) {
    PhotoAlbumViewRequestQueue queue;
    queue.setMaxConcurrentOperationCount(5);
    // Eight requests of equal priority, tagged 0 to 7, against a limit of five.
    for (int i = 0; i < 8; ++i) queue.addOperation(request("p" + std::to_string(i) + ".png", i));

    ASSERT_TRUE(askedCountReaches(5));
    EXPECT_EQ(queue.executingCount(), 5u);
    EXPECT_EQ(queue.operationCount(), 8u);
    // Running the pending main-loop work shows that no sixth request starts while five are held.
    kalvani::testing::drain();
    EXPECT_EQ(cache->asked().size(), 5u);

    // Freeing a slot in the middle of the running set hands it to the oldest waiting request, p5.
    cache->release("http://images.test/p2.png");
    ASSERT_TRUE(kalvani::testing::pump([&] { return recorder->finished.size() == 1; }));
    EXPECT_EQ(recorder->finished[0], "http://images.test/p2.png");
    EXPECT_EQ(recorder->bodies[0], "data");
    ASSERT_TRUE(askedCountReaches(6));
    EXPECT_EQ(cache->asked()[5], "http://images.test/p5.png");  // the first one waiting
    EXPECT_EQ(queue.executingCount(), 5u);

    cache->openAll();
    ASSERT_TRUE(kalvani::testing::pump([&] { return recorder->finished.size() == 8; }));
    // The peak of blocked lookups shows the limit of five was never passed.
    EXPECT_EQ(cache->mostHeld(), 5);
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(PhotoAlbumViewRequestQueueTest, NormalPriorityGoesFirstAndCancelledRequestsAreSilent) {
    PhotoAlbumViewRequestQueue queue;
    // With one slot, the first request added, blocker, starts at once and the rest wait.
    queue.setMaxConcurrentOperationCount(1);
    auto blocker = request("blocker.png", 0);
    auto thumbnail = request("thumb1.png", -2, PhotoAlbumViewRequestPriority::Low);
    auto full1 = request("full1.png", 1);
    auto full2 = request("full2.png", 2);
    for (const auto& r : {blocker, thumbnail, full1, full2}) queue.addOperation(r);
    EXPECT_EQ(full1->request().timeoutInterval(), 30);

    // The queue's list puts Normal priority before Low and keeps add order within a priority, so
    // the thumbnail, added second, comes last.
    EXPECT_EQ(queue.operations(),
              (std::vector<PhotoAlbumViewRequestPtr>{blocker, full1, full2, thumbnail}));
    EXPECT_TRUE(blocker->isExecuting());

    // Cancel the requests of photo 1, as a page leaving the view does.
    for (const auto& r : queue.operations())
        if (r->tag() == 1) r->cancel();
    EXPECT_TRUE(full1->isCancelled());
    // A cancelled request leaves the list at once.
    EXPECT_EQ(queue.operations(),
              (std::vector<PhotoAlbumViewRequestPtr>{blocker, full2, thumbnail}));

    cache->release("http://images.test/blocker.png");
    ASSERT_TRUE(askedCountReaches(2));
    // When the blocker ends, the next Normal request, full2, runs instead of the cancelled full1.
    EXPECT_EQ(cache->asked()[1], "http://images.test/full2.png");

    cache->openAll();
    ASSERT_TRUE(kalvani::testing::pump([&] { return recorder->finished.size() == 3; }));
    EXPECT_EQ(recorder->finished, (std::vector<std::string>{"http://images.test/blocker.png",
                                                            "http://images.test/full2.png",
                                                            "http://images.test/thumb1.png"}));
    // Cancelling sends no failure to the delegate.
    EXPECT_TRUE(recorder->failed.empty());
    EXPECT_FALSE(full1->isFinished());
}

TEST_F(PhotoAlbumViewRequestQueueTest, CancellingARunningRequestStartsTheNextAndDropsItsAnswer) {
    PhotoAlbumViewRequestQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    auto first = request("first.png", 0);
    auto second = request("second.png", 1);
    queue.addOperation(first);
    queue.addOperation(second);
    ASSERT_TRUE(askedCountReaches(1));

    // Cancelling the request whose lookup is still held frees its slot right away.
    first->cancel();
    EXPECT_TRUE(second->isExecuting());
    cache->openAll();
    ASSERT_TRUE(kalvani::testing::pump([&] { return recorder->finished.size() == 1; }));
    // Gives any late delivery for the first request time to arrive; it must not reach the
    // recorder.
    kalvani::testing::drain();
    EXPECT_EQ(recorder->finished, std::vector<std::string>{"http://images.test/second.png"});
}

TEST_F(PhotoAlbumViewRequestQueueTest, AnHttpErrorFailsAndCancelAllEmptiesTheQueue) {
    cache->openAll();
    PhotoAlbumViewRequestQueue queue;
    queue.addOperation(request("missing.png", 0));
    ASSERT_TRUE(kalvani::testing::pump([&] { return recorder->failed.size() == 1; }));
    // The 404 status comes back as NetworkFailure, and nothing is reported as finished.
    EXPECT_EQ(recorder->errors[0], net::URLErrorCode::NetworkFailure);
    EXPECT_TRUE(recorder->finished.empty());

    queue.setMaxConcurrentOperationCount(1);
    auto a = request("a.png", 0);
    auto b = request("b.png", 1);
    queue.addOperation(a);
    queue.addOperation(b);
    // Both requests, the running one and the waiting one, are marked cancelled and removed.
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_TRUE(a->isCancelled());
    EXPECT_TRUE(b->isCancelled());
    kalvani::testing::drain();
    EXPECT_TRUE(recorder->finished.empty());

    // Adding a cancelled request again leaves the queue empty.
    queue.addOperation(a);  // a cancelled request does not run again
    EXPECT_EQ(queue.operationCount(), 0u);
}

}  // namespace
}  // namespace platform::ui
