/*
 * Describes the main screen from the values that Device reports, with the status bar taken off the
 * top.
 */
#include "platform/ui/screen.h"

#include "platform/foundation/device.h"

namespace platform::ui {

Screen& Screen::mainScreen() {
    static Screen screen;
    return screen;
}

graphics::Rect Screen::bounds() const {
    return graphics::Rect(0, 0, Device::screenWidth(), Device::screenHeight());
}

graphics::Rect Screen::applicationFrame() const {
    graphics::Rect all = bounds();
    // Example: a 320 by 480 screen gives an application frame of (0, 20, 320, 460).
    return graphics::Rect(0, kStatusBarHeight, all.size.width, all.size.height - kStatusBarHeight);
}

float Screen::scale() const {
    return Device::screenScale();
}

}  // namespace platform::ui
