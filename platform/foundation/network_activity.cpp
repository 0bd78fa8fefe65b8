#include "platform/foundation/network_activity.h"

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

}  // namespace platform
