// The navigation bar's backgrounds and the back button.
#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

const Color kBarTop = Color::fromBytes(246, 246, 246);
const Color kBarBottom = Color::fromBytes(212, 212, 214);
const Color kBarLine = Color::fromBytes(160, 160, 164);

// The white highlight goes on row 0 and the line on the last row; navbar and navbar_landscape use
// this at 44 and 32 points high.
void bar(GraphicsContext& c, Size s) {
    verticalGradient(c, Rect(0, 0, s.width, s.height), kBarTop, kBarBottom);
    c.setFillColor(Color::white().withAlpha(0.8f));
    c.fillRect(Rect(0, 0, s.width, 1));
    c.setFillColor(kBarLine);
    c.fillRect(Rect(0, s.height - 1, s.width, 1));
}

// A light pill with a pointed left end; stretched in its middle column.
void backButton(GraphicsContext& c, Size s, bool pressed) {
    // h leaves 1 point above and below, and tip = 11 is where the pointed end meets the top and
    // bottom edges. outline(inset) moves every edge in by inset, and the point's slope by half
    // that. Its corners are 5-point arcs of ±1.5708 rad, a quarter turn.
    const float h = s.height - 2, top = 1, tip = 11;
    const auto outline = [&](float inset) {
        c.beginPath();
        c.moveToPoint(inset, top + h / 2);
        c.addLineToPoint(tip + inset * 0.5f, top + inset);
        c.addLineToPoint(s.width - 5 - inset, top + inset);
        c.addArc(s.width - 5 - inset, top + 5 + inset, 5, -1.5708f, 0, true);
        c.addLineToPoint(s.width - inset, top + h - 5 - inset);
        c.addArc(s.width - 5 - inset, top + h - 5 - inset, 5, 0, 1.5708f, true);
        c.addLineToPoint(tip + inset * 0.5f, top + h - inset);
        c.closePath();
    };
    // The edge colour fills the full outline, then the gradient is clipped to the outline inset by
    // 1, leaving a 1-point border; pressed takes the darker pair.
    c.setFillColor(Color::fromBytes(150, 150, 154));
    outline(0);
    c.fillPath();
    c.saveGState();
    outline(1);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height),
                     pressed ? Color::fromBytes(200, 200, 204) : Color::fromBytes(252, 252, 252),
                     pressed ? Color::fromBytes(176, 176, 180) : Color::fromBytes(222, 222, 226));
    c.restoreGState();
}

const Family family({
    {"navbar", {320, 44}, bar},
    {"navbar_landscape", {480, 32}, bar},
    {"back", {70, 31}, [](GraphicsContext& c, Size s) { backButton(c, s, false); }},
    {"back_pressed", {70, 31}, [](GraphicsContext& c, Size s) { backButton(c, s, true); }},
    {"back_landscape", {70, 25}, [](GraphicsContext& c, Size s) { backButton(c, s, false); }},
    {"back_pressed_landscape",
     {70, 25},
     [](GraphicsContext& c, Size s) { backButton(c, s, true); }},
});

}  // namespace
}  // namespace bundle_images
