#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/graphics/bitmap.h"
#include "scripts/dev/bundle_images/bundle_images.h"

namespace bundle_images {

// A function-local static is built on its first call. So Family objects in other translation units
// can register during static initialisation without depending on the order in which those units
// are initialised.
std::vector<Image>& registry() {
    static std::vector<Image> images;
    return images;
}

// Moves each image into the shared registry, in the order given.
Family::Family(std::vector<Image> images) {
    for (auto& image : images) registry().push_back(std::move(image));
}

// The clip keeps the gradient inside rect, and the save/restore pair removes that clip again. The
// gradient runs from top at rect's top edge to bottom at its bottom edge, with stops at 0 and 1.
void verticalGradient(GraphicsContext& context, const Rect& rect, Color top, Color bottom) {
    context.saveGState();
    context.clipToRect(rect);
    context.drawLinearGradient({top, bottom}, {0, 1}, {rect.minX(), rect.minY()},
                               {rect.minX(), rect.maxY()}, 0);
    context.restoreGState();
}

// Only builds the path and never fills it, so callers either fill it or use it as a clip. It
// starts just past the top-left corner and joins four quarter arcs, each centred radius in from
// two sides, with straight edges between them.
void roundedRectPath(GraphicsContext& context, const Rect& rect, float radius) {
    const float x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
    const float pi = static_cast<float>(M_PI);
    context.beginPath();
    context.moveToPoint(x0 + radius, y0);
    context.addLineToPoint(x1 - radius, y0);
    context.addArc(x1 - radius, y0 + radius, radius, -pi / 2, 0, true);
    context.addLineToPoint(x1, y1 - radius);
    context.addArc(x1 - radius, y1 - radius, radius, 0, pi / 2, true);
    context.addLineToPoint(x0 + radius, y1);
    context.addArc(x0 + radius, y1 - radius, radius, pi / 2, pi, true);
    context.addLineToPoint(x0, y0 + radius);
    context.addArc(x0 + radius, y0 + radius, radius, pi, 3 * pi / 2, true);
    context.closePath();
}

void fillRoundedRect(GraphicsContext& context, const Rect& rect, float radius, Color color) {
    context.setFillColor(color);
    roundedRectPath(context, rect, radius);
    context.fillPath();
}

void line(GraphicsContext& context, Point from, Point to, float width, Color color) {
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.beginPath();
    context.moveToPoint(from.x, from.y);
    context.addLineToPoint(to.x, to.y);
    context.strokePath();
}

// A full turn from 0 to 2π, then filled.
void fillCircle(GraphicsContext& context, Point centre, float radius, Color color) {
    context.setFillColor(color);
    context.beginPath();
    context.addArc(centre.x, centre.y, radius, 0, static_cast<float>(2 * M_PI), false);
    context.closePath();
    context.fillPath();
}

void strokeCircle(GraphicsContext& context, Point centre, float radius, float width, Color color) {
    context.setStrokeColor(color);
    context.setLineWidth(width);
    context.beginPath();
    context.addArc(centre.x, centre.y, radius, 0, static_cast<float>(2 * M_PI), false);
    context.closePath();
    context.strokePath();
}

}  // namespace bundle_images

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bundle_images FOLDER\n");
        return 2;
    }
    // The folder and any missing parents are created. Existing files with the same names are
    // overwritten.
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& image : bundle_images::registry()) {
        for (const float scale : {1.0f, 2.0f}) {
            // The image context is sized in points, and scale multiplies its pixels, so draw
            // always gets image.size whatever the scale.
            platform::graphics::GraphicsContext::beginImageContext(image.size, false, scale);
            auto context = platform::graphics::GraphicsContext::current();
            image.draw(*context, image.size);
            auto bitmap = platform::graphics::GraphicsContext::imageFromCurrentImageContext();
            platform::graphics::GraphicsContext::endImageContext();
            const std::string name = image.name + (scale == 2 ? "@2x.png" : ".png");
            // If no bitmap came back, an empty file is still written under the name.
            std::ofstream(folder / name, std::ios::binary) << (bitmap ? bitmap->pngData() : "");
        }
    }
    // The count is of registered images; each of them wrote two files.
    std::printf("%zu images written to %s\n", bundle_images::registry().size(), argv[1]);
    return 0;
}
