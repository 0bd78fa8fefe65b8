/*
 * Tests CustomNavigationController inside the launched app's top tab: its custom bar, its link to
 * the custom tab bar controller, back buttons on pushed screens, the tab bar following screens
 * that hide the bottom bar, and rebuilding the bar when the whole stack is replaced. SetUp takes
 * the root tab controller from the window and the selected tab's navigation controller from it.
 * Pushed screens are plain CustomViewControllers with one title; animated steps are finished with
 * waitIdle before the rendered screen text is checked.
 */
#include "reader/chrome/custom_navigation_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/tab_bar.h"
#include "reader/chrome/custom_navigation_bar.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

// The top-news tab of the phone, with screens pushed onto it.
class CustomNavigationControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        launch();
        // Both casts yield null if the window's root is not the custom tab controller or the
        // selected tab is not a custom navigation controller; the first test asserts this.
        tabs_ = std::dynamic_pointer_cast<CustomTabBarController>(window().rootViewController());
        navigation_ =
            std::dynamic_pointer_cast<CustomNavigationController>(tabs_->selectedViewController());
    }
    std::shared_ptr<platform::ui::Button> backButtonOf(platform::ui::ViewController& screen) {
        const auto& left = screen.navigationItem()->leftBarButtonItem();
        // Null when the screen has no left item or its custom view is not a Button.
        return left ? std::dynamic_pointer_cast<platform::ui::Button>(left->customView()) : nullptr;
    }
    // Every pushed screen carries the same title, so the screen text can be matched without
    // knowing which screen is shown.
    static std::shared_ptr<CustomViewController> screen(bool hidesBottomBar) {
        auto controller = std::make_shared<CustomViewController>();
        controller->setTitle(std::string("Экран"));
        controller->setHidesBottomBarWhenPushed(hidesBottomBar);
        return controller;
    }

    std::shared_ptr<CustomTabBarController> tabs_;
    std::shared_ptr<CustomNavigationController> navigation_;
};

TEST_F(CustomNavigationControllerTest, IsLoadedWithTheCustomBarAroundItsRoot) {
    ASSERT_TRUE(navigation_);
    EXPECT_TRUE(navigation_->customNavigationBar());
    EXPECT_EQ(navigation_->customTabBarController(), tabs_);
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    // The root of the stack gets no back button.
    EXPECT_FALSE(backButtonOf(*navigation_->viewControllers().front()));
}

TEST_F(CustomNavigationControllerTest, APushShowsBackWhichPopsOneScreen) {
    auto pushed = screen(/*hidesBottomBar=*/false);
    navigation_->pushViewController(pushed, /*animated=*/true);
    waitIdle();
    auto back = backButtonOf(*pushed);
    ASSERT_TRUE(back);
    // After the animation the rendered bar shows the back button, numbered as a tappable target,
    // followed by the title.
    EXPECT_NE(screenText().find("[1] Назад   Экран"), std::string::npos) << screenText();
    // Taps the rendered button rather than calling back, so the whole tap path is covered.
    touch().tap(*back);
    waitIdle();
    EXPECT_EQ(navigation_->viewControllers().size(), 1u);
    // The root of this system has no left button of its own.
    EXPECT_FALSE(navigation_->viewControllers().front()->navigationItem()->leftBarButtonItem());
}

TEST_F(CustomNavigationControllerTest, TheCustomTabBarFollowsAScreenThatHidesTheBottomBar) {
    const auto& bar = tabs_->customTabBar();
    const auto placed = bar->frame();
    navigation_->pushViewController(screen(/*hidesBottomBar=*/true), /*animated=*/true);
    // The tab bar is moved fully off to the left and made transparent as soon as the push starts,
    // before the animation has run.
    EXPECT_EQ(utils::right(*bar), 0);
    EXPECT_EQ(bar->alpha(), 0);
    waitIdle();
    // Once idle, the tab bar no longer appears in the screen text.
    EXPECT_EQ(screenText().find("── tab bar"), std::string::npos) << screenText();

    // Popping puts back the exact frame and opacity from before the push.
    navigation_->popViewControllerAnimated(/*animated=*/true);
    EXPECT_EQ(bar->frame(), placed);
    EXPECT_EQ(bar->alpha(), 1);
    waitIdle();
    EXPECT_NE(screenText().find("── tab bar"), std::string::npos);
}

TEST_F(CustomNavigationControllerTest, ReplacingTheStackRebuildsTheBarForItsLastScreen) {
    auto first = screen(false);
    auto second = screen(false);
    // Replacing the stack without animation still gives the last screen a back button and the
    // bar's current title label.
    navigation_->setViewControllers({first, second}, /*animated=*/false);
    EXPECT_TRUE(backButtonOf(*second));
    EXPECT_EQ(second->navigationItem()->titleView(),
              navigation_->customNavigationBar()->customTitle());
}

}  // namespace
}  // namespace kalvani
