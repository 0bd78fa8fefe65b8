#include "platform/foundation/main_executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Shortest interval of a repeating timer, so that a zero interval cannot spin the loop.
constexpr double kMinimumRepeatInterval = 0.0001;
// Longest single wait of pumpUntil() while idle: the condition usually depends on other
// threads that do not wake the loop.
constexpr auto kPumpIdleWait = std::chrono::milliseconds(2);
// Longest single wait of run() while idle; wake() and posts end a wait earlier.
constexpr auto kRunIdleWait = std::chrono::milliseconds(500);

// The rendezvous of postAndWait(): the caller sleeps until the main thread has run (or dropped)
// the task.
struct WaitState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
    }
};

}  // namespace

// Delayed items are keyed by due time, then submission number.
using DelayKey = std::pair<double, uint64_t>;

struct MainExecutor::Impl {
    class TimerImpl;

    // One entry of the main queue: a plain task, a timer firing, or a task someone waits for.
    struct Item {
        Task task;
        std::shared_ptr<TimerImpl> timer;
        std::shared_ptr<WaitState> waiter;
    };

    std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<Item> ready;
    std::map<DelayKey, Item> delayed;
    uint64_t nextSequence = 0;
    uint64_t wakeCount = 0;
    bool stopRequested = false;
    std::atomic<std::thread::id> mainThread{};

    void adoptIfNone() {
        std::thread::id none{};
        mainThread.compare_exchange_strong(none, std::this_thread::get_id());
    }

    // Caller holds the lock.
    void pushReady(Item item) {
        ready.push_back(std::move(item));
        wakeup.notify_all();
    }

    // Caller holds the lock.
    DelayKey pushDelayed(double due, Item item) {
        DelayKey key{due, nextSequence++};
        delayed.emplace(key, std::move(item));
        wakeup.notify_all();
        return key;
    }

    // Moves every delayed item due at `now` to the ready queue, earliest first. Caller holds the
    // lock.
    void promoteDue(double now);

    // Takes the next ready item, if any, after promoting due items.
    bool takeNext(Item& out) {
        const double now = Clock::now();
        std::lock_guard lock(mutex);
        promoteDue(now);
        if (ready.empty()) return false;
        out = std::move(ready.front());
        ready.pop_front();
        return true;
    }

    // Runs one item without holding the lock. Returns whether a task ran (an invalidated timer's
    // leftover firing does not count).
    bool runItem(Item& item);

    // Sleeps until work may be ready: a post, a wake(), stop(), the next due time (read as real
    // seconds from now) or `maxWait`, whichever comes first.
    void idleWait(SteadyClock::duration maxWait) {
        // A wake() after this point (a manual clock moving while the clock is read) ends the wait.
        uint64_t seen;
        {
            std::lock_guard lock(mutex);
            seen = wakeCount;
        }
        const double now = Clock::now();
        std::unique_lock lock(mutex);
        if (!ready.empty() || stopRequested || wakeCount != seen) return;
        auto wait = maxWait;
        if (!delayed.empty()) {
            // Read as real seconds; capped so that far-off items cannot overflow the wait.
            const double seconds = std::min(delayed.begin()->first.first - now, 1.0);
            if (seconds <= 0) return;
            const auto untilDue = std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(seconds));
            wait = std::min(wait, untilDue);
        }
        wakeup.wait_for(lock, wait,
                        [&] { return !ready.empty() || stopRequested || wakeCount != seen; });
    }

    std::shared_ptr<Timer> schedule(double seconds, bool repeating, Task task);
};

// A timer's state. Everything except `valid` is guarded by the executor's mutex.
class MainExecutor::Impl::TimerImpl : public Timer, public std::enable_shared_from_this<TimerImpl> {
  public:
    TimerImpl(MainExecutor::Impl& owner, double interval, bool repeating, MainExecutor::Task task)
        : owner_(owner),
          interval_(interval),
          repeating_(repeating),
          task_(std::make_shared<const MainExecutor::Task>(std::move(task))) {}

    void invalidate() override {
        // The queue's entry may hold the last other reference to this timer.
        const auto self = shared_from_this();
        valid_.store(false);
        decltype(owner_.delayed)::node_type entry;
        std::shared_ptr<const MainExecutor::Task> released;
        {
            std::lock_guard lock(owner_.mutex);
            if (key_) {
                entry = owner_.delayed.extract(*key_);
                key_.reset();
            }
            released = std::move(task_);
        }
        // The entry and the closure are destroyed here, outside the executor's lock (the
        // closure's captures may post while they are destroyed).
    }

    bool isValid() const override { return valid_.load(); }
    double interval() const override { return interval_; }

    // Caller holds the lock.
    void scheduleAt(double due) {
        due_ = due;
        MainExecutor::Impl::Item item;
        item.timer = shared_from_this();
        key_ = owner_.pushDelayed(due, std::move(item));
    }

    // Caller holds the lock: the timer's entry left the delayed table.
    void leftDelayed() { key_.reset(); }

    // Caller holds the lock: the timer was dropped by reset().
    std::shared_ptr<const MainExecutor::Task> drop() {
        valid_.store(false);
        key_.reset();
        return std::move(task_);
    }

    // Runs one firing on the main thread. A repeating timer is rescheduled before its task
    // runs, so a task that throws does not stop the timer.
    bool fire() {
        const double now = Clock::now();
        std::shared_ptr<const MainExecutor::Task> task;
        {
            std::lock_guard lock(owner_.mutex);
            if (!valid_.load() || !task_) return false;
            task = task_;
            if (repeating_) {
                double next = due_ + interval_;
                if (next <= now) next += (std::floor((now - next) / interval_) + 1) * interval_;
                // Rounding may leave `next` at `now` for huge times: never reschedule into the
                // past.
                if (next <= now) next = now + interval_;
                scheduleAt(next);
            } else {
                valid_.store(false);
                task_.reset();
            }
        }
        (*task)();
        return true;
    }

  private:
    MainExecutor::Impl& owner_;
    const double interval_;
    const bool repeating_;
    std::atomic<bool> valid_{true};
    std::shared_ptr<const MainExecutor::Task> task_;
    double due_ = 0;
    std::optional<DelayKey> key_;
};

void MainExecutor::Impl::promoteDue(double now) {
    while (!delayed.empty() && delayed.begin()->first.first <= now) {
        auto node = delayed.extract(delayed.begin());
        if (node.mapped().timer) node.mapped().timer->leftDelayed();
        ready.push_back(std::move(node.mapped()));
    }
}

bool MainExecutor::Impl::runItem(Item& item) {
    if (item.timer) return item.timer->fire();
    if (item.waiter) {
        // Release the waiting thread even if the task throws.
        struct Release {
            WaitState& state;
            ~Release() { state.finish(); }
        } release{*item.waiter};
        item.task();
        return true;
    }
    item.task();
    return true;
}

std::shared_ptr<Timer> MainExecutor::Impl::schedule(double seconds, bool repeating, Task task) {
    if (!(seconds >= 0)) seconds = 0;  // negative or NaN
    const double interval = repeating ? std::max(seconds, kMinimumRepeatInterval) : seconds;
    auto timer = std::make_shared<TimerImpl>(*this, interval, repeating, std::move(task));
    const double now = Clock::now();
    std::lock_guard lock(mutex);
    timer->scheduleAt(now + interval);
    return timer;
}

MainExecutor::MainExecutor() : impl_(std::make_unique<Impl>()) {}
MainExecutor::~MainExecutor() = default;

MainExecutor& MainExecutor::shared() {
    // Never destroyed: detached threads may still post while the process exits.
    static MainExecutor* executor = new MainExecutor;
    return *executor;
}

void MainExecutor::post(Task task) {
    if (!task) return;
    Impl::Item item;
    item.task = std::move(task);
    std::lock_guard lock(impl_->mutex);
    impl_->pushReady(std::move(item));
}

void MainExecutor::postAndWait(Task task) {
    if (!task) return;
    if (isMainThread()) {
        task();
        return;
    }
    auto waiter = std::make_shared<WaitState>();
    {
        Impl::Item item;
        item.task = std::move(task);
        item.waiter = waiter;
        std::lock_guard lock(impl_->mutex);
        impl_->pushReady(std::move(item));
    }
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->finished; });
}

void MainExecutor::performAfter(double seconds, Task task) {
    if (!task) return;
    if (!(seconds > 0)) {  // zero, negative or NaN: the next turn
        post(std::move(task));
        return;
    }
    const double due = Clock::now() + seconds;
    Impl::Item item;
    item.task = std::move(task);
    std::lock_guard lock(impl_->mutex);
    impl_->pushDelayed(due, std::move(item));
}

void MainExecutor::performNextTurn(Task task) {
    post(std::move(task));
}

std::shared_ptr<Timer> MainExecutor::scheduleRepeating(double seconds, Task task) {
    return impl_->schedule(seconds, true, std::move(task));
}

std::shared_ptr<Timer> MainExecutor::scheduleOnce(double seconds, Task task) {
    return impl_->schedule(seconds, false, std::move(task));
}

bool MainExecutor::isMainThread() const {
    return impl_->mainThread.load() == std::this_thread::get_id();
}

void MainExecutor::adoptCurrentThread() {
    impl_->mainThread.store(std::this_thread::get_id());
}

void MainExecutor::run() {
    impl_->adoptIfNone();
    for (;;) {
        {
            std::lock_guard lock(impl_->mutex);
            if (impl_->stopRequested) {
                impl_->stopRequested = false;
                return;
            }
        }
        Impl::Item item;
        if (impl_->takeNext(item)) {
            impl_->runItem(item);
        } else {
            impl_->idleWait(kRunIdleWait);
        }
    }
}

void MainExecutor::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopRequested = true;
    impl_->wakeup.notify_all();
}

int MainExecutor::runUntilIdle() {
    impl_->adoptIfNone();
    int count = 0;
    Impl::Item item;
    while (impl_->takeNext(item)) {
        if (impl_->runItem(item)) ++count;
        item = {};
    }
    return count;
}

bool MainExecutor::pumpUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    impl_->adoptIfNone();
    if (!(timeoutSeconds >= 0)) timeoutSeconds = 0;
    timeoutSeconds = std::min(timeoutSeconds, 1e6);  // keeps the deadline representable
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(timeoutSeconds));
    for (;;) {
        if (condition()) return true;
        const auto now = SteadyClock::now();
        if (now >= deadline) return false;
        Impl::Item item;
        if (impl_->takeNext(item)) {
            impl_->runItem(item);
        } else {
            impl_->idleWait(std::min<SteadyClock::duration>(deadline - now, kPumpIdleWait));
        }
    }
}

void MainExecutor::wake() {
    std::lock_guard lock(impl_->mutex);
    ++impl_->wakeCount;
    impl_->wakeup.notify_all();
}

void MainExecutor::reset() {
    std::deque<Impl::Item> ready;
    std::map<DelayKey, Impl::Item> delayed;
    std::vector<std::shared_ptr<const Task>> timerTasks;
    {
        std::lock_guard lock(impl_->mutex);
        ready.swap(impl_->ready);
        delayed.swap(impl_->delayed);
        impl_->stopRequested = false;
        auto drop = [&](Impl::Item& item) {
            if (item.timer) timerTasks.push_back(item.timer->drop());
        };
        for (auto& item : ready) drop(item);
        for (auto& [key, item] : delayed) drop(item);
    }
    // Everything is released outside the lock: closures may post while they are destroyed.
    for (auto& item : ready) {
        if (item.waiter) item.waiter->finish();
    }
}

}  // namespace platform
