/*
 * Turns device-orientation notifications on for as long as an instance lives: the constructor
 * records the prior setting and begins generation, and the destructor ends it once.
 */
#include "platform/ui/device_orientation_notifications.h"

#include "platform/ui/application.h"

namespace platform::ui {

DeviceOrientationNotifications::DeviceOrientationNotifications()
    : before_(Application::shared().isGeneratingDeviceOrientationNotifications()) {
    Application::shared().beginGeneratingDeviceOrientationNotifications();
}

DeviceOrientationNotifications::~DeviceOrientationNotifications() {
    Application::shared().endGeneratingDeviceOrientationNotifications();
}

}  // namespace platform::ui
