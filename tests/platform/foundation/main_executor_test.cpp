/*
 * Checks the shared main-thread executor against a test clock that the fixture moves with advance.
 * Posted tasks, next-turn tasks, delayed tasks and timer firings share one order: due time first,
 * then submission order. drain and advance report how many tasks ran. Other threads may post, wait
 * on a posted task, invalidate timers or stop the loop. A task's exception leaves through the pump
 * while the rest of the queue stays. reset drops all pending work, and installing a null clock
 * makes delays wait in real time.
 */
#include "platform/foundation/main_executor.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "tests/support/main_pump.h"

namespace {

using kalvani::testing::drain;
using kalvani::testing::pump;
using platform::MainExecutor;
using ::testing::ElementsAre;

class MainExecutorTest : public kalvani::testing::MainThreadFixture {
  protected:
    MainExecutor& executor = MainExecutor::shared();
    // Written on the main thread only.
    std::vector<std::string> log;

    // Returns a task that records entry in log. Every such task runs on the main thread, so log
    // needs no lock.
    MainExecutor::Task note(std::string entry) {
        return [this, entry] { log.push_back(entry); };
    }
};

TEST_F(MainExecutorTest, BackgroundPostsMainBlocksAndNextTurnPerformsRunInSubmissionOrder) {
    executor.post(note("m1"));
    executor.performNextTurn(note("n1"));
    // A zero delay is already due, so this runs in the same pass as the posted tasks, in
    // submission order.
    executor.performAfter(0, note("z1"));

    std::atomic<bool> sawOwnTask{false};
    std::atomic<bool> finished{false};
    std::thread background([&] {
        executor.post(note("b0"));
        bool ran = false;
        // The background thread blocks here until the main thread, pumping below, has run the
        // task. That is why ran can be a plain bool.
        executor.postAndWait([&] {
            log.push_back("b1");
            // These are queued from inside a main-thread task, after everything submitted before
            // them.
            executor.performNextTurn(note("n2"));
            executor.post(note("m2"));
            ran = true;
        });
        // postAndWait returns only after its task ran.
        sawOwnTask = ran;
        executor.post(note("b2"));
        finished = true;
    });
    // Pumps until the background thread is done and its last post has run.
    EXPECT_TRUE(pump([&] { return finished.load() && !log.empty() && log.back() == "b2"; }));
    background.join();

    EXPECT_TRUE(sawOwnTask);
    EXPECT_THAT(log, ElementsAre("m1", "n1", "z1", "b0", "b1", "n2", "m2", "b2"));
}

TEST_F(MainExecutorTest, PerformNextTurnInsideATaskRunsAfterItAndAfterWorkAlreadyQueued) {
    executor.post([&] {
        log.push_back("a-start");
        // The next-turn task is queued during a, so it runs after a finishes and after b, which
        // was already queued.
        executor.performNextTurn(note("next"));
        log.push_back("a-end");
    });
    executor.post(note("b"));

    // drain reports 3 here: a, b and the next-turn task.
    EXPECT_EQ(drain(), 3);
    EXPECT_THAT(log, ElementsAre("a-start", "a-end", "b", "next"));
}

TEST_F(MainExecutorTest, DelayedItemsRunWhenDueByDueTimeThenSubmissionOrder) {
    executor.performAfter(2, note("at2"));
    executor.performAfter(1, note("at1-first"));
    // A one-shot timer shares the delayed queue, so at the same due time it keeps its place in
    // submission order.
    executor.scheduleOnce(1, note("at1-timer"));
    executor.performAfter(1, note("at1-last"));
    executor.performAfter(0, note("now"));
    executor.post(note("posted"));

    EXPECT_EQ(drain(), 2);
    EXPECT_THAT(log, ElementsAre("now", "posted"));

    log.clear();
    // 0.999 seconds leaves every item short of its due time. The next 0.001 reaches exactly one
    // second, and an item becomes due once the clock equals its due time.
    EXPECT_EQ(advance(0.999), 0);
    EXPECT_EQ(advance(0.001), 3);
    EXPECT_THAT(log, ElementsAre("at1-first", "at1-timer", "at1-last"));

    log.clear();
    EXPECT_EQ(advance(1), 1);
    EXPECT_THAT(log, ElementsAre("at2"));
}

TEST_F(MainExecutorTest, ItemsThatBecomeDueTogetherRunEarliestDueFirst) {
    executor.performAfter(3, note("due3"));
    executor.performAfter(2, note("due2"));
    executor.performAfter(2.5, note("due2.5"));
    executor.performAfter(9, note("due9"));

    // Five seconds covers three due times. They run by due time, not submission order, and the
    // item due at 9 stays queued.
    EXPECT_EQ(advance(5), 3);
    EXPECT_THAT(log, ElementsAre("due2", "due2.5", "due3"));
}

TEST_F(MainExecutorTest, RunUntilIdleLeavesItemsThatAreNotDue) {
    int runs = 0;
    executor.performAfter(1, [&] { ++runs; });
    // A task that queues a delayed task: the pump runs the first, not the second.
    executor.post([&] { executor.performAfter(0.5, [&] { ++runs; }); });

    // drain runs the posted task, which queues a task due 0.5 seconds later. That task is not due
    // yet, so drain leaves it.
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(advance(0.5), 1);
    // The second half-second reaches the one-second item queued first.
    EXPECT_EQ(advance(0.5), 1);
    EXPECT_EQ(runs, 2);
}

TEST_F(MainExecutorTest, RepeatingTimerFiresEachIntervalAndOnceForABatchOfMissedIntervals) {
    int fired = 0;
    auto timer = executor.scheduleRepeating(1, [&] { ++fired; });
    EXPECT_TRUE(timer->isValid());
    EXPECT_DOUBLE_EQ(timer->interval(), 1);

    struct Step {
        double advance;
        int firedAfter;
    };
    // Start t0; firings due at t0+1, t0+2, ...
    const Step steps[] = {
        {0.5, 0},                // t0+0.5
        {0.5, 1},                // t0+1
        {1, 2},                  // t0+2
        {3, 3},                  // t0+5: the firings at 3, 4 and 5 collapse into one
        {0.999, 3}, {0.001, 4},  // t0+6: the next multiple after t0+5
        {2.5, 5},                // t0+8.5: once for 7 and 8
        {0.5, 6},                // t0+9
    };
    for (const Step& step : steps) {
        advance(step.advance);
        EXPECT_EQ(fired, step.firedAfter) << "after advancing " << step.advance;
    }
    EXPECT_TRUE(timer->isValid());
    // Invalidated so its task, which refers to the local fired, cannot run again.
    timer->invalidate();
}

TEST_F(MainExecutorTest, OneShotTimerFiresOnceAndBecomesInvalid) {
    int fired = 0;
    auto timer = executor.scheduleOnce(2, [&] { ++fired; });
    advance(1);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    advance(5);
    // Further advances past the due time do not fire it again.
    advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(MainExecutorTest, InvalidatedTimerNeverFiresEvenWhenItsFiringWasAlreadyDue) {
    int firedA = 0;
    int firedB = 0;
    std::shared_ptr<platform::Timer> b;
    // a was scheduled first, so when both are due at t0+1 its firing runs first and can still
    // cancel b's.
    auto a = executor.scheduleRepeating(1, [&] {
        ++firedA;
        b->invalidate();  // b's firing at the same time is already due
    });
    b = executor.scheduleRepeating(1, [&] { ++firedB; });

    advance(1);
    EXPECT_EQ(firedA, 1);
    EXPECT_EQ(firedB, 0);
    EXPECT_FALSE(b->isValid());

    a->invalidate();
    advance(1);
    advance(10);
    EXPECT_EQ(firedA, 1);
    EXPECT_FALSE(a->isValid());
}

TEST_F(MainExecutorTest, TimerMayInvalidateItselfFromItsOwnTask) {
    int fired = 0;
    std::shared_ptr<platform::Timer> timer;
    timer = executor.scheduleRepeating(1, [&] {
        // A timer can invalidate itself from its own task, and that stops every later firing.
        if (++fired == 2) timer->invalidate();
    });
    for (int i = 0; i < 5; ++i) advance(1);
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(MainExecutorTest, TimerInvalidatedOnAnotherThreadDoesNotFire) {
    int fired = 0;
    auto timer = executor.scheduleOnce(1, [&] { ++fired; });
    // The invalidating thread is joined before the clock moves, so the firing never becomes due
    // while valid.
    std::thread([&] { timer->invalidate(); }).join();
    EXPECT_FALSE(timer->isValid());
    advance(2);
    EXPECT_EQ(fired, 0);
}

TEST_F(MainExecutorTest,
       TimerInvalidatedOnAnotherThreadWhileFiringStopsAfterAtMostTheRunningFiring) {
    std::atomic<int> fired{0};
    auto timer = executor.scheduleRepeating(1, [&] { ++fired; });
    std::atomic<int> firedWhenInvalidated{-1};
    std::thread background([&] {
        while (fired.load() < 20) std::this_thread::yield();
        timer->invalidate();
        firedWhenInvalidated = fired.load();
    });
    // Every check of the condition moves time on, so the timer keeps firing.
    EXPECT_TRUE(pump([&] {
        clock().advance(1);
        return firedWhenInvalidated.load() >= 0;
    }));
    background.join();
    for (int i = 0; i < 5; ++i) advance(1);

    // At most the firing running during invalidate may complete after it.
    EXPECT_LE(fired.load(), firedWhenInvalidated.load() + 1);
}

TEST_F(MainExecutorTest, PostAndWaitFromABackgroundThreadRunsWhileTheMainThreadPumps) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<int> value{0};
    std::atomic<bool> returned{false};
    std::thread background([&] {
        executor.postAndWait([&] {
            // Records whether the task ran on the main thread, that is, the thread pumping.
            ranOnMain = executor.isMainThread();
            value = 42;
        });
        returned = value.load() == 42;
    });
    EXPECT_TRUE(pump([&] { return returned.load(); }));
    background.join();
    EXPECT_TRUE(ranOnMain);
}

TEST_F(MainExecutorTest, PostAndWaitOnTheMainThreadRunsAtOnceAheadOfQueuedWork) {
    executor.post(note("queued"));
    // On the main thread, postAndWait runs its task at once instead of queueing it behind the
    // posted one.
    executor.postAndWait(note("inline"));
    EXPECT_THAT(log, ElementsAre("inline"));
    drain();
    EXPECT_THAT(log, ElementsAre("inline", "queued"));
}

TEST_F(MainExecutorTest, OnlyTheAdoptedThreadIsMain) {
    EXPECT_TRUE(executor.isMainThread());
    bool otherIsMain = true;
    // A fresh thread is not the adopted main thread.
    std::thread([&] { otherIsMain = executor.isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

TEST_F(MainExecutorTest, TaskExceptionLeavesThroughThePumpAndTheRestStaysQueued) {
    executor.post([] { throw std::runtime_error("boom"); });
    executor.post(note("after"));
    executor.performAfter(1, note("later"));

    // The exception leaves drain before "after" runs. The rest of the queue stays for the next
    // pump.
    EXPECT_THROW(drain(), std::runtime_error);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(drain(), 1);
    // The delayed task also survived the exception.
    EXPECT_EQ(advance(1), 1);
    EXPECT_THAT(log, ElementsAre("after", "later"));
}

TEST_F(MainExecutorTest, ThrowingTaskOfPostAndWaitReleasesTheWaitingThread) {
    std::atomic<bool> released{false};
    std::thread background([&] {
        executor.postAndWait([] { throw std::runtime_error("boom"); });
        released = true;
    });
    // The exception surfaces on the main thread's pump, and the waiting background thread is still
    // released.
    EXPECT_THROW(pump([] { return false; }), std::runtime_error);
    EXPECT_TRUE(pump([&] { return released.load(); }));
    background.join();
}

TEST_F(MainExecutorTest, ThrowingRepeatingTimerKeepsFiring) {
    int fired = 0;
    auto timer = executor.scheduleRepeating(1, [&] {
        ++fired;
        throw std::runtime_error("tick");
    });
    // A throwing firing still leaves the timer scheduled, so the next interval fires and throws
    // again.
    EXPECT_THROW(advance(1), std::runtime_error);
    EXPECT_THROW(advance(1), std::runtime_error);
    EXPECT_EQ(fired, 2);
    timer->invalidate();
}

TEST_F(MainExecutorTest, RunServesTheLoopUntilStopped) {
    executor.post(note("a"));
    executor.performAfter(1, [&] {
        log.push_back("due");
        executor.stop();
    });
    // Moving the test clock from a task makes the delayed task due while run serves the loop, and
    // that task stops it. So run returns only after both "a" and "due".
    executor.post([&] { clock().advance(1); });
    executor.run();
    EXPECT_THAT(log, ElementsAre("a", "due"));
}

TEST_F(MainExecutorTest, StopFromAnotherThreadEndsAnIdleRun) {
    std::thread background([&] {
        // postAndWait returns only after run has served it, so stop is called while run is idle,
        // and it must still wake run and end it.
        executor.postAndWait([] {});  // the loop is running
        executor.stop();
    });
    executor.run();
    background.join();
    SUCCEED();
}

TEST_F(MainExecutorTest, ResetDropsQueuedWorkAndTimers) {
    int runs = 0;
    executor.post([&] { ++runs; });
    executor.performAfter(1, [&] { ++runs; });
    auto timer = executor.scheduleRepeating(1, [&] { ++runs; });

    // reset drops posted and delayed tasks and invalidates timers, so nothing runs even after the
    // clock passes every due time.
    executor.reset();
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(advance(5), 0);
    EXPECT_EQ(runs, 0);
}

TEST_F(MainExecutorTest, RealClockDelaysWaitInRealTime) {
    // Installing nullptr switches to the real clock, so drain finds nothing due yet and pump waits
    // about 50 real milliseconds.
    platform::Clock::install(nullptr);
    std::atomic<bool> ran{false};
    executor.performAfter(0.05, [&] { ran = true; });
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(pump([&] { return ran.load(); }));
}

}  // namespace
