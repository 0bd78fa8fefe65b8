/*
 * Tests how AnalyticsTracker batches hits. Hits queue until the periodic timer or an explicit
 * dispatch() hands them to a HitSender as one batch: the tracking ID comes first, then the custom
 * variables, then the hits in order. FakeSender stands in for the network. It records each batch
 * and can block, report failure or throw, so the tests can check that a slow or failing collector
 * neither blocks callers nor stops later batches. Each test moves time with the fixture's
 * advance(), then uses pump() to wait until isSending() turns false before it reads the recorded
 * batches. The HTTP tests swap in HttpHitSender and a loopback collector that records the posted
 * form bodies.
 */
#include "platform/services/analytics_tracker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/bundle.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"

namespace {

using kalvani::testing::pump;
using platform::services::AnalyticsTracker;
using platform::services::AnalyticsTracking;
using platform::services::HitFields;
using platform::services::HitSender;
using platform::services::HttpHitSender;
using platform::services::RecordingAnalyticsTracker;

// The URL that makeTracker passes by default; each recorded batch carries it as its first element.
constexpr const char* kCollector = "http://collector.test/collect";

// A sender that records each batch. It can be told to hold a batch until released (a collector
// that does not answer), to report failure, or to throw.
class FakeSender : public HitSender {
  public:
    // Counts the start and wakes waiters before blocking, so a test can pump until started()
    // reaches 1 while the send is still held. The batch is recorded before the outcome is chosen,
    // so failing and throwing sends still show up in batches().
    bool send(const std::string& url, const HitFields& fields) override {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        // Bounded, so that a broken test cannot hang the program.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return !hold_; });
        batches_.push_back({url, fields});
        if (throws_) throw std::runtime_error("collector down");
        return !fails_;
    }

    void hold() {
        set([this] { hold_ = true; });
    }
    void release() {
        set([this] { hold_ = false; });
    }
    void fail() {
        set([this] { fails_ = true; });
    }
    void throwOnSend() {
        set([this] { throws_ = true; });
    }

    int started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::pair<std::string, HitFields>> batches() const {
        std::lock_guard lock(mutex_);
        return batches_;
    }

  private:
    // Every setter changes its flag under the lock and notifies, so a send blocked on hold_ wakes
    // as soon as release() clears it.
    template <class F>
    void set(F change) {
        std::lock_guard lock(mutex_);
        change();
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    bool fails_ = false;
    bool throws_ = false;
    int started_ = 0;
    std::vector<std::pair<std::string, HitFields>> batches_;
};

class AnalyticsTrackerTest : public kalvani::testing::MainThreadFixture {
  protected:
    // Releases any held send first, so that waiting for the tracker to finish cannot stall on a
    // sender that never returns. It skips the wait when a test has already destroyed the tracker.
    void TearDown() override {
        sender->release();
        if (tracker) waitUntilSent();
        MainThreadFixture::TearDown();
    }

    // With nullopt there is no fixed address, and the tracker reads it from the main bundle
    // instead, as the bundle test shows.
    void makeTracker(std::optional<std::string> url = std::string(kCollector)) {
        tracker = std::make_unique<AnalyticsTracker>(sender, std::move(url));
    }
    // Returns pump's result, which is false if isSending() stays true past pump's limit; callers
    // assert on it.
    bool waitUntilSent() {
        return pump([this] { return !tracker->isSending(); });
    }
    // Moves the clock and waits for the batch the timer handed over (if any) to be sent.
    void advanceAndSend(double seconds) {
        advance(seconds);
        ASSERT_TRUE(waitUntilSent());
    }
    // The page names of a batch, in order.
    static std::vector<std::string> pages(const HitFields& fields) {
        std::vector<std::string> names;
        for (const auto& [name, value] : fields) {
            // Only pageview hits carry "dp", so events add nothing here and a batch of events
            // alone gives an empty list.
            if (name == "dp") names.push_back(value);
        }
        return names;
    }

    // Each fixture gets a new sender; the failure test replaces it on every loop so each failure
    // mode starts clean.
    std::shared_ptr<FakeSender> sender = std::make_shared<FakeSender>();
    std::unique_ptr<AnalyticsTracker> tracker;
};

TEST_F(AnalyticsTrackerTest, HitsWaitForThePeriodThenGoAsOneBatchInOrder) {
    makeTracker();
    tracker->startTracker("UA-1", 10);
    EXPECT_TRUE(tracker->setCustomVariable(2, "ios_version", "6.1"));
    EXPECT_TRUE(tracker->setCustomVariable(1, "app_version", "1.0"));
    tracker->trackPageview("Top");
    tracker->trackEvent("ChangeFont", "Enlarge", "ChangeFont", 0);

    // With a period of 10, nothing has gone out after 9.9 s and both hits are still waiting; the
    // next 0.1 s reaches 10 and the timer sends them.
    advanceAndSend(9.9);
    EXPECT_TRUE(sender->batches().empty());
    EXPECT_EQ(tracker->queuedHitCount(), 2u);

    advanceAndSend(0.1);
    auto batches = sender->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].first, kCollector);
    // Custom variables are sorted by index (1 before 2, although they were set the other way
    // round), and each hit begins with its "t" type field.
    const HitFields expected = {
        {"tid", "UA-1"},      {"cn1", "app_version"}, {"cv1", "1.0"},       {"cn2", "ios_version"},
        {"cv2", "6.1"},       {"t", "pageview"},      {"dp", "Top"},        {"t", "event"},
        {"ec", "ChangeFont"}, {"ea", "Enlarge"},      {"el", "ChangeFont"}, {"ev", "0"},
    };
    EXPECT_EQ(batches[0].second, expected);
    EXPECT_EQ(tracker->queuedHitCount(), 0u);

    // A sent hit is not sent again; a period without hits sends nothing.
    advanceAndSend(10);
    EXPECT_EQ(sender->batches().size(), 1u);
}

TEST_F(AnalyticsTrackerTest, HitsTrackedBeforeTheStartGoWithTheFirstBatch) {
    makeTracker();
    tracker->trackPageview("Early");
    // The early hit stays queued rather than being dropped, so it joins the first batch once the
    // tracker has started.
    EXPECT_FALSE(tracker->dispatch());  // not started: nowhere to account them yet
    tracker->startTracker("UA-1", 10);
    tracker->trackPageview("Late");
    advanceAndSend(10);
    ASSERT_EQ(sender->batches().size(), 1u);
    EXPECT_EQ(pages(sender->batches()[0].second), (std::vector<std::string>{"Early", "Late"}));
}

TEST_F(AnalyticsTrackerTest, FailedBatchesAreDroppedAndLaterOnesStillGo) {
    // The two ways a send can fail: a false return and an exception.
    const std::vector<void (FakeSender::*)()> failures = {&FakeSender::fail,
                                                          &FakeSender::throwOnSend};
    for (auto failure : failures) {
        sender = std::make_shared<FakeSender>();
        makeTracker();
        tracker->startTracker("UA-1", 10);
        (sender.get()->*failure)();
        tracker->trackPageview("Lost");
        advanceAndSend(10);
        tracker->trackPageview("Next");
        advanceAndSend(10);

        auto batches = sender->batches();
        ASSERT_EQ(batches.size(), 2u);
        // The second batch holds only "Next", so the failed hit was not queued again.
        EXPECT_EQ(pages(batches[1].second), std::vector<std::string>{"Next"});
    }
}

TEST_F(AnalyticsTrackerTest, ASlowCollectorNeitherBlocksCallersNorPilesUpSends) {
    makeTracker();
    tracker->startTracker("UA-1", 10);
    sender->hold();
    tracker->trackPageview("First");
    // No advanceAndSend here, because the send is held and waiting would time out; pump until the
    // sender has started instead.
    advance(10);
    ASSERT_TRUE(pump([this] { return sender->started() == 1; }));

    // The collector has not answered: tracking and further periods return at once, and the new
    // hits wait instead of starting a second send.
    tracker->trackPageview("Second");
    tracker->trackEvent("Update", "Update", "Update", 0);
    advance(10);
    EXPECT_TRUE(tracker->isSending());
    EXPECT_EQ(sender->started(), 1);
    // The pageview and the event both wait behind the held send.
    EXPECT_EQ(tracker->queuedHitCount(), 2u);
    // dispatch() refuses while a send is in flight, so no second send overlaps the first.
    EXPECT_FALSE(tracker->dispatch());

    sender->release();
    ASSERT_TRUE(waitUntilSent());
    // After the release, the first batch completes; one more period then sends the two waiting
    // hits.
    advanceAndSend(10);
    auto batches = sender->batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(pages(batches[0].second), std::vector<std::string>{"First"});
    // The second batch also holds the event, but pages() lists only the pageview.
    EXPECT_EQ(pages(batches[1].second), std::vector<std::string>{"Second"});
}

// The queue keeps at most kMaxQueuedHits and drops the oldest. With 5 extra, hits "0" to "4" are
// lost, so the first one sent is "5" and the last is kMaxQueuedHits + 4.
TEST_F(AnalyticsTrackerTest, KeepsOnlyTheNewestHitsWhenTooManyWait) {
    makeTracker();
    const std::size_t extra = 5;
    for (std::size_t i = 0; i < AnalyticsTracker::kMaxQueuedHits + extra; ++i) {
        tracker->trackPageview(std::to_string(i));
    }
    EXPECT_EQ(tracker->queuedHitCount(), AnalyticsTracker::kMaxQueuedHits);
    tracker->startTracker("UA-1", 10);
    // dispatch() sends at once without waiting for a period; true means a send started.
    ASSERT_TRUE(tracker->dispatch());
    ASSERT_TRUE(waitUntilSent());
    auto sent = pages(sender->batches().at(0).second);
    ASSERT_EQ(sent.size(), AnalyticsTracker::kMaxQueuedHits);
    EXPECT_EQ(sent.front(), std::to_string(extra));
    EXPECT_EQ(sent.back(), std::to_string(AnalyticsTracker::kMaxQueuedHits + extra - 1));
}

TEST_F(AnalyticsTrackerTest, CustomVariableIndicesOutsideOneToFiveAreRefused) {
    makeTracker();
    const struct {
        int index;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {5, true}, {6, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(tracker->setCustomVariable(c.index, "n", "v"), c.accepted) << c.index;
    }
    // A period of 0 runs no timer, so the sending here comes only from dispatch().
    tracker->startTracker("UA-1", 0);
    tracker->trackPageview("Top");
    ASSERT_TRUE(tracker->dispatch());
    ASSERT_TRUE(waitUntilSent());
    const HitFields expected = {{"tid", "UA-1"}, {"cn1", "n"},      {"cv1", "v"}, {"cn5", "n"},
                                {"cv5", "v"},    {"t", "pageview"}, {"dp", "Top"}};
    EXPECT_EQ(sender->batches().at(0).second, expected);
}

TEST_F(AnalyticsTrackerTest, RestartingReplacesTheTimerAndStoppingEndsIt) {
    makeTracker();
    tracker->startTracker("UA-1", 10);
    tracker->startTracker("UA-2", 0);  // no automatic sending any more
    tracker->trackPageview("Top");
    // Thirty seconds pass with no timer, so the queued hit stays put.
    advanceAndSend(30);
    EXPECT_TRUE(sender->batches().empty());

    tracker->startTracker("UA-3", 10);
    // stopTracker() ends the timer but keeps the latest tracking ID, which the manual dispatch
    // below sends as UA-3.
    tracker->stopTracker();
    advanceAndSend(30);
    EXPECT_TRUE(sender->batches().empty());

    ASSERT_TRUE(tracker->dispatch());
    ASSERT_TRUE(waitUntilSent());
    EXPECT_EQ(sender->batches().at(0).second.front(),
              (std::pair<std::string, std::string>{"tid", "UA-3"}));
}

TEST_F(AnalyticsTrackerTest, ADestroyedTrackerSendsNothingMore) {
    makeTracker();
    tracker->startTracker("UA-1", 10);
    tracker->trackPageview("Top");
    // The tracker is destroyed with a hit queued and its timer pending; neither may lead to a
    // send.
    tracker.reset();
    advance(10);
    // A send would start on a thread of its own; give it a moment to show up.
    EXPECT_FALSE(pump([this] { return sender->started() > 0; }, 0.2));
}

TEST_F(AnalyticsTrackerTest, TheCollectorAddressComesFromTheBundleAtEachDispatch) {
    // nullopt means the address is read from analyticsCollectorUrl in the main bundle each time a
    // batch goes out.
    makeTracker(std::nullopt);
    tracker->startTracker("UA-1", 10);

    // With an empty address the batch is dropped without calling the sender: started() stays 0 and
    // the queue still empties.
    platform::Bundle::main().setInfoValue("analyticsCollectorUrl", "");
    tracker->trackPageview("Dropped");
    advanceAndSend(10);
    EXPECT_EQ(sender->started(), 0);
    EXPECT_EQ(tracker->queuedHitCount(), 0u);

    platform::Bundle::main().setInfoValue("analyticsCollectorUrl", "http://other.test/c");
    tracker->trackPageview("Sent");
    advanceAndSend(10);
    auto batches = sender->batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].first, "http://other.test/c");
    EXPECT_EQ(pages(batches[0].second), std::vector<std::string>{"Sent"});
}

TEST_F(AnalyticsTrackerTest, SharedIsTheInstalledTrackerElseTheRealOne) {
    auto recorder = std::make_shared<RecordingAnalyticsTracker>();
    AnalyticsTracker::install(recorder);
    // install() replaces what shared() returns; installing nullptr brings back a real tracker,
    // which stays the same on later calls.
    EXPECT_EQ(AnalyticsTracker::shared(), recorder);
    AnalyticsTracker::shared()->trackPageview("Top");
    EXPECT_EQ(recorder->pageviews(), std::vector<std::string>{"Top"});

    AnalyticsTracker::install(nullptr);
    auto real = AnalyticsTracker::shared();
    EXPECT_NE(dynamic_cast<AnalyticsTracker*>(real.get()), nullptr);
    EXPECT_EQ(AnalyticsTracker::shared(), real);  // one per process
}

// ---- over HTTP ----------------------------------------------------------------------------

// A collector on a loopback port that records the bodies it was posted.
class LoopbackCollector {
  public:
    // The handler runs on the server's threads, so it records under the lock. It keeps the
    // Content-Type so that the test can check the form encoding.
    LoopbackCollector()
        : server_([this](httplib::Server& server) {
              server.Post("/collect", [this](const httplib::Request& request, httplib::Response&) {
                  std::lock_guard lock(mutex_);
                  bodies_.push_back(request.body);
                  contentTypes_.push_back(request.get_header_value("Content-Type"));
              });
          }) {}

    std::string url() const { return server_.url("/collect"); }
    std::vector<std::string> bodies() const {
        std::lock_guard lock(mutex_);
        return bodies_;
    }
    std::vector<std::string> contentTypes() const {
        std::lock_guard lock(mutex_);
        return contentTypes_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> bodies_;
    std::vector<std::string> contentTypes_;
    // Last, so that it stops before the records that its handler fills go.
    kalvani::testing::LoopbackServer server_;
};

class AnalyticsTrackerHttpTest : public kalvani::testing::MainThreadFixture {};

TEST_F(AnalyticsTrackerHttpTest, PostsTheBatchAsAFormToTheCollector) {
    LoopbackCollector collector;
    platform::Bundle::main().setInfoValue("analyticsCollectorUrl", collector.url());
    AnalyticsTracker tracker(std::make_shared<HttpHitSender>());
    tracker.startTracker("UA-1", 10);
    tracker.setCustomVariable(3, "platform", "Kalvani Phone");
    tracker.trackEvent("Share", "E-mail & more", "Share", 0);

    advance(10);
    ASSERT_TRUE(pump([&] { return !tracker.isSending(); }));
    auto bodies = collector.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    // Fields are joined with & in batch order and percent-encoded: a space becomes %20 and an &
    // inside a value becomes %26, so the value cannot split the fields.
    EXPECT_EQ(bodies[0],
              "tid=UA-1&cn3=platform&cv3=Kalvani%20Phone&t=event&ec=Share&ea=E-mail%20%26%20more"
              "&el=Share&ev=0");
    // rfind from position 0 is a prefix test, which allows parameters after the media type.
    EXPECT_EQ(collector.contentTypes()[0].rfind("application/x-www-form-urlencoded", 0), 0u);
}

TEST_F(AnalyticsTrackerHttpTest, AnUnreachableCollectorIsIgnored) {
    std::string deadUrl;
    {
        LoopbackCollector closed;  // a port that was just free and is closed again
        deadUrl = closed.url();
    }
    platform::Bundle::main().setInfoValue("analyticsCollectorUrl", deadUrl);
    AnalyticsTracker tracker(std::make_shared<HttpHitSender>());
    tracker.startTracker("UA-1", 10);
    tracker.trackPageview("Lost");
    advance(10);
    // A refused connection counts as a failed send: the batch is dropped and the queue empties.
    ASSERT_TRUE(pump([&] { return !tracker.isSending(); }));
    EXPECT_EQ(tracker.queuedHitCount(), 0u);

    // The tracker carries on: its next batch reaches a collector that answers.
    LoopbackCollector collector;
    platform::Bundle::main().setInfoValue("analyticsCollectorUrl", collector.url());
    tracker.trackPageview("News");
    advance(10);
    ASSERT_TRUE(pump([&] { return !tracker.isSending(); }));
    // The body starts straight after tid because this tracker has no custom variables.
    EXPECT_EQ(collector.bodies(), std::vector<std::string>{"tid=UA-1&t=pageview&dp=News"});
}

}  // namespace
