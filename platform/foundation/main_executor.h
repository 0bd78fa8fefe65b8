#pragma once

#include <functional>
#include <memory>

namespace platform {

// A repeating (or one-shot) timer on the main executor. invalidate() stops it; once invalidated
// it never fires again, even if a firing was already due.
//
// invalidate() may be called from any thread. Called on the main thread it is final at once.
// Called on another thread, a firing that the main thread had already begun may still be
// running (or finish) after invalidate() returns; no firing starts after that.
class Timer {
  public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double interval() const = 0;
};

// The main thread's run loop. Everything that reaches the main thread (posts from other threads,
// main-queue blocks, next-turn performs, due delays and timers, store merges) runs here, one
// item at a time, in the order it was submitted (delayed items in the order they became due,
// ties in submission order).
//
// The thread that first calls run(), runUntilIdle() or pumpUntil() (or that calls
// adoptCurrentThread()) is the main thread.
//
// An exception thrown by a task leaves through the call that was serving the loop (run(),
// runUntilIdle(), pumpUntil()); the task is gone from the queue and everything else stays
// queued, so the loop can be served again.
class MainExecutor {
  public:
    using Task = std::function<void()>;

    static MainExecutor& shared();

    // Queues a task from any thread.
    void post(Task task);
    // Runs a task on the main thread and waits until it has run. Called on the main thread it
    // runs the task at once. If the task throws, the exception leaves through the loop on the
    // main thread (as for any task) and the waiting caller is released. A task dropped by
    // reset() also releases its caller.
    void postAndWait(Task task);
    // Runs a task after a delay measured on the installed Clock (0 = next turn of the run loop).
    void performAfter(double seconds, Task task);
    // Runs a task on the next turn of the run loop, after the event being handled now.
    void performNextTurn(Task task);
    // A timer firing every `seconds` on the main thread until invalidated (intervals below
    // 0.1 ms count as 0.1 ms). When the loop falls behind by several intervals (a busy loop,
    // or a manual clock advanced by many intervals at once), the timer fires once for the
    // whole batch of missed firings and its next firing is the first multiple of the interval,
    // counted from its first firing date, that lies after the current time.
    std::shared_ptr<Timer> scheduleRepeating(double seconds, Task task);
    // A timer firing once after `seconds`, unless invalidated first.
    std::shared_ptr<Timer> scheduleOnce(double seconds, Task task);

    bool isMainThread() const;
    // Makes the calling thread the main thread (the simulator and tests call it first).
    void adoptCurrentThread();

    // Runs the loop until stop() is called.
    void run();
    void stop();

    // Test pump. Runs every task that is ready now, including tasks those tasks queue, until none
    // is ready (delayed items not yet due stay). Returns the number of tasks run.
    int runUntilIdle();
    // Serves the main queue (waiting for work in real time) until `condition` holds or `timeout`
    // real seconds pass. Returns whether the condition held. The condition is checked before
    // the first task and after each task, and at least every few milliseconds while idle.
    bool pumpUntil(const std::function<bool()>& condition, double timeoutSeconds = 10.0);

    // Wakes the loop so that it re-reads the clock (a manual clock calls this on advance()).
    void wake();

    // Drops every queued task and timer (between tests). Dropped timers become invalid.
    void reset();

    MainExecutor(const MainExecutor&) = delete;
    MainExecutor& operator=(const MainExecutor&) = delete;

  private:
    MainExecutor();
    ~MainExecutor();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
