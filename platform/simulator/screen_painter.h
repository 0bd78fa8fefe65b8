#pragma once

#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/simulator/screen_reader.h"

namespace platform::ui {
class Window;
}  // namespace platform::ui

namespace platform::simulator {

// Draws the window as the device's screen shows it, at the screen's scale (a phone's 320 x 480
// points are 640 x 960 pixels): the status bar (network kind, the clock's time, the activity
// indicator), every view through the graphics layer (backgrounds, images, bar images, web
// pages), texts in real faces (text::GlyphPainter), and the number of each element of `snapshot`
// small in its top-left corner. The faces are read on the first picture. Main thread only.
graphics::BitmapPtr paintScreen(ui::Window& window, const ScreenSnapshot& snapshot);

// paintScreen written as a PNG file. Answers an error message, empty on success.
std::string writeScreenshot(ui::Window& window, const ScreenSnapshot& snapshot,
                            const std::string& path);

}  // namespace platform::simulator
