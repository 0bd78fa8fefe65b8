#include "platform/foundation/dispatch.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/foundation/activity.h"
#include "platform/foundation/main_executor.h"

namespace platform {

namespace {

// The global queue's worker pool. It starts with one worker per core (2 to 8) and grows, up to
// kMaximumWorkers, whenever a task arrives and no idle worker is left to take it: pooled tasks
// may block for long (synchronous HTTP) or wait for one another, and a fixed pool would
// deadlock on them. Workers never exit; the pool lives as long as the process.
//
// An exception escaping a pooled task ends the process (std::terminate), as an uncaught
// exception on any background thread does.
class WorkerPool {
  public:
    static WorkerPool& shared() {
        // Never destroyed: detached workers outlive static destruction.
        static WorkerPool* pool = new WorkerPool;
        return *pool;
    }

    void async(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        if (workers_ == 0) {
            const unsigned cores = std::thread::hardware_concurrency();
            const int base =
                std::clamp(static_cast<int>(cores), kMinimumWorkers, kBaseMaximumWorkers);
            for (int i = 0; i < base; ++i) startWorker();
        }
        tasks_.push_back(std::move(task));
        if (tasks_.size() > idle_ && workers_ < kMaximumWorkers) startWorker();
        available_.notify_one();
    }

  private:
    static constexpr int kMinimumWorkers = 2;
    static constexpr int kBaseMaximumWorkers = 8;
    static constexpr int kMaximumWorkers = 64;

    // Caller holds the lock.
    // Caller holds the lock. A worker that is starting counts as idle: it will take a task.
    void startWorker() {
        ++workers_;
        ++idle_;
        std::thread([this] { work(); }).detach();
    }

    [[noreturn]] void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            available_.wait(lock, [this] { return !tasks_.empty(); });
            --idle_;
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            task = nullptr;  // the closure's captures are released before the next wait
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<std::function<void()>> tasks_;
    int workers_ = 0;
    size_t idle_ = 0;
};

}  // namespace

// Both count the task as background work from now until it has returned (Activity), so that
// whatever it posts to the main executor is queued before the count drops.
void GlobalQueue::async(std::function<void()> task) {
    if (!task) return;
    WorkerPool::shared().async(
        [task = std::move(task), scope = Activity::token(Activity::Kind::BackgroundJob)]() mutable {
            {
                std::optional<Activity::Unseen> unseen;
                if (scope->unseen()) unseen.emplace();
                task();
                task = nullptr;
            }
            scope.reset();
        });
}

void Thread::detach(std::function<void()> task) {
    if (!task) return;
    std::thread([task = std::move(task),
                 scope = Activity::Scope(Activity::Kind::BackgroundJob)]() mutable {
        std::optional<Activity::Unseen> unseen;
        if (scope.unseen()) unseen.emplace();
        task();
        task = nullptr;
    }).detach();
}

void dispatchMainAsync(std::function<void()> task) {
    MainExecutor::shared().post(std::move(task));
}

void dispatchMainSync(std::function<void()> task) {
    MainExecutor::shared().postAndWait(std::move(task));
}

void dispatchAfter(double seconds, std::function<void()> task) {
    MainExecutor::shared().performAfter(seconds, std::move(task));
}

}  // namespace platform
