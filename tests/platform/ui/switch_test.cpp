/*
 * Tests the Switch control. It checks that the switch sizes itself, and that user taps flip it and
 * send ValueChanged while setOn from code and taps while disabled do not. It also checks that its
 * drawing shows the state through the first fill colour and the side the knob is on.
 */
#include "platform/ui/switch.h"

#include <gtest/gtest.h>

#include "platform/graphics/draw_op.h"
#include "platform/graphics/graphics_context.h"

#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class SwitchTest : public kalvani::testing::MainThreadFixture {};

TEST_F(SwitchTest, TapTurnsItOverAndSendsValueChangedButCodeDoesNot) {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto toggle = std::make_shared<Switch>(Rect(10, 10, 200, 200));
    // The 200x200 size passed in is replaced by the switch's own 79x27, while the origin is kept.
    EXPECT_EQ(toggle->frame(), Rect(10, 10, 79, 27));  // its own size
    window->addSubview(toggle);
    std::vector<bool> values;
    toggle->addAction(
        [&](Control& sender) { values.push_back(static_cast<Switch&>(sender).isOn()); },
        ControlEvent::ValueChanged);

    // A change made from code must not fire the action, even with the second argument true, so
    // values stays empty.
    toggle->setOn(true, true);
    EXPECT_TRUE(values.empty());
    TouchDriver driver(window);
    driver.tap(*toggle);
    driver.tap(*toggle);
    EXPECT_EQ(values, (std::vector<bool>{false, true}));

    // Once disabled, the third tap neither flips the switch nor adds a value.
    toggle->setEnabled(false);
    driver.tap(*toggle);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(values.size(), 2u);
}

// The track's colour and the knob's end tell the state in a picture.
TEST_F(SwitchTest, DrawsItsStateAsTheTrackColourAndTheKnobsSide) {
    Switch toggle;
    for (const bool on : {true, false}) {
        toggle.setOn(on);
        graphics::GraphicsContext context(Switch::kSize);
        toggle.renderInContext(context);
        std::vector<Color> fills;
        float knobX = -1;
        for (const auto& op : context.operations()) {
            if (op.kind == graphics::DrawOp::Kind::SetFillColor) fills.push_back(op.color);
            // The knob's x is taken from the first MoveToPoint after the second fill colour is
            // set. Later points keep the first value, because knobX changes only while it is still
            // negative.
            if (op.kind == graphics::DrawOp::Kind::MoveToPoint && fills.size() == 2)
                knobX = knobX < 0 ? op.point.x : knobX;
        }
        ASSERT_EQ(fills.size(), 2u) << on;
        EXPECT_EQ(fills[0] == Switch::kOnColor, on);
        EXPECT_EQ(fills[1], Color::white());
        // The knob must start right of the midpoint when on and left of it when off.
        EXPECT_EQ(knobX > Switch::kSize.width / 2, on);
    }
}

}  // namespace
}  // namespace platform::ui
