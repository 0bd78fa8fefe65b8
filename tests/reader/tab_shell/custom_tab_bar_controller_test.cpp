/*
 * Checks the custom tab bar controller that the launched app puts at its root. The four custom
 * buttons choose tabs and show the selected one. A second tap pops the tab to its root, or scrolls
 * its root to the top, or does nothing. The custom bar stays laid over the invisible system bar
 * through rotations. SetUp launches the app through ScreenFixture, and tab(i) reads the i-th tab
 * as a navigation controller.
 */
#include "reader/tab_shell/custom_tab_bar_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/news_list/top_news_view_controller.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

// A root screen that counts the second taps it is asked to scroll for.
class ScrollingScreen : public CustomViewController, public ScrollsToTop {
  public:
    void scrollToTop() override { ++scrolls; }
    int scrolls = 0;
};

class CustomTabBarControllerTest : public testing::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        launch();
        // A fatal failure here, when the root is not a CustomTabBarController, keeps the test body
        // from running.
        tabs_ = std::dynamic_pointer_cast<CustomTabBarController>(window().rootViewController());
        ASSERT_TRUE(tabs_);
    }
    std::shared_ptr<platform::ui::NavigationController> tab(int index) {
        // at throws for an index past the tabs, and the cast gives null for a tab that is not a
        // navigation controller.
        return std::dynamic_pointer_cast<platform::ui::NavigationController>(
            tabs_->viewControllers().at(static_cast<std::size_t>(index)));
    }
    void tapButton(const std::shared_ptr<platform::ui::Button>& button) {
        touch().tap(*button);
        // Waits until the tap's effects have run before the test checks them.
        waitIdle();
    }
    // The custom bar lies exactly over the (invisible) system bar.
    void expectOverTheSystemBar() {
        const auto& bar = *tabs_->customTabBar();
        const auto& system = *tabs_->tabBar();
        // The system bar is hidden by alpha 0 rather than removed, and the custom bar matches its
        // left edge, top and width.
        EXPECT_EQ(system.alpha(), 0);
        EXPECT_EQ(utils::left(bar), utils::left(system));
        EXPECT_EQ(utils::top(bar), utils::top(system));
        EXPECT_EQ(utils::width(bar), utils::width(system));
        EXPECT_EQ(bar.alpha(), 1);
    }

    std::shared_ptr<CustomTabBarController> tabs_;
};

TEST_F(CustomTabBarControllerTest, TheButtonsSwitchTabsAndMirrorTheSelectedTab) {
    expectOverTheSystemBar();
    const auto& bar = *tabs_->customTabBar();
    const std::shared_ptr<platform::ui::Button> buttons[] = {bar.buttonNews, bar.buttonFavorite,
                                                             bar.buttonLive, bar.buttonMain};
    // Button order is not tab order: News, Favorite, Live and Main select tabs 1, 2, 3 and 0.
    const int indices[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        tapButton(buttons[i]);
        EXPECT_EQ(tabs_->selectedIndex(), indices[i]);
        EXPECT_TRUE(buttons[i]->isSelected());
    }
    // A switch made in code shows on the bar too.
    tabs_->setSelectedIndex(2);
    EXPECT_TRUE(bar.buttonFavorite->isSelected());
    EXPECT_FALSE(bar.buttonMain->isSelected());
    // The screen dump shows that button's title marked as selected.
    EXPECT_NE(screenText().find("] Избранное (selected)   ["), std::string::npos) << screenText();
}

TEST_F(CustomTabBarControllerTest, ASecondTapReturnsToTheRootWithAnimation) {
    tab(0)->pushViewController(std::make_shared<CustomViewController>(), false);
    tab(0)->pushViewController(std::make_shared<CustomViewController>(), false);
    waitIdle();
    // Main's tab is already selected, so this is a second tap, and with two screens pushed it pops
    // back to the root.
    tapButton(tabs_->customTabBar()->buttonMain);
    EXPECT_EQ(tab(0)->viewControllers().size(), 1u);
    // The pop animates, and waiting again lets the bar settle before the test checks that it still
    // covers the system bar.
    waitIdle();
    expectOverTheSystemBar();
}

TEST_F(CustomTabBarControllerTest, ASecondTapOnTheTopListScrollsItToTheTop) {
    auto top = std::dynamic_pointer_cast<TopNewsViewController>(tab(0)->topViewController());
    ASSERT_TRUE(top);
    // With the list scrolled 400 points down, a second tap on Main brings the offset back to 0 and
    // keeps tab 0 selected.
    top->tableView()->setContentOffset({0, 400});
    tapButton(tabs_->customTabBar()->buttonMain);
    EXPECT_EQ(top->tableView()->contentOffset().y, 0);
    EXPECT_EQ(tabs_->selectedIndex(), 0);
}

TEST_F(CustomTabBarControllerTest, ASecondTapOnARootThatScrollsAsksItAndOthersDoNothing) {
    auto scrolling = std::make_shared<ScrollingScreen>();
    tab(3)->setViewControllers({scrolling}, /*animated=*/false);
    tapButton(tabs_->customTabBar()->buttonLive);
    // The first tap selects tab 3. The second is a second tap, which asks the ScrollsToTop root to
    // scroll once.
    tapButton(tabs_->customTabBar()->buttonLive);
    EXPECT_EQ(scrolling->scrolls, 1);

    tab(3)->setViewControllers({std::make_shared<CustomViewController>()}, false);
    tapButton(tabs_->customTabBar()->buttonLive);
    // A root that does not scroll gets nothing, and with nothing pushed the stack stays at one
    // screen.
    EXPECT_EQ(tab(3)->viewControllers().size(), 1u);
}

TEST_F(CustomTabBarControllerTest, AfterARotationTheBarLiesOverTheSystemBarAgain) {
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::LandscapeLeft));
    waitIdle();
    expectOverTheSystemBar();
    // In landscape the bar is 480 wide and each button 116, matching the bar's own layout test.
    EXPECT_EQ(utils::width(*tabs_->customTabBar()), 480);
    EXPECT_EQ(utils::width(*tabs_->customTabBar()->buttonMain), 116);
    ASSERT_TRUE(platform::ui::rotateInterface(window(), InterfaceOrientation::Portrait));
    waitIdle();
    expectOverTheSystemBar();
    // 237 is the fourth slot's left edge at width 320: 6 + 3 × (76 + 1).
    EXPECT_EQ(utils::left(*tabs_->customTabBar()->buttonLive), 237);
}

}  // namespace
}  // namespace kalvani
