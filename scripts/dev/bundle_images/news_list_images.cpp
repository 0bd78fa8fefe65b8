// The phone's news lists: the logo of the top list's bar, the settings button, the all-news
// filter's segments, the row separator and the loading row's background.
#include <cmath>
#include <utility>
#include <vector>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

const Color kAccent = Color::fromBytes(255, 160, 40);
const Color kAccentDark = Color::fromBytes(226, 118, 16);
const Color kLetters = Color::fromBytes(110, 110, 112);
const Color kBorder = Color::fromBytes(150, 150, 154);
const Color kLightTop = Color::fromBytes(252, 252, 252);
const Color kLightBottom = Color::fromBytes(222, 222, 226);
const Color kPressedTop = Color::fromBytes(200, 200, 204);
const Color kPressedBottom = Color::fromBytes(176, 176, 180);

// ---- the logo: an orange tile with a "K", then the name in straight strokes ---------------

using Stroke = std::vector<Point>;

// Letters in a box 10 wide and 14 high (the L is 7.5 wide, the I 2), y down.
std::vector<Stroke> letter(char c) {
    // Any character not listed gets no strokes, so it draws nothing. letterWidth still gives it a
    // 10-unit advance.
    switch (c) {
        case 'K':
            return {{{0, 0}, {0, 14}}, {{10, 0}, {1.5f, 7.5f}, {10, 14}}};
        case 'A':
            return {{{0, 14}, {5, 0}, {10, 14}}, {{2.2f, 9}, {7.8f, 9}}};
        case 'L':
            return {{{0, 0}, {0, 14}, {7.5f, 14}}};
        case 'V':
            return {{{0, 0}, {5, 14}, {10, 0}}};
        case 'N':
            return {{{0, 14}, {0, 0}, {10, 14}, {10, 0}}};
        case 'I':
            return {{{1, 0}, {1, 14}}};
        default:
            return {};
    }
}

float letterWidth(char c) {
    if (c == 'I') return 2;
    return c == 'L' ? 7.5f : 10;
}

// Each stroke is its own path, so strokes of one letter never join. Points are scaled by scale and
// moved to at, but width is used as given, so callers pass an already-scaled width.
void strokeLetter(GraphicsContext& c, char ch, Point at, float scale, float width, Color color) {
    c.setStrokeColor(color);
    c.setLineWidth(width);
    for (const auto& stroke : letter(ch)) {
        c.beginPath();
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const float x = at.x + stroke[i].x * scale, y = at.y + stroke[i].y * scale;
            if (i == 0)
                c.moveToPoint(x, y);
            else
                c.addLineToPoint(x, y);
        }
        c.strokePath();
    }
}

// The logo at `scale` (1: 30 points high), centred vertically in `s`.
void logo(GraphicsContext& c, Size s, float scale) {
    // The tile is square and centred vertically. For the 30-high bar at scale 1: tile 26, top 2.
    // For 24 high at 0.8: tile 20.8, top 1.6.
    const float tile = 26 * scale, top = (s.height - tile) / 2;
    // The darker tile is drawn 1 point lower first. The gradient tile at top is clipped to its own
    // shape, so only a 1-point darker edge shows below it.
    fillRoundedRect(c, Rect(0, top + 1, tile, tile), 5 * scale, Color::fromBytes(200, 120, 30));
    c.saveGState();
    roundedRectPath(c, Rect(0, top, tile, tile), 5 * scale);
    c.clip();
    verticalGradient(c, Rect(0, top, tile, tile), kAccent, kAccentDark);
    c.restoreGState();
    // A 10 by 14 letter box centred in the 26-point tile starts at (26 - 10)/2 = 8 and (26 - 14)/2
    // = 6.
    strokeLetter(c, 'K', {8 * scale, top + 6 * scale}, scale, 3 * scale, Color::white());

    const char* name = "KALVANI";
    // The letters start 8 points past the tile. y centres the 14-high box: (30 - 14)/2 = 8 at
    // scale 1.
    float x = tile + 8 * scale;
    const float y = (s.height - 14 * scale) / 2;
    for (const char* p = name; *p; ++p) {
        // A white line under each stroke, as the bar's title has.
        strokeLetter(c, *p, {x, y + 1}, scale, 2.4f * scale, Color::white());
        strokeLetter(c, *p, {x, y}, scale, 2.4f * scale, kLetters);
        // Each letter advances its width plus 3.5. At scale 1, x runs 34, 47.5, 61, 72, 85.5, 99,
        // 112.5, so the last letter's stroke at 113.5 stays inside the 126-point width.
        x += (letterWidth(*p) + 3.5f) * scale;
    }
}

// ---- the settings button: a light rounded button with a gear -----------------------------

void gear(GraphicsContext& c, Point centre, Color color, Color hole) {
    // The outline has 32 points, four per tooth. Indices 0 and 1 of each group are at radius 9,
    // the tooth's top, and 2 and 3 are at 6.6, the gap. The -0.5 step offset puts the first
    // tooth's outer points at ±π/32, centring that tooth on angle 0.
    constexpr int kTeeth = 8;
    c.setFillColor(color);
    c.beginPath();
    for (int i = 0; i < kTeeth * 4; ++i) {
        // Each tooth: two points outside, two inside.
        const float radius = (i % 4 == 0 || i % 4 == 1) ? 9.0f : 6.6f;
        const float angle = static_cast<float>(2 * M_PI * (i - 0.5f) / (kTeeth * 4));
        const float x = centre.x + radius * std::cos(angle),
                    y = centre.y + radius * std::sin(angle);
        if (i == 0)
            c.moveToPoint(x, y);
        else
            c.addLineToPoint(x, y);
    }
    c.closePath();
    c.fillPath();
    // The hole is painted over in a colour, not cut out, so that colour must match the button face
    // behind it.
    fillCircle(c, centre, 3, hole);
}

void settingsButton(GraphicsContext& c, Size s, bool pressed) {
    // The border is inset half a point: for 34 by 30 it spans 0.5 to 33.5. The face at 1.5 to 32.5
    // with radius 4 leaves a 1-point border.
    const Rect outer(0.5f, 0.5f, s.width - 1, s.height - 1);
    fillRoundedRect(c, outer, 5, kBorder);
    c.saveGState();
    roundedRectPath(c, Rect(1.5f, 1.5f, s.width - 3, s.height - 3), 4);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height), pressed ? kPressedTop : kLightTop,
                     pressed ? kPressedBottom : kLightBottom);
    c.restoreGState();
    gear(c, {s.width / 2, s.height / 2}, Color::fromBytes(110, 110, 112),
         pressed ? Color::fromBytes(188, 188, 192) : Color::fromBytes(238, 238, 240));
}

// ---- the filter: one segment of a rounded strip ---------------------------------------------

enum class Segment { Left, Middle, Right };

// Like roundedRectPath, but the left and right corners have their own radius. A radius of 0 skips
// that side's arcs, so the straight edges meet in a square corner.
void segmentPath(GraphicsContext& c, const Rect& r, float leftRadius, float rightRadius) {
    const float pi = static_cast<float>(M_PI);
    const float x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    c.beginPath();
    c.moveToPoint(x0 + leftRadius, y0);
    c.addLineToPoint(x1 - rightRadius, y0);
    if (rightRadius > 0)
        c.addArc(x1 - rightRadius, y0 + rightRadius, rightRadius, -pi / 2, 0, true);
    c.addLineToPoint(x1, y1 - rightRadius);
    if (rightRadius > 0) c.addArc(x1 - rightRadius, y1 - rightRadius, rightRadius, 0, pi / 2, true);
    c.addLineToPoint(x0 + leftRadius, y1);
    if (leftRadius > 0) c.addArc(x0 + leftRadius, y1 - leftRadius, leftRadius, pi / 2, pi, true);
    c.addLineToPoint(x0, y0 + leftRadius);
    if (leftRadius > 0)
        c.addArc(x0 + leftRadius, y0 + leftRadius, leftRadius, pi, 3 * pi / 2, true);
    c.closePath();
}

void filterSegment(GraphicsContext& c, Size s, Segment segment, bool selected) {
    constexpr float kRadius = 6;
    // Only an end segment rounds its outer side; a middle segment has two square sides.
    const float left = segment == Segment::Left ? kRadius : 0;
    const float right = segment == Segment::Right ? kRadius : 0;
    // The strip's outline; a middle or right segment draws the line it shares on its left.
    const Rect outer(0, 3, s.width, s.height - 6);
    c.setFillColor(selected ? Color::fromBytes(170, 96, 20) : kBorder);
    segmentPath(c, outer, left, right);
    c.fillPath();
    // The face is inset 1 point at the left, top and bottom, but only the right segment is also
    // inset on the right. For 66 wide, the right segment's face spans 1 to 65, and the others
    // reach 66, so the next segment's left border makes the line between them.
    const Rect inner(1, 4, s.width - (segment == Segment::Right ? 2 : 1), s.height - 8);
    c.saveGState();
    // One point less radius keeps the face's curve inside the border's: 6 becomes 5, and a square
    // side stays 0.
    segmentPath(c, inner, left > 0 ? left - 1 : 0, right > 0 ? right - 1 : 0);
    c.clip();
    if (selected) {
        verticalGradient(c, inner, kAccent, kAccentDark);
    } else {
        verticalGradient(c, inner, kLightTop, kLightBottom);
    }
    c.restoreGState();
}

Image segmentImage(const char* name, Segment segment, bool selected) {
    // segment and selected are captured by value, so the image keeps them after this call returns.
    return {name, {66, 32}, [segment, selected](GraphicsContext& c, Size s) {
                filterSegment(c, s, segment, selected);
            }};
}

// The landscape logo is the portrait one at 0.8: 126 × 0.8 ≈ 101 and 30 × 0.8 = 24, with the
// drawing scaled the same way.
const Family family({
    {"navbar_logo", {126, 30}, [](GraphicsContext& c, Size s) { logo(c, s, 1); }},
    {"navbar_logo_landscape", {101, 24}, [](GraphicsContext& c, Size s) { logo(c, s, 0.8f); }},
    {"settings_button", {34, 30}, [](GraphicsContext& c, Size s) { settingsButton(c, s, false); }},
    {"settings_button_pressed",
     {34, 30},
     [](GraphicsContext& c, Size s) { settingsButton(c, s, true); }},
    segmentImage("filter_left", Segment::Left, false),
    segmentImage("filter_left_selected", Segment::Left, true),
    segmentImage("filter_middle", Segment::Middle, false),
    segmentImage("filter_middle_selected", Segment::Middle, true),
    segmentImage("filter_right", Segment::Right, false),
    segmentImage("filter_right_selected", Segment::Right, true),
    {"news_separator",
     {320, 1},
     [](GraphicsContext& c, Size s) {
         // The separator is one flat point-high line.
         c.setFillColor(Color::fromBytes(216, 216, 220));
         c.fillRect(Rect(0, 0, s.width, s.height));
     }},
    {"news_loading_background",
     {320, 44},
     [](GraphicsContext& c, Size s) {
         // A soft gradient with a 1-point line along the top edge.
         verticalGradient(c, Rect(0, 0, s.width, s.height), Color::fromBytes(250, 250, 250),
                          Color::fromBytes(236, 236, 238));
         c.setFillColor(Color::fromBytes(222, 222, 226));
         c.fillRect(Rect(0, 0, s.width, 1));
     }},
});

}  // namespace
}  // namespace bundle_images
