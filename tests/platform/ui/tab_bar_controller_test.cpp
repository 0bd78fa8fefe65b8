/*
 * Tests TabBarController through recording controllers that append their lifecycle and rotation
 * calls to a shared log, which each test drains with take() before the step it checks. It covers
 * the order of appearance calls on first show and on tab switches, and delegate questions asked
 * only for user taps. It also covers how a pushed controller that hides the bottom bar moves the
 * tab bar, subview order, rotation handed to the selected tab, and replacing the tab list.
 */
#include "platform/ui/tab_bar_controller.h"

#include <gtest/gtest.h>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/touch_driver.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::ControllerTest;
using testing::Recording;
using testing::RecordingController;
using Strings = std::vector<std::string>;

class TabBarControllerTest : public ControllerTest {
  protected:
    // A tab controller as the window's root with the given tabs.
    std::shared_ptr<Recording<TabBarController>> showTabs(std::vector<ViewControllerPtr> tabs) {
        window = makeWindow();
        auto tabsController = std::make_shared<Recording<TabBarController>>("T", log);
        tabsController->setViewControllers(std::move(tabs), false);
        window->setRootViewController(tabsController);
        // Dropping the setup calls means later take() calls return only what the test's own steps
        // cause.
        log->take();
        return tabsController;
    }

    std::shared_ptr<Window> window;
};

TEST_F(TabBarControllerTest, SelectedTabAppearsWithTheContainerAndTabSwitchesSwapAppearance) {
    auto a = controller("A");
    auto b = controller("B");
    // Built directly rather than through showTabs, so the calls made when the container first
    // appears stay in the log.
    auto tabs = std::make_shared<Recording<TabBarController>>("T", log);
    tabs->setViewControllers({a, b}, false);
    // Setting the tabs selects the first one even before the controller is shown.
    EXPECT_EQ(tabs->selectedIndex(), 0);
    window = makeWindow();
    window->setRootViewController(tabs);
    // The container's willAppear comes before the selected tab loads its view, and the didAppear
    // calls follow in the same parent-then-child order.
    EXPECT_EQ(log->take(), (Strings{"T.viewDidLoad", "T.willAppear(0)", "A.viewDidLoad",
                                    "A.willAppear(0)", "T.didAppear(0)", "A.didAppear(0)"}));

    tabs->setSelectedIndex(1);
    // The incoming tab loads first. Then both will-calls come before both did-calls, each pair
    // with the outgoing tab first.
    EXPECT_EQ(log->take(), (Strings{"B.viewDidLoad", "A.willDisappear(0)", "B.willAppear(0)",
                                    "A.didDisappear(0)", "B.didAppear(0)"}));
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());
    // Only the selected tab's view sits in the content view, and A's view has been removed.
    EXPECT_EQ(tabs->contentView()->subviews(), std::vector<ViewPtr>{b->view()});

    tabs->setSelectedIndex(1);  // already selected
    tabs->setSelectedIndex(5);  // no such tab
    tabs->setSelectedIndex(-1);
    // None of the three calls above logs anything: reselecting the current tab and indices 5 and
    // -1 are ignored, and the selection stays at 1.
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(tabs->selectedIndex(), 1);
    // A tab that is not selected still reports its tab controller.
    EXPECT_EQ(a->tabBarController(), tabs);
}

TEST_F(TabBarControllerTest, TabSwitchReachesTheTopOfEachTabsNavigationStack) {
    auto a = controller("A");
    auto b = controller("B");
    auto tabs = showTabs({NavigationController::withRootViewController(controller("A0")),
                          NavigationController::withRootViewController(b)});
    // The first tab's navigation controller is taken back from the list so that A can be pushed
    // above its root A0.
    auto first = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[0]);
    first->pushViewController(a, false);
    // Discards the push's own calls so that only the tab switch is checked.
    log->take();

    // The tab's top controller loads its view when its navigation controller appears.
    tabs->setSelectedIndex(1);
    // A, the top of the first stack, disappears rather than A0, and B, the root of the second
    // stack, loads and appears. Only Recording controllers write to the log, so the navigation
    // controllers do not show up in it.
    EXPECT_EQ(log->take(), (Strings{"A.willDisappear(0)", "B.viewDidLoad", "B.willAppear(0)",
                                    "A.didDisappear(0)", "B.didAppear(0)"}));
    // B sits under its navigation controller yet still reports the tab controller.
    EXPECT_EQ(b->tabBarController(), tabs);
}

// Answers the tab controller's questions about the user's taps and records them.
class TabDelegate : public TabBarControllerDelegate {
  public:
    // Records each controller it is asked about and answers with allow, so a test can refuse a
    // selection.
    bool tabBarControllerShouldSelectViewController(TabBarController&,
                                                    ViewController& controller) override {
        asked.push_back(&controller);
        return allow;
    }
    void tabBarControllerDidSelectViewController(TabBarController&,
                                                 ViewController& controller) override {
        told.push_back(&controller);
    }
    // asked and told hold raw pointers, compared in the tests against the shared controllers'
    // get().
    bool allow = true;
    std::vector<ViewController*> asked;
    std::vector<ViewController*> told;
};

TEST_F(TabBarControllerTest, TapsOnTheTabBarAskTheDelegateButProgrammaticSelectionDoesNot) {
    auto a = controller("A");
    auto b = controller("B");
    auto tabs = showTabs({a, b});
    auto delegate = std::make_shared<TabDelegate>();
    tabs->setDelegate(delegate);

    delegate->allow = false;
    TouchDriver driver(window);
    // The second item's frame is converted out of the tab bar's coordinates with a null target
    // view, so that the driver can tap its centre.
    const Rect second = tabs->tabBar()->convertRectToView(tabs->tabBar()->itemFrame(1), nullptr);
    driver.tap(Point{second.midX(), second.midY()});
    EXPECT_EQ(tabs->selectedIndex(), 0);
    // A refused tap is asked about, but it neither changes the selection nor reaches the
    // did-select callback.
    EXPECT_EQ(delegate->asked, std::vector<ViewController*>{b.get()});
    EXPECT_TRUE(delegate->told.empty());

    delegate->allow = true;
    driver.tap(Point{second.midX(), second.midY()});
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(delegate->told, std::vector<ViewController*>{b.get()});

    // Selecting from code does not involve the delegate, so both counts stay as they were after
    // the two taps.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(delegate->asked.size(), 2u);
    EXPECT_EQ(delegate->told.size(), 1u);
}

TEST_F(TabBarControllerTest, PushedControllerThatHidesTheBottomBarMovesTheTabBarOffToTheLeft) {
    auto list = controller("List");
    auto navigation = NavigationController::withRootViewController(list);
    auto other = NavigationController::withRootViewController(controller("Other"));
    auto tabs = showTabs({navigation, other});
    const TabBarPtr& bar = tabs->tabBar();
    // The bar takes the bottom 49 points and the tab's view the 411 above it, since 411 + 49 =
    // 460.
    EXPECT_EQ(bar->frame(), Rect(0, 411, 320, 49));
    EXPECT_EQ(navigation->view()->frame(), Rect(0, 0, 320, 411));

    auto slider = controller("Slider");
    slider->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(slider, true);
    // At once, before the push animation ends.
    EXPECT_TRUE(tabs->isBottomBarHidden());
    // Hiding slides the bar one full width to the left, to x -320, instead of moving it down. The
    // tab's view grows by the bar's 49 points, to 460.
    EXPECT_EQ(bar->frame(), Rect(-320, 411, 320, 49));
    EXPECT_EQ(navigation->view()->frame(), Rect(0, 0, 320, 460));

    // A controller pushed above it keeps the bar hidden.
    navigation->pushViewController(controller("Page"), false);
    EXPECT_EQ(bar->frame().origin.x, -320);

    // Popping back to the root, which does not hide the bar, puts it back by the time the call
    // returns, even with animation.
    navigation->popToRootViewControllerAnimated(true);
    EXPECT_FALSE(tabs->isBottomBarHidden());
    EXPECT_EQ(bar->frame(), Rect(0, 411, 320, 49));

    // A stack of another tab does not move the bar while that tab is not selected.
    auto hiding = controller("Hiding");
    hiding->setHidesBottomBarWhenPushed(true);
    other->pushViewController(hiding, false);
    // Pushing a hiding controller onto the unselected tab leaves the bar in place. The bar moves
    // only once that tab is selected.
    EXPECT_EQ(bar->frame().origin.x, 0);
    tabs->setSelectedIndex(1);
    EXPECT_EQ(bar->frame().origin.x, -320);
}

TEST_F(TabBarControllerTest, ViewAddedByTheProjectSitsAboveTheTabBar) {
    auto tabs = showTabs({controller("A")});
    // A view with the bar's frame added after setup must come later in subviews than the tab bar,
    // so it is drawn over it.
    auto ownBar = std::make_shared<View>(tabs->tabBar()->frame());
    tabs->view()->addSubview(ownBar);
    const auto& subviews = tabs->view()->subviews();
    auto barPlace = std::find(subviews.begin(), subviews.end(), tabs->tabBar());
    auto ownPlace = std::find(subviews.begin(), subviews.end(), ownBar);
    ASSERT_NE(barPlace, subviews.end());
    EXPECT_GT(ownPlace, barPlace);
}

TEST_F(TabBarControllerTest, RotationIsDecidedByAndPassedToTheSelectedTab) {
    auto a = controller("A");
    auto b = controller("B");
    // Only B accepts LandscapeRight; with B selected the rotation is allowed, because B is the one
    // consulted.
    b->setSupported({InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight});
    auto tabs = showTabs({a, b});
    tabs->setSelectedIndex(1);
    log->take();

    EXPECT_TRUE(rotateInterface(*window, InterfaceOrientation::LandscapeRight));
    // The container is asked and told first, and each question and notice goes to B right after
    // it; A is never consulted.
    EXPECT_EQ(log->take(),
              (Strings{"T.shouldAutorotate(3)", "B.shouldAutorotate(3)", "T.willRotate(3) bar=1",
                       "B.willRotate(3) bar=1", "T.didRotate(1) bar=3", "B.didRotate(1) bar=3"}));
    // In landscape the 480-wide bar sits at y 251, so 251 + 49 = 300, and B's view takes the 251
    // points above it.
    EXPECT_EQ(tabs->tabBar()->frame(), Rect(0, 251, 480, 49));
    EXPECT_EQ(b->view()->frame(), Rect(0, 0, 480, 251));
}

TEST_F(TabBarControllerTest, ReplacingTheTabsKeepsTheSelectedControllerWhenItStays) {
    auto a = controller("A");
    auto b = controller("B");
    auto c = controller("C");
    auto tabs = showTabs({a, b});
    tabs->setSelectedIndex(1);
    log->take();

    // B keeps index 1, so there are no appearance calls, and the dropped A no longer reports a tab
    // controller.
    tabs->setViewControllers({c, b}, false);
    EXPECT_EQ(tabs->selectedViewController(), b);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_EQ(a->tabBarController(), nullptr);

    // Once B is gone the selection falls to index 0, and C loads and appears in the same order as
    // for a tab switch.
    tabs->setViewControllers({c}, false);
    EXPECT_EQ(tabs->selectedIndex(), 0);
    EXPECT_EQ(log->take(), (Strings{"C.viewDidLoad", "B.willDisappear(0)", "C.willAppear(0)",
                                    "B.didDisappear(0)", "C.didAppear(0)"}));
    // An empty list leaves kNoSelection and no selected controller.
    tabs->setViewControllers({}, false);
    EXPECT_EQ(tabs->selectedIndex(), TabBarController::kNoSelection);
    EXPECT_EQ(tabs->selectedViewController(), nullptr);
}

}  // namespace
}  // namespace platform::ui
