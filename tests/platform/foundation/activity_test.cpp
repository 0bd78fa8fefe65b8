#include "platform/foundation/activity.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_executor.h"
#include "tests/support/main_pump.h"

namespace platform {
namespace {

using Kind = Activity::Kind;

class ActivityTest : public kalvani::testing::MainThreadFixture {};

TEST_F(ActivityTest, ScopesCountPerKindAndNeverGoBelowZero) {
    EXPECT_EQ(Activity::total(), 0);
    {
        Activity::Scope http(Kind::HttpRequest);
        auto token = Activity::token(Kind::UrlLoad);
        Activity::Scope moved = std::move(http);  // counted once
        EXPECT_EQ(Activity::count(Kind::HttpRequest), 1);
        EXPECT_EQ(Activity::count(Kind::UrlLoad), 1);
        EXPECT_EQ(Activity::total(), 2);
    }
    EXPECT_EQ(Activity::total(), 0);
    Activity::end(Kind::BackgroundJob);  // an end without a begin
    EXPECT_EQ(Activity::count(Kind::BackgroundJob), 0);
}

// Background work counts from the hand-over until it has returned, so what it posts to the
// main executor is queued before its count drops: "count zero, then main queue empty" is quiet.
TEST_F(ActivityTest, BackgroundWorkCountsUntilItsPostIsQueued) {
    for (int round = 0; round < 2; ++round) {
        std::promise<void> release;
        auto gate = release.get_future().share();
        std::atomic<bool> delivered{false};
        auto job = [gate, &delivered] {
            gate.wait();
            MainExecutor::shared().post([&delivered] { delivered = true; });
        };
        if (round == 0)
            GlobalQueue::async(job);
        else
            Thread::detach(job);
        EXPECT_EQ(Activity::count(Kind::BackgroundJob), 1);
        release.set_value();
        // Without serving the main queue: once the count is zero, the post is there.
        while (Activity::total() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(delivered);
        EXPECT_EQ(kalvani::testing::drain(), 1);
        EXPECT_TRUE(delivered);
    }
}

}  // namespace
}  // namespace platform
