/*
 * Checks that DeviceOrientationNotifications objects act as nested requests on the shared
 * Application. Generation starts with the first holder, and a later holder reports that it was
 * already on. It stops only when the last holder is destroyed.
 */
#include "platform/ui/device_orientation_notifications.h"

#include <memory>

#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class DeviceOrientationNotificationsTest : public kalvani::testing::ProcessFixture {};

TEST_F(DeviceOrientationNotificationsTest, EveryRequestEndsWithItsHolder) {
    auto& application = Application::shared();
    EXPECT_FALSE(application.isGeneratingDeviceOrientationNotifications());
    {
        DeviceOrientationNotifications first;
        EXPECT_FALSE(first.wereGeneratedBefore());
        EXPECT_TRUE(application.isGeneratingDeviceOrientationNotifications());
        {
            DeviceOrientationNotifications second;
            // Generation is already running because first still holds its request.
            EXPECT_TRUE(second.wereGeneratedBefore());
        }
        // The first holder still wants them.
        EXPECT_TRUE(application.isGeneratingDeviceOrientationNotifications());
    }
    EXPECT_FALSE(application.isGeneratingDeviceOrientationNotifications());
}

}  // namespace
}  // namespace platform::ui
