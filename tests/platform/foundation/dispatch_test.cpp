/*
 * Checks the dispatch helpers: GlobalQueue runs tasks concurrently on pool threads other than the
 * caller and keeps working when pooled tasks block on further pooled tasks. Thread::detach runs
 * its task on a new thread, and the main-thread shorthands queue onto the main executor. Each pool
 * test reports through promises held in a shared_ptr the tasks capture, and a wait that reaches
 * kDeadlockTimeout counts as a failure instead of a hang.
 */
#include "platform/foundation/dispatch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/main_executor.h"
#include "tests/support/main_pump.h"

namespace {

using namespace std::chrono_literals;
using kalvani::testing::pump;
using platform::GlobalQueue;

// Long enough never to expire on a working pool; expiry means a deadlock.
constexpr auto kDeadlockTimeout = 60s;

// Pool tasks may still be returning after the test has seen their result, so whatever they
// touch is shared, never a local of the test.

TEST(GlobalQueue, RunsTasksConcurrently) {
    // Each task signals its own start through a promise and waits on the other's shared_future, so
    // both can be running at once.
    struct Shared {
        std::promise<void> aArrived, bArrived;
        std::shared_future<void> aSeen = aArrived.get_future().share();
        std::shared_future<void> bSeen = bArrived.get_future().share();
        std::promise<bool> aDone, bDone;
    };
    auto shared = std::make_shared<Shared>();
    auto aResult = shared->aDone.get_future();
    auto bResult = shared->bDone.get_future();

    // Each task waits for the other to have started.
    GlobalQueue::async([shared] {
        shared->aArrived.set_value();
        // If the pool ran these tasks one after another, the first would wait for a start that
        // never comes, time out and report false.
        shared->aDone.set_value(shared->bSeen.wait_for(kDeadlockTimeout) ==
                                std::future_status::ready);
    });
    GlobalQueue::async([shared] {
        shared->bArrived.set_value();
        shared->bDone.set_value(shared->aSeen.wait_for(kDeadlockTimeout) ==
                                std::future_status::ready);
    });
    EXPECT_TRUE(aResult.get());
    EXPECT_TRUE(bResult.get());
}

// One link of a chain of pooled tasks: queues the next link and waits for it.
struct Chain {
    // Every link blocks while its child runs, so 24 pool threads are blocked at once when the
    // chain reaches full depth.
    static constexpr int kDepth = 24;  // deeper than the base pool
    std::atomic<int> timedOut{0};

    // Runs on a pool thread. Below kDepth it queues the next link and waits for it before
    // completing its own promise, so the root finishes only after all 24 links below it.
    static void step(std::shared_ptr<Chain> chain, int depth,
                     std::shared_ptr<std::promise<void>> done) {
        if (depth < kDepth) {
            auto inner = std::make_shared<std::promise<void>>();
            auto innerDone = inner->get_future();
            GlobalQueue::async([chain, depth, inner] { step(chain, depth + 1, inner); });
            // A timeout is counted instead of asserted, because this runs on a pool thread where a
            // gtest assertion cannot end the test.
            if (innerDone.wait_for(kDeadlockTimeout) != std::future_status::ready)
                ++chain->timedOut;
        }
        done->set_value();
    }
};

TEST(GlobalQueue, PooledTasksWaitingOnPooledTasksDoNotStarve) {
    auto chain = std::make_shared<Chain>();
    auto root = std::make_shared<std::promise<void>>();
    auto rootDone = root->get_future();
    GlobalQueue::async([chain, root] { Chain::step(chain, 0, root); });

    // The root gets twice the per-link timeout. Even if links time out, it finishes and the count
    // below reports the stall.
    ASSERT_EQ(rootDone.wait_for(2 * kDeadlockTimeout), std::future_status::ready);
    EXPECT_EQ(chain->timedOut.load(), 0);
}

TEST(GlobalQueue, RunsManyTasksOffTheCallingThread) {
    constexpr int kTasks = 200;
    struct Shared {
        std::atomic<int> ran{0};
        std::atomic<int> onCaller{0};
        std::promise<void> all;
    };
    auto shared = std::make_shared<Shared>();
    auto allDone = shared->all.get_future();
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < kTasks; ++i) {
        GlobalQueue::async([shared, caller] {
            if (std::this_thread::get_id() == caller) ++shared->onCaller;
            // Only the task whose increment reaches kTasks sets the promise, so it is set exactly
            // once.
            if (++shared->ran == kTasks) shared->all.set_value();
        });
    }
    ASSERT_EQ(allDone.wait_for(kDeadlockTimeout), std::future_status::ready);
    EXPECT_EQ(shared->onCaller.load(), 0);
}

TEST(Thread, DetachRunsTheTaskOnANewThread) {
    auto ranOn = std::make_shared<std::promise<std::thread::id>>();
    auto id = ranOn->get_future();
    platform::Thread::detach([ranOn] { ranOn->set_value(std::this_thread::get_id()); });
    ASSERT_EQ(id.wait_for(kDeadlockTimeout), std::future_status::ready);
    EXPECT_NE(id.get(), std::this_thread::get_id());
}

class DispatchMainTest : public kalvani::testing::MainThreadFixture {};

TEST_F(DispatchMainTest, MainShorthandsGoThroughTheMainExecutor) {
    std::vector<int> order;
    // The one-second delay keeps this task out of the pumping below. It runs only once the test
    // clock is advanced.
    platform::dispatchAfter(1, [&] { order.push_back(3); });
    platform::dispatchMainAsync([&] { order.push_back(1); });

    auto synced = std::make_shared<std::atomic<bool>>(false);
    // The background thread captures order by reference. The test outlives it because pump waits
    // until synced is set after the synchronous call returns.
    platform::Thread::detach([&order, synced] {
        // This blocks the background thread until the main thread, pumping below, runs the task.
        // The task was posted after the async one, so it runs second.
        platform::dispatchMainSync([&] { order.push_back(2); });
        *synced = true;
    });
    EXPECT_TRUE(pump([&] { return synced->load(); }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    // Moving the test clock one second makes the delayed task due.
    advance(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
