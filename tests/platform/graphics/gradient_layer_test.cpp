/*
 * Tests GradientLayer: its default start and end points, rendering two or three colours into a
 * bitmap through a GraphicsContext, placement inside a parent layer, and the exact operations it
 * records. Start and end points are fractions of the layer's frame, and the end colours extend
 * past them to the layer's edges.
 */
#include "platform/graphics/gradient_layer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"

namespace {

using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::GradientLayer;
using platform::graphics::GraphicsContext;
using platform::graphics::Layer;
using platform::graphics::Point;
using platform::graphics::Rgba8;
using platform::graphics::Size;

// Pure red and pure blue keep the pixel checks simple: each end must be near 255 in one channel
// and near 0 in the other.
constexpr Color kGradientRed(1, 0, 0, 1);
constexpr Color kGradientBlue(0, 0, 1, 1);

// Renders the layer into a new context of the given size and returns the context's bitmap, which
// callers check for null before reading pixels.
platform::graphics::BitmapPtr render(const Layer& layer, Size size) {
    GraphicsContext context(size);
    layer.renderInContext(context);
    return context.makeImage();
}

// The default points run down the middle column from top to bottom. A 4 × 100 frame with red and
// blue then paints a vertical fade.
TEST(GradientLayerTest, DefaultsRunTopToBottom) {
    auto layer = GradientLayer::layer();
    EXPECT_EQ(layer->startPoint(), (Point{0.5f, 0}));
    EXPECT_EQ(layer->endPoint(), (Point{0.5f, 1}));
    EXPECT_TRUE(layer->colors().empty());
    EXPECT_TRUE(layer->locations().empty());
    // dynamic_pointer_cast tells a gradient layer apart from the plain Layer that Layer::layer()
    // makes.
    std::shared_ptr<Layer> asLayer = layer;
    EXPECT_TRUE(std::dynamic_pointer_cast<GradientLayer>(asLayer));  // "is a gradient layer"
    EXPECT_FALSE(std::dynamic_pointer_cast<GradientLayer>(Layer::layer()));

    layer->setFrame({0, 0, 4, 100});
    layer->setColors({kGradientRed, kGradientBlue});
    auto image = render(*layer, {4, 100});
    ASSERT_TRUE(image);
    EXPECT_GE(image->pixelAt(2, 0).r, 250);
    EXPECT_LE(image->pixelAt(2, 0).b, 5);
    EXPECT_GE(image->pixelAt(2, 99).b, 250);
    EXPECT_LE(image->pixelAt(2, 99).r, 5);
    // Row 50 of 100 lies about halfway, so red is about half of 255 there, within 2.
    EXPECT_NEAR(image->pixelAt(2, 50).r, 126, 2);
}

TEST(GradientLayerTest, StartColourAtTheStartEndColourAtTheEnd) {
    const struct {
        const char* name;
        Point start, end;
        // In a 100-wide frame, the points 0.25 and 0.75 fall on columns 25 and 74, just inside
        // those fractions.
        int startX, endX;  // pixel columns at the start and end points (row 5)
    } cases[] = {
        {"left to right", {0, 0.5f}, {1, 0.5f}, 0, 99},
        {"right to left", {1, 0.5f}, {0, 0.5f}, 99, 0},
        {"inner part", {0.25f, 0.5f}, {0.75f, 0.5f}, 25, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = GradientLayer::layer();
        layer->setFrame({0, 0, 100, 10});
        layer->setColors({kGradientRed, kGradientBlue});
        layer->setStartPoint(c.start);
        layer->setEndPoint(c.end);
        auto image = render(*layer, {100, 10});
        ASSERT_TRUE(image);
        Rgba8 atStart = image->pixelAt(c.startX, 5), atEnd = image->pixelAt(c.endX, 5);
        EXPECT_GE(atStart.r, 245);
        EXPECT_LE(atStart.b, 10);
        EXPECT_GE(atEnd.b, 245);
        EXPECT_LE(atEnd.r, 10);
        // Beyond the ends the end colours go on to the layer's edges.
        int beforeX = c.startX < c.endX ? 0 : 99, afterX = c.startX < c.endX ? 99 : 0;
        EXPECT_GE(image->pixelAt(beforeX, 5).r, 245);
        EXPECT_GE(image->pixelAt(afterX, 5).b, 245);
    }
}

TEST(GradientLayerTest, LocationsAndClipping) {
    auto layer = GradientLayer::layer();
    layer->setFrame({0, 0, 100, 2});
    layer->setColors({kGradientRed, kGradientBlue, kGradientRed});
    // Locations place the colours along the start-to-end line: red at 0, blue at 0.1 and red again
    // at 0.2.
    layer->setLocations({0, 0.1f, 0.2f});
    layer->setStartPoint({0, 0});
    layer->setEndPoint({1, 0});
    auto parent = Layer::layer();
    parent->setFrame({0, 0, 200, 2});
    // Setting the frame again moves the layer to x = 50 in its parent, so parent column x shows
    // layer column x - 50.
    layer->setFrame({50, 0, 100, 2});
    parent->addSublayer(layer);
    auto image = render(*parent, {200, 2});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(10, 0).a, 0);    // left of the layer: nothing
    EXPECT_EQ(image->pixelAt(160, 0).a, 0);   // right of the layer: nothing
    // Parent column 60 is layer column 10, location 0.1 of the 100-wide layer, where blue sits.
    EXPECT_GE(image->pixelAt(60, 0).b, 235);  // by location 0.1
    EXPECT_LE(image->pixelAt(60, 0).r, 20);
    // Column 120 is layer column 70, location 0.7, well past the last location, so the final red
    // is drawn exactly.
    EXPECT_EQ(image->pixelAt(120, 0), (Rgba8{255, 0, 0, 255}));  // past 0.2: the last colour
}

// The layer fills its background first, then draws the gradient clipped to its bounds inside a
// second saved state, all within an outer saved state.
TEST(GradientLayerTest, RecordsAClippedGradientAboveTheBackground) {
    auto layer = GradientLayer::layer();
    layer->setFrame({0, 0, 300, 30});
    layer->setBackgroundColor(Color::white());
    layer->setColors({Color::black().withAlpha(0), Color::black()});
    GraphicsContext context(Size{300, 30});
    layer->renderInContext(context);
    // The unit points (0.5, 0) and (0.5, 1) become (150, 0) and (150, 30) in the 300 × 30 frame,
    // and both extend flags are set.
    const std::vector<DrawOp> expected = {
        DrawOp::saveGState(),
        DrawOp::setAlpha(1),
        DrawOp::setFillColor(Color::white()),
        DrawOp::fillRect({0, 0, 300, 30}),
        DrawOp::saveGState(),
        DrawOp::clipToRect({0, 0, 300, 30}),
        DrawOp::drawLinearGradient({Color::black().withAlpha(0), Color::black()}, {}, {150, 0},
                                   {150, 30},
                                   platform::graphics::kGradientDrawsBeforeStartLocation |
                                       platform::graphics::kGradientDrawsAfterEndLocation),
        DrawOp::restoreGState(),
        DrawOp::restoreGState(),
    };
    EXPECT_EQ(context.operations(), expected);

    layer->setColors({});
    GraphicsContext empty(Size{300, 30});
    layer->renderInContext(empty);
    // The five operations are save, alpha, fill colour, background fill and restore, with no clip
    // or gradient.
    EXPECT_EQ(empty.operations().size(), 5u);  // background only
}

}  // namespace
