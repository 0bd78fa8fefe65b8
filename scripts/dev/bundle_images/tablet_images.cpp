// The tablet's main screen: the top bar, the bottom panel, its buttons and their icons.
#include <cmath>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

const Color kPaperTop = Color::fromBytes(252, 251, 248);
const Color kPaperBottom = Color::fromBytes(226, 224, 218);
const Color kRule = Color::fromBytes(170, 168, 162);
const Color kIcon = Color::fromBytes(70, 70, 74);

// A paper gradient with a rule along the bottom row.
void topBar(GraphicsContext& c, Size s) {
    verticalGradient(c, Rect(0, 0, s.width, s.height), kPaperTop, kPaperBottom);
    c.setFillColor(kRule);
    c.fillRect(Rect(0, s.height - 1, s.width, 1));
}

void bottomPanel(GraphicsContext& c, Size s) {
    // The gradient runs the other way from the top bar, dark at the top. The rule sits on the
    // first row and a near-white line on the second.
    verticalGradient(c, Rect(0, 0, s.width, s.height), kPaperBottom, kPaperTop);
    c.setFillColor(kRule);
    c.fillRect(Rect(0, 0, s.width, 1));
    c.setFillColor(Color::white().withAlpha(0.8f));
    c.fillRect(Rect(0, 1, s.width, 1));
}

// A rounded button with a thin border; stretched in its middle column.
void button(GraphicsContext& c, Size s, bool pressed) {
    // The same border-then-clipped-face pattern as the other buttons: radius 6 outside and 5
    // inside, leaving a 1-point rim.
    fillRoundedRect(c, Rect(0, 0, s.width, s.height), 6, kRule);
    c.saveGState();
    roundedRectPath(c, Rect(1, 1, s.width - 2, s.height - 2), 5);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height),
                     pressed ? Color::fromBytes(206, 204, 198) : Color::fromBytes(255, 255, 253),
                     pressed ? Color::fromBytes(186, 184, 178) : Color::fromBytes(230, 228, 222));
    c.restoreGState();
}

void sectionsIcon(GraphicsContext& c, Size) {
    // A list: three bullets and their lines.
    for (int i = 0; i < 3; ++i) {
        // Rows at y 5, 10.5 and 16. Each line is 2.5 high and starts 1.25 above y, so it is
        // centred on its bullet.
        const float y = 5 + i * 5.5f;
        fillCircle(c, {4, y}, 1.8f, kIcon);
        fillRoundedRect(c, Rect(8, y - 1.25f, 11, 2.5f), 1.2f, kIcon);
    }
}

void refreshIcon(GraphicsContext& c, Size) {
    // A circle that is almost closed, with an arrowhead at its open end.
    c.setStrokeColor(kIcon);
    c.setLineWidth(2.2f);
    c.beginPath();
    // The arc runs from -1.2 to 4.2 radians, which is 5.4 radians, leaving a gap of about 0.88
    // radian.
    c.addArc(10, 10, 6.5f, -1.2f, 4.2f, true);
    c.strokePath();
    const float angle = -1.2f;
    // The arrowhead is placed at the arc's start angle: about (12.4, 3.9). Its offsets are fixed
    // and not turned with the angle.
    const float x = 10 + 6.5f * std::cos(angle), y = 10 + 6.5f * std::sin(angle);
    c.setFillColor(kIcon);
    c.beginPath();
    c.moveToPoint(x + 3.5f, y - 2.5f);
    c.addLineToPoint(x + 1.5f, y + 4.0f);
    c.addLineToPoint(x - 3.5f, y - 1.0f);
    c.closePath();
    c.fillPath();
}

void settingsIcon(GraphicsContext& c, Size) {
    // A gear: eight teeth around a ring.
    c.setFillColor(kIcon);
    c.beginPath();
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 4; ++i) {
        const float radius = (i % 4 == 0 || i % 4 == 1) ? 9.0f : 6.6f;
        // The step is π/16 with no half-step offset, so the first tooth's outer points lie at 0
        // and π/16 rather than around 0.
        const float angle = static_cast<float>(i * M_PI / (kTeeth * 2));
        const float x = 10 + radius * std::cos(angle), y = 10 + radius * std::sin(angle);
        if (i == 0)
            c.moveToPoint(x, y);
        else
            c.addLineToPoint(x, y);
    }
    c.closePath();
    c.fillPath();
    // The hole is painted in the paper colour over the gear, not cut out.
    fillCircle(c, {10, 10}, 3, kPaperTop);
}

const Family family({
    {"ipad_topbar", {768, 44}, topBar},
    {"ipad_bottom_panel", {768, 44}, bottomPanel},
    {"ipad_button", {44, 30}, [](GraphicsContext& c, Size s) { button(c, s, false); }},
    {"ipad_button_pressed", {44, 30}, [](GraphicsContext& c, Size s) { button(c, s, true); }},
    {"ipad_sections", {20, 20}, sectionsIcon},
    {"ipad_refresh", {20, 20}, refreshIcon},
    {"ipad_settings", {20, 20}, settingsIcon},
});

}  // namespace
}  // namespace bundle_images
