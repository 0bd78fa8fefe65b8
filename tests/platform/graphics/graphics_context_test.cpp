/*
 * Tests GraphicsContext. Each drawing call is recorded as one DrawOp, DrawOps compare by every
 * argument and describe themselves as text, and drawText takes its colour from the saved-state
 * stack. Contexts also form a per-thread stack of current contexts, and image contexts hand back a
 * bitmap. The image-context test configures Device so that a scale of 0 picks up the screen's
 * scale.
 */
#include "platform/graphics/graphics_context.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/device.h"

namespace {

using platform::graphics::Bitmap;
using platform::graphics::Color;
using platform::graphics::DrawOp;
using platform::graphics::Font;
using platform::graphics::GraphicsContext;
using platform::graphics::LineBreakMode;
using platform::graphics::Path;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using Ops = std::vector<DrawOp>;

// The recorded list must match the calls one for one, in order and with the same arguments, so a
// path added twice is recorded twice.
TEST(GraphicsContextTest, RecordsEachCallAsOneOperation) {
    auto image = Bitmap::withPixels(1, 1, {0, 0, 0, 255});
    GraphicsContext context(Size{320, 44}, 2);
    context.saveGState();
    context.setStrokeColor(Color::lightGray());
    context.setLineWidth(1);
    context.beginPath();
    context.moveToPoint(0, 43.5f);
    context.addLineToPoint(320, 43.5f);
    context.strokePath();
    context.restoreGState();
    context.drawImage({0, 0, 320, 44}, image);
    context.setFillColor(Color(0.95f, 0.95f, 0.95f, 1));
    Path box = Path::roundedRect({10, 10, 100, 20}, 5);
    context.addPath(box);
    context.fillPath();
    context.addPath(box);
    context.setStrokeColor(Color(0.5f, 0.5f, 0.5f, 1));
    context.strokePath();

    // Paths compare by value: a newly built roundedRect with the same rect and radius equals the
    // one that was added.
    const Ops expected = {
        DrawOp::saveGState(),
        DrawOp::setStrokeColor(Color::lightGray()),
        DrawOp::setLineWidth(1),
        DrawOp::beginPath(),
        DrawOp::moveToPoint(0, 43.5f),
        DrawOp::addLineToPoint(320, 43.5f),
        DrawOp::strokePath(),
        DrawOp::restoreGState(),
        DrawOp::drawImage({0, 0, 320, 44}, image),
        DrawOp::setFillColor(Color(0.95f, 0.95f, 0.95f, 1)),
        DrawOp::addPath(Path::roundedRect({10, 10, 100, 20}, 5)),
        DrawOp::fillPath(),
        DrawOp::addPath(Path::roundedRect({10, 10, 100, 20}, 5)),
        DrawOp::setStrokeColor(Color(0.5f, 0.5f, 0.5f, 1)),
        DrawOp::strokePath(),
    };
    EXPECT_EQ(context.operations(), expected);

    context.clearOperations();
    EXPECT_TRUE(context.operations().empty());
}

// Every pair in the list is compared, so each entry must equal itself and differ from every other
// entry.
TEST(GraphicsContextTest, OperationsDifferInAnyArgument) {
    // a and b hold identical pixels, yet the list expects their drawImage operations to differ, so
    // bitmaps compare as distinct objects.
    auto a = Bitmap::withPixels(1, 1, {0, 0, 0, 255});
    auto b = Bitmap::withPixels(1, 1, {0, 0, 0, 255});
    const Ops distinct = {
        DrawOp::fillRect({0, 0, 1, 1}),
        DrawOp::fillRect({0, 0, 1, 2}),
        DrawOp::strokeRect({0, 0, 1, 1}),
        DrawOp::clipToRect({0, 0, 1, 1}),
        DrawOp::drawImage({0, 0, 1, 1}, a),
        DrawOp::drawImage({0, 0, 1, 1}, b),  // same pixels, another image
        DrawOp::addArc(5, 5, 5, 0, 1, true),
        DrawOp::addArc(5, 5, 5, 0, 1, false),
        DrawOp::addPath(Path::roundedRect({0, 0, 10, 10}, 5)),
        DrawOp::addPath(Path::roundedRect({0, 0, 10, 10}, 4)),
        DrawOp::addPath(Path::rect({0, 0, 10, 10})),
        DrawOp::drawLinearGradient({Color::black(), Color::clear()}, {}, {0, 0}, {0, 1}, 0),
        DrawOp::drawLinearGradient({Color::clear(), Color::black()}, {}, {0, 0}, {0, 1}, 0),
        DrawOp::drawLinearGradient({Color::clear(), Color::black()}, {0, 0.5f}, {0, 0}, {0, 1}, 0),
        DrawOp::drawText("a", {0, 0, 10, 10}, Font::systemFont(12), Color::black(),
                         TextAlignment::Left, LineBreakMode::WordWrap),
        DrawOp::drawText("a", {0, 0, 10, 10}, Font::boldSystemFont(12), Color::black(),
                         TextAlignment::Left, LineBreakMode::WordWrap),
        DrawOp::drawText("a", {0, 0, 10, 10}, Font::systemFont(12), Color::black(),
                         TextAlignment::Center, LineBreakMode::WordWrap),
        DrawOp::setAlpha(0.5f),
        DrawOp::setLineWidth(0.5f),
        DrawOp::translateCTM(1, 2),
        DrawOp::scaleCTM(1, 2),
    };
    // describe() goes into the failure message so it names the pair that clashed.
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        for (std::size_t j = 0; j < distinct.size(); ++j) {
            EXPECT_EQ(distinct[i] == distinct[j], i == j)
                << distinct[i].describe() << " vs " << distinct[j].describe();
        }
    }
}

// drawText records the fill colour current at the call, and a setFillColor inside a saved state
// lasts only until the matching restore.
TEST(GraphicsContextTest, TextTakesTheCurrentFillColour) {
    GraphicsContext context(Size{100, 100});
    const Font font = Font::boldSystemFont(20);
    // With no colour set, text is black, left-aligned and word-wrapped.
    context.drawText("black", {0, 0, 100, 20}, font);
    context.saveGState();
    context.setFillColor(Color::white());
    context.drawText("white", {0, 20, 100, 20}, font, LineBreakMode::TailTruncation,
                     TextAlignment::Center);
    context.restoreGState();
    context.drawText("black again", {0, 40, 100, 20}, font);
    context.restoreGState();  // unbalanced: recorded, changes nothing
    context.drawText("still black", {0, 60, 100, 20}, font);

    const Ops& ops = context.operations();
    // The eight operations are the four drawText calls, one saveGState, one setFillColor and two
    // restoreGState, in call order.
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[0], DrawOp::drawText("black", {0, 0, 100, 20}, font, Color::black(),
                                       TextAlignment::Left, LineBreakMode::WordWrap));
    EXPECT_EQ(ops[3], DrawOp::drawText("white", {0, 20, 100, 20}, font, Color::white(),
                                       TextAlignment::Center, LineBreakMode::TailTruncation));
    // ops[5] comes after the matched restore and ops[7] after the extra one, and both still carry
    // black.
    EXPECT_EQ(ops[5].color, Color::black());
    EXPECT_EQ(ops[7].color, Color::black());
    EXPECT_EQ(context.fillColor(), Color::black());
}

// Colours print as rgba with channels from 0 to 1, and a null image prints as none.
TEST(GraphicsContextTest, DescribeNamesTheCallAndItsArguments) {
    EXPECT_EQ(DrawOp::fillRect({1, 2, 3, 4}).describe(), "fillRect (1, 2, 3, 4)");
    EXPECT_EQ(DrawOp::setFillColor(Color(1, 0, 0, 1)).describe(), "setFillColor rgba(1, 0, 0, 1)");
    EXPECT_EQ(DrawOp::drawImage({0, 0, 1, 1}, nullptr).describe(),
              "drawImage (0, 0, 1, 1) image none");
}

// A Scope pushes its context when built and pops it when destroyed, so nested scopes unwind like a
// stack.
TEST(GraphicsContextTest, CurrentContextIsAPerThreadStack) {
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    // popContext on an empty stack must do nothing.
    GraphicsContext::popContext();  // harmless on an empty stack
    auto outer = std::make_shared<GraphicsContext>(Size{10, 10});
    auto inner = std::make_shared<GraphicsContext>(Size{5, 5});
    {
        GraphicsContext::Scope first(outer);
        EXPECT_EQ(GraphicsContext::current(), outer);
        {
            GraphicsContext::Scope second(inner);
            EXPECT_EQ(GraphicsContext::current(), inner);
            std::shared_ptr<GraphicsContext> seenElsewhere = outer;
            // A new thread starts with its own empty stack, so it sees no current context while
            // this thread holds two.
            std::thread([&] { seenElsewhere = GraphicsContext::current(); }).join();
            EXPECT_EQ(seenElsewhere, nullptr);
        }
        EXPECT_EQ(GraphicsContext::current(), outer);
    }
    EXPECT_EQ(GraphicsContext::current(), nullptr);
}

TEST(GraphicsContextTest, ImageContextsGiveTheirImage) {
    // Resetting Device here and at the end keeps the configured scale of 2 from leaking into other
    // tests.
    platform::Device::resetForTesting();
    platform::DeviceFacts facts;
    facts.screenScale = 2;
    platform::Device::configure(facts);

    auto drawing = std::make_shared<GraphicsContext>(Size{10, 10});
    GraphicsContext::pushContext(drawing);
    EXPECT_EQ(GraphicsContext::imageFromCurrentImageContext(), nullptr);  // not an image context
    GraphicsContext::endImageContext();  // pops only image contexts
    EXPECT_EQ(GraphicsContext::current(), drawing);

    GraphicsContext::beginImageContext(Size{320, 480}, true, 0);  // 0: the screen's scale
    auto context = GraphicsContext::current();
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->isImageContext());
    EXPECT_TRUE(context->isOpaque());
    // The scale of 0 resolved to the configured screen scale of 2.
    EXPECT_EQ(context->scale(), 2);
    context->setFillColor(Color::white());
    context->fillRect({0, 0, 10, 10});
    auto image = GraphicsContext::imageFromCurrentImageContext();
    GraphicsContext::endImageContext();
    // Ending the image context leaves the drawing context pushed before it as the current one.
    EXPECT_EQ(GraphicsContext::current(), drawing);
    GraphicsContext::popContext();

    ASSERT_TRUE(image);
    // The pixel size is the point size times the scale: 320 × 2 = 640 and 480 × 2 = 960.
    EXPECT_EQ(image->pixelWidth(), 640);
    EXPECT_EQ(image->pixelHeight(), 960);
    EXPECT_EQ(image->scale(), 2);
    // Pixel (5, 5) lies inside the 10 × 10 point fill, which covers 20 × 20 pixels, while pixel
    // (30, 30) lies outside it.
    EXPECT_EQ(image->pixelAt(5, 5), (platform::graphics::Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(image->pixelAt(30, 30), (platform::graphics::Rgba8{0, 0, 0, 255}));  // opaque: black

    // A zero-width size yields no image, and endImageContext afterwards still leaves the stack
    // empty.
    GraphicsContext::beginImageContext(Size{0, 10}, false, 1);
    EXPECT_EQ(GraphicsContext::imageFromCurrentImageContext(), nullptr);
    GraphicsContext::endImageContext();
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    platform::Device::resetForTesting();
}

}  // namespace
