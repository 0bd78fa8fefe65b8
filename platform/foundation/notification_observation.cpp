/*
 * Registers callbacks under this object's address and removes all of them at once on reset or
 * destruction.
 */
#include "platform/foundation/notification_observation.h"

namespace platform {

NotificationObservation::~NotificationObservation() {
    reset();
}

void NotificationObservation::observe(const std::string& name,
                                      NotificationCenter::Callback callback) {
    NotificationCenter::defaultCenter().addObserver(this, name, std::move(callback));
    observing_ = true;
}

void NotificationObservation::reset() {
    // A second reset, or destruction after one, skips the centre.
    if (!observing_) return;
    observing_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace platform
