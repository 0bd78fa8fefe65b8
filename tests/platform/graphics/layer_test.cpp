/*
 * Tests the layer tree: frame, bounds, position and anchor geometry, sublayer ordering and
 * reparenting, weak superlayer and delegate links, refusal of cycles, and mask ownership.
 * Rendering is checked in two ways. A GraphicsContext built from a size records the exact DrawOp
 * sequence that renderInContext emits. makeImage, or the image-context calls, rasterize that
 * sequence so pixels can be checked. Each layer saves state, sets its combined alpha and paints
 * background, contents, delegate, sublayers and border, in that order. Its parent wraps it in its
 * own save and translate.
 */
#include "platform/graphics/layer.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/graphics/gradient_layer.h"
#include "platform/graphics/graphics_context.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::GradientLayer;
using platform::graphics::GraphicsContext;
using platform::graphics::Layer;
using platform::graphics::LayerDelegate;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Rgba8;
using platform::graphics::Size;
using Ops = std::vector<DrawOp>;

// The frame is derived from position, anchor point and bounds size. With the default anchor at the
// centre, frame {10, 20, 100, 50} gives position (10 + 50, 20 + 25) = (60, 45).
TEST(LayerTest, FramePositionBoundsAndAnchor) {
    auto layer = Layer::layer();
    layer->setFrame({10, 20, 100, 50});
    EXPECT_EQ(layer->frame(), Rect(10, 20, 100, 50));
    EXPECT_EQ(layer->bounds(), Rect(0, 0, 100, 50));
    EXPECT_EQ(layer->position(), (Point{60, 45}));

    layer->setPosition({0, 0});
    // Moving the position to (0, 0) keeps the centre anchor there, so the frame origin becomes (0
    // - 50, 0 - 25).
    EXPECT_EQ(layer->frame(), Rect(-50, -25, 100, 50));

    layer->setBounds({5, 5, 20, 10});  // grows around the position; the origin scrolls the content
    EXPECT_EQ(layer->position(), (Point{0, 0}));
    // New size 20 x 10 around the unchanged position: origin (0 - 10, 0 - 5).
    EXPECT_EQ(layer->frame(), Rect(-10, -5, 20, 10));
    EXPECT_EQ(layer->bounds().origin, (Point{5, 5}));

    layer->setAnchorPoint({0, 0});  // the frame moves, the position stays
    EXPECT_EQ(layer->position(), (Point{0, 0}));
    // With anchor (0, 0) the frame origin equals the position.
    EXPECT_EQ(layer->frame(), Rect(0, 0, 20, 10));

    layer->setFrame({0.1f, 170.3f, 300, 29.7f});  // read back exactly, whatever the floats
    EXPECT_EQ(layer->frame(), Rect(0.1f, 170.3f, 300, 29.7f));
    EXPECT_EQ(layer->bounds().origin, (Point{5, 5}));  // setting the frame keeps it
}

// The sublayer list runs from bottom to top. Every insert first removes the layer from wherever it
// was, so the list never holds it twice.
TEST(LayerTest, SublayerOrder) {
    auto root = Layer::layer();
    auto a = Layer::layer(), b = Layer::layer(), c = Layer::layer(), d = Layer::layer();
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayer(c, 0);
    root->insertSublayerAbove(d, c);
    // Trace: add a, b gives [a, b]; c at 0 gives [c, a, b]; d above c gives [c, d, a, b].
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, d, a, b}));
    root->insertSublayerBelow(b, c);  // moves
    // b is taken out of its slot and put just before c.
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{b, c, d, a}));
    root->insertSublayer(c, 99);  // past the end: on top
    EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{b, d, a, c}));
    // A sibling that is not a sublayer of root cannot be positioned against, so the new layer is
    // appended. That makes five.
    root->insertSublayerAbove(Layer::layer(), Layer::layer());  // a stranger as sibling: on top
    EXPECT_EQ(root->sublayers().size(), 5u);
    // A null sublayer is ignored and the count stays at five.
    root->addSublayer(nullptr);
    EXPECT_EQ(root->sublayers().size(), 5u);

    EXPECT_EQ(a->superlayer(), root);
    a->removeFromSuperlayer();
    EXPECT_EQ(a->superlayer(), nullptr);
    EXPECT_EQ(root->sublayers().size(), 4u);
    a->removeFromSuperlayer();  // again: nothing

    auto other = Layer::layer();
    // Adding to another layer detaches d from root first.
    other->addSublayer(d);  // leaves root
    EXPECT_EQ(d->superlayer(), other);
    EXPECT_EQ(std::count(root->sublayers().begin(), root->sublayers().end(), d), 0);
}

// The parent holds its child strongly, but the child points back only weakly. Dropping the last
// outside reference to the parent destroys it, and the child's superlayer then reads null.
TEST(LayerTest, SuperlayerLinkIsWeak) {
    auto child = Layer::layer();
    std::weak_ptr<Layer> watch;
    {
        auto parent = Layer::layer();
        parent->addSublayer(child);
        watch = parent;
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(child->superlayer(), nullptr);
}

// Any add, insert or setMask that would make a layer its own ancestor throws platform::Exception
// named "CALayerInvalid". The tree is left unchanged.
TEST(LayerTest, CyclesAreRefused) {
    auto root = Layer::layer(), child = Layer::layer(), grandchild = Layer::layer();
    root->addSublayer(child);
    child->addSublayer(grandchild);
    // Runs the call and fails the test unless it throws the expected exception.
    auto expectRefused = [](auto&& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), "CALayerInvalid");
        }
    };
    expectRefused([&] { root->addSublayer(root); });
    expectRefused([&] { grandchild->addSublayer(root); });
    // Moving child under grandchild would put child inside itself.
    expectRefused([&] { grandchild->insertSublayer(child, 0); });
    expectRefused([&] { grandchild->setMask(root); });
    auto mask = Layer::layer();
    root->setMask(mask);
    // The mask counts as part of root's tree, so root cannot become a sublayer of its own mask.
    expectRefused([&] { mask->addSublayer(root); });
    // The tree is as it was.
    EXPECT_EQ(child->superlayer(), root);
    EXPECT_EQ(grandchild->superlayer(), child);
    EXPECT_EQ(root->mask(), mask);
}

// A layer can be the mask of one layer at a time. Setting it as a mask takes it out of any
// sublayer list, and setting it on another layer clears it from the first.
TEST(LayerTest, MasksBelongToOneLayer) {
    auto a = Layer::layer(), b = Layer::layer(), mask = Layer::layer();
    auto holder = Layer::layer();
    holder->addSublayer(mask);
    a->setMask(mask);
    EXPECT_EQ(mask->superlayer(), nullptr);  // a mask has no superlayer
    EXPECT_TRUE(holder->sublayers().empty());
    b->setMask(mask);  // moves
    EXPECT_EQ(a->mask(), nullptr);
    EXPECT_EQ(b->mask(), mask);
    b->setMask(nullptr);
    EXPECT_EQ(b->mask(), nullptr);
}

// Expected order for a layer: save, alpha, background fill and sublayers, then the border, then
// restore. Each sublayer is wrapped in the parent's save, translate to its frame origin, and
// restore. A hidden or fully transparent sublayer still gets that wrapper but emits nothing inside
// it. The 2-point border is stroked inset by half its width: {1, 1, 98, 48}.
TEST(LayerTest, RenderingRecordsTheTreeInOrder) {
    auto root = Layer::layer();
    root->setFrame({0, 0, 100, 50});
    root->setBackgroundColor(Color::white());
    auto child = Layer::layer();
    child->setFrame({10, 20, 30, 40});
    child->setBackgroundColor(Color(1, 0, 0, 1));
    child->setOpacity(0.5f);
    auto hidden = Layer::layer();
    hidden->setHidden(true);
    hidden->setBackgroundColor(Color::black());
    auto invisible = Layer::layer();
    invisible->setOpacity(0);
    root->addSublayer(child);
    root->addSublayer(hidden);
    root->addSublayer(invisible);
    root->setBorderWidth(2);
    root->setBorderColor(Color::gray());

    GraphicsContext context(Size{100, 50});
    root->renderInContext(context);
    const Ops expected = {
        DrawOp::saveGState(),
        DrawOp::setAlpha(1),
        DrawOp::setFillColor(Color::white()),
        DrawOp::fillRect({0, 0, 100, 50}),
        DrawOp::saveGState(),
        DrawOp::translateCTM(10, 20),
        DrawOp::saveGState(),
        DrawOp::setAlpha(0.5f),
        DrawOp::setFillColor(Color(1, 0, 0, 1)),
        DrawOp::fillRect({0, 0, 30, 40}),
        DrawOp::restoreGState(),
        DrawOp::restoreGState(),
        DrawOp::saveGState(),  // the hidden layer: placed, draws nothing
        DrawOp::translateCTM(0, 0),
        DrawOp::restoreGState(),
        DrawOp::saveGState(),
        DrawOp::translateCTM(0, 0),
        DrawOp::restoreGState(),
        DrawOp::setStrokeColor(Color::gray()),
        DrawOp::setLineWidth(2),
        DrawOp::strokeRect({1, 1, 98, 48}),
        DrawOp::restoreGState(),
    };
    EXPECT_EQ(context.operations(), expected);
}

// The translation for a sublayer is its frame origin minus its bounds origin: (4 - 1, 4 - 1) = (3,
// 3). masksToBounds clips to the bounds rect in the layer's own space. The alpha set is the
// product down the tree: 0.5 * 0.5 = 0.25.
TEST(LayerTest, OpacityMultipliesDownTheTreeAndBoundsScroll) {
    auto root = Layer::layer();
    root->setFrame({0, 0, 10, 10});
    root->setOpacity(0.5f);
    auto child = Layer::layer();
    child->setFrame({4, 4, 2, 2});
    child->setBounds({1, 1, 2, 2});
    child->setOpacity(0.5f);
    child->setMasksToBounds(true);
    root->addSublayer(child);
    GraphicsContext context(Size{10, 10});
    root->renderInContext(context);
    const Ops& ops = context.operations();
    // The child's space starts at its bounds origin: content at (1, 1) shows at its frame origin.
    EXPECT_NE(std::find(ops.begin(), ops.end(), DrawOp::translateCTM(3, 3)), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), DrawOp::clipToRect({1, 1, 2, 2})), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), DrawOp::setAlpha(0.25f)), ops.end());
}

// Contents are drawn stretched into the bounds first. The delegate's drawLayer then runs inside
// its own save and restore, so state it changes does not leak into sublayers or the border.
TEST(LayerTest, DelegatesAndContentsDraw) {
    struct Recorder : LayerDelegate {
        // Paints the whole bounds white and counts how many times it is called.
        void drawLayer(const Layer& layer, GraphicsContext& context) override {
            context.setFillColor(Color::white());
            context.fillRect(layer.bounds());
            ++calls;
        }
        int calls = 0;
    };
    auto delegate = std::make_shared<Recorder>();
    auto image = Bitmap::withPixels(1, 1, {1, 2, 3, 255});
    auto layer = Layer::layer();
    layer->setFrame({0, 0, 8, 8});
    layer->setContents(image);
    layer->setDelegate(delegate);
    GraphicsContext context(Size{8, 8});
    layer->renderInContext(context);
    EXPECT_EQ(delegate->calls, 1);
    const Ops expected = {
        DrawOp::saveGState(),
        DrawOp::setAlpha(1),
        DrawOp::drawImage({0, 0, 8, 8}, image),
        DrawOp::saveGState(),
        DrawOp::setFillColor(Color::white()),
        DrawOp::fillRect({0, 0, 8, 8}),
        DrawOp::restoreGState(),
        DrawOp::restoreGState(),
    };
    EXPECT_EQ(context.operations(), expected);

    delegate.reset();  // the link is weak: a gone delegate draws nothing
    GraphicsContext again(Size{8, 8});
    layer->renderInContext(again);
    // With the delegate gone, only save, alpha, drawImage and restore remain.
    EXPECT_EQ(again.operations().size(), 4u);
}

// Black-to-clear strips along chosen edges and one opaque rectangle, as a mask: the layer fades
// out toward those edges.
std::shared_ptr<Layer> fadingMask(Size size, float strip) {
    // The mask's frame matches the masked layer, so mask coordinates line up with it.
    auto mask = Layer::layer();
    mask->setFrame({0, 0, size.width, size.height});
    auto top = GradientLayer::layer();
    // Colour goes from clear at the top edge to opaque black at the bottom of the strip. Only the
    // alpha of the mask matters.
    top->setColors({Color::black().withAlpha(0), Color::black()});
    top->setStartPoint({0.5f, 0});
    top->setEndPoint({0.5f, 1});
    top->setFrame({0, 0, size.width, strip});
    auto opaque = Layer::layer();
    opaque->setBackgroundColor(Color(0, 0, 0, 1));
    // Everything below the strip is fully opaque, so the layer shows unchanged there.
    opaque->setFrame({0, strip, size.width, size.height - strip});
    mask->addSublayer(top);
    mask->addSublayer(opaque);
    return mask;
}

// The mask's alpha scales the layer and all its sublayers. With a 30-point strip, y 0 is almost
// clear and y 15 is about half (near 128). y 29 is nearly opaque, and from y 30 the layer is
// untouched.
TEST(LayerTest, GradientMasksFadeTheLayer) {
    auto layer = Layer::layer();
    layer->setFrame({0, 0, 100, 100});
    layer->setBackgroundColor(Color::white());
    auto child = Layer::layer();  // sublayers fade too
    child->setFrame({0, 0, 10, 100});
    child->setBackgroundColor(Color(1, 0, 0, 1));
    layer->addSublayer(child);
    layer->setMask(fadingMask({100, 100}, 30));

    GraphicsContext context(Size{100, 100});
    layer->renderInContext(context);
    auto image = context.makeImage();
    ASSERT_TRUE(image);
    EXPECT_LT(image->pixelAt(50, 0).a, 10);
    EXPECT_NEAR(image->pixelAt(50, 15).a, 128, 8);
    EXPECT_GT(image->pixelAt(50, 29).a, 245);
    EXPECT_EQ(image->pixelAt(50, 30), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(image->pixelAt(50, 99), (Rgba8{255, 255, 255, 255}));
    // The red child at x 5 is faded at the top as well.
    EXPECT_LT(image->pixelAt(5, 0).a, 10);
    EXPECT_EQ(image->pixelAt(5, 60), (Rgba8{255, 0, 0, 255}));

    layer->setMask(nullptr);
    GraphicsContext unmasked(Size{100, 100});
    layer->renderInContext(unmasked);
    EXPECT_EQ(unmasked.makeImage()->pixelAt(50, 0), (Rgba8{255, 255, 255, 255}));
}

// The context has scale 2, so pixelAt takes pixel coordinates on an 80 x 80 image. The corner
// pixel (0, 0) lies outside the 10-point radius and stays clear, even though the child covers it.
// Mid-edge and centre pixels show the child's red.
TEST(LayerTest, RoundedCornersClipAndFill) {
    auto layer = Layer::layer();
    layer->setFrame({0, 0, 40, 40});
    layer->setBackgroundColor(Color(0, 0, 1, 1));
    layer->setCornerRadius(10);
    layer->setMasksToBounds(true);
    auto child = Layer::layer();
    child->setFrame({0, 0, 40, 40});
    child->setBackgroundColor(Color(1, 0, 0, 1));
    layer->addSublayer(child);
    GraphicsContext context(Size{40, 40}, 2);
    layer->renderInContext(context);
    auto image = context.makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(0, 0).a, 0);  // the child is clipped at the corner
    EXPECT_EQ(image->pixelAt(40, 40), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(image->pixelAt(40, 0), (Rgba8{255, 0, 0, 255}));
}

// The image-context calls are used in order: begin, render into current(), take the image, then
// end. The capture is opaque at scale 2. The size stays in points (320 x 480), while pixels double
// to 640 across.
TEST(LayerTest, CapturingALayerTreeAtScreenScale) {
    auto window = Layer::layer();
    window->setFrame({0, 0, 320, 480});
    window->setBackgroundColor(Color::black());
    auto bar = Layer::layer();
    bar->setFrame({0, 0, 320, 44});
    bar->setBackgroundColor(Color::fromBytes(236, 236, 236));
    window->addSublayer(bar);
    GraphicsContext::beginImageContext(window->bounds().size, true, 2);
    window->renderInContext(*GraphicsContext::current());
    auto capture = GraphicsContext::imageFromCurrentImageContext();
    GraphicsContext::endImageContext();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->size(), (Size{320, 480}));
    EXPECT_EQ(capture->pixelWidth(), 640);
    // The 44-point bar covers pixel rows 0 through 87. Row 88 is the window's black background.
    EXPECT_EQ(capture->pixelAt(100, 87), (Rgba8{236, 236, 236, 255}));
    EXPECT_EQ(capture->pixelAt(100, 88), (Rgba8{0, 0, 0, 255}));
}

}  // namespace
