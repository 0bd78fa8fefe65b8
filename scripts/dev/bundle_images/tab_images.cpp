// The phone's tab bar: background, the selected tab's highlight, separators and the icons.
#include <cmath>

#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {
namespace {

const Color kIcon = Color::fromBytes(150, 150, 150);
const Color kIconSelected = Color::fromBytes(255, 160, 40);

void mainIcon(GraphicsContext& c, Color color) {
    // Four tiles: the top stories.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            fillRoundedRect(c, Rect(5 + col * 11, 5 + row * 11, 9, 9), 2, color);
}

void newsIcon(GraphicsContext& c, Color color) {
    // A page of lines.
    for (int i = 0; i < 4; ++i) fillRoundedRect(c, Rect(5, 6 + i * 5.5f, 20, 3), 1.5f, color);
}

void favoriteIcon(GraphicsContext& c, Color color) {
    // A five-pointed star.
    c.setFillColor(color);
    c.beginPath();
    // The star's ten points alternate between radius 12.5 and 5.2, each π/5 apart. Starting at
    // -π/2, the centre (15, 16) sits a point below the icon's middle.
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? 12.5f : 5.2f;
        const float angle = static_cast<float>(-M_PI / 2 + i * M_PI / 5);
        const float x = 15 + radius * std::cos(angle), y = 16 + radius * std::sin(angle);
        if (i == 0)
            c.moveToPoint(x, y);
        else
            c.addLineToPoint(x, y);
    }
    c.closePath();
    c.fillPath();
}

void liveIcon(GraphicsContext& c, Color color) {
    // A dot with the arcs of a broadcast.
    fillCircle(c, {15, 15}, 3.5f, color);
    // The same arcs as the splash emblem, scaled down: each 1.6-radian arc is centred on angle 0
    // or π.
    for (const float radius : {8.0f, 12.5f}) {
        for (const float start : {-0.8f, static_cast<float>(M_PI) - 0.8f}) {
            c.setStrokeColor(color);
            c.setLineWidth(2.2f);
            c.beginPath();
            c.addArc(15, 15, radius, start, start + 1.6f, true);
            c.strokePath();
        }
    }
}

Image icon(const std::string& name, void (*draw)(GraphicsContext&, Color), Color color) {
    // Every icon is 30 by 30, and Size is ignored because the drawing functions use fixed
    // coordinates.
    return {name, {30, 30}, [draw, color](GraphicsContext& c, Size) { draw(c, color); }};
}

// The three bar pieces, then a normal and a selected image for each of the four icons: 11 images.
const Family family({
    {"tabbar",
     {320, 49},
     [](GraphicsContext& c, Size s) {
         verticalGradient(c, Rect(0, 0, s.width, s.height), Color::fromBytes(58, 58, 60),
                          Color::fromBytes(24, 24, 26));
         c.setFillColor(Color::fromBytes(90, 90, 92));
         c.fillRect(Rect(0, 0, s.width, 1));
     }},
    {"tabbar_selected",
     {76, 49},
     [](GraphicsContext& c, Size s) {
         // A translucent white highlight inset 2 points at the sides, 3 at the top and 2 at the
         // bottom.
         fillRoundedRect(c, Rect(2, 3, s.width - 4, s.height - 5), 4,
                         Color::white().withAlpha(0.12f));
     }},
    {"tabbar_separator",
     {1, 49},
     [](GraphicsContext& c, Size s) {
         verticalGradient(c, Rect(0, 0, s.width, s.height), Color::fromBytes(40, 40, 42),
                          Color::fromBytes(12, 12, 14));
     }},
    icon("tab_main", mainIcon, kIcon),
    icon("tab_main_selected", mainIcon, kIconSelected),
    icon("tab_news", newsIcon, kIcon),
    icon("tab_news_selected", newsIcon, kIconSelected),
    icon("tab_favorite", favoriteIcon, kIcon),
    icon("tab_favorite_selected", favoriteIcon, kIconSelected),
    icon("tab_live", liveIcon, kIcon),
    icon("tab_live_selected", liveIcon, kIconSelected),
});

}  // namespace
}  // namespace bundle_images
