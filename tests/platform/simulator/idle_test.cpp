#include "platform/simulator/idle.h"

#include <atomic>
#include <chrono>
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
