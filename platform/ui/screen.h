#pragma once

#include "platform/graphics/geometry.h"

namespace platform::ui {

// The device's main screen, read from platform::Device.
class Screen {
  public:
    static Screen& mainScreen();

    // (0, 0, width, height) in portrait points; the bounds do not turn with the device.
    graphics::Rect bounds() const;
    // The bounds less the 20-point status bar at the top.
    graphics::Rect applicationFrame() const;
    // Pixels per point (1 or 2).
    float scale() const;

    static constexpr float kStatusBarHeight = 20;

  private:
    Screen() = default;
};

}  // namespace platform::ui
