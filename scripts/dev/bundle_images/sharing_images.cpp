// The sharing popup: the panel and the service buttons, each "on" (the service's colour) and
// "off" (grey), and the show-more button.
#include <cmath>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

// Each service image is kSide by kSide points. tile and the glyphs use these fixed coordinates,
// not the size passed in.
constexpr float kSide = 36;
const Color kOff = Color::fromBytes(128, 130, 136);
const Color kGlyph = Color::white();
const float kPi = static_cast<float>(M_PI);

using Glyph = void (*)(GraphicsContext&, Color);

// The tile is inset 1 point with radius 7. A white gloss then fades from alpha 0.28 to 0.05 over
// its top half, (36 - 2)/2 = 17 points high, clipped to the tile's shape.
void tile(GraphicsContext& c, Color color) {
    fillRoundedRect(c, Rect(1, 1, kSide - 2, kSide - 2), 7, color);
    c.saveGState();
    roundedRectPath(c, Rect(1, 1, kSide - 2, kSide - 2), 7);
    c.clip();
    verticalGradient(c, Rect(1, 1, kSide - 2, (kSide - 2) / 2), Color::white().withAlpha(0.28f),
                     Color::white().withAlpha(0.05f));
    c.restoreGState();
}

// The first point starts the path and each later one adds a line, all stroked in white at width.
void polyline(GraphicsContext& c, std::initializer_list<Point> points, float width) {
    c.setStrokeColor(kGlyph);
    c.setLineWidth(width);
    c.beginPath();
    bool first = true;
    for (const Point& p : points) {
        if (first)
            c.moveToPoint(p.x, p.y);
        else
            c.addLineToPoint(p.x, p.y);
        first = false;
    }
    c.strokePath();
}

void vkontakte(GraphicsContext& c, Color) {
    // "VK" in strokes.
    polyline(c, {{7, 12}, {11.5f, 24}, {16, 12}}, 2.6f);
    polyline(c, {{20, 12}, {20, 24}}, 2.6f);
    polyline(c, {{29, 12}, {21, 18}, {29, 24}}, 2.6f);
}

void facebook(GraphicsContext& c, Color) {
    // A lower-case "f": the stem with its hook, and the bar.
    fillRoundedRect(c, Rect(15, 12, 4.5f, 18), 1, kGlyph);
    fillRoundedRect(c, Rect(15, 7, 10, 4.5f), 2.2f, kGlyph);
    fillRoundedRect(c, Rect(15, 7, 6, 8), 3, kGlyph);
    fillRoundedRect(c, Rect(11, 16, 13, 3.6f), 1, kGlyph);
}

void twitter(GraphicsContext& c, Color) {
    // A small bird: body, wing and beak.
    fillCircle(c, {16, 20}, 7, kGlyph);
    fillCircle(c, {22, 14}, 4.2f, kGlyph);
    c.setFillColor(kGlyph);
    c.beginPath();
    c.moveToPoint(25, 12);
    c.addLineToPoint(30, 12.5f);
    c.addLineToPoint(25.5f, 16);
    c.closePath();
    c.fillPath();
    c.beginPath();
    c.moveToPoint(10, 17);
    c.addLineToPoint(5, 11);
    c.addLineToPoint(13, 14);
    c.closePath();
    c.fillPath();
}

void evernote(GraphicsContext& c, Color) {
    // A note with a folded corner and lines.
    c.setFillColor(kGlyph);
    c.beginPath();
    c.moveToPoint(14, 8);
    c.addLineToPoint(27, 8);
    c.addLineToPoint(27, 28);
    c.addLineToPoint(9, 28);
    c.addLineToPoint(9, 13);
    c.closePath();
    c.fillPath();
    // A translucent black triangle over the white corner shades the fold on both the coloured and
    // the grey tiles.
    c.setFillColor(Color::fromBytes(0, 0, 0).withAlpha(0.25f));
    c.beginPath();
    c.moveToPoint(14, 8);
    c.addLineToPoint(14, 13);
    c.addLineToPoint(9, 13);
    c.closePath();
    c.fillPath();
    // Three translucent dark lines, 3.8 points apart from y 16.5.
    for (int i = 0; i < 3; ++i)
        fillRoundedRect(c, Rect(12, 16.5f + i * 3.8f, 12, 1.6f), 0.8f,
                        Color::fromBytes(0, 0, 0).withAlpha(0.3f));
}

void mail(GraphicsContext& c, Color) {
    // An envelope.
    fillRoundedRect(c, Rect(7, 11, 22, 15), 2, kGlyph);
    c.setStrokeColor(Color::fromBytes(0, 0, 0).withAlpha(0.35f));
    c.setLineWidth(1.6f);
    c.beginPath();
    c.moveToPoint(8, 12);
    c.addLineToPoint(18, 20);
    c.addLineToPoint(28, 12);
    c.strokePath();
}

void safari(GraphicsContext& c, Color) {
    // A compass with its needle.
    strokeCircle(c, {18, 18}, 10, 2.2f, kGlyph);
    c.setFillColor(kGlyph);
    c.beginPath();
    c.moveToPoint(24, 12);
    c.addLineToPoint(20, 20);
    c.addLineToPoint(12, 24);
    c.addLineToPoint(16, 16);
    c.closePath();
    c.fillPath();
}

// The inner rectangle is painted in the tile's own colour so it looks like the ring's hole. That
// is why this glyph uses color, and why the off variant's holes match its grey tile. The second
// link, at 15 to 30, is drawn after the first, at 6 to 21, so it covers their overlap from 15 to
// 21.
void link(GraphicsContext& c, Color color) {
    // Two links of a chain: white rings, the second over the first.
    for (const float left : {6.0f, 15.0f}) {
        fillRoundedRect(c, Rect(left, 13, 15, 10), 5, kGlyph);
        fillRoundedRect(c, Rect(left + 2.6f, 15.6f, 9.8f, 4.8f), 2.4f, color);
    }
}

void showMore(GraphicsContext& c, Color) {
    for (int i = 0; i < 3; ++i) fillCircle(c, {10.5f + i * 7.5f, 18}, 2.6f, kGlyph);
}

// The image draws the tile in color, then calls the glyph with that same color. The Size parameter
// is ignored because the layout is fixed to kSide.
Image service(const std::string& name, Glyph glyph, Color color) {
    return {name, {kSide, kSide}, [glyph, color](GraphicsContext& c, Size) {
                tile(c, color);
                glyph(c, color);
            }};
}

// A dark gradient with a translucent white line along the top edge.
void panel(GraphicsContext& c, Size s) {
    verticalGradient(c, Rect(0, 0, s.width, s.height), Color::fromBytes(72, 74, 80),
                     Color::fromBytes(34, 35, 39));
    c.setFillColor(Color::white().withAlpha(0.25f));
    c.fillRect(Rect(0, 0, s.width, 1));
}

struct Service {
    const char* base;
    Glyph glyph;
    Color color;
};

std::vector<Image> images() {
    const Service services[] = {
        {"vkontakte", vkontakte, Color::fromBytes(76, 117, 163)},
        {"facebook", facebook, Color::fromBytes(59, 89, 152)},
        {"twitter", twitter, Color::fromBytes(64, 169, 230)},
        {"evernote", evernote, Color::fromBytes(82, 170, 70)},
        {"mail", mail, Color::fromBytes(70, 130, 220)},
        {"safari", safari, Color::fromBytes(30, 150, 200)},
        {"link", link, Color::fromBytes(110, 110, 190)},
    };
    std::vector<Image> list;
    // Each service gives two images with the same glyph: "-on" in its own colour and "-off" in
    // kOff. Seven services make 14 images, and show-more and the panel bring the total to 16.
    for (const auto& s : services) {
        list.push_back(service(std::string(s.base) + "-on", s.glyph, s.color));
        list.push_back(service(std::string(s.base) + "-off", s.glyph, kOff));
    }
    list.push_back(service("show-more-nets", showMore, Color::fromBytes(96, 98, 104)));
    list.push_back({"sharing_panel", {320, 60}, panel});
    return list;
}

// images() runs during static initialisation, and the Family moves its 16 images into the
// registry.
const Family family(images());

}  // namespace
}  // namespace bundle_images
