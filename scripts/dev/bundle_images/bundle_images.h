#pragma once

// The bundle's images (bars, buttons, icons, separators) are drawn by this program with our
// own graphics layer; nothing is taken from elsewhere. Each family of images (one screen or
// widget) is a source file of its own that registers its images; main.cpp writes every image at
// scale 1 ("name.png") and scale 2 ("name@2x.png") into resources/images/.
//
//   cmake --build --preset release --target make_bundle_images
//   build/release/scripts/dev/bundle_images/make_bundle_images resources/images

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/graphics_context.h"

namespace bundle_images {

using platform::graphics::Color;
using platform::graphics::GraphicsContext;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

// One image: its name, its size in points, and how to draw it into a context of that size.
struct Image {
    std::string name;
    Size size;
    std::function<void(GraphicsContext& context, Size size)> draw;
};

std::vector<Image>& registry();

// Registers images at start-up: `const Family family({...});` in a family's source file.
struct Family {
    explicit Family(std::vector<Image> images);
};

// Drawing helpers shared by the families.
void verticalGradient(GraphicsContext& context, const Rect& rect, Color top, Color bottom);
void roundedRectPath(GraphicsContext& context, const Rect& rect, float radius);
void fillRoundedRect(GraphicsContext& context, const Rect& rect, float radius, Color color);
void line(GraphicsContext& context, Point from, Point to, float width, Color color);
void fillCircle(GraphicsContext& context, Point centre, float radius, Color color);
void strokeCircle(GraphicsContext& context, Point centre, float radius, float width, Color color);

}  // namespace bundle_images
