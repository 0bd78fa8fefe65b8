/*
 * Tests BasePopupView through a subclass that supplies the panel's geometry and counts show and
 * close notifications. The fixture builds a 320×480 window with a host view below a 20-point strip
 * and a small extra view after it. It also builds a popup with a full-size background and a body
 * starting at 400. show() must attach the popup to the host, size it to the host's bounds and, on
 * the next layout, open the panel at the origin for the current orientation. Taps or finished pans
 * on the background close it, shrinking the body at once and removing the popup after
 * kSlideDuration.
 */
#include "community/popups/base_popup_view.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/touch_driver.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::View;

// A popup whose open panel lies at 300 (portrait) or 100 (landscape), 60 points high.
class TestPopup : public BasePopupView {
  public:
    float bodyViewLandscapeOriginY() const override { return 100; }
    float bodyViewPortraitOriginY() const override { return 300; }
    float bodyViewHeight() const override { return 60; }
    void onShow() override { ++shown; }
    void onClose() override { ++closed; }
    int shown = 0;
    int closed = 0;
};

class BasePopupViewTest : public testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        window = std::make_shared<platform::ui::Window>(Rect(0, 0, 320, 480));
        window->makeKeyAndVisible();
        host = std::make_shared<View>(Rect(0, 20, 320, 460));
        window->addSubview(host);
        // Added after the host, so the test sees show() choose the host rather than the window's
        // last subview.
        window->addSubview(std::make_shared<View>(Rect(0, 0, 10, 10)));  // not the host
        popup = std::make_shared<TestPopup>();
        popup->setFrame(Rect(0, 0, 320, 460));
        popup->setBackgroundView(std::make_shared<View>(Rect(0, 0, 320, 460)));
        popup->setBodyView(std::make_shared<View>(Rect(0, 400, 320, 60)));
        popup->addSubview(popup->backgroundView());
        popup->addSubview(popup->bodyView());
        // Called by hand because the popup is built in code rather than loaded from a nib.
        popup->awakeFromNib();
        touch = std::make_unique<platform::ui::TouchDriver>(window);
    }

    // Forces a layout pass so the body frame reflects the current orientation.
    void layout() {
        popup->setNeedsLayout();
        popup->layoutIfNeeded();
    }

    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<View> host;
    std::shared_ptr<TestPopup> popup;
    std::unique_ptr<platform::ui::TouchDriver> touch;
};

TEST(BasePopupViewAbstractTest, TheBaseRaisesForEveryOperationASubclassOwes) {
    BasePopupView base;
    // The reasons expected for onShow and onClose are "showNotification" and "closeNotification",
    // not the method names.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"bodyViewLandscapeOriginY", [&] { base.bodyViewLandscapeOriginY(); }},
        {"bodyViewPortraitOriginY", [&] { base.bodyViewPortraitOriginY(); }},
        {"bodyViewHeight", [&] { base.bodyViewHeight(); }},
        {"showNotification", [&] { base.onShow(); }},
        {"closeNotification", [&] { base.onClose(); }},
    };
    for (const auto& [reason, call] : operations) {
        // Every call must throw platform::Exception; a call that returns is recorded as a failure,
        // and the loop goes on to the next.
        try {
            call();
            ADD_FAILURE() << reason << " did not raise";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.name(), "abstract method");
            EXPECT_EQ(e.reason(), reason);
        }
    }
}

TEST_F(BasePopupViewTest, ShowPutsThePopupOverTheRootScreenAndOpensThePanel) {
    popup->show();
    EXPECT_EQ(popup->superview(), host);
    EXPECT_EQ(popup->frame(), host->bounds());
    EXPECT_EQ(popup->shown, 1);
    layout();
    // The body sits at the portrait origin 300 within the popup; in window coordinates the host's
    // 20-point offset puts it at y 320.
    EXPECT_EQ(popup->bodyView()->frame(), Rect(0, 300, 320, 60));
    // The body's rectangle in the window, 4 points less high.
    EXPECT_EQ(popup->bodyRectInView(nullptr), Rect(0, 320, 320, 56));

    // Turned to landscape, the next layout pass moves the panel.
    platform::ui::Application::shared().setStatusBarOrientation(4);
    // The forced layout places the body at the landscape origin, 100.
    layout();
    EXPECT_EQ(popup->bodyView()->frame(), Rect(0, 100, 320, 60));
}

TEST_F(BasePopupViewTest, ATapOnTheBackgroundClosesAndTheCloseAnimationRemovesThePopup) {
    popup->show();
    layout();
    // Window point 160,100 is host y 80, above the body's 300–360, so it hits the background.
    touch->tap(Point{160, 100});
    EXPECT_EQ(popup->closed, 1);
    // The body shrinks to zero height at once, but the popup stays attached until the slide has
    // run.
    EXPECT_EQ(utils::height(*popup->bodyView()), 0);
    EXPECT_TRUE(popup->superview());
    advance(BasePopupView::kSlideDuration);
    EXPECT_FALSE(popup->superview());

    // A tap on the panel closes nothing.
    popup->show();
    layout();
    // Window y 350 is popup y 330, inside the body's 300–360, so no close is reported.
    touch->tap(Point{160, 350});
    EXPECT_EQ(popup->closed, 1);
}

TEST_F(BasePopupViewTest, APanOnTheBackgroundClosesOnlyWhenItEnds) {
    popup->show();
    layout();
    // A pan that begins on the background and moves down and sideways reports nothing until the
    // finger lifts.
    const int finger = touch->touchDown(Point{160, 100});
    touch->touchMove(finger, Point{160, 140});
    touch->touchMove(finger, Point{170, 200});
    EXPECT_EQ(popup->closed, 0);
    touch->touchUp(finger);
    EXPECT_EQ(popup->closed, 1);
}

}  // namespace
}  // namespace kalvani
