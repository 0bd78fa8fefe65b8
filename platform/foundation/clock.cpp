#include "platform/foundation/clock.h"

#include <chrono>
#include <mutex>

#include "platform/foundation/main_executor.h"

namespace platform {

namespace {

// The wall clock: std::chrono::system_clock as seconds since 1970.
class RealClock : public Clock {
  public:
    double currentTime() const override {
        using namespace std::chrono;
        return duration<double>(system_clock::now().time_since_epoch()).count();
    }
};

struct ClockSlot {
    std::mutex mutex;
    std::shared_ptr<Clock> installed;  // nullptr = the real clock
};

ClockSlot& slot() {
    // Never destroyed: detached threads may read the clock while the process exits.
    static ClockSlot* s = new ClockSlot;
    return *s;
}

const std::shared_ptr<Clock>& realClock() {
    static const std::shared_ptr<Clock>* c =
        new std::shared_ptr<Clock>(std::make_shared<RealClock>());
    return *c;
}

}  // namespace

double Clock::now() {
    std::shared_ptr<Clock> clock;
    {
        ClockSlot& s = slot();
        std::lock_guard lock(s.mutex);
        clock = s.installed;
    }
    if (clock) return clock->currentTime();
    return realClock()->currentTime();
}

void Clock::install(std::shared_ptr<Clock> clock) {
    {
        ClockSlot& s = slot();
        std::lock_guard lock(s.mutex);
        s.installed.swap(clock);
    }
    // The time may have jumped: let the main loop re-read it. The old clock (now in `clock`)
    // is released outside the lock.
    MainExecutor::shared().wake();
}

std::shared_ptr<Clock> Clock::installed() {
    ClockSlot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.installed ? s.installed : realClock();
}

ManualClock::ManualClock(double start) : time_(start) {}

double ManualClock::currentTime() const {
    return time_.load();
}

void ManualClock::advance(double seconds) {
    time_.fetch_add(seconds);
    MainExecutor::shared().wake();
}

void ManualClock::set(double time) {
    time_.store(time);
    MainExecutor::shared().wake();
}

}  // namespace platform
