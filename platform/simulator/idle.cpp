#include "platform/simulator/idle.h"

#include <chrono>

#include "platform/foundation/activity.h"
#include "platform/foundation/main_executor.h"
#include "platform/ui/animation.h"

namespace platform::simulator {

namespace {

// How long one wait for background work lasts before the state is looked at again.
constexpr double kPollSeconds = 0.005;

}  // namespace

bool isIdle() {
    auto& executor = MainExecutor::shared();
    executor.runUntilIdle();
    // The counts first: work counted there queues what it hands back before its count drops,
    // so an empty main queue after a zero count means nothing more is on its way.
    if (Activity::total() != 0) return false;
    if (executor.runUntilIdle() != 0) return false;
    return ui::pendingAnimationCount() == 0;
}

bool settle(double timeoutSeconds, AnimationEnds animations) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    auto& executor = MainExecutor::shared();
    for (;;) {
        if (isIdle()) return true;
        if (animations == AnimationEnds::AtOnce && ui::pendingAnimationCount() > 0) {
            ui::finishPendingAnimations();
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        executor.pumpUntil(
            [] { return Activity::total() == 0 && ui::pendingAnimationCount() == 0; },
            kPollSeconds);
    }
}

}  // namespace platform::simulator
