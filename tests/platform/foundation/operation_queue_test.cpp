#include "platform/foundation/operation_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::OperationQueue;

// A condition shared by the test and its operations. Waits are bounded only so that a broken
// queue fails the test instead of hanging it.
class Board {
  public:
    void update(const std::function<void(Board&)>& change) {
        {
            std::lock_guard lock(mutex_);
            change(*this);
        }
        changed_.notify_all();
    }
    bool waitFor(const std::function<bool(const Board&)>& condition) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return condition(*this); });
    }

    int started = 0;
    int running = 0;
    int peak = 0;
    int finished = 0;
    int released = 0;  // operations allowed to finish
    std::vector<int> order;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// An operation that records its start, waits until the test lets it go, and records its end.
OperationQueue::Operation gated(Board& board, int index) {
    return [&board, index] {
        int ticket = 0;
        board.update([&](Board& b) {
            ticket = b.started++;
            ++b.running;
            b.peak = std::max(b.peak, b.running);
            b.order.push_back(index);
        });
        board.waitFor([ticket](const Board& b) { return b.released > ticket; });
        board.update([](Board& b) {
            --b.running;
            ++b.finished;
        });
    };
}

TEST(OperationQueueTest, RunsAtMostTheLimitAtOnceInOrderAdded) {
    for (int width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        Board board;
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(width);
        EXPECT_EQ(queue.maxConcurrentOperationCount(), width);
        constexpr int kCount = 8;
        for (int i = 0; i < kCount; ++i) queue.addOperation(gated(board, i));

        // The queue fills up to its width; every release lets exactly one more start.
        ASSERT_TRUE(board.waitFor([&](const Board& b) { return b.started == width; }));
        for (int done = 1; done <= kCount; ++done) {
            board.update([](Board& b) { ++b.released; });
            ASSERT_TRUE(board.waitFor([&](const Board& b) {
                return b.finished == done && b.started == std::min(kCount, done + width);
            }));
            board.update([&](Board& b) {
                EXPECT_LE(b.started - b.finished, width);
                // The operations that started are the first ones added (two that start at
                // once may record themselves in either order).
                EXPECT_EQ(*std::max_element(b.order.begin(), b.order.end()), b.started - 1);
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(queue.operationCount(), 0u);
        EXPECT_EQ(board.peak, width);
        std::vector<int> expected(kCount);
        for (int i = 0; i < kCount; ++i) expected[static_cast<size_t>(i)] = i;
        if (width == 1) {
            EXPECT_EQ(board.order, expected);  // one at a time: exactly in the order added
        } else {
            std::sort(board.order.begin(), board.order.end());
            EXPECT_EQ(board.order, expected);  // each ran once
        }
    }
}

TEST(OperationQueueTest, WaitingCoversOperationsAddedByOperations) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    std::atomic<int> ran{0};
    for (int i = 0; i < 4; ++i) {
        queue.addOperation([&] {
            ++ran;
            queue.addOperation([&] {
                ++ran;
                queue.addOperation([&] { ++ran; });
            });
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 12);
    EXPECT_EQ(queue.operationCount(), 0u);

    // An empty queue, and one whose work is done, do not block.
    OperationQueue idle;
    idle.waitUntilAllOperationsAreFinished();
    queue.waitUntilAllOperationsAreFinished();
}

TEST(OperationQueueTest, CancellingDropsWaitingOperationsAndLetsRunningOnesFinish) {
    Board board;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 5; ++i) queue.addOperation(gated(board, i));
    ASSERT_TRUE(board.waitFor([](const Board& b) { return b.started == 1; }));
    EXPECT_EQ(queue.operationCount(), 5u);

    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u);  // the running one
    board.update([](Board& b) { b.released = 100; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(board.order, std::vector<int>{0});

    // The queue goes on taking work after a cancel.
    std::atomic<bool> later{false};
    queue.addOperation([&] { later = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(later.load());
}

TEST(OperationQueueTest, RaisingTheLimitStartsWaitingOperations) {
    Board board;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperation(gated(board, 0));
    queue.addOperation(gated(board, 1));
    ASSERT_TRUE(board.waitFor([](const Board& b) { return b.started == 1; }));

    queue.setMaxConcurrentOperationCount(2);
    EXPECT_TRUE(board.waitFor([](const Board& b) { return b.running == 2; }));
    board.update([](Board& b) { b.released = 2; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(board.finished, 2);
}

TEST(OperationQueueTest, DefaultLimitRunsSeveralAtOnceAndNullOperationsAreIgnored) {
    Board board;
    OperationQueue queue;
    EXPECT_EQ(queue.maxConcurrentOperationCount(),
              OperationQueue::kDefaultMaxConcurrentOperationCount);
    queue.setMaxConcurrentOperationCount(0);  // below 1: the default
    EXPECT_EQ(queue.maxConcurrentOperationCount(),
              OperationQueue::kDefaultMaxConcurrentOperationCount);
    queue.addOperation(nullptr);
    EXPECT_EQ(queue.operationCount(), 0u);

    queue.addOperation(gated(board, 0));
    queue.addOperation(gated(board, 1));
    if (std::thread::hardware_concurrency() >= 2) {
        EXPECT_TRUE(board.waitFor([](const Board& b) { return b.running == 2; }));
    }
    board.update([](Board& b) { b.released = 2; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(board.finished, 2);
}

TEST(OperationQueueTest, DestroyingWaitsForTheRunningOperation) {
    Board board;
    std::atomic<bool> secondRan{false};
    std::thread releaser;
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(1);
        queue.addOperation(gated(board, 0));
        queue.addOperation([&] { secondRan = true; });
        ASSERT_TRUE(board.waitFor([](const Board& b) { return b.started == 1; }));
        queue.cancelAllOperations();
        releaser = std::thread([&] { board.update([](Board& b) { b.released = 1; }); });
    }
    // The queue's end came only after the running operation had finished.
    board.update([](Board& b) { EXPECT_EQ(b.finished, 1); });
    releaser.join();
    EXPECT_FALSE(secondRan.load());
}

}  // namespace
