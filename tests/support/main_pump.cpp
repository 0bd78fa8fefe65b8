/*
 * Implements the pump helpers and the two fixtures on the shared main executor and the platform
 * clock. MainThreadFixture::SetUp adopts the test thread, clears the executor, resets process
 * state and only then installs a new manual clock. TearDown clears and resets again, then installs
 * nullptr as the clock.
 */
#include "tests/support/main_pump.h"

#include <chrono>
#include <thread>

#include "platform/foundation/main_executor.h"
#include "platform/foundation/process_reset.h"

namespace kalvani::testing {

bool pump(const std::function<bool()>& condition, double timeoutSeconds) {
    return platform::MainExecutor::shared().pumpUntil(condition, timeoutSeconds);
}

// Polls each millisecond against the steady clock, so the installed manual clock never moves this
// deadline. A condition already true returns true even with a zero timeout.
bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int drain() {
    return platform::MainExecutor::shared().runUntilIdle();
}

void ProcessFixture::SetUp() {
    platform::resetProcessState();
}

void ProcessFixture::TearDown() {
    platform::resetProcessState();
}

void MainThreadFixture::SetUp() {
    auto& executor = platform::MainExecutor::shared();
    executor.adoptCurrentThread();
    executor.reset();
    ProcessFixture::SetUp();
    clock_ = std::make_shared<platform::ManualClock>();
    platform::Clock::install(clock_);
}

void MainThreadFixture::TearDown() {
    platform::MainExecutor::shared().reset();
    ProcessFixture::TearDown();
    platform::Clock::install(nullptr);
}

// Example: advance(5) moves the manual clock five seconds, then returns how many now-ready tasks
// drain() ran.
int MainThreadFixture::advance(double seconds) {
    clock_->advance(seconds);
    return drain();
}

}  // namespace kalvani::testing
