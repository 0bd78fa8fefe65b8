#pragma once

#include <atomic>
#include <memory>

namespace platform {

// The one clock of the process. Real time by default; tests install a manual clock and move it
// with advance(). The main executor's delays and timers read it.
class Clock {
  public:
    virtual ~Clock() = default;

    // Seconds since 1970-01-01 UTC.
    virtual double currentTime() const = 0;

    // The installed clock's time.
    static double now();

    // Installs a clock for the whole process (nullptr restores the real clock). Thread-safe.
    static void install(std::shared_ptr<Clock> clock);
    // The installed clock, or the real clock when none is installed (never nullptr).
    static std::shared_ptr<Clock> installed();
};

// A clock that moves only when told. advance() wakes the main executor so that delayed
// work that became due runs on its next turn.
class ManualClock : public Clock {
  public:
    explicit ManualClock(double start = 1'700'000'000.0);

    double currentTime() const override;
    void advance(double seconds);
    void set(double time);

  private:
    std::atomic<double> time_;
};

}  // namespace platform
