/*
 * Tests the navigation controller's stack rules and how it passes appearance, rotation and layout
 * on to its children. Most tests use Recording controllers, which write each callback into a
 * shared log. showNavigation puts a navigation controller on a window and empties the log, so each
 * test checks only its own calls. Probe subclasses each override one step (disappearing, popping
 * or layout) to show that the controller calls the overridable method and copes with what the
 * override does. Animated transitions finish only when the test advances time by the transition
 * duration.
 */
#include "platform/ui/navigation_controller.h"

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_item.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::CallLog;
using testing::ControllerTest;
using testing::Recording;
using testing::RecordingController;
using Strings = std::vector<std::string>;
using Stack = std::vector<ViewControllerPtr>;

class NavigationControllerTest : public ControllerTest {
  protected:
    // A navigation controller as the window's root, with `a` on its stack.
    std::shared_ptr<Recording<NavigationController>> showNavigation(const ViewControllerPtr& a) {
        window = makeWindow();
        auto navigation = std::make_shared<Recording<NavigationController>>("N", log);
        navigation->setViewControllers({a}, false);
        window->setRootViewController(navigation);
        // take empties the log of the load and appearance calls made during setup.
        log->take();
        return navigation;
    }

    std::shared_ptr<Window> window;
};

TEST_F(NavigationControllerTest, StackOperationsAndTheBackFlag) {
    auto navigation = std::make_shared<NavigationController>();
    auto a = controller("A");
    auto b = controller("B");
    auto c = controller("C");
    EXPECT_EQ(navigation->topViewController(), nullptr);
    // An empty stack pops nothing and returns null rather than failing.
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);

    navigation->setViewControllers({a}, false);
    EXPECT_FALSE(navigation->navigationBar()->showsBackButton());
    EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);  // the root stays
    EXPECT_EQ(a->navigationController(), navigation);

    navigation->pushViewController(b, false);
    navigation->pushViewController(c, false);
    EXPECT_EQ(navigation->viewControllers(), (Stack{a, b, c}));
    EXPECT_EQ(navigation->topViewController(), c);
    EXPECT_TRUE(navigation->navigationBar()->showsBackButton());
    // With A, B and C on the stack, the back item is B's navigation item, one below the top, and
    // the bar holds one item per controller.
    EXPECT_EQ(navigation->navigationBar()->backItem(), b->navigationItem());
    EXPECT_EQ(navigation->navigationBar()->items().size(), 3u);

    EXPECT_EQ(navigation->popViewControllerAnimated(false), c);
    // The popped controller loses its navigation controller as soon as the unanimated pop ends.
    EXPECT_EQ(c->navigationController(), nullptr);
    // popToRoot returns only what it removed: here just B, since C was already popped.
    EXPECT_EQ(navigation->popToRootViewControllerAnimated(false), (Stack{b}));
    EXPECT_EQ(navigation->viewControllers(), (Stack{a}));
    EXPECT_FALSE(navigation->navigationBar()->showsBackButton());
    EXPECT_TRUE(navigation->popToRootViewControllerAnimated(false).empty());

    navigation->setViewControllers({a, b, c}, false);
    // Popping to A removes B and C and returns them bottom to top; a second call finds nothing
    // above A.
    EXPECT_EQ(navigation->popToViewController(a, false), (Stack{b, c}));
    EXPECT_TRUE(navigation->popToViewController(a, false).empty());
    // B is no longer on the stack, so asking to pop to it throws.
    EXPECT_THROW(navigation->popToViewController(b, false), Exception);

    navigation->pushViewController(nullptr, false);  // ignored
    EXPECT_EQ(navigation->viewControllers(), (Stack{a}));
    // These throws guard the stack rules: a controller may appear only once, and a navigation
    // controller cannot be pushed onto the stack.
    EXPECT_THROW(navigation->pushViewController(a, false), Exception);
    EXPECT_THROW(navigation->pushViewController(std::make_shared<NavigationController>(), false),
                 Exception);
    EXPECT_THROW(navigation->setViewControllers({a, a}, false), Exception);
}

TEST_F(NavigationControllerTest, ContainerAppearancePassesToTheTopController) {
    auto a = controller("A");
    auto navigation = std::make_shared<Recording<NavigationController>>("N", log);
    navigation->setViewControllers({controller("Z"), a}, false);
    auto shown = makeWindow();
    shown->setRootViewController(navigation);
    // Only the top controller is loaded and told; the container's own call comes first.
    EXPECT_EQ(log->take(), (Strings{"N.viewDidLoad", "N.willAppear(0)", "A.viewDidLoad",
                                    "A.willAppear(0)", "N.didAppear(0)", "A.didAppear(0)"}));
    EXPECT_EQ(a->view()->superview(), navigation->contentView());
    // 416 is the 460 points the top view gets with the bar hidden, less the 44-point bar.
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 416));
}

TEST_F(NavigationControllerTest, PushAndPopSendAppearanceCallsInOrder) {
    auto a = controller("A");
    auto navigation = showNavigation(a);
    auto b = controller("B");

    navigation->pushViewController(b, true);
    // An animated push loads B first and then sends both will-calls at once; the did-calls wait
    // for the transition.
    EXPECT_EQ(log->take(), (Strings{"B.viewDidLoad", "A.willDisappear(1)", "B.willAppear(1)"}));
    // Both views are in place during the transition; the old one leaves at its end.
    EXPECT_EQ(a->view()->superview(), navigation->contentView());
    // Advancing to just short of the duration shows no call yet, so the did-calls come at its end
    // and not before.
    advance(kNavigationTransitionDuration - 0.01);
    EXPECT_TRUE(log->calls.empty());
    advance(0.01);
    EXPECT_EQ(log->take(), (Strings{"A.didDisappear(1)", "B.didAppear(1)"}));
    EXPECT_EQ(a->view()->superview(), nullptr);
    EXPECT_EQ(navigation->contentView()->subviews().back(), b->view());

    EXPECT_EQ(navigation->popViewControllerAnimated(false), b);
    // An unanimated pop sends all four calls at once, with both will-calls before both did-calls
    // and the disappearing controller ahead of the appearing one.
    EXPECT_EQ(log->take(), (Strings{"B.willDisappear(0)", "A.willAppear(0)", "B.didDisappear(0)",
                                    "A.didAppear(0)"}));
    EXPECT_EQ(b->view()->superview(), nullptr);
}

// Notes, at viewWillDisappear, whether it still has its navigation controller and whether it is
// still on the stack.
class PoppedProbe : public ViewController {
  public:
    // Runs during the pop's will-disappear step, so it sees the state the controller has reached
    // by that point.
    void viewWillDisappear(bool) override {
        auto navigation = navigationController();
        hadNavigation = navigation != nullptr;
        if (navigation) {
            const auto& stack = navigation->viewControllers();
            wasOnStack = std::find(stack.begin(), stack.end(), shared_from_this()) != stack.end();
        }
    }
    bool hadNavigation = false;
    // Starts true, so a run where the probe never found its navigation controller also fails the
    // later EXPECT_FALSE.
    bool wasOnStack = true;
};

TEST_F(NavigationControllerTest,
       PoppedControllerKeepsItsNavigationControllerUntilTheTransitionEnds) {
    auto navigation = showNavigation(controller("A"));
    auto probe = std::make_shared<PoppedProbe>();
    navigation->pushViewController(probe, false);
    // The animated pop takes the probe off the stack before viewWillDisappear, yet the probe keeps
    // its navigation controller until the transition time has passed.
    navigation->popViewControllerAnimated(true);
    EXPECT_TRUE(probe->hadNavigation);
    EXPECT_FALSE(probe->wasOnStack);
    EXPECT_EQ(probe->navigationController(), navigation);
    advance(kNavigationTransitionDuration);
    EXPECT_EQ(probe->navigationController(), nullptr);
    EXPECT_EQ(probe->parentViewController(), nullptr);
}

TEST_F(NavigationControllerTest, NavigationControllerOffScreenSendsNoAppearanceCalls) {
    auto navigation = std::make_shared<NavigationController>();
    navigation->setViewControllers({controller("A")}, false);
    navigation->pushViewController(controller("B"), true);
    navigation->popViewControllerAnimated(true);
    // A navigation controller that is not on a window loads no views and sends no appearance
    // calls, even through an animated push and pop.
    EXPECT_TRUE(log->calls.empty());
    EXPECT_FALSE(navigation->isViewLoaded());
}

// Drops its view whenever it is about to disappear, so the next appearance loads it again.
class ViewDropper : public Recording<ViewController> {
  public:
    using Recording<ViewController>::Recording;
    void viewWillDisappear(bool animated) override {
        Recording<ViewController>::viewWillDisappear(animated);
        // The base call is logged before the view is dropped, so the log still shows
        // willDisappear.
        setView(nullptr);
    }
};

TEST_F(NavigationControllerTest, ViewDroppedWhileDisappearingIsLoadedAgainForTheNextAppearance) {
    auto live = std::make_shared<ViewDropper>("L", log);
    auto navigation = showNavigation(live);
    // Kept so the test can check that the dropped view was still taken off the content view.
    const ViewPtr firstView = navigation->contentView()->subviews().back();

    navigation->pushViewController(controller("B"), false);
    EXPECT_EQ(firstView->superview(), nullptr);  // the dropped view still leaves the screen
    EXPECT_FALSE(live->isViewLoaded());
    log->take();

    navigation->popViewControllerAnimated(false);
    // L loads a fresh view before any appearance call, so its willAppear already has a view to
    // work with.
    EXPECT_EQ(log->take(), (Strings{"L.viewDidLoad", "B.willDisappear(0)", "L.willAppear(0)",
                                    "B.didDisappear(0)", "L.didAppear(0)"}));
    EXPECT_NE(live->view(), firstView);
    EXPECT_EQ(live->view()->superview(), navigation->contentView());
}

// Records its pops, as a project's navigation controller that extends pop does.
class CountingNavigation : public NavigationController {
  public:
    ViewControllerPtr popViewControllerAnimated(bool animated) override {
        pops.push_back(animated);
        // Calls the base after recording, so the pop itself still happens and the test sees both
        // the flag and the result.
        return NavigationController::popViewControllerAnimated(animated);
    }
    std::vector<bool> pops;
};

TEST_F(NavigationControllerTest, BackButtonPopsThroughTheOverridablePop) {
    auto navigation = std::make_shared<CountingNavigation>();
    auto a = controller("A");
    a->setTitle("News");
    auto b = controller("B");
    navigation->setViewControllers({a, b}, false);
    const auto& bar = navigation->navigationBar();
    EXPECT_EQ(bar->delegate(), navigation);
    ASSERT_TRUE(bar->showsBackButton());
    EXPECT_EQ(bar->leftView(), bar->backButton());

    bar->tapBackButton();
    // The bar's back button goes through the controller's virtual pop with animated set to true,
    // so an override sees that call.
    EXPECT_EQ(navigation->pops, std::vector<bool>{true});
    EXPECT_EQ(navigation->viewControllers(), (Stack{a}));
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_EQ(bar->backButton(), nullptr);
}

TEST_F(NavigationControllerTest, HiddenBackButtonOrALeftItemReplacesTheBackButton) {
    auto navigation = std::make_shared<NavigationController>();
    auto b = controller("B");
    navigation->setViewControllers({controller("A"), b}, false);
    const auto& bar = navigation->navigationBar();

    b->navigationItem()->setHidesBackButton(true);
    EXPECT_FALSE(bar->showsBackButton());
    EXPECT_EQ(bar->leftView(), nullptr);
    // The back flag itself is the stack's: more than one controller.
    EXPECT_NE(bar->backItem(), nullptr);

    b->navigationItem()->setHidesBackButton(false);
    auto custom = std::make_shared<View>(Rect(0, 0, 70, 31));
    b->navigationItem()->setLeftBarButtonItem(std::make_shared<BarButtonItem>(custom));
    EXPECT_FALSE(bar->showsBackButton());
    // A left bar button item with a custom view takes the back button's slot even after the back
    // button is no longer hidden.
    EXPECT_EQ(bar->leftView(), custom);
    EXPECT_EQ(custom->superview(), bar);
}

// A bar class of a project's own: it records its layout passes after the base layout.
class OwnBar : public NavigationBar {
  public:
    void layoutSubviews() override {
        NavigationBar::layoutSubviews();
        ++layouts;
    }
    int layouts = 0;
};

TEST_F(NavigationControllerTest, BarCanBeReplacedByAnInstanceOfAnotherBarClass) {
    auto a = controller("A");
    auto navigation = showNavigation(a);
    auto b = controller("B");
    navigation->pushViewController(b, false);
    const NavigationBarPtr old = navigation->navigationBar();

    auto own = std::make_shared<OwnBar>();
    // Replacing the bar moves the items, the delegate and the bar's place in the view over to the
    // new bar. The old bar is left empty and detached, and the new one is laid out.
    navigation->setNavigationBar(own);
    EXPECT_EQ(navigation->navigationBar(), own);
    EXPECT_EQ(own->delegate(), navigation);
    EXPECT_EQ(own->items(),
              (std::vector<NavigationItemPtr>{a->navigationItem(), b->navigationItem()}));
    EXPECT_TRUE(old->items().empty());
    EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(own->superview(), navigation->view());
    EXPECT_EQ(own->frame(), Rect(0, 0, 320, 44));
    EXPECT_GT(own->layouts, 0);

    // Title changes reach the new bar at once.
    b->navigationItem()->setTitle("Apple");
    EXPECT_NE(own->titleView(), nullptr);
}

TEST_F(NavigationControllerTest, HidingTheBarGivesTheTopControllerTheWholeView) {
    auto a = controller("A");
    auto navigation = showNavigation(a);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    navigation->setNavigationBarHidden(true, true);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(navigation->navigationBar()->isHidden());
    // With the bar hidden, the top view takes the full 460 points. Showing the bar again gives 44
    // back to it, which leaves 416 starting from y 44.
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 460));
    navigation->setNavigationBarHidden(false, false);
    EXPECT_FALSE(navigation->navigationBar()->isHidden());
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 320, 416));
    EXPECT_EQ(navigation->contentView()->frame(), Rect(0, 44, 320, 416));
}

TEST_F(NavigationControllerTest, RotationIsDecidedByAndPassedToTheTopController) {
    auto a = controller("A");
    auto navigation = showNavigation(controller("Root"));
    navigation->pushViewController(a, false);
    log->take();

    // Before A allows landscape, the rotation is refused; the container is asked first, then the
    // top controller.
    EXPECT_FALSE(rotateInterface(*window, InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(log->take(), (Strings{"N.shouldAutorotate(4)", "A.shouldAutorotate(4)"}));

    a->setSupported({InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeLeft});
    // Once A supports landscape left, the rotation goes ahead, and each will-call and did-call
    // reaches the container before the top controller.
    EXPECT_TRUE(rotateInterface(*window, InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(log->take(),
              (Strings{"N.shouldAutorotate(4)", "A.shouldAutorotate(4)", "N.willRotate(4) bar=1",
                       "A.willRotate(4) bar=1", "N.didRotate(1) bar=4", "A.didRotate(1) bar=4"}));
    // The phone's bar is lower in landscape; the top view fills the rest.
    EXPECT_EQ(navigation->navigationBar()->frame(), Rect(0, 0, 480, 32));
    // After rotating, the bar is 480 wide and 32 high, and A's view gets the remaining 268 of the
    // 300-point height.
    EXPECT_EQ(a->view()->frame(), Rect(0, 0, 480, 268));
    EXPECT_EQ(a->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
}

}  // namespace
}  // namespace platform::ui
