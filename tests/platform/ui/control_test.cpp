/*
 * Exercises Control's event dispatch, its state flags and its touch tracking. Targets and closures
 * are registered against bit-flag event masks, and sendActionsForControlEvents runs each entry
 * whose mask overlaps the sent events, in the order they were added. The tests check that a target
 * that has been destroyed is passed over while closure entries keep running. The tracking test
 * drives touches through a TouchDriver on a Window, so the control has to be a subview of that
 * window for the touches to reach it.
 */
#include "platform/ui/control.h"

#include <gtest/gtest.h>

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class ControlTest : public kalvani::testing::MainThreadFixture {};

// Offers both method shapes addTarget accepts. One receives the sending control and logs its tag;
// the other takes no arguments and logs -1, so the two can be told apart.
class Target {
  public:
    void buttonTouchUp(Control& sender) { log.push_back(sender.tag()); }
    void tapped() { log.push_back(-1); }
    std::vector<int> log;
};

TEST_F(ControlTest, TargetActionsRunPerEventWhileTheTargetLives) {
    auto control = std::make_shared<Control>(Rect(0, 0, 10, 10));
    control->setTag(5);
    auto target = std::make_shared<Target>();
    control->addTarget(target, &Target::buttonTouchUp, ControlEvent::TouchUpInside);
    control->addTarget(target, &Target::tapped,
                       ControlEvent::TouchUpInside | ControlEvent::ValueChanged);
    int untargeted = 0;
    control->addAction([&](Control&) { ++untargeted; }, ControlEvent::TouchUpInside);

    // Both target entries match TouchUpInside and run in the order added, giving 5 then -1. The
    // untargeted closure runs as well.
    control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(target->log, (std::vector<int>{5, -1}));
    control->sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(target->log, (std::vector<int>{5, -1, -1}));
    // Nothing was registered for TouchDown, so the log keeps its three entries.
    control->sendActionsForControlEvents(ControlEvent::TouchDown);
    EXPECT_EQ(target->log.size(), 3u);
    EXPECT_TRUE(control->hasTarget(target, ControlEvent::ValueChanged));
    EXPECT_EQ(control->allControlEvents(),
              ControlEvent::TouchUpInside | ControlEvent::ValueChanged);

    // Removal is per event: the ValueChanged part of the combined mask survives.
    control->removeTarget(target, ControlEvent::TouchUpInside);
    EXPECT_FALSE(control->hasTarget(target, ControlEvent::TouchUpInside));
    EXPECT_TRUE(control->hasTarget(target, ControlEvent::ValueChanged));

    // A target that has gone is skipped; entries without a target still run.
    control->addTarget(target, &Target::tapped, ControlEvent::TouchUpInside);
    target.reset();
    control->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // One count comes from the first TouchUpInside send and one from this send, where the
    // destroyed target's entry is skipped.
    EXPECT_EQ(untargeted, 2);
    EXPECT_EQ(control->allControlEvents() & ControlEvent::TouchUpInside,
              ControlEvent::TouchUpInside);
}

TEST_F(ControlTest, StateBitsFollowTheFlags) {
    auto control = std::make_shared<Control>();
    EXPECT_EQ(control->state(), ControlState::Normal);
    control->setHighlighted(true);
    control->setSelected(true);
    EXPECT_EQ(control->state(), ControlState::Highlighted | ControlState::Selected);
    control->setEnabled(false);  // disabling clears the highlight
    EXPECT_EQ(control->state(), ControlState::Disabled | ControlState::Selected);
}

TEST_F(ControlTest, TouchTrackingSendsDragAndUpOutsideEvents) {
    // The control covers x and y from 10 to 60, so (20, 20) and (25, 25) land inside it and (200,
    // 200) lies outside.
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto control = std::make_shared<Control>(Rect(10, 10, 50, 50));
    window->addSubview(control);
    std::vector<std::string> events;
    // Each call passes a different literal, so name is captured by value; events is captured by
    // reference and outlives every action.
    auto record = [&](const char* name, unsigned event) {
        control->addAction([&events, name](Control&) { events.push_back(name); }, event);
    };
    record("down", ControlEvent::TouchDown);
    record("inside", ControlEvent::TouchDragInside);
    record("outside", ControlEvent::TouchDragOutside);
    record("exit", ControlEvent::TouchDragExit);
    record("upInside", ControlEvent::TouchUpInside);
    record("upOutside", ControlEvent::TouchUpOutside);

    TouchDriver driver(window);
    int touch = driver.touchDown(Point{20, 20});
    EXPECT_TRUE(control->isHighlighted());
    driver.touchMove(touch, Point{25, 25});
    // Leaving the bounds fires TouchDragOutside and then TouchDragExit on the same move, and it
    // drops the highlight.
    driver.touchMove(touch, Point{200, 200});
    EXPECT_FALSE(control->isHighlighted());
    // Lifting the touch outside sends TouchUpOutside and no TouchUpInside.
    driver.touchUp(touch);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "inside", "outside", "exit", "upOutside"}));
}

}  // namespace
}  // namespace platform::ui
