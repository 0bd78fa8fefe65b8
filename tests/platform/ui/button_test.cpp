/*
 * Tests buttons: per-state titles, colours and images and how they fall back to the normal state,
 * size to fit with content insets, layout of the image view and title label, drawing, dimming when
 * disabled, and touches sent through a driver. Images are small bitmaps made by image(). Drawing
 * is checked by walking the operations a graphics context records, tracking the alpha set before
 * each image is drawn. After changing insets the tests mark the button for layout and then lay it
 * out again.
 */
#include "platform/ui/button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/graphics_context.h"
#include "platform/text/text_metrics.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

using graphics::Bitmap;
using graphics::BitmapPtr;

// Makes a bitmap of width by height pixels at four bytes each, every byte 255. Each call returns a
// separate bitmap, so tests can compare images by identity.
BitmapPtr image(int width, int height) {
    return Bitmap::withPixels(
        width, height,
        std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 4), 255));
}

class ButtonTest : public kalvani::testing::MainThreadFixture {};

TEST_F(ButtonTest, PerStateValuesFallBackToNormalOnly) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setTitle("Mac", ControlState::Normal);
    button->setTitle("Mac!", ControlState::Selected);
    button->setTitleColor(Color::gray(), ControlState::Normal);
    button->setTitleColor(Color::white(), ControlState::Highlighted);

    // A state with its own value uses it; every other state uses the normal value.
    struct Case {
        unsigned state;
        const char* title;
        Color color;
    } cases[] = {
        {ControlState::Normal, "Mac", Color::gray()},
        {ControlState::Highlighted, "Mac", Color::white()},
        {ControlState::Disabled, "Mac", Color::gray()},
        {ControlState::Selected, "Mac!", Color::gray()},
        // A combination without values of its own falls back to normal, not to selected.
        {ControlState::Selected | ControlState::Highlighted, "Mac", Color::gray()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(button->titleForState(c.state), std::optional<std::string>(c.title)) << c.state;
        EXPECT_EQ(button->titleColorForState(c.state), c.color) << c.state;
    }

    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Mac!");
    EXPECT_EQ(button->titleLabel()->text(), "Mac!");
    button->setHighlighted(true);
    // With both flags set, the title falls back to normal, because only selected on its own has a
    // title.
    EXPECT_EQ(button->state(), ControlState::Selected | ControlState::Highlighted);
    EXPECT_EQ(button->currentTitle(), "Mac");

    // Clearing the normal title leaves that state with no title at all.
    button->setTitle(std::nullopt, ControlState::Normal);
    EXPECT_EQ(button->titleForState(ControlState::Normal), std::nullopt);
}

TEST_F(ButtonTest, ImagesPerStateAndSizeToFit) {
    auto button = Button::buttonWithType(ButtonType::Custom);
    auto normal = image(20, 10);
    auto pressed = image(20, 10);
    auto background = image(70, 31);
    button->setImage(normal, ControlState::Normal);
    button->setImage(pressed, ControlState::Highlighted);
    button->setBackgroundImage(background, ControlState::Normal);
    EXPECT_EQ(button->currentImage(), normal);
    button->setHighlighted(true);
    EXPECT_EQ(button->currentImage(), pressed);
    EXPECT_EQ(button->imageView()->image(), pressed);
    EXPECT_EQ(button->currentBackgroundImage(), background);
    button->setHighlighted(false);

    button->sizeToFit();  // the background is the largest part
    EXPECT_EQ(button->frame().size, (Size{70, 31}));
    // The insets go top, left, bottom, right, as the numbers show: 70 + 2 + 4 = 76 wide and 31 + 1
    // + 3 = 35 tall.
    button->setContentEdgeInsets(EdgeInsets{1, 2, 3, 4});
    button->sizeToFit();
    EXPECT_EQ(button->frame().size, (Size{76, 35}));
}

// Title insets move the title by half their difference and change the room it has: a title
// set below its image by a negative left inset may be as wide as the image and itself.
TEST_F(ButtonTest, TitleInsetsMoveTheTitleAndChangeItsRoom) {
    auto button = std::make_shared<Button>(Rect(0, 0, 76, 49));
    button->setImage(image(30, 30), ControlState::Normal);
    button->setTitle("Избранное", ControlState::Normal);
    button->setFont(graphics::Font::boldSystemFont(10));
    button->layoutIfNeeded();
    // The 76-point width less the 30-point image leaves 46 for the title beside it.
    EXPECT_FLOAT_EQ(button->titleLabel()->frame().width(), 46);  // cut next to the image

    // A left inset of -33 moves the title back over the image. A top of 25 with a bottom of 0
    // moves its centre 12.5 below the button's 24.5.
    button->setTitleEdgeInsets(EdgeInsets{25, -33, 0, 0});
    button->setNeedsLayout();
    button->layoutIfNeeded();
    const Rect below = button->titleLabel()->frame();
    // The title's width rounded up to a whole point.
    const double title = text::textWidth(
        "Избранное", text::FontMetrics::forFont(graphics::Font::boldSystemFont(10)));
    // Makes sure the width has a fraction, so the next check proves it is rounded up rather than
    // fitting exactly.
    ASSERT_NE(title, std::ceil(title));
    EXPECT_FLOAT_EQ(below.width(), static_cast<float>(std::ceil(title)));
    EXPECT_FLOAT_EQ(below.midY(), 24.5f + 12.5f);

    button->setTitleEdgeInsets(EdgeInsets{0, 10, 0, 10});
    button->setNeedsLayout();
    button->layoutIfNeeded();
    // Ten points in from each side takes 20 from the 46, leaving 26.
    EXPECT_FLOAT_EQ(button->titleLabel()->frame().width(), 26);
}

TEST_F(ButtonTest, LayoutCentresImageAndTitleAndDrawsTheBackground) {
    auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
    auto icon = image(20, 10);
    auto background = image(10, 10);
    button->setImage(icon, ControlState::Normal);
    button->setTitle("ab", ControlState::Normal);
    button->setBackgroundImage(background, ControlState::Normal);
    button->layoutIfNeeded();

    Rect imageFrame = button->imageView()->frame();
    Rect titleFrame = button->titleLabel()->frame();
    EXPECT_EQ(button->imageView()->superview(), button);
    EXPECT_EQ(button->titleLabel()->superview(), button);
    // Image and title sit side by side with equal margins on the left and right, and both are
    // centred at 20 on the 40-point height.
    EXPECT_FLOAT_EQ(imageFrame.maxX(), titleFrame.minX());
    EXPECT_FLOAT_EQ(imageFrame.minX() - 0, 100 - titleFrame.maxX());  // centred as a pair
    EXPECT_FLOAT_EQ(imageFrame.midY(), 20);
    EXPECT_FLOAT_EQ(titleFrame.midY(), 20);

    graphics::GraphicsContext context(Size{100, 40});
    button->renderInContext(context);
    bool drewBackground = false;
    bool drewTitle = false;
    for (const auto& op : context.operations()) {
        if (op.kind == graphics::DrawOp::Kind::DrawImage && op.image == background) {
            // The 10 by 10 background is stretched over the whole 100 by 40 bounds.
            drewBackground = op.rect == Rect(0, 0, 100, 40);
        }
        if (op.kind == graphics::DrawOp::Kind::DrawText && op.text == "ab") drewTitle = true;
    }
    EXPECT_TRUE(drewBackground);
    EXPECT_TRUE(drewTitle);
}

// The alpha the button's background image is drawn with, and that of its image view.
struct Drawn {
    float background = -1;
    float image = -1;
};

// Renders the button and returns the alpha in effect when its current background and current image
// were drawn; -1 means that image was not drawn.
Drawn drawnAlphas(Button& button) {
    graphics::GraphicsContext context(Size{100, 40});
    button.renderInContext(context);
    Drawn drawn;
    // The alpha counts as 1 until the context records a SetAlpha.
    float alpha = 1;
    for (const auto& op : context.operations()) {
        if (op.kind == graphics::DrawOp::Kind::SetAlpha) alpha = op.value;
        if (op.kind != graphics::DrawOp::Kind::DrawImage) continue;
        if (op.image == button.currentBackgroundImage()) drawn.background = alpha;
        if (op.image == button.currentImage()) drawn.image = alpha;
    }
    return drawn;
}

TEST_F(ButtonTest, ADisabledButtonIsDrawnDimmedUnlessItHasADisabledLookOfItsOwn) {
    const auto icon = image(20, 10), background = image(10, 10), own = image(20, 10);
    // Each case adds its own set-up and gives the disabled alphas expected for image, background
    // and title colour. Disabled values of its own draw at full alpha. Turning off image
    // adjustment keeps the images at 1, but the title still dims to 0.4.
    struct Case {
        const char* what;
        std::function<void(Button&)> setUp;
        float image, background, title;
    } cases[] = {
        {"image, background and title dim", [](Button&) {}, 0.4f, 0.4f, 0.4f},
        {"an own disabled image and title colour",
         [&](Button& b) {
             b.setImage(own, ControlState::Disabled);
             b.setBackgroundImage(background, ControlState::Disabled);
             b.setTitleColor(Color::gray(), ControlState::Disabled);
         },
         1, 1, 1},
        {"images kept as they are", [](Button& b) { b.setAdjustsImageWhenDisabled(false); }, 1, 1,
         0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
        button->setImage(icon, ControlState::Normal);
        button->setBackgroundImage(background, ControlState::Normal);
        button->setTitle("ab", ControlState::Normal);
        c.setUp(*button);
        button->layoutIfNeeded();

        const Drawn enabled = drawnAlphas(*button);
        EXPECT_FLOAT_EQ(enabled.image, 1);
        EXPECT_FLOAT_EQ(enabled.background, 1);
        EXPECT_FLOAT_EQ(button->titleLabel()->textColor().a, 1);

        // Disabling uses the disabled state's own values or dims the normal ones, and enabling
        // again restores full alpha.
        button->setEnabled(false);
        const Drawn disabled = drawnAlphas(*button);
        EXPECT_FLOAT_EQ(disabled.image, c.image);
        EXPECT_FLOAT_EQ(disabled.background, c.background);
        EXPECT_FLOAT_EQ(button->titleLabel()->textColor().a, c.title);

        button->setEnabled(true);
        EXPECT_FLOAT_EQ(drawnAlphas(*button).image, 1);
        EXPECT_FLOAT_EQ(button->titleLabel()->textColor().a, 1);
    }
}

TEST_F(ButtonTest, TapThroughTheDriverFiresTouchUpInside) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(10, 10, 70, 31));
    button->setTitle("Назад", ControlState::Normal);
    window->addSubview(button);
    std::vector<std::string> events;
    button->addAction([&](Control&) { events.push_back("down"); }, ControlEvent::TouchDown);
    button->addAction(
        [&](Control& sender) { events.push_back(sender.isHighlighted() ? "up+hl" : "up"); },
        ControlEvent::TouchUpInside);

    TouchDriver driver(window);
    EXPECT_EQ(driver.tap(*button), button);  // the title label does not take the touch
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
    EXPECT_FALSE(button->isHighlighted());

    // A disabled button sends no actions, so the event list stays at two.
    button->setEnabled(false);
    driver.tap(*button);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(ButtonTest, DescriptionShowsTheTitle) {
    auto button = std::make_shared<Button>(Rect(0, 0, 70, 31));
    button->setTitle("OK", ControlState::Normal);
    // The description gives the frame as origin then size, and the title in quotes.
    EXPECT_EQ(button->description(), "<UIButton: frame = (0 0; 70 31); title = 'OK'>");
}

}  // namespace
}  // namespace platform::ui
