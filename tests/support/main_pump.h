#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"

namespace kalvani::testing {

// How long pump() waits by default: only a failing test waits that long (pump() returns as soon
// as the condition holds), so it is generous enough for a slow, loaded machine.
inline constexpr double kPumpSeconds = 60.0;

// Serves the main executor until `condition` holds or `timeoutSeconds` real seconds pass.
// Returns whether the condition held. A wait for something that must happen keeps the default;
// a short timeout suits only a check that something does NOT happen.
bool pump(const std::function<bool()>& condition, double timeoutSeconds = kPumpSeconds);

// Waits in real time, on any thread and without serving the main executor, until `condition`
// holds or `timeoutSeconds` pass. Returns whether the condition held.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds = kPumpSeconds);

// Runs every main-executor task that is ready now (and those they queue). Returns the count.
int drain();

// A fixture that starts and ends each test with the platform's process-wide state as in a new
// process (platform::resetProcessState()).
class ProcessFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
};

// A fixture for tests that use the main executor: the test thread becomes the main thread, a
// manual clock is installed, and queued work and timers are dropped before and after each test;
// the platform's process-wide state is reset to that of a new process before and after
// (platform::resetProcessState()). The real clock is restored afterwards.
class MainThreadFixture : public ProcessFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::ManualClock& clock() { return *clock_; }
    // Moves the manual clock and runs everything that became ready.
    int advance(double seconds);

  private:
    std::shared_ptr<platform::ManualClock> clock_;
};

}  // namespace kalvani::testing
