/*
 * Checks NotificationObservation against the default center. Each observe call adds one name,
 * reset drops every name and leaves isObserving false, and destruction ends observation too. So a
 * counts the first "A" and the "A" after re-observing (2), while b counts only its one "B".
 */
#include "platform/foundation/notification_observation.h"

#include <memory>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NotificationObservationTest, ObservesUntilResetOrDestroyed) {
    auto& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    {
        NotificationObservation observation;
        observation.observe("A", [&](const Notification&) { ++a; });
        observation.observe("B", [&](const Notification&) { ++b; });
        center.post("A");
        center.post("B");
        observation.reset();
        EXPECT_FALSE(observation.isObserving());
        center.post("A");
        observation.observe("A", [&](const Notification&) { ++a; });
        center.post("A");
    }
    center.post("A");
    center.post("B");
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

}  // namespace
}  // namespace platform
