#include "platform/ui/popover_controller.h"

#include <gtest/gtest.h>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/layer.h"

#include "platform/foundation/exception.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/touch_driver.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;
using testing::Recording;
using Strings = std::vector<std::string>;

// A content screen whose popover height is fixed, its width that of its view.
class Sections : public Recording<ViewController> {
  public:
    using Recording<ViewController>::Recording;
    Size contentSizeForViewInPopover() override { return Size{view()->bounds().width(), 374}; }
};

// Records the popover's questions and news.
class PopoverDelegate : public PopoverControllerDelegate {
  public:
    bool popoverControllerShouldDismissPopover(PopoverController&) override {
        ++asked;
        return allow;
    }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
    bool allow = true;
    int asked = 0;
    int dismissed = 0;
};

class PopoverControllerTest : public ControllerTest {
  protected:
    void SetUp() override {
        ControllerTest::SetUp();
        window = std::make_shared<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        root = controller("R");
        window->setRootViewController(root);
        // A button near the bottom of the screen.
        button = std::make_shared<View>(Rect(600, 950, 100, 40));
        root->view()->addSubview(button);
        content = std::make_shared<Sections>("S", log);
        content->view()->setFrame(Rect(0, 0, 320, 500));
        delegate = std::make_shared<PopoverDelegate>();
        popover = std::make_shared<PopoverController>(content);
        popover->setDelegate(delegate);
        log->take();
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<testing::RecordingController> root;
    ViewPtr button;
    std::shared_ptr<Sections> content;
    std::shared_ptr<PopoverDelegate> delegate;
    PopoverControllerPtr popover;
};

TEST_F(PopoverControllerTest, PresentedAboveTheRectWithTheContentsSize) {
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    true);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirection::Down);
    EXPECT_EQ(popover->popoverContentSize(), (Size{320, 374}));
    // The button is at (600, 970) in the window: above it by the arrow (12) and the frame (8),
    // centred on it but kept 10 points inside the window with its frame.
    EXPECT_EQ(popover->anchorRect(), Rect(600, 970, 100, 40));
    EXPECT_EQ(popover->popoverView()->frame(), Rect(430, 576, 320, 374));
    EXPECT_EQ(content->view()->superview(), popover->popoverView());
    EXPECT_EQ(content->view()->frame(), Rect(0, 0, 320, 374));
    EXPECT_EQ(window->subviews().back(), popover->popoverView());
    EXPECT_EQ(PopoverController::visiblePopovers(), std::vector<PopoverControllerPtr>{popover});

    EXPECT_EQ(log->take(), (Strings{"S.willAppear(1)"}));
    advance(kModalTransitionDuration);
    EXPECT_EQ(log->take(), (Strings{"S.didAppear(1)"}));
}

TEST_F(PopoverControllerTest, ThePanelDrawsItsFrameAndTheArrowAtTheAnchor) {
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    false);
    const auto& panel = popover->popoverView();
    EXPECT_EQ(panel->layer()->borderWidth(), 1);
    auto context = std::make_shared<graphics::GraphicsContext>(Size{768, 1024});
    {
        graphics::GraphicsContext::Scope scope(context);
        panel->drawRect(panel->bounds());
    }
    // First the frame: 8 points round the content with round corners, in the frame's colour.
    const auto& ops = context->operations();
    ASSERT_GE(ops.size(), 8u);
    EXPECT_EQ(ops[0].kind, graphics::DrawOp::Kind::SetFillColor);
    EXPECT_LT(ops[0].color.r, 0.3f);
    EXPECT_EQ(ops[2],
              graphics::DrawOp::addPath(graphics::Path::roundedRect(Rect(-8, -8, 336, 390), 8)));
    EXPECT_EQ(ops[3].kind, graphics::DrawOp::Kind::FillPath);
    // Then the arrow, from the frame's bottom edge (382 in the panel) down to the top of the
    // button (970 in the window), at the button's middle (x 650 in the window, 220 in the
    // panel).
    EXPECT_EQ(ops[5], graphics::DrawOp::moveToPoint(207, 382));
    EXPECT_EQ(ops[6], graphics::DrawOp::addLineToPoint(220, 394));
    EXPECT_EQ(ops[7], graphics::DrawOp::addLineToPoint(233, 382));
    EXPECT_FLOAT_EQ(panel->frame().minY() + 394, 970);
}

TEST_F(PopoverControllerTest, ArrowGoesWhereThePanelFits) {
    struct Case {
        Rect anchor;
        unsigned allowed;
        unsigned expected;
        Rect frame;
    };
    const Case cases[] = {
        // Room above: arrow down (the content 20 points off the rectangle: arrow and frame).
        {Rect(300, 900, 100, 40), PopoverArrowDirection::Any, PopoverArrowDirection::Down,
         Rect(190, 506, 320, 374)},
        // No room above: arrow up, below the rectangle.
        {Rect(300, 100, 100, 40), PopoverArrowDirection::Any, PopoverArrowDirection::Up,
         Rect(190, 160, 320, 374)},
        // Only down allowed, and no room: still down, its frame kept 10 points inside the
        // window.
        {Rect(300, 100, 100, 40), PopoverArrowDirection::Down, PopoverArrowDirection::Down,
         Rect(190, 18, 320, 374)},
        // Left or right only: beside the rectangle.
        {Rect(400, 500, 40, 40), PopoverArrowDirection::Right, PopoverArrowDirection::Right,
         Rect(60, 333, 320, 374)},
        {Rect(300, 500, 40, 40), PopoverArrowDirection::Left, PopoverArrowDirection::Left,
         Rect(360, 333, 320, 374)},
        // An anchor near the left edge: the frame stays 10 points off it, not flush.
        {Rect(10, 950, 120, 40), PopoverArrowDirection::Down, PopoverArrowDirection::Down,
         Rect(18, 556, 320, 374)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        popover->presentPopoverFromRect(c.anchor, window, c.allowed, false);
        EXPECT_EQ(popover->popoverArrowDirection(), c.expected);
        EXPECT_EQ(popover->popoverView()->frame(), c.frame);
        popover->dismissPopoverAnimated(false);
    }
}

TEST_F(PopoverControllerTest, TapOutsideAsksTheDelegateThenDismissesAndTellsIt) {
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    false);
    log->take();
    TouchDriver driver(window);

    // A tap inside the panel is the content's.
    driver.tap(Point{500, 700});
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->asked, 0);

    delegate->allow = false;
    driver.tap(Point{100, 100});
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_EQ(delegate->dismissed, 0);

    delegate->allow = true;
    driver.tap(Point{100, 100});
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->dismissed, 1);
    EXPECT_TRUE(popover->dismissedAnimated());
    EXPECT_EQ(popover->popoverView(), nullptr);
    EXPECT_EQ(content->view()->superview(), nullptr);
    EXPECT_TRUE(PopoverController::visiblePopovers().empty());
    EXPECT_EQ(log->take(), Strings{"S.willDisappear(1)"});
    advance(kModalTransitionDuration);
    EXPECT_EQ(log->take(), Strings{"S.didDisappear(1)"});

    // The view under the former popover gets taps again.
    EXPECT_EQ(driver.tap(Point{100, 100}), root->view());
}

TEST_F(PopoverControllerTest, DismissingInCodeDoesNotTellTheDelegate) {
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    false);
    popover->dismissPopoverAnimated(false);
    popover->dismissPopoverAnimated(false);  // not visible: nothing
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->asked, 0);
    EXPECT_EQ(delegate->dismissed, 0);
    EXPECT_EQ(log->take(), (Strings{"S.willAppear(0)", "S.didAppear(0)", "S.willDisappear(0)",
                                    "S.didDisappear(0)"}));

    // The hook for tests behaves as the tap.
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    false);
    popover->tapOutside();
    EXPECT_EQ(delegate->dismissed, 1);
}

TEST_F(PopoverControllerTest, PresentedFromABarButtonItemPointsAtItsView) {
    auto custom = std::make_shared<View>(Rect(700, 980, 44, 30));
    root->view()->addSubview(custom);
    auto item = std::make_shared<BarButtonItem>(custom);
    popover->presentPopoverFromBarButtonItem(item, PopoverArrowDirection::Any, false);
    EXPECT_EQ(popover->anchorView(), custom);
    EXPECT_EQ(popover->anchorRect(), Rect(700, 1000, 44, 30));
}

TEST_F(PopoverControllerTest, ViewOutsideAWindowIsAClearError) {
    auto loose = std::make_shared<View>(Rect(0, 0, 10, 10));
    EXPECT_THROW(
        popover->presentPopoverFromRect(loose->bounds(), loose, PopoverArrowDirection::Any, false),
        Exception);
    EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(PopoverControllerTest, DroppingTheLastReferenceTakesThePanelDown) {
    popover->presentPopoverFromRect(button->frame(), root->view(), PopoverArrowDirection::Down,
                                    false);
    std::weak_ptr<View> panel = popover->popoverView();
    popover.reset();
    EXPECT_TRUE(PopoverController::visiblePopovers().empty());
    auto still = panel.lock();
    EXPECT_TRUE(!still || still->superview() == nullptr);
}

}  // namespace
}  // namespace platform::ui
