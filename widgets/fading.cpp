/*
 * Builds, relays out and removes a layer mask that fades a view toward chosen edges. addFading
 * combines the strips from gradientsForType with an opaque layer sized by opaqueFrameForType.
 * updateFading resizes that same mask in place and must be given the type and size used when it
 * was installed. setVerticalFadingAt builds a separate one-strip mask at any x.
 */
#include "widgets/fading.h"

#include "platform/foundation/exception.h"
#include "platform/graphics/color.h"
#include "platform/graphics/gradient_layer.h"
#include "platform/graphics/layer.h"
#include "platform/ui/view.h"
#include "widgets/ui_utils.h"

namespace kalvani::utils {

using platform::graphics::Color;
using platform::graphics::GradientLayer;
using platform::graphics::Layer;
using platform::graphics::Point;
using platform::graphics::Rect;

namespace {

// The mask takes the layer's bounds, so it covers the view in the view's own coordinates.
std::shared_ptr<Layer> makeMask(const platform::ui::View& view) {
    auto mask = Layer::layer();
    mask->setFrame(view.layer()->bounds());
    return mask;
}

// A mask only uses alpha, so opaque black lets that part of the view show fully.
std::shared_ptr<Layer> makeOpaqueLayer(const Rect& frame) {
    auto opaque = Layer::layer();
    opaque->setBackgroundColor(Color::black());
    opaque->setFrame(frame);
    return opaque;
}

}  // namespace

std::shared_ptr<GradientLayer> gradientFirstTransparent(bool firstTransparent, bool vertical) {
    auto gradient = GradientLayer::layer();
    // Clear is black at alpha zero, so only alpha changes along the strip.
    const Color clear = Color::black().withAlpha(0);
    const Color black = Color::black();
    gradient->setColors(firstTransparent ? std::vector<Color>{clear, black}
                                         : std::vector<Color>{black, clear});
    // `vertical` names the strip's shape, not the gradient's direction: a tall left or right strip
    // fades horizontally.
    if (vertical) {
        gradient->setStartPoint(Point{0, 0.5f});
        gradient->setEndPoint(Point{1, 0.5f});
    } else {
        gradient->setStartPoint(Point{0.5f, 0});
        gradient->setEndPoint(Point{0.5f, 1});
    }
    return gradient;
}

std::vector<std::shared_ptr<GradientLayer>> gradientsForType(const platform::ui::View& view,
                                                             unsigned type, float size) {
    const float w = width(view);
    const float h = height(view);
    std::vector<std::shared_ptr<GradientLayer>> strips;
    // Example: with W 200, H 100, size 10 and type Left|Top, this makes a left strip (0,0,10,100)
    // and a top strip (0,0,200,10), which overlap in the corner.
    if (type & FadingEdge::Left) {
        auto strip = gradientFirstTransparent(/*firstTransparent=*/true, /*vertical=*/true);
        strip->setFrame(Rect(0, 0, size, h));
        strips.push_back(strip);
    }
    if (type & FadingEdge::Right) {
        auto strip = gradientFirstTransparent(/*firstTransparent=*/false, /*vertical=*/true);
        strip->setFrame(Rect(w - size, 0, size, h));
        strips.push_back(strip);
    }
    if (type & FadingEdge::Top) {
        auto strip = gradientFirstTransparent(/*firstTransparent=*/true, /*vertical=*/false);
        strip->setFrame(Rect(0, 0, w, size));
        strips.push_back(strip);
    }
    if (type & FadingEdge::Bottom) {
        auto strip = gradientFirstTransparent(/*firstTransparent=*/false, /*vertical=*/false);
        strip->setFrame(Rect(0, h - size, w, size));
        strips.push_back(strip);
    }
    return strips;
}

// Example: with W 200, H 100, size 10 and type Top|Bottom, this gives (0,10,200,80).
Rect opaqueFrameForType(const platform::ui::View& view, unsigned type, float size) {
    float leftEdge = 0;
    float topEdge = 0;
    float rightEdge = width(view);
    float bottomEdge = height(view);
    if (type & FadingEdge::Left) leftEdge += size;
    if (type & FadingEdge::Right) rightEdge -= size;
    if (type & FadingEdge::Top) topEdge += size;
    if (type & FadingEdge::Bottom) bottomEdge -= size;
    return Rect(leftEdge, topEdge, rightEdge - leftEdge, bottomEdge - topEdge);
}

void addFading(platform::ui::View& view, unsigned type, float size) {
    auto strips = gradientsForType(view, type, size);
    // The strips are added before the opaque layer. updateFading tells the two kinds apart by
    // layer class, not by order.
    auto mask = makeMask(view);
    auto opaque = makeOpaqueLayer(opaqueFrameForType(view, type, size));
    for (const auto& strip : strips) mask->addSublayer(strip);
    mask->addSublayer(opaque);
    view.layer()->setMask(mask);
}

void updateFading(platform::ui::View& view, unsigned type, float size) {
    // The type and size must match those used at install, because strips are recognised by their
    // size.
    const auto& mask = view.layer()->mask();
    if (!mask) return;
    mask->setFrame(view.bounds());
    const float w = width(view);
    const float h = height(view);
    for (const auto& layer : mask->sublayers()) {
        // Any sublayer that is not a gradient is treated as the opaque layer.
        if (!dynamic_cast<GradientLayer*>(layer.get())) {
            layer->setFrame(opaqueFrameForType(view, type, size));
            continue;
        }
        // A strip is told by its present frame, compared exactly.
        const Rect frame = layer->frame();
        // The tests run top, bottom, left, right. For example, a left strip whose height equals
        // size matches the first test and is laid out again as a top strip.
        if (frame.origin.y == 0 && frame.size.height == size) {
            layer->setFrame(Rect(0, 0, w, size));
        } else if (frame.origin.y != 0 && frame.size.height == size) {
            layer->setFrame(Rect(0, h - size, w, size));
        } else if (frame.origin.x == 0 && frame.size.width == size) {
            layer->setFrame(Rect(0, 0, size, h));
        } else if (frame.origin.x != 0 && frame.size.width == size) {
            layer->setFrame(Rect(w - size, 0, size, h));
        }
    }
}

void removeFading(platform::ui::View& view) {
    if (view.layer()->mask()) view.layer()->setMask(nullptr);
}

void setVerticalFadingAt(platform::ui::View& view, float x, int direction, float fadingWidth) {
    if (direction != 0 && direction != 1) throw platform::Exception("error", "wrong type");
    const float w = width(view);
    const float h = height(view);
    auto mask = makeMask(view);
    auto opaque = makeOpaqueLayer(Rect());
    std::shared_ptr<GradientLayer> strip;
    if (direction == 0) {
        strip = gradientFirstTransparent(/*firstTransparent=*/true, /*vertical=*/true);
        // Example: with W 200, x 50, fadingWidth 20 and direction 0, the strip is (50,0,20,H) and
        // the opaque layer is (70,0,130,H), so the view is hidden left of 50.
        strip->setFrame(Rect(x, 0, fadingWidth, h));
        opaque->setFrame(Rect(x + fadingWidth, 0, w - x - fadingWidth, h));
    } else {
        strip = gradientFirstTransparent(/*firstTransparent=*/false, /*vertical=*/true);
        strip->setFrame(Rect(x - fadingWidth, 0, fadingWidth, h));
        // Example: with x 150, fadingWidth 20 and direction 1, the strip is (130,0,20,H) and the
        // opaque layer is (0,0,130,H).
        opaque->setFrame(Rect(0, 0, x - fadingWidth, h));
    }
    mask->addSublayer(strip);
    mask->addSublayer(opaque);
    view.layer()->setMask(mask);
}

}  // namespace kalvani::utils
