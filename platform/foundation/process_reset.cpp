/*
 * Keeps reset callbacks in a mutex-guarded list; resets run from a copy, outside the lock, newest
 * first.
 */
#include "platform/foundation/process_reset.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::function<void()>> resets;
};

Registry& registry() {
    // A function-local static exists before any registrar in another file uses it during static
    // initialisation.
    static Registry r;
    return r;
}

}  // namespace

void registerProcessReset(std::function<void()> reset) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.resets.push_back(std::move(reset));
}

void resetProcessState() {
    std::vector<std::function<void()>> resets;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        resets = r.resets;
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace platform
