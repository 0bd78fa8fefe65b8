// The article page: the button bar and its icons, the comment button of the navigation bar,
// the seam markers, the font panel, and the error pictures shown instead of an article that
// could not be loaded (one per idiom and orientation, sized to the page area).
#include <cmath>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

const Color kBarTop = Color::fromBytes(246, 246, 246);
const Color kBarBottom = Color::fromBytes(212, 212, 214);
const Color kBarLine = Color::fromBytes(160, 160, 164);
const Color kIcon = Color::fromBytes(96, 96, 100);
const Color kAccent = Color::fromBytes(255, 160, 40);
// M_PI comes from <cmath> and is narrowed to float once, for the star's angles.
const float kPi = static_cast<float>(M_PI);

// A gradient covers the whole bar, then a 1-point line is drawn on row 0 and an 80% white
// highlight on row 1 just below it.
void bar(GraphicsContext& c, Size s) {
    verticalGradient(c, Rect(0, 0, s.width, s.height), kBarTop, kBarBottom);
    c.setFillColor(kBarLine);
    c.fillRect(Rect(0, 0, s.width, 1));
    c.setFillColor(Color::white().withAlpha(0.8f));
    c.fillRect(Rect(0, 1, s.width, 1));
}

// Ten vertices alternate between the outer and inner radius, with i = 0 on the outer one. The
// first lies at angle −π/2 and each step adds π/5 (36°), so the outer points fall every 72°. The
// path is closed but not drawn, and callers fill or stroke it.
void starPath(GraphicsContext& c, Point centre, float outer, float inner) {
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? outer : inner;
        const float angle = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float x = centre.x + radius * std::cos(angle);
        const float y = centre.y + radius * std::sin(angle);
        if (i == 0)
            c.moveToPoint(x, y);
        else
            c.addLineToPoint(x, y);
    }
    c.closePath();
}

// Only the outline is stroked, 2 points wide, centred 1 point below the image centre: in a 36 × 36
// image the centre is (18, 19).
void favorite(GraphicsContext& c, Size s) {
    c.setStrokeColor(kIcon);
    c.setLineWidth(2);
    starPath(c, {s.width / 2, s.height / 2 + 1}, 11, 4.8f);
    c.strokePath();
}

// The same path is built twice, once for the fill and again for the 1-point edge, with radii
// slightly larger than the outline star's.
void favoriteFull(GraphicsContext& c, Size s) {
    c.setFillColor(kAccent);
    starPath(c, {s.width / 2, s.height / 2 + 1}, 11.5f, 5);
    c.fillPath();
    c.setStrokeColor(Color::fromBytes(200, 112, 20));
    c.setLineWidth(1);
    starPath(c, {s.width / 2, s.height / 2 + 1}, 11.5f, 5);
    c.strokePath();
}

// A letter A as two strokes and a bar, with its foot at `base`.
void letterA(GraphicsContext& c, Point base, float height, float width, Color color) {
    // The strokes are height / 7 wide and the crossbar height / 9. The crossbar sits 38% of the
    // height up from the foot and spans half the letter's width; for height 10 the strokes are
    // about 1.43 points.
    const float half = width / 2;
    line(c, {base.x - half, base.y}, {base.x, base.y - height}, height / 7, color);
    line(c, {base.x, base.y - height}, {base.x + half, base.y}, height / 7, color);
    line(c, {base.x - half * 0.5f, base.y - height * 0.38f},
         {base.x + half * 0.5f, base.y - height * 0.38f}, height / 9, color);
}

// A small A, 10 high, is drawn left of centre and a larger A, 17 high, right of it, with their
// feet 7 and 8 points below the centre.
void font(GraphicsContext& c, Size s) {
    letterA(c, {s.width / 2 - 6, s.height / 2 + 7}, 10, 9, kIcon);
    letterA(c, {s.width / 2 + 5, s.height / 2 + 8}, 17, 14, kIcon);
}

// The tray's top edges leave a 12-point gap, from cx − 6 to cx + 6. The arrow's shaft rises
// through it from h/2 + 4 to the head at h/2 − 11, and the head's arms reach 5 points to each
// side.
void share(GraphicsContext& c, Size s) {
    // A tray with an arrow leaving it.
    const float cx = s.width / 2;
    c.setStrokeColor(kIcon);
    c.setLineWidth(2);
    c.beginPath();
    c.moveToPoint(cx - 6, s.height / 2 - 2);
    c.addLineToPoint(cx - 10, s.height / 2 - 2);
    c.addLineToPoint(cx - 10, s.height / 2 + 10);
    c.addLineToPoint(cx + 10, s.height / 2 + 10);
    c.addLineToPoint(cx + 10, s.height / 2 - 2);
    c.addLineToPoint(cx + 6, s.height / 2 - 2);
    c.strokePath();
    line(c, {cx, s.height / 2 + 4}, {cx, s.height / 2 - 11}, 2, kIcon);
    line(c, {cx - 5, s.height / 2 - 6}, {cx, s.height / 2 - 11}, 2, kIcon);
    line(c, {cx + 5, s.height / 2 - 6}, {cx, s.height / 2 - 11}, 2, kIcon);
}

// The edge colour fills the whole rounded rect, then the gradient is clipped to a rect inset 1
// point more, which leaves a 1-point border. saveGState and restoreGState confine the clip, so the
// bubble after it is drawn unclipped. pressed chooses the darker gradient pair.
void commentButton(GraphicsContext& c, Size s, bool pressed) {
    fillRoundedRect(c, Rect(0.5f, 0.5f, s.width - 1, s.height - 1), 5,
                    Color::fromBytes(150, 150, 154));
    c.saveGState();
    roundedRectPath(c, Rect(1.5f, 1.5f, s.width - 3, s.height - 3), 4);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height),
                     pressed ? Color::fromBytes(200, 200, 204) : Color::fromBytes(252, 252, 252),
                     pressed ? Color::fromBytes(176, 176, 180) : Color::fromBytes(222, 222, 226));
    c.restoreGState();
    // A speech bubble.
    const float cx = s.width / 2, cy = s.height / 2 - 1;
    // The bubble's body is 20 × 13 from (cx − 10, cy − 7), a triangle at its lower left forms the
    // tail, and three white dots sit at cx − 5, cx and cx + 5.
    fillRoundedRect(c, Rect(cx - 10, cy - 7, 20, 13), 5, kIcon);
    c.setFillColor(kIcon);
    c.beginPath();
    c.moveToPoint(cx - 5, cy + 5);
    c.addLineToPoint(cx - 7, cy + 10);
    c.addLineToPoint(cx, cy + 5);
    c.closePath();
    c.fillPath();
    for (int i = -1; i <= 1; ++i)
        fillCircle(c, {cx + static_cast<float>(i) * 5, cy}, 1.4f, Color::white());
}

// up puts the 1-point line on row 0, otherwise on the last row. The chevron's apex is at y + d and
// its ends at y − d, so d flips it: with up, d = −3 puts the apex at y − 3 and the ends at y + 3,
// spanning x 12 to 24.
void marker(GraphicsContext& c, Size s, bool up) {
    verticalGradient(c, Rect(0, 0, s.width, s.height), Color::fromBytes(232, 232, 234),
                     Color::fromBytes(214, 214, 218));
    c.setFillColor(kBarLine);
    c.fillRect(Rect(0, up ? 0 : s.height - 1, s.width, 1));
    // A chevron at the left, pointing where the other side lies.
    const float x = 18, y = s.height / 2;
    const float d = up ? -3 : 3;
    line(c, {x - 6, y - d}, {x, y + d}, 2, kIcon);
    line(c, {x, y + d}, {x + 6, y - d}, 2, kIcon);
}

void fontPanel(GraphicsContext& c, Size s) {
    fillRoundedRect(c, Rect(0, 0, s.width, s.height), 10, Color::fromBytes(40, 40, 44, 235));
    c.setFillColor(Color::white().withAlpha(0.15f));
    // The divider is 1 point wide at the middle, inset 8 top and bottom: for 140 × 56 it runs from
    // (69.5, 8) for 40 points.
    c.fillRect(Rect(s.width / 2 - 0.5f, 8, 1, s.height - 16));
}

// Six rounded rects of 5% black, inset 0 to 5 and each shifted 2 points down, are stacked. The
// middle lies under all six, about 1 − 0.95^6 ≈ 26% dark, while the outer edge lies under one. The
// 152 × 68 size leaves 6 points around a 140 × 56 panel.
void fontPanelShadow(GraphicsContext& c, Size s) {
    for (int i = 6; i >= 1; --i) {
        const float inset = static_cast<float>(6 - i);
        fillRoundedRect(c, Rect(inset, inset + 2, s.width - 2 * inset, s.height - 2 * inset), 12,
                        Color::black().withAlpha(0.05f));
    }
}

// enlarge gives a 20-point A with a plus; otherwise a 14-point A with a minus. The A's foot sits
// size/2 below the centre, so the letter is vertically centred, and the sign is 10 points right of
// centre and 4 above it.
void fontStep(GraphicsContext& c, Size s, bool enlarge) {
    const Color color = Color::white();
    const float size = enlarge ? 20 : 14;
    letterA(c, {s.width / 2 - 5, s.height / 2 + size / 2}, size, size * 0.8f, color);
    const float x = s.width / 2 + 10, y = s.height / 2 - 4;
    line(c, {x - 4, y}, {x + 4, y}, 2, color);
    if (enlarge) line(c, {x, y - 4}, {x, y + 4}, 2, color);
}

// A grey page with a torn corner and a warning sign: the article could not be shown.
void errorPicture(GraphicsContext& c, Size s) {
    c.setFillColor(Color::white());
    c.fillRect(Rect(0, 0, s.width, s.height));
    // side is 42% of the shorter edge. For 320 × 372 it is 134.4, so the page is 107.52 wide at x
    // = 106.24 and y = 118.8 − 10.752 ≈ 108.05, lifted above centre by 8% of side.
    const float side = std::min(s.width, s.height) * 0.42f;
    const float x = (s.width - side * 0.8f) / 2, y = (s.height - side) / 2 - side * 0.08f;
    const Rect page(x, y, side * 0.8f, side);
    const float fold = side * 0.22f;
    // The outline is built once for the fill and again for the stroke; its upper right corner is
    // cut off by fold, 22% of side.
    const auto outline = [&] {
        c.beginPath();
        c.moveToPoint(page.minX(), page.minY());
        c.addLineToPoint(page.maxX() - fold, page.minY());
        c.addLineToPoint(page.maxX(), page.minY() + fold);
        c.addLineToPoint(page.maxX(), page.maxY());
        c.addLineToPoint(page.minX(), page.maxY());
        c.closePath();
    };
    c.setFillColor(Color::fromBytes(236, 236, 238));
    outline();
    c.fillPath();
    c.setStrokeColor(Color::fromBytes(190, 190, 194));
    // The line width grows with the picture but never drops below 1.5; side / 80 is 1.68 at the
    // phone portrait size.
    c.setLineWidth(std::max(1.5f, side / 80));
    outline();
    c.strokePath();
    // This open path draws the crease of the folded corner, from the cut's top end down and across
    // to its other end.
    c.beginPath();
    c.moveToPoint(page.maxX() - fold, page.minY());
    c.addLineToPoint(page.maxX() - fold, page.minY() + fold);
    c.addLineToPoint(page.maxX(), page.minY() + fold);
    c.strokePath();
    // Lines of text that are not there.
    const float lineHeight = side / 14;
    for (int i = 0; i < 5; ++i) {
        const float w = (page.size.width - 2 * lineHeight) * (i == 4 ? 0.55f : 0.85f);
        fillRoundedRect(c,
                        Rect(page.minX() + lineHeight,
                             page.minY() + fold + lineHeight * (1 + 1.8f * static_cast<float>(i)),
                             w, lineHeight * 0.7f),
                        lineHeight * 0.3f, Color::fromBytes(210, 210, 214));
    }
    // The warning sign over the page's lower right corner.
    const float r = side * 0.2f;
    // The sign's centre lies 0.3 r inside the page corner, so most of the circle hangs over the
    // page's edge; the white disc 2 points wider outlines it.
    const Point centre{page.maxX() - r * 0.3f, page.maxY() - r * 0.3f};
    fillCircle(c, centre, r + 2, Color::white());
    fillCircle(c, centre, r, Color::fromBytes(220, 70, 60));
    // A white bar from 0.55 r above the centre to 0.15 r below it, and a dot 0.5 r below the
    // centre, form an exclamation mark.
    line(c, {centre.x, centre.y - r * 0.55f}, {centre.x, centre.y + r * 0.15f}, r * 0.22f,
         Color::white());
    fillCircle(c, {centre.x, centre.y + r * 0.5f}, r * 0.13f, Color::white());
}

// All four toolbar icons are made 36 × 36.
Image icon(const std::string& name, void (*draw)(GraphicsContext&, Size)) {
    return {name, {36, 36}, draw};
}

// Constructing this object at start-up adds every image to the shared registry, and each name
// becomes the file name written at scales 1 and 2. errorPicture draws all four error sizes; 768 ×
// 916 matches the tablet pager frame.
const Family family({
    {"article_panel", {320, 44}, bar},
    icon("article_favorite", favorite),
    icon("article_favorite_full", favoriteFull),
    icon("article_font", font),
    icon("article_share", share),
    {"comment_button", {40, 30}, [](GraphicsContext& c, Size s) { commentButton(c, s, false); }},
    {"comment_button_pressed",
     {40, 30},
     [](GraphicsContext& c, Size s) { commentButton(c, s, true); }},
    {"article_marker", {320, 30}, [](GraphicsContext& c, Size s) { marker(c, s, false); }},
    {"comments_marker", {320, 30}, [](GraphicsContext& c, Size s) { marker(c, s, true); }},
    {"font_panel", {140, 56}, fontPanel},
    {"font_panel_shadow", {152, 68}, fontPanelShadow},
    {"font_enlarge", {60, 44}, [](GraphicsContext& c, Size s) { fontStep(c, s, true); }},
    {"font_reduce", {60, 44}, [](GraphicsContext& c, Size s) { fontStep(c, s, false); }},
    {"error_iphone_portrait", {320, 372}, errorPicture},
    {"error_iphone_landscape", {480, 236}, errorPicture},
    {"error_ipad_portrait", {768, 916}, errorPicture},
    {"error_ipad_landscape", {1024, 660}, errorPicture},
});

}  // namespace
}  // namespace bundle_images
