#pragma once

namespace platform::ui {

// Asks the device to generate orientation notifications for as long as it lives
// (Application::beginGeneratingDeviceOrientationNotifications, then the matching end when it
// goes away). Requests nest, so the device keeps generating them while any holder lives, and
// every begin is ended exactly once. Main thread only.
class DeviceOrientationNotifications {
  public:
    DeviceOrientationNotifications();
    ~DeviceOrientationNotifications();
    DeviceOrientationNotifications(const DeviceOrientationNotifications&) = delete;
    DeviceOrientationNotifications& operator=(const DeviceOrientationNotifications&) = delete;

    // Whether the device already generated them before this request began.
    bool wereGeneratedBefore() const { return before_; }

  private:
    bool before_ = false;
};

}  // namespace platform::ui
