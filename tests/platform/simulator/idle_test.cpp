#include "platform/simulator/idle.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/activity.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/main_executor.h"
#include "platform/ui/animation.h"
#include "platform/ui/view.h"
#include "tests/support/main_pump.h"

namespace platform::simulator {
namespace {

class IdleTest : public kalvani::testing::MainThreadFixture {};

// Settling waits for background work and for what it hands back to the main thread.
TEST_F(IdleTest, SettleWaitsForBackgroundWorkAndItsResult) {
    std::atomic<bool> answered{false};
    GlobalQueue::async([&answered] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        MainExecutor::shared().post([&answered] { answered = true; });
    });
    EXPECT_FALSE(isIdle());
    EXPECT_TRUE(settle(10, AnimationEnds::AtOnce));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(isIdle());
}

TEST_F(IdleTest, PendingAnimationsEndAtOnceOrInTheirTime) {
    int ended = 0;
    ui::View::animate(0.3, {}, [&](bool) { ++ended; });
    EXPECT_FALSE(isIdle());
    EXPECT_TRUE(settle(10, AnimationEnds::AtOnce));  // the manual clock does not move
    EXPECT_EQ(ended, 1);

    // On the real clock the animation's time passes.
    Clock::install(nullptr);
    ui::View::animate(0.05, {}, [&](bool) { ++ended; });
    EXPECT_TRUE(settle(10, AnimationEnds::InRealTime));
    EXPECT_EQ(ended, 2);
}

// Work that changes no screen (a registration with a server) does not hold the screen back,
// nor does what it starts on its own thread; work marked so is still counted apart.
TEST_F(IdleTest, UnseenWorkDoesNotHoldTheScreenBack) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> nestedCounted{false};
    {
        Activity::Unseen unseen;
        Thread::detach([released, &nestedCounted] {
            Activity::Scope transfer(Activity::Kind::HttpRequest);  // made on the unseen thread
            nestedCounted = transfer.unseen();
            GlobalQueue::async([released] { released.wait(); });
            released.wait();
        });
    }
    EXPECT_TRUE(settle(10, AnimationEnds::AtOnce));
    EXPECT_GT(Activity::unseenTotal(), 0);

    // Work started after the scope ended is waited for again.
    std::atomic<bool> answered{false};
    GlobalQueue::async(
        [&answered] { MainExecutor::shared().post([&answered] { answered = true; }); });
    EXPECT_TRUE(settle(10, AnimationEnds::AtOnce));
    EXPECT_TRUE(answered);

    release.set_value();
    EXPECT_TRUE(MainExecutor::shared().pumpUntil([] { return Activity::unseenTotal() == 0; }, 30));
    EXPECT_TRUE(nestedCounted);
    EXPECT_EQ(Activity::total(), 0);
}

TEST_F(IdleTest, WorkThatNeverEndsIsReportedAfterTheBound) {
    Activity::Scope stuck(Activity::Kind::HttpRequest);
    EXPECT_FALSE(settle(0.05, AnimationEnds::AtOnce));
}

// A delayed task that is not due yet is no work: time has not come for it.
TEST_F(IdleTest, TimersNotDueLeaveTheApplicationIdle) {
    bool fired = false;
    MainExecutor::shared().performAfter(10, [&] { fired = true; });
    EXPECT_TRUE(isIdle());
    EXPECT_FALSE(fired);
}

}  // namespace
}  // namespace platform::simulator
