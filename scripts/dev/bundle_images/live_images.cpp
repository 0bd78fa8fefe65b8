// The Live screen: the splash's emblem, the begin button and the bar's refresh button.
#include <cmath>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

// A float copy of M_PI, so the arc angles below stay in float.
const float kPi = static_cast<float>(M_PI);
const Color kAccent = Color::fromBytes(255, 160, 40);
const Color kAccentDark = Color::fromBytes(214, 116, 10);
const Color kGlyph = Color::fromBytes(96, 96, 100);

// A broadcast: a dot with two pairs of arcs, on a white disc.
void emblem(GraphicsContext& c, Size s) {
    // The centre of the image: for the 100 by 100 splash, (50, 50).
    const Point centre{s.width / 2, s.height / 2};
    // Radius width/2 - 1 leaves a 1-point margin: 49 for the splash. The 1-wide border at radius
    // 48.5 then covers 48 to 49, inside the disc's edge.
    fillCircle(c, centre, s.width / 2 - 1, Color::white());
    strokeCircle(c, centre, s.width / 2 - 1.5f, 1, Color::fromBytes(200, 200, 204));
    fillCircle(c, centre, 9, kAccent);
    c.setStrokeColor(kAccent);
    c.setLineWidth(5);
    // Two rings of arcs, at radius 20 and 33. Each arc spans 1.5 radians from its start. So the
    // pair starting at -0.75 runs from -0.75 to 0.75, centred on angle 0, and the pair starting at
    // π - 0.75 is centred on π, one on each side of the dot.
    for (const float radius : {20.0f, 33.0f}) {
        for (const float start : {-0.75f, kPi - 0.75f}) {
            c.beginPath();
            c.addArc(centre.x, centre.y, radius, start, start + 1.5f, true);
            c.strokePath();
        }
    }
}

// An orange pill, stretched in its middle column.
void beginButton(GraphicsContext& c, Size s, bool pressed) {
    // The dark pill is drawn first at full size. The gradient is then clipped 1 point inside it,
    // with radius 8 = 9 - 1, so a 1-point dark rim stays around the whole edge.
    fillRoundedRect(c, Rect(0, 0, s.width, s.height), 9, kAccentDark);
    // Saving and restoring the state keeps the clip from limiting anything drawn after the button.
    c.saveGState();
    roundedRectPath(c, Rect(1, 1, s.width - 2, s.height - 2), 8);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height),
                     pressed ? Color::fromBytes(230, 130, 20) : Color::fromBytes(255, 184, 80),
                     pressed ? Color::fromBytes(200, 100, 6) : kAccent);
    c.restoreGState();
}

// The navigation bar's light button with a circular arrow.
void refreshButton(GraphicsContext& c, Size s, bool pressed) {
    // The frame leaves 1 point free at the top and bottom: for 36 by 30 it spans y 1 to 29.
    const Rect frame(0, 1, s.width, s.height - 2);
    fillRoundedRect(c, frame, 5, Color::fromBytes(150, 150, 154));
    c.saveGState();
    // The face is inset 1 point from the frame on every side, with radius 4 = 5 - 1, so the darker
    // frame shows as a 1-point border.
    roundedRectPath(c, Rect(1, 2, s.width - 2, s.height - 4), 4);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height),
                     pressed ? Color::fromBytes(200, 200, 204) : Color::fromBytes(252, 252, 252),
                     pressed ? Color::fromBytes(176, 176, 180) : Color::fromBytes(222, 222, 226));
    c.restoreGState();

    const Point centre{s.width / 2, s.height / 2};
    const float radius = 7.5f;
    // The arc runs 2π - 1.2 radians from start, leaving a 1.2-radian gap in the circle, which the
    // arrowhead sits beside.
    const float start = -kPi / 2 + 0.45f;
    const float end = start + 2 * kPi - 1.2f;
    c.setStrokeColor(kGlyph);
    c.setLineWidth(2.4f);
    c.beginPath();
    c.addArc(centre.x, centre.y, radius, start, end, true);
    c.strokePath();
    // The arrowhead at the arc's end, pointing along it.
    const Point tip{centre.x + radius * std::cos(end), centre.y + radius * std::sin(end)};
    // Adding π/2 to the end angle gives the direction perpendicular to the radius there, so ahead
    // lies 4.5 points along the circle's tangent. Outer and inner sit 4 points out and in along
    // the radius, making a triangle across the stroke.
    const float along = end + kPi / 2;
    const Point ahead{tip.x + 4.5f * std::cos(along), tip.y + 4.5f * std::sin(along)};
    const Point outer{tip.x + 4 * std::cos(end), tip.y + 4 * std::sin(end)};
    const Point inner{tip.x - 4 * std::cos(end), tip.y - 4 * std::sin(end)};
    c.setFillColor(kGlyph);
    c.beginPath();
    c.moveToPoint(ahead.x, ahead.y);
    c.addLineToPoint(outer.x, outer.y);
    c.addLineToPoint(inner.x, inner.y);
    c.closePath();
    c.fillPath();
}

// Registers the screen's five images at static initialisation. Each pressed variant has the same
// size as its normal one, and the sizes are in points, since main draws each image at scales 1 and
// 2.
const Family family({
    {"live_splash", {100, 100}, emblem},
    {"live_button", {40, 44}, [](GraphicsContext& c, Size s) { beginButton(c, s, false); }},
    {"live_button_pressed", {40, 44}, [](GraphicsContext& c, Size s) { beginButton(c, s, true); }},
    {"live_refresh", {36, 30}, [](GraphicsContext& c, Size s) { refreshButton(c, s, false); }},
    {"live_refresh_pressed",
     {36, 30},
     [](GraphicsContext& c, Size s) { refreshButton(c, s, true); }},
});

}  // namespace
}  // namespace bundle_images
