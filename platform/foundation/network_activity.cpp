/*
 * Keeps the indicator's visibility in one atomic flag, so any thread reads the latest store
 * without a lock.
 */
#include "platform/foundation/network_activity.h"
#include "platform/foundation/process_reset.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> visibleFlag{false};
}  // namespace

bool NetworkActivityIndicator::isVisible() {
    return visibleFlag.load();
}

void NetworkActivityIndicator::setVisible(bool visible) {
    visibleFlag.store(visible);
}

namespace {
// A process reset hides the indicator again.
const ProcessResetRegistrar networkActivityReset([] {
    NetworkActivityIndicator::setVisible(false);
});
}  // namespace

}  // namespace platform
