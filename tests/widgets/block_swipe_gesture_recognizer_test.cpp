/*
 * Checks BlockSwipeGestureRecognizer, a swipe recognizer that runs a stored closure when it
 * recognises a swipe in its direction. Each test gets a 320 by 480 window holding one full-size
 * view with the recognizer attached. A TouchDriver sends synthetic swipes and taps through the
 * window, and the closure counts its runs in the fixture.
 */
#include "widgets/block_swipe_gesture_recognizer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::SwipeDirection;
using platform::ui::TouchDriver;
using platform::ui::View;
using platform::ui::Window;

class BlockSwipeGestureRecognizerTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        view = std::make_shared<View>(Rect(0, 0, 320, 480));
        window->addSubview(view);
        // The recognizer is made with the counting closure before being attached, so every swipe
        // the view receives can reach it.
        recognizer = BlockSwipeGestureRecognizer::withAction([this] { ++runs; });
        view->addGestureRecognizer(recognizer);
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
    std::shared_ptr<BlockSwipeGestureRecognizer> recognizer;
    int runs = 0;
};

TEST_F(BlockSwipeGestureRecognizerTest, SwipesInItsDirectionRunTheClosure) {
    struct Case {
        const char* name;
        unsigned direction;  // of the recognizer
        unsigned swipe;
        int runs;
    };
    const std::vector<Case> cases = {
        {"default right, swiped right", SwipeDirection::Right, SwipeDirection::Right, 1},
        {"default right, swiped left", SwipeDirection::Right, SwipeDirection::Left, 0},
        {"left, swiped left", SwipeDirection::Left, SwipeDirection::Left, 1},
        {"left or right, swiped right", SwipeDirection::Left | SwipeDirection::Right,
         SwipeDirection::Right, 1},
    };
    // This is checked before the loop changes it: a new recognizer listens for rightward swipes.
    EXPECT_EQ(recognizer->direction(), SwipeDirection::Right);
    TouchDriver driver(window);
    // The same recognizer is reused with its direction changed for each row. A mask of Left |
    // Right accepts a rightward swipe.
    for (const auto& c : cases) {
        runs = 0;
        recognizer->setDirection(c.direction);
        driver.swipe(Point{160, 240}, c.swipe);
        EXPECT_EQ(runs, c.runs) << c.name;
    }
    runs = 0;
    // A tap is not a swipe, so the closure does not run.
    driver.tap(Point{160, 240});
    EXPECT_EQ(runs, 0);
}

TEST_F(BlockSwipeGestureRecognizerTest, IsItsOwnDelegateAndNeverRecognisesTogether) {
    EXPECT_EQ(recognizer->delegate().get(),
              static_cast<platform::ui::GestureRecognizerDelegate*>(recognizer.get()));
    platform::ui::TapGestureRecognizer other;
    // It refuses to recognise together both with an unrelated tap recognizer and with itself.
    EXPECT_FALSE(
        recognizer->shouldRecognizeSimultaneouslyWithGestureRecognizer(*recognizer, other));
    EXPECT_FALSE(
        recognizer->shouldRecognizeSimultaneouslyWithGestureRecognizer(*recognizer, *recognizer));
}

TEST_F(BlockSwipeGestureRecognizerTest, WithoutAClosureASwipeDoesNothing) {
    recognizer->setAction(nullptr);
    TouchDriver driver(window);
    driver.swipe(Point{160, 240}, SwipeDirection::Right);
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace kalvani
