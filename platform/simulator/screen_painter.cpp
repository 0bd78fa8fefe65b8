/*
 * Paints a simulator screenshot of a window. The window renders itself into a graphics context at
 * the device's screen scale over a black fill. A drawn status bar then goes on top unless the
 * application hides it, and a numbered badge for each element of the snapshot goes last. Text on
 * the bar and badges comes from GlyphPainter's label images. writeScreenshot turns the picture
 * into PNG data and writes it atomically, answering an empty string on success or a message naming
 * what failed.
 */
#include "platform/simulator/screen_painter.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/network_activity.h"
#include "platform/graphics/graphics_context.h"
#include "platform/services/network_status.h"
#include "platform/text/glyph_painter.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"

namespace platform::simulator {

using graphics::Color;
using graphics::Rect;
using graphics::Size;

namespace {

constexpr float kStatusBarTextSize = 12;
constexpr float kBadgeTextSize = 8;
constexpr float kBadgePadding = 1.5f;
const Color kBadgeColor = Color(0.75f, 0.05f, 0.1f, 0.85f);

// The image's left edge goes at x, its right edge with alignRight, or its centre with center.
// Nothing is drawn when the painter returns no image.
void drawLabel(graphics::GraphicsContext& context, const std::string& text, float x, float y,
               float size, bool bold, Color color, float scale, bool alignRight = false,
               bool center = false) {
    auto image = text::GlyphPainter::shared().paintLabel(text, size, bold, color, scale);
    if (!image) return;
    const Size s = image->size();
    if (alignRight) x -= s.width;
    if (center) x -= s.width / 2;
    context.drawImage(Rect(x, y, s.width, s.height), image);
}

std::string clockText() {
    // Whole seconds of the clock's time, shown as hours and minutes in UTC because gmtime_r is
    // used.
    const auto seconds = static_cast<std::time_t>(std::floor(Clock::now()));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%H:%M", &parts);
    return buffer;
}

std::string networkText() {
    switch (services::NetworkStatus::current()) {
        case services::NetworkKind::Wifi:
            return "Wi-Fi";
        case services::NetworkKind::Cellular:
            return "3G";
        case services::NetworkKind::Offline:
            return "Нет сети";
    }
    // Empty for a kind the switch does not name.
    return {};
}

void drawStatusBar(graphics::GraphicsContext& context, float width, float scale) {
    const float height = ui::Screen::kStatusBarHeight;
    context.setFillColor(Color::black());
    context.fillRect(Rect(0, 0, width, height));
    const Color white = Color::white();
    // Centres the text vertically in the bar, taking a line to be 1.2 times the text size.
    const float y = (height - kStatusBarTextSize * 1.2f) / 2;
    std::string left = "Kalvani  " + networkText();
    // A ring marks network activity while its indicator is visible.
    if (NetworkActivityIndicator::isVisible()) left += "  ◌";
    drawLabel(context, left, 6, y, kStatusBarTextSize, false, white, scale);
    drawLabel(context, clockText(), width / 2, y, kStatusBarTextSize, true, white, scale, false,
              true);
    // The battery: a frame with its cap, nearly full.
    context.setFillColor(white);
    const float bx = width - 30, by = 6;
    context.fillRect(Rect(bx, by, 22, 1));
    context.fillRect(Rect(bx, by + 8, 22, 1));
    context.fillRect(Rect(bx, by, 1, 9));
    context.fillRect(Rect(bx + 21, by, 1, 9));
    context.fillRect(Rect(bx + 22, by + 3, 2, 3));
    // The fill is inset from the frame and stops short of its right side, so the battery reads as
    // nearly full.
    context.fillRect(Rect(bx + 2, by + 2, 17, 5));
}

void drawBadges(graphics::GraphicsContext& context, const ScreenSnapshot& snapshot, float scale) {
    for (const auto& element : snapshot.elements) {
        auto digits = text::GlyphPainter::shared().paintLabel(
            std::to_string(element.number), kBadgeTextSize, true, Color::white(), scale);
        // An element whose number cannot be drawn gets no badge.
        if (!digits) continue;
        const Size size = digits->size();
        // Each badge sits at its element frame's top-left corner, as tall as the digits and as
        // wide as them plus padding on both sides.
        const Rect box(element.frame.minX(), element.frame.minY(), size.width + 2 * kBadgePadding,
                       size.height);
        context.setFillColor(kBadgeColor);
        context.fillRect(box);
        context.drawImage(Rect(box.minX() + kBadgePadding, box.minY(), size.width, size.height),
                          digits);
    }
}

}  // namespace

graphics::BitmapPtr paintScreen(ui::Window& window, const ScreenSnapshot& snapshot) {
    const Size size = window.bounds().size;
    const float scale = Device::screenScale();
    text::GlyphPainter::install();
    // The context is opaque and filled with black first, so any part the window does not draw
    // comes out black.
    graphics::GraphicsContext context(size, scale, /*opaque=*/true);
    context.setFillColor(Color::black());
    context.fillRect(Rect(0, 0, size.width, size.height));
    window.renderInContext(context);
    if (!ui::Application::shared().isStatusBarHidden()) drawStatusBar(context, size.width, scale);
    // Badges are drawn last, so they stay above both the window's content and the status bar.
    drawBadges(context, snapshot, scale);
    return context.makeImage();
}

std::string writeScreenshot(ui::Window& window, const ScreenSnapshot& snapshot,
                            const std::string& path) {
    auto picture = paintScreen(window, snapshot);
    if (!picture) return "the screen could not be drawn";
    if (!FileManager::writeFileAtomically(path, picture->pngData())) return "cannot write " + path;
    return {};
}

}  // namespace platform::simulator
