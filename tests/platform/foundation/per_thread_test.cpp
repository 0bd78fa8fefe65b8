#include "platform/foundation/per_thread.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

std::atomic<int> alive{0};

struct Counted {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    int value = 0;
};

TEST(PerThreadTest, EachThreadHasItsOwnObjectUntilItEnds) {
    static platform::PerThread<Counted> perThread;
    perThread.get().value = 1;
    ASSERT_EQ(alive, 1);
    std::thread other([] {
        EXPECT_EQ(perThread.get().value, 0);  // a fresh one, not this thread's
        perThread.get().value = 2;
        EXPECT_EQ(perThread.get().value, 2);
        EXPECT_EQ(alive, 2);
    });
    other.join();
    EXPECT_EQ(alive, 1);  // the other thread's object went with it
    EXPECT_EQ(perThread.get().value, 1);
}

}  // namespace
