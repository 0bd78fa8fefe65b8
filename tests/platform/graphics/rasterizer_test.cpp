/*
 * Tests the rasterizer by drawing through GraphicsContext and reading pixels from makeImage, or by
 * calling rasterize directly on a DrawOp list. Covered are antialiased coverage, the CTM and
 * scale, clips and masks, saved state, opaque canvases, strokes, non-zero path fills, gradients,
 * image scaling and stretching, and arguments that must paint nothing. pixelAt takes pixel
 * coordinates, so with scale 2 each point spans two pixels.
 */
#include "platform/graphics/rasterizer.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::BitmapPtr;
using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::Font;
using platform::graphics::GraphicsContext;
using platform::graphics::Path;
using platform::graphics::Rgba8;
using platform::graphics::Size;

constexpr Rgba8 kNone{0, 0, 0, 0};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlue{0, 0, 255, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};

// Rasterizes what the context recorded and reports, without stopping the test, when no image comes
// back.
BitmapPtr paint(GraphicsContext& context) {
    auto image = context.makeImage();
    EXPECT_TRUE(image);
    return image;
}

TEST(RasterizerTest, FillsRectanglesWithAntialiasedEdges) {
    GraphicsContext context(Size{10, 10});
    context.setFillColor(Color(1, 0, 0, 1));
    // The rect spans x 2 to 6.5 and y 2 to 5. Pixel column 6 is half covered. Row 5 starts where
    // the rect ends, so it is empty.
    context.fillRect({2, 2, 4.5f, 3});
    auto image = paint(context);
    ASSERT_EQ(image->pixelWidth(), 10);
    EXPECT_EQ(image->pixelAt(2, 2), kRed);
    EXPECT_EQ(image->pixelAt(5, 4), kRed);
    EXPECT_EQ(image->pixelAt(1, 2), kNone);
    EXPECT_EQ(image->pixelAt(2, 5), kNone);
    Rgba8 edge = image->pixelAt(6, 3);  // half covered
    EXPECT_EQ(edge.r, 255);
    EXPECT_NEAR(edge.a, 128, 1);
}

TEST(RasterizerTest, ScaleTranslationAndDefaultBlack) {
    GraphicsContext context(Size{4, 4}, 2);  // 8 x 8 pixels
    context.translateCTM(1, 1);
    // One point is two pixels. The translate of 1 and the 1-point square cover pixels 2 and 3 on
    // both axes.
    context.fillRect({0, 0, 1, 1});  // black by default; pixels 2..3
    auto image = paint(context);
    ASSERT_EQ(image->pixelWidth(), 8);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->pixelAt(2, 2), kBlack);
    EXPECT_EQ(image->pixelAt(3, 3), kBlack);
    EXPECT_EQ(image->pixelAt(4, 4), kNone);
    EXPECT_EQ(image->pixelAt(1, 1), kNone);
}

TEST(RasterizerTest, ClipsAlphaAndStateRestore) {
    GraphicsContext context(Size{10, 10});
    context.saveGState();
    context.clipToRect({0, 0, 5, 10});
    context.setAlpha(0.5f);
    context.setFillColor(Color(0, 0, 1, 1));
    context.fillRect({0, 0, 10, 5});
    // Restoring undoes the clip, the alpha and the fill colour together. The next fill is opaque
    // black over the whole width.
    context.restoreGState();
    context.fillRect({0, 5, 10, 5});  // black, unclipped, opaque again
    auto image = paint(context);
    Rgba8 halfBlue = image->pixelAt(2, 2);
    EXPECT_EQ(halfBlue.b, 255);
    EXPECT_NEAR(halfBlue.a, 128, 1);
    EXPECT_EQ(image->pixelAt(7, 2), kNone);  // clipped away
    EXPECT_EQ(image->pixelAt(7, 7), kBlack);
}

TEST(RasterizerTest, OpaqueContextsAndClearing) {
    // An opaque context starts black and clearRect turns pixels back to black. The transparent
    // context below clears them to none.
    GraphicsContext opaque(Size{4, 4}, 1, true);
    opaque.setFillColor(Color(1, 0, 0, 0.5f));
    opaque.fillRect({0, 0, 2, 4});
    opaque.setFillColor(Color::white());
    opaque.fillRect({2, 0, 2, 4});
    opaque.clearRect({3, 0, 1, 4});
    auto image = paint(opaque);
    // Half-alpha red over black: 255 * 0.5 rounds to 128.
    EXPECT_EQ(image->pixelAt(0, 0), (Rgba8{128, 0, 0, 255}));  // red half over black
    EXPECT_EQ(image->pixelAt(2, 0), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(image->pixelAt(3, 0), kBlack);

    GraphicsContext clear(Size{4, 4});
    clear.fillRect({0, 0, 4, 4});
    clear.clearRect({1, 1, 2, 2});
    auto cleared = paint(clear);
    EXPECT_EQ(cleared->pixelAt(0, 0), kBlack);
    EXPECT_EQ(cleared->pixelAt(1, 1), kNone);
}

TEST(RasterizerTest, StrokesRectanglesAndLines) {
    GraphicsContext context(Size{20, 20});
    context.setStrokeColor(Color(1, 0, 0, 1));
    context.setLineWidth(2);
    // A stroke is centred on the edge. Width 2 on edges 5 and 15 covers pixels 4 to 5 and 14 to
    // 15, and pixel 6 is untouched.
    context.strokeRect({5, 5, 10, 10});  // covers 4..6 and 14..16
    context.setStrokeColor(Color(0, 0, 1, 1));
    context.setLineWidth(1);
    context.beginPath();
    // A 1-point line at y 0.5 fills exactly pixel row 0.
    context.moveToPoint(0, 0.5f);
    context.addLineToPoint(20, 0.5f);
    context.strokePath();
    auto image = paint(context);
    EXPECT_EQ(image->pixelAt(4, 10), kRed);
    EXPECT_EQ(image->pixelAt(5, 10), kRed);
    EXPECT_EQ(image->pixelAt(6, 10), kNone);
    EXPECT_EQ(image->pixelAt(10, 10), kNone);
    EXPECT_EQ(image->pixelAt(15, 10), kRed);
    EXPECT_EQ(image->pixelAt(10, 4), kRed);
    EXPECT_EQ(image->pixelAt(10, 0), kBlue);
    EXPECT_EQ(image->pixelAt(10, 1), kNone);
}

// Non-zero winding: two squares wound the same way add up, so the inner one stays filled. fillPath
// consumes the current path, so the second call draws nothing.
TEST(RasterizerTest, FillsPathsWithTheNonZeroRule) {
    GraphicsContext context(Size{40, 40});
    context.addPath(Path::roundedRect({0, 0, 40, 20}, 8));
    context.fillPath();
    // Two nested squares drawn the same way round: the inner one stays filled.
    context.addRect({0, 20, 20, 20});
    context.addRect({5, 25, 10, 10});
    context.fillPath();
    // A full circle.
    context.addArc(30, 30, 5, 0, 2 * std::numbers::pi_v<float>, true);
    context.fillPath();
    context.fillPath();  // the path was used up: nothing more
    auto image = paint(context);
    EXPECT_EQ(image->pixelAt(0, 0), kNone);    // rounded corner
    EXPECT_EQ(image->pixelAt(20, 0), kBlack);  // top edge
    EXPECT_EQ(image->pixelAt(20, 10), kBlack);
    EXPECT_EQ(image->pixelAt(10, 30), kBlack);  // inside the inner square
    EXPECT_EQ(image->pixelAt(30, 30), kBlack);  // circle centre
    // The centre of pixel (25, 25) is about 6.4 from (30, 30), outside the radius of 5.
    EXPECT_EQ(image->pixelAt(25, 25), kNone);   // outside the circle, inside its box
}

TEST(RasterizerTest, FlippedContextsMirrorArcs) {
    GraphicsContext context(Size{20, 20});
    context.translateCTM(0, 20);
    // Flipping y makes the arc's +y half appear at the top of the image. Device row 5 is user y
    // 15, above the centre.
    context.scaleCTM(1, -1);                                        // y up
    context.addArc(10, 10, 8, 0, std::numbers::pi_v<float>, true);  // the half toward +y
    context.closePath();
    context.fillPath();
    auto image = paint(context);
    EXPECT_EQ(image->pixelAt(10, 5), kBlack);  // +y is up now
    EXPECT_EQ(image->pixelAt(10, 15), kNone);
}

// clip() uses the current path, a triangle above the line from (20, 0) to (0, 20), and limits the
// later fillRect to it.
TEST(RasterizerTest, ClipsToAPath) {
    GraphicsContext context(Size{20, 20});
    context.beginPath();
    context.moveToPoint(0, 0);
    context.addLineToPoint(20, 0);
    context.addLineToPoint(0, 20);
    context.closePath();
    context.clip();
    context.fillRect({0, 0, 20, 20});
    auto image = paint(context);
    EXPECT_EQ(image->pixelAt(2, 2), kBlack);
    EXPECT_EQ(image->pixelAt(17, 17), kNone);
}

// With no flags the gradient paints only between its end points. Its colour is sampled at pixel
// centres. The middle pixel gives t = 30.5 / 60 ≈ 0.508: r ≈ 255 * 0.492 ≈ 125 and b ≈ 130.
TEST(RasterizerTest, LinearGradientsAndTheirEnds) {
    GraphicsContext context(Size{100, 2});
    // Red at x 20 to blue at x 80; only between the ends.
    context.drawLinearGradient({Color(1, 0, 0, 1), Color(0, 0, 1, 1)}, {}, {20, 0}, {80, 0}, 0);
    auto inside = paint(context);
    EXPECT_EQ(inside->pixelAt(10, 0), kNone);
    EXPECT_EQ(inside->pixelAt(90, 0), kNone);
    Rgba8 start = inside->pixelAt(20, 0), middle = inside->pixelAt(50, 0),
          end = inside->pixelAt(79, 0);
    EXPECT_GE(start.r, 250);
    EXPECT_NEAR(middle.r, 125, 1);  // t = (50.5 - 20) / 60 at the pixel's centre
    EXPECT_NEAR(middle.b, 130, 1);
    EXPECT_GE(end.b, 250);

    GraphicsContext extended(Size{100, 2});
    // The two flags carry the end colours out past both ends.
    extended.drawLinearGradient({Color(1, 0, 0, 1), Color(0, 0, 1, 1)}, {}, {20, 0}, {80, 0},
                                platform::graphics::kGradientDrawsBeforeStartLocation |
                                    platform::graphics::kGradientDrawsAfterEndLocation);
    auto both = paint(extended);
    EXPECT_EQ(both->pixelAt(0, 0), kRed);
    EXPECT_EQ(both->pixelAt(99, 1), kBlue);

    GraphicsContext located(Size{100, 1});
    // The locations put blue at 0.25 of the axis, x 25. The after-end flag keeps it blue from
    // there on.
    located.drawLinearGradient({Color(1, 0, 0, 1), Color(0, 0, 1, 1)}, {0, 0.25f}, {0, 0}, {100, 0},
                               platform::graphics::kGradientDrawsAfterEndLocation);
    auto early = paint(located);
    EXPECT_EQ(early->pixelAt(30, 0), kBlue);  // past the last location
    EXPECT_EQ(early->pixelAt(99, 0), kBlue);
}

TEST(RasterizerTest, DrawsImagesScaledIntoTheirRectangle) {
    std::vector<std::uint8_t> pixels = {255, 0, 0,   255, 0,   0, 255, 255,
                                        0,   0, 255, 255, 255, 0, 0,   255};  // 2 x 2 checker
    auto image = Bitmap::withPixels(2, 2, pixels);
    GraphicsContext context(Size{4, 4}, 2);
    // The 2 x 2 points cover pixels 2 to 5. Rows and columns 1 and 6 stay clear. The second draw
    // at alpha 0 leaves nothing.
    context.drawImage({1, 1, 2, 2}, image);  // 1 point = 2 pixels: each source pixel becomes 2 x 2
    context.setAlpha(0);
    context.drawImage({0, 0, 4, 4}, image);  // invisible
    auto painted = paint(context);
    EXPECT_EQ(painted->pixelAt(1, 1), kNone);
    EXPECT_EQ(painted->pixelAt(6, 2), kNone);
    EXPECT_EQ(painted->pixelAt(2, 6), kNone);
    // Resampling blends neighbours a little; each quarter keeps its source colour.
    for (auto [x, y, red] : {std::tuple{2, 2, true}, {5, 2, false}, {2, 5, false}, {5, 5, true}}) {
        Rgba8 p = painted->pixelAt(x, y);
        EXPECT_EQ(p.a, 255) << x << ", " << y;
        EXPECT_GT(red ? p.r : p.b, 200) << x << ", " << y;
        EXPECT_LT(red ? p.b : p.r, 55) << x << ", " << y;
    }
}

TEST(RasterizerTest, ImagesFarLargerThanTheCanvasShowTheirVisiblePart) {
    auto image = Bitmap::withPixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});  // red, blue
    GraphicsContext context(Size{10, 10});
    // Each source pixel spans 50 points. The visible x 0 to 5 lies in the blue right half, and
    // pixels from 5 on are outside the rect.
    context.drawImage({-95, 0, 100, 10}, image);  // only the last 5 points show
    auto shifted = paint(context);
    EXPECT_EQ(shifted->pixelAt(0, 0), kBlue);
    EXPECT_EQ(shifted->pixelAt(4, 9), kBlue);
    EXPECT_EQ(shifted->pixelAt(5, 0), kNone);

    // Caps keep their size there too: a 3-pixel image with a 1-point left cap, stretched wide.
    auto capped = Bitmap::withPixels(3, 1, {255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255})
                      ->stretchableImageWithLeftCapWidth(1, 0);
    GraphicsContext wide(Size{10, 1});
    wide.drawImage({0, 0, 1000, 1}, capped);
    auto stretched = paint(wide);
    // The 1-point left cap stays 1 point wide and red. The stretched middle, blue, fills the rest
    // of what is visible.
    EXPECT_EQ(stretched->pixelAt(0, 0), kRed);
    EXPECT_EQ(stretched->pixelAt(1, 0), kBlue);
    EXPECT_EQ(stretched->pixelAt(9, 0), kBlue);
}

// The mask's alpha scales what is drawn. The 2-pixel mask stretched over 20 points clears the left
// side and lets the right side through. A null mask clips everything away.
TEST(RasterizerTest, MasksLetThroughByTheirAlpha) {
    std::vector<std::uint8_t> maskPixels = {0, 0, 0, 0, 0, 0, 0, 255};  // clear, then opaque
    auto mask = Bitmap::withPixels(2, 1, maskPixels);
    GraphicsContext context(Size{20, 10});
    context.clipToMask({0, 0, 20, 10}, mask);
    context.fillRect({0, 0, 20, 10});
    auto image = paint(context);
    EXPECT_LT(image->pixelAt(2, 5).a, 10);
    EXPECT_GT(image->pixelAt(17, 5).a, 245);

    GraphicsContext noMask(Size{4, 4});
    noMask.clipToMask({0, 0, 4, 4}, nullptr);  // nothing shows
    noMask.fillRect({0, 0, 4, 4});
    EXPECT_EQ(paint(noMask)->pixelAt(1, 1), kNone);
}

// None of these calls may paint or crash. Text draws nothing in this renderer. Null or NaN rects,
// an enormous image, a null image, an infinite arc radius, and gradients with no colours or a
// zero-length axis are all skipped. Extra restoreGState calls with nothing saved are ignored.
TEST(RasterizerTest, TextAndDamagedArgumentsPaintNothing) {
    GraphicsContext context(Size{10, 10});
    context.drawText("hello", {0, 0, 10, 10}, Font::systemFont(12));
    context.fillRect(platform::graphics::Rect::null());
    context.fillRect({NAN, 0, 5, 5});
    context.drawImage({0, 0, 1e30f, 1e30f}, Bitmap::withPixels(1, 1, {0, 0, 0, 255}));
    context.drawImage({0, 0, 5, 5}, nullptr);
    context.addArc(5, 5, INFINITY, 0, 1, true);
    context.fillPath();
    context.drawLinearGradient({}, {}, {0, 0}, {1, 0}, 3);
    context.drawLinearGradient({Color::black()}, {}, {0, 0}, {0, 0}, 3);
    context.restoreGState();
    context.restoreGState();
    auto image = paint(context);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) ASSERT_EQ(image->pixelAt(x, y), kNone) << x << ", " << y;
    }
}

TEST(RasterizerTest, CanvasSizeLimits) {
    // A width that is zero, negative or NaN, or an oversized canvas, gives no image. A 768 x 1024
    // canvas at scale 2 is accepted.
    EXPECT_EQ(platform::graphics::rasterize({}, Size{0, 10}, 1, false), nullptr);
    EXPECT_EQ(platform::graphics::rasterize({}, Size{-10, 10}, 1, false), nullptr);
    EXPECT_EQ(platform::graphics::rasterize({}, Size{NAN, 10}, 1, false), nullptr);
    EXPECT_EQ(platform::graphics::rasterize({}, Size{5000, 5000}, 1, false), nullptr);
    auto tablet =
        platform::graphics::rasterize({DrawOp::fillRect({0, 0, 1, 1})}, Size{768, 1024}, 2, true);
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->pixelWidth(), 1536);
    EXPECT_EQ(tablet->pixelHeight(), 2048);
}

}  // namespace
