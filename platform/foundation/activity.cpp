#include "platform/foundation/activity.h"

#include <array>
#include <atomic>

#include "platform/foundation/main_executor.h"

namespace platform {

namespace {

using Counters = std::array<std::atomic<int>, Activity::kKinds>;

// [0]: work that may change a screen, [1]: unseen work.
std::array<Counters, 2>& counters() {
    // Never destroyed: detached threads may end their work during static destruction.
    static auto* values = new std::array<Counters, 2>{};
    return *values;
}

std::atomic<int>& counter(Activity::Kind kind, bool unseen) {
    return counters()[unseen ? 1 : 0][static_cast<std::size_t>(kind)];
}

int sum(const Counters& values) {
    int total = 0;
    for (const auto& value : values) total += value.load(std::memory_order_acquire);
    return total;
}

// A plain flag: nothing to destroy when the thread ends.
thread_local bool unseenThread = false;

}  // namespace

Activity::Unseen::Unseen() : previous_(unseenThread) {
    unseenThread = true;
}

Activity::Unseen::~Unseen() {
    unseenThread = previous_;
}

bool Activity::Unseen::current() {
    return unseenThread;
}

void Activity::begin(Kind kind) {
    begin(kind, unseenThread);
}

void Activity::end(Kind kind) {
    end(kind, unseenThread);
}

void Activity::begin(Kind kind, bool unseen) {
    counter(kind, unseen).fetch_add(1, std::memory_order_acq_rel);
}

void Activity::end(Kind kind, bool unseen) {
    auto& value = counter(kind, unseen);
    int current = value.load(std::memory_order_acquire);
    while (current > 0 &&
           !value.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel)) {
    }
    // A main loop that waits for quiet looks again now rather than at its next poll.
    if (current == 1) MainExecutor::shared().wake();
}

int Activity::count(Kind kind) {
    return counter(kind, false).load(std::memory_order_acquire);
}

int Activity::total() {
    return sum(counters()[0]);
}

int Activity::unseenTotal() {
    return sum(counters()[1]);
}

}  // namespace platform
