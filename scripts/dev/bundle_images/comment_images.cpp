// The Answer and Quote buttons that a swiped comment shows over its row.
#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

constexpr float kPi = 3.14159265f;

struct Look {
    Color top, bottom, edge, icon;
};
const Look kNormal{Color::fromBytes(92, 96, 104), Color::fromBytes(52, 55, 62),
                   Color::fromBytes(30, 32, 36), Color::white()};
const Look kActive{Color::fromBytes(88, 150, 230), Color::fromBytes(36, 96, 190),
                   Color::fromBytes(20, 60, 130), Color::white()};

void pill(GraphicsContext& c, Size s, const Look& look) {
    const Rect outer(0.5f, 0.5f, s.width - 1, s.height - 1);
    const float radius = (s.height - 1) / 2;
    fillRoundedRect(c, outer, radius, look.edge);
    c.saveGState();
    roundedRectPath(c, Rect(1.5f, 1.5f, s.width - 3, s.height - 3), radius - 1);
    c.clip();
    verticalGradient(c, Rect(0, 0, s.width, s.height), look.top, look.bottom);
    c.setFillColor(Color::white().withAlpha(0.18f));
    c.fillRect(Rect(0, 1.5f, s.width, 1));
    c.restoreGState();
}

// A reply arrow: a head pointing left, its shaft curving down to the right.
void answerIcon(GraphicsContext& c, Size s, Color color) {
    const float u = s.height / 36;  // drawn for a 36-point button, scaled for others
    const float cx = s.width / 2, cy = s.height / 2;
    c.setFillColor(color);
    c.beginPath();
    c.moveToPoint(cx - 13 * u, cy - 3 * u);
    c.addLineToPoint(cx - 3 * u, cy - 11 * u);
    c.addLineToPoint(cx - 3 * u, cy + 5 * u);
    c.closePath();
    c.fillPath();
    // The shaft: a quarter ring from the head's base down to the right, filled as one shape.
    const float ox = cx - 3 * u, oy = cy + 9 * u;
    c.beginPath();
    c.addArc(ox, oy, 14 * u, -kPi / 2, 0, true);
    c.addArc(ox, oy, 10 * u, 0, -kPi / 2, false);
    c.closePath();
    c.fillPath();
}

// Two quotation marks: round heads with tails.
void quoteIcon(GraphicsContext& c, Size s, Color color) {
    const float u = s.height / 36;
    const float cx = s.width / 2, cy = s.height / 2;
    for (float dx : {-6.0f, 6.0f}) {
        const float x = cx + dx * u;
        fillCircle(c, {x, cy - 2 * u}, 4.5f * u, color);
        c.setFillColor(color);
        c.beginPath();
        c.moveToPoint(x + 4.5f * u, cy - 2 * u);
        c.addLineToPoint(x - 3 * u, cy + 9 * u);
        c.addLineToPoint(x - 1 * u, cy - 2 * u);
        c.closePath();
        c.fillPath();
    }
}

Image button(const char* name, Size size, const Look& look,
             void (*icon)(GraphicsContext&, Size, Color)) {
    return {name, size, [look, icon](GraphicsContext& c, Size s) {
                pill(c, s, look);
                icon(c, s, look.icon);
            }};
}

constexpr Size kPhone{100, 36};
constexpr Size kTablet{140, 44};

const Family family({
    button("answer", kPhone, kNormal, answerIcon),
    button("answer_active", kPhone, kActive, answerIcon),
    button("answer_ipad", kTablet, kNormal, answerIcon),
    button("answer_ipad_active", kTablet, kActive, answerIcon),
    button("quote", kPhone, kNormal, quoteIcon),
    button("quote_active", kPhone, kActive, quoteIcon),
    button("quote_ipad", kTablet, kNormal, quoteIcon),
    button("quote_ipad_active", kTablet, kActive, quoteIcon),
});

}  // namespace
}  // namespace bundle_images
