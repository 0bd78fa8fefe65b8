#pragma once

#include <string>

#include "platform/foundation/notification_center.h"

namespace platform {

// Observes notifications of the default centre for as long as it lives: every observation made
// through it ends when it is destroyed or reset, so an early return or an exception cannot leave
// a callback registered for an object that is gone. The object's address identifies the
// observations, so it cannot be copied or moved.
class NotificationObservation {
  public:
    NotificationObservation() = default;
    ~NotificationObservation();
    NotificationObservation(const NotificationObservation&) = delete;
    NotificationObservation& operator=(const NotificationObservation&) = delete;

    // Calls `callback` for every notification of `name` (any object).
    void observe(const std::string& name, NotificationCenter::Callback callback);
    // Ends every observation made so far.
    void reset();
    bool isObserving() const { return observing_; }

  private:
    bool observing_ = false;
};

}  // namespace platform
