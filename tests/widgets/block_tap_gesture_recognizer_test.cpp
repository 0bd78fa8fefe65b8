/*
 * Checks BlockTapGestureRecognizer, a tap recognizer that acts as its own delegate and runs a
 * stored closure, while taps on buttons reach the button instead. The fixture attaches it to a
 * full-window container holding a Button, a ButtonWithBackground and a plain View. Both buttons
 * count their taps. A TouchDriver taps at chosen points, so each case shows whether the closure
 * ran, a button action ran, or neither.
 */
#include "widgets/block_tap_gesture_recognizer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "widgets/button_with_background.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ControlEvent;
using platform::ui::TouchDriver;
using platform::ui::View;
using platform::ui::Window;

// A view carrying a block tap recognizer, with a button, a button subclass and a plain view
// inside.
class BlockTapGestureRecognizerTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        container = std::make_shared<View>(Rect(0, 0, 320, 480));
        window->addSubview(container);
        button = std::make_shared<Button>(Rect(10, 10, 100, 40));
        // Both buttons bump the same counter, so a case tells only whether some button received
        // the tap.
        button->addAction([this](Control&) { ++buttonTaps; }, ControlEvent::TouchUpInside);
        container->addSubview(button);
        backgroundButton = std::make_shared<ButtonWithBackground>(Rect(10, 60, 100, 40));
        backgroundButton->addAction([this](Control&) { ++buttonTaps; },
                                    ControlEvent::TouchUpInside);
        container->addSubview(backgroundButton);
        plain = std::make_shared<View>(Rect(10, 110, 100, 40));
        container->addSubview(plain);
        recognizer = BlockTapGestureRecognizer::withAction([this] { ++closureRuns; });
        // Attached to the container, the recognizer sees taps anywhere in it, including over its
        // subviews.
        container->addGestureRecognizer(recognizer);
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> container;
    std::shared_ptr<Button> button;
    std::shared_ptr<ButtonWithBackground> backgroundButton;
    std::shared_ptr<View> plain;
    std::shared_ptr<BlockTapGestureRecognizer> recognizer;
    int closureRuns = 0;
    int buttonTaps = 0;
};

TEST_F(BlockTapGestureRecognizerTest, IsItsOwnDelegateWithTheDefaultSettings) {
    EXPECT_EQ(recognizer->delegate().get(),
              static_cast<platform::ui::GestureRecognizerDelegate*>(recognizer.get()));
    EXPECT_EQ(recognizer->numberOfTapsRequired(), 1);
    EXPECT_EQ(recognizer->numberOfTouchesRequired(), 1);
    // The defaults are one tap with one touch, and a recognised tap cancels the touches in the
    // view.
    EXPECT_TRUE(recognizer->cancelsTouchesInView());
}

TEST_F(BlockTapGestureRecognizerTest, TapsRunTheClosureExceptOnButtons) {
    struct Case {
        const char* name;
        Point where;
        int closureRuns;
        int buttonTaps;
    };
    // Points are in window coordinates. (50, 30) is inside the button at 10..110 by 10..50, (50,
    // 80) is inside the button subclass at y 60..100, and (50, 130) is inside the plain view at y
    // 110..150. (200, 300) is outside all three. A plain subview does not block the closure, while
    // both kinds of button do.
    const std::vector<Case> cases = {
        {"empty area", Point{200, 300}, 1, 0},
        {"plain subview", Point{50, 130}, 1, 0},
        {"button", Point{50, 30}, 0, 1},
        {"button subclass", Point{50, 80}, 0, 1},
    };
    TouchDriver driver(window);
    for (const auto& c : cases) {
        closureRuns = buttonTaps = 0;
        driver.tap(c.where);
        EXPECT_EQ(closureRuns, c.closureRuns) << c.name;
        EXPECT_EQ(buttonTaps, c.buttonTaps) << c.name;
    }
}

TEST_F(BlockTapGestureRecognizerTest, CallersMayChangeTheSettings) {
    recognizer->setNumberOfTapsRequired(2);
    TouchDriver driver(window);
    // With two taps required, a single tap is not enough; the double tap then runs the closure
    // once.
    driver.tap(Point{200, 300});
    EXPECT_EQ(closureRuns, 0);
    driver.doubleTap(Point{200, 300});
    EXPECT_EQ(closureRuns, 1);
}

TEST_F(BlockTapGestureRecognizerTest, WithoutAClosureATapDoesNothing) {
    recognizer->setAction(nullptr);
    TouchDriver driver(window);
    driver.tap(Point{200, 300});
    EXPECT_EQ(closureRuns, 0);
}

TEST_F(BlockTapGestureRecognizerTest, TheRecognizerDoesNotKeepItselfAlive) {
    std::weak_ptr<BlockTapGestureRecognizer> weak = recognizer;
    // Once the container and the fixture drop their references, nothing else holds the recognizer,
    // so being its own delegate does not keep it alive.
    container->removeGestureRecognizer(recognizer);
    recognizer.reset();
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace kalvani
