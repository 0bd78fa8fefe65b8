#include "platform/foundation/activity.h"

#include <array>
#include <atomic>

#include "platform/foundation/main_executor.h"

namespace platform {

namespace {

std::array<std::atomic<int>, Activity::kKinds>& counters() {
    // Never destroyed: detached threads may end their work during static destruction.
    static auto* values = new std::array<std::atomic<int>, Activity::kKinds>{};
    return *values;
}

std::atomic<int>& counter(Activity::Kind kind) {
    return counters()[static_cast<std::size_t>(kind)];
}

}  // namespace

void Activity::begin(Kind kind) {
    counter(kind).fetch_add(1, std::memory_order_acq_rel);
}

void Activity::end(Kind kind) {
    auto& value = counter(kind);
    int current = value.load(std::memory_order_acquire);
    while (current > 0 &&
           !value.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {
    }
    // A main loop that waits for quiet looks again now rather than at its next poll.
    if (current == 1) MainExecutor::shared().wake();
}

int Activity::count(Kind kind) {
    return counter(kind).load(std::memory_order_acquire);
}

int Activity::total() {
    int sum = 0;
    for (const auto& value : counters()) sum += value.load(std::memory_order_acquire);
    return sum;
}

}  // namespace platform
