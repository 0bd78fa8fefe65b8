#include "tests/support/main_pump.h"

#include "platform/foundation/main_executor.h"

namespace kalvani::testing {

bool pump(const std::function<bool()>& condition, double timeoutSeconds) {
    return platform::MainExecutor::shared().pumpUntil(condition, timeoutSeconds);
}

int drain() {
    return platform::MainExecutor::shared().runUntilIdle();
}

void MainThreadFixture::SetUp() {
    auto& executor = platform::MainExecutor::shared();
    executor.adoptCurrentThread();
    executor.reset();
    clock_ = std::make_shared<platform::ManualClock>();
    platform::Clock::install(clock_);
}

void MainThreadFixture::TearDown() {
    platform::MainExecutor::shared().reset();
    platform::Clock::install(nullptr);
}

int MainThreadFixture::advance(double seconds) {
    clock_->advance(seconds);
    return drain();
}

}  // namespace kalvani::testing
