/*
 * Tests ViewController behaviour against a shared call log. The areas covered are lazy loading and
 * unloading of the view, views built from registered interface files with outlets, the window's
 * root controller, modal presentation and dismissal, and rotation. Controllers made with
 * controller(name) record each lifecycle callback into log as Name.callback(args), with (0) or (1)
 * for the animated flag. log->take() returns the recorded calls and empties the log, so each
 * expectation sees only the calls made since the previous take. Animated transitions finish only
 * when advance is called, and rotations go through rotateInterface and rotateDevice.
 */
#include "platform/ui/view_controller.h"

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "tests/platform/ui/recording_controller.h"

namespace platform::ui {
namespace {

using testing::CallLog;
using testing::ControllerTest;
using testing::Recording;
using testing::RecordingController;
using Strings = std::vector<std::string>;

constexpr auto kLandscapeRight = InterfaceOrientation::LandscapeRight;
constexpr auto kPortrait = InterfaceOrientation::Portrait;

class ViewControllerTest : public ControllerTest {};

// --- The view: lazy, dropped, reloaded ---

TEST_F(ViewControllerTest, ViewLoadsOnFirstUseAndRunsViewDidLoadOnce) {
    auto a = controller("A");
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(log->calls.empty());

    // The first call to view() loads the view and runs viewDidLoad. The second call returns the
    // same pointer without loading again.
    const ViewPtr view = a->view();
    EXPECT_TRUE(a->isViewLoaded());
    EXPECT_EQ(a->view(), view);
    EXPECT_EQ(log->take(), Strings{"A.viewDidLoad"});
    // A plain view of the application frame, belonging to the controller.
    EXPECT_EQ(view->frame(), Rect(0, 20, 320, 460));
    // The view links back to its controller; setView(nullptr) clears that link again.
    EXPECT_EQ(view->viewController(), a);
}

TEST_F(ViewControllerTest, DroppedViewIsLoadedAgainWithViewDidLoadAgain) {
    auto a = controller("A");
    const ViewPtr first = a->view();
    // Dropping the view unloads it and detaches the old view from the controller, so the next
    // view() builds a fresh view.
    a->setView(nullptr);
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_EQ(first->viewController(), nullptr);

    const ViewPtr second = a->view();
    EXPECT_NE(second, first);
    EXPECT_EQ(log->take(), (Strings{"A.viewDidLoad", "A.viewDidLoad"}));
}

TEST_F(ViewControllerTest, MemoryWarningUnloadsOnlyAViewOutsideAWindow) {
    auto a = controller("A");
    a->view();
    log->take();
    // A view that is in no window is dropped on a memory warning, and viewDidUnload is logged.
    a->didReceiveMemoryWarning();
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_EQ(log->take(), Strings{"A.viewDidUnload"});

    auto window = makeWindow();
    window->setRootViewController(a);
    log->take();
    // Once the view is in a window as its root, the same warning leaves it loaded and logs
    // nothing.
    a->didReceiveMemoryWarning();
    EXPECT_TRUE(a->isViewLoaded());
    EXPECT_TRUE(log->take().empty());
}

// A screen whose view comes from its interface file, with one outlet of its own.
class NibScreen : public Recording<ViewController> {
  public:
    // Passes the nib name to the recording base, so view() builds from that interface file.
    NibScreen(std::shared_ptr<CallLog> log, std::string nib)
        : Recording<ViewController>("S", std::move(log), std::move(nib)) {}

    // Claims only the "label" outlet. Every other name, including "view", goes to the base class.
    bool setOutlet(const std::string& name, const InterfaceObject& object) override {
        if (name == "label") {
            label = object.as<Label>();
            return true;
        }
        return ViewController::setOutlet(name, object);
    }
    void viewDidLoad() override {
        Recording<ViewController>::viewDidLoad();
        // Captures whether outlets were already connected by the time viewDidLoad ran.
        labelSetAtViewDidLoad = label != nullptr;
    }

    std::shared_ptr<Label> label;
    bool labelSetAtViewDidLoad = false;
};

TEST_F(ViewControllerTest, ViewComesFromTheInterfaceFileWithOutletsSetBeforeViewDidLoad) {
    int builds = 0;
    // The builder runs each time the file loads and counts its runs. It makes a top-level root
    // view, adds a label to it and connects both outlets.
    InterfaceFileRegistry::shared().registerFile("Screen", [&](InterfaceLoadContext& file) {
        ++builds;
        auto root = file.makeTopLevel<View>(Rect(0, 0, 320, 460));
        auto label = file.make<Label>();
        root->addSubview(label);
        file.setOutlet("view", root);
        file.setOutlet("label", label);
    });
    auto screen = std::make_shared<NibScreen>(log, "Screen");
    EXPECT_EQ(builds, 0);  // nothing before the view is asked for

    const ViewPtr view = screen->view();
    EXPECT_EQ(builds, 1);
    ASSERT_NE(screen->label, nullptr);
    EXPECT_EQ(screen->label->superview(), view);
    EXPECT_TRUE(screen->labelSetAtViewDidLoad);

    // Dropped and asked for again: the file is loaded again.
    screen->setView(nullptr);
    // Each load builds new objects, so the view differs from the first one and builds reaches 2.
    EXPECT_NE(screen->view(), view);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(log->take(), (Strings{"S.viewDidLoad", "S.viewDidLoad"}));
}

TEST_F(ViewControllerTest, InterfaceFileWithoutViewOutletGivesItsFirstTopLevelView) {
    InterfaceFileRegistry::shared().registerFile("Loose", [](InterfaceLoadContext& file) {
        // Only a top-level view is made and no view outlet is set. The tag 7 marks the view the
        // controller should pick.
        file.makeTopLevel<View>(Rect(0, 0, 10, 10))->setTag(7);
    });
    auto screen = std::make_shared<ViewController>("Loose");
    EXPECT_EQ(screen->view()->tag(), 7);
}

TEST_F(ViewControllerTest, MissingOrViewlessInterfaceFileIsAClearError) {
    InterfaceFileRegistry::shared().registerFile("Empty", [](InterfaceLoadContext&) {});
    // Covers a registered file that builds nothing and a name that was never registered. In both
    // cases view() throws and the view stays unloaded.
    for (const char* name : {"Empty", "NotRegistered"}) {
        SCOPED_TRACE(name);
        auto screen = std::make_shared<ViewController>(std::string(name));
        try {
            screen->view();
            FAIL() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.name(), "NSInternalInconsistencyException");
        }
        EXPECT_FALSE(screen->isViewLoaded());
    }
}

TEST_F(ViewControllerTest, TitleIsTheNavigationItemsTitle) {
    auto a = controller("A");
    // setTitle writes through to the navigation item on every call, not only the first.
    a->setTitle("Live!");
    EXPECT_EQ(a->navigationItem()->title(), "Live!");
    a->setTitle("Other");
    EXPECT_EQ(a->navigationItem()->title(), "Other");
}

// --- The window's root ---

TEST_F(ViewControllerTest, RootControllerViewIsTheWindowsFirstSubviewAndAppears) {
    auto window = makeWindow();
    auto other = std::make_shared<View>();
    window->addSubview(other);
    auto root = controller("R");
    // Setting the root loads its view, places it below the subview that was added earlier, and
    // runs the appear pair without animation.
    window->setRootViewController(root);

    ASSERT_FALSE(window->subviews().empty());
    EXPECT_EQ(window->subviews().front(), root->view());
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 320, 460));
    EXPECT_EQ(log->take(), (Strings{"R.viewDidLoad", "R.willAppear(0)", "R.didAppear(0)"}));

    auto next = controller("N");
    // Replacing the root first takes the old controller through the disappear pair and out of the
    // window. Only then does the new one load and appear.
    window->setRootViewController(next);
    EXPECT_EQ(log->take(), (Strings{"R.willDisappear(0)", "R.didDisappear(0)", "N.viewDidLoad",
                                    "N.willAppear(0)", "N.didAppear(0)"}));
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(window->subviews().front(), next->view());
}

// --- Modal presentation ---

TEST_F(ViewControllerTest, PresentAndDismissFromThePresentedController) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    log->take();

    auto modal = controller("M");
    // Without animation every callback runs at once. The modal loads first, then both will-calls
    // run, then both did-calls.
    root->presentModalViewController(modal, false);
    EXPECT_EQ(log->take(), (Strings{"M.viewDidLoad", "R.willDisappear(0)", "M.willAppear(0)",
                                    "R.didDisappear(0)", "M.didAppear(0)"}));
    EXPECT_EQ(root->modalViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    // modalStack lists the window's presented controllers, bottom first, and frontController gives
    // the one in front, here the modal.
    EXPECT_EQ(ViewController::modalStack(*window), (std::vector<ViewControllerPtr>{modal}));
    EXPECT_EQ(ViewController::frontController(*window), modal);
    // The presented view covers the window, on top of everything.
    EXPECT_EQ(window->subviews().back(), modal->view());
    EXPECT_EQ(modal->view()->frame(), Rect(0, 20, 320, 460));
    EXPECT_EQ(modal->modalPresentationAnimated(), false);

    // When the presented controller dismisses itself, the calls mirror those of presentation, and
    // every presenter link is cleared.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log->take(), (Strings{"M.willDisappear(0)", "R.willAppear(0)", "M.didDisappear(0)",
                                    "R.didAppear(0)"}));
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_TRUE(ViewController::modalStack(*window).empty());
    EXPECT_EQ(modal->modalDismissalAnimated(), false);
}

TEST_F(ViewControllerTest, AnimatedTransitionsCompleteAfterTheirDuration) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    log->take();

    auto modal = controller("M");
    // With animation, the will-calls run immediately with 1, and the did-calls wait for the full
    // duration.
    root->presentModalViewController(modal, true);
    EXPECT_EQ(log->take(), (Strings{"M.viewDidLoad", "R.willDisappear(1)", "M.willAppear(1)"}));
    EXPECT_EQ(modal->modalPresentationAnimated(), true);
    // After half the duration nothing more is logged; the did-calls arrive only once the second
    // half has passed.
    advance(kModalTransitionDuration / 2);
    EXPECT_TRUE(log->calls.empty());
    advance(kModalTransitionDuration / 2);
    EXPECT_EQ(log->take(), (Strings{"R.didDisappear(1)", "M.didAppear(1)"}));

    // Dismissed from the presenter: the stack is empty at once, the view leaves at the end.
    root->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(log->take(), (Strings{"M.willDisappear(1)", "R.willAppear(1)"}));
    EXPECT_EQ(modal->view()->superview(), window);
    // The modal's view stays in the window until the dismissal animation ends.
    advance(kModalTransitionDuration);
    EXPECT_EQ(log->take(), (Strings{"M.didDisappear(1)", "R.didAppear(1)"}));
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(modal->modalDismissalAnimated(), true);
}

TEST_F(ViewControllerTest, ANewTransitionFirstFinishesTheRunningOne) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    auto modal = controller("M");
    root->presentModalViewController(modal, true);
    log->take();
    // A non-animated dismissal arriving during the animated presentation first completes that
    // presentation, logging its did-calls with 1, and then runs its own calls with 0. Advancing
    // the clock afterwards fires nothing left over.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log->take(), (Strings{"R.didDisappear(1)", "M.didAppear(1)", "M.willDisappear(0)",
                                    "R.willAppear(0)", "M.didDisappear(0)", "R.didAppear(0)"}));
    advance(1);
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(ViewControllerTest, PresentationFromAContainedControllerIsHeldForTheWholeContainer) {
    auto window = makeWindow();
    auto a = controller("A");
    // Makes a recording navigation controller, so its own callbacks land in the same log under N.
    auto navigation = std::make_shared<Recording<NavigationController>>("N", log);
    navigation->setViewControllers({a}, false);
    window->setRootViewController(navigation);
    log->take();

    auto modal = controller("M");
    // The presentation comes from a controller inside the navigation controller, so the container
    // holds the modal. The navigation controller becomes the presenter, and both it and a report
    // the modal.
    a->presentModalViewController(modal, false);
    EXPECT_EQ(navigation->modalViewController(), modal);
    EXPECT_EQ(a->modalViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), navigation);
    EXPECT_EQ(navigation->visibleViewController(), modal);
    // The covered container passes the calls on to its top controller.
    EXPECT_EQ(log->take(), (Strings{"M.viewDidLoad", "N.willDisappear(0)", "A.willDisappear(0)",
                                    "M.willAppear(0)", "N.didDisappear(0)", "A.didDisappear(0)",
                                    "M.didAppear(0)"}));

    // Dismissing from the container reverses the presentation. Each container callback is followed
    // by the matching callback of its top controller.
    navigation->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log->take(), (Strings{"M.willDisappear(0)", "N.willAppear(0)", "A.willAppear(0)",
                                    "M.didDisappear(0)", "N.didAppear(0)", "A.didAppear(0)"}));
    EXPECT_EQ(navigation->visibleViewController(), a);
}

TEST_F(ViewControllerTest, ChildOfAPresentedContainerDismissesTheContainer) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    auto gallery = controller("G");
    auto wrapper = NavigationController::withRootViewController(gallery);
    // The wrapper does not record, so only its child G shows in the log. G also reports root as
    // its presenter.
    root->presentModalViewController(wrapper, false);
    EXPECT_EQ(gallery->presentingViewController(), root);
    log->take();

    // Dismissing from the child takes down the whole presented container.
    gallery->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(root->modalViewController(), nullptr);
    EXPECT_EQ(log->take(), (Strings{"G.willDisappear(0)", "R.willAppear(0)", "G.didDisappear(0)",
                                    "R.didAppear(0)"}));
}

TEST_F(ViewControllerTest, ControllerOutsideContainersPresentsForTheControllerShowingItsView) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    // A page shown by hand inside the root's view (no containment).
    auto page = controller("P");
    // page is not a child controller; its view is placed inside root's view by hand. The
    // presentation therefore goes to root, the controller whose view contains page's view.
    root->view()->addSubview(page->view());
    auto modal = controller("M");
    page->presentModalViewController(modal, false);
    EXPECT_EQ(root->modalViewController(), modal);
    EXPECT_EQ(page->modalViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
}

TEST_F(ViewControllerTest, DismissingTheLowerOfTwoPresentedControllersTakesBothDown) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    auto first = controller("M1");
    auto second = controller("M2");
    root->presentModalViewController(first, false);
    first->presentModalViewController(second, false);
    EXPECT_EQ(ViewController::modalStack(*window), (std::vector<ViewControllerPtr>{first, second}));
    log->take();

    // Dismissing from root takes down both modals. Only the top one, M2, and root get callbacks;
    // M1 gets none.
    root->dismissModalViewControllerAnimated(false);
    EXPECT_TRUE(ViewController::modalStack(*window).empty());
    EXPECT_EQ(log->take(), (Strings{"M2.willDisappear(0)", "R.willAppear(0)", "M2.didDisappear(0)",
                                    "R.didAppear(0)"}));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(second->presentingViewController(), nullptr);
}

TEST_F(ViewControllerTest, PresentationRules) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    auto modal = controller("M");
    // A null controller is ignored rather than raising.
    root->presentModalViewController(nullptr, false);  // ignored
    EXPECT_EQ(root->modalViewController(), nullptr);

    root->presentModalViewController(modal, false);
    // A second presentation from the same place is ignored while one is held.
    auto other = controller("O");
    root->presentModalViewController(other, false);
    EXPECT_EQ(root->modalViewController(), modal);
    EXPECT_EQ(other->presentingViewController(), nullptr);

    // An active controller cannot be presented again.
    auto another = controller("X");
    // modal is already presented, so presenting it from another controller throws.
    EXPECT_THROW(another->presentModalViewController(modal, false), Exception);
    auto child = controller("C");
    // child is already contained in a navigation controller, which counts as active here, so
    // presenting it throws as well.
    auto navigation = NavigationController::withRootViewController(child);
    EXPECT_THROW(modal->presentModalViewController(child, false), Exception);

    // Dismissing where nothing is presented does nothing.
    another->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(root->modalViewController(), modal);
}

// --- Rotation ---

// Records the root view's size and the controller's orientation at each rotation call.
class Probe : public ViewController {
  public:
    // Allows every orientation, so any requested rotation goes ahead.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) override { return true; }
    void willRotateToInterfaceOrientation(InterfaceOrientation, double duration) override {
        seen.push_back("will " + describe() + " duration " + std::to_string(duration));
    }
    void didRotateFromInterfaceOrientation(InterfaceOrientation) override {
        seen.push_back("did " + describe());
    }

    // Formats the current bounds as WxH, followed by the controller's orientation as a number from
    // testing::number.
    std::string describe() {
        const Rect b = view()->bounds();
        return std::to_string(int(b.width())) + "x" + std::to_string(int(b.height())) + " o" +
               std::to_string(testing::number(interfaceOrientation()));
    }
    std::vector<std::string> seen;
};

TEST_F(ViewControllerTest, RotationTurnsTheStatusBarAndBoundsBetweenWillAndDid) {
    auto window = makeWindow();
    auto root = std::make_shared<Probe>();
    window->setRootViewController(root);
    auto strip = std::make_shared<View>(Rect(10, 400, 300, 60));
    // With a flexible width and top margin, the strip keeps its distance from the bottom and
    // stretches along with the width.
    strip->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    root->view()->addSubview(strip);

    EXPECT_TRUE(rotateInterface(*window, kLandscapeRight, 0.4));
    // At the will-call the bounds and orientation still show the old values (320x460, o1). By the
    // did-call both have changed (480x300, o3), so the change happens between the two calls.
    EXPECT_EQ(root->seen, (Strings{"will 320x460 o1 duration 0.400000", "did 480x300 o3"}));
    EXPECT_EQ(Application::shared().statusBarOrientation(), 3);
    EXPECT_EQ(window->frame(), Rect(0, 0, 480, 320));
    // The landscape window is 480x320. Taking the 20-point bar off the top leaves 480x300 at y 20.
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 480, 300));
    // Autoresizing: flexible width grows by 160, the flexible top margin absorbs the height change.
    EXPECT_EQ(strip->frame(), Rect(10, 240, 460, 60));

    EXPECT_TRUE(rotateInterface(*window, InterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(window->frame(), Rect(0, 0, 480, 320));  // landscape to landscape keeps the size
    EXPECT_TRUE(rotateInterface(*window, kPortrait));
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 320, 460));
    // Back in portrait, the strip returns to exactly its first frame.
    EXPECT_EQ(strip->frame(), Rect(10, 400, 300, 60));
}

TEST_F(ViewControllerTest, RotationIsAskedFirstAndARefusalChangesNothing) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    log->take();

    // Without setSupported, R refuses this orientation. Only the question is logged, and both the
    // bar and the window stay as they were.
    EXPECT_FALSE(rotateInterface(*window, kLandscapeRight));
    EXPECT_EQ(log->take(), Strings{"R.shouldAutorotate(3)"});
    EXPECT_EQ(Application::shared().statusBarOrientation(), 1);
    EXPECT_EQ(window->frame(), Rect(0, 0, 320, 480));

    // The current orientation is no rotation at all: nothing is asked.
    EXPECT_FALSE(rotateInterface(*window, kPortrait));
    EXPECT_TRUE(log->calls.empty());

    root->setSupported({kPortrait, kLandscapeRight});
    EXPECT_TRUE(rotateInterface(*window, kLandscapeRight));
    EXPECT_EQ(log->take(),
              (Strings{"R.shouldAutorotate(3)", "R.willRotate(3) bar=1", "R.didRotate(1) bar=3"}));
    EXPECT_EQ(root->interfaceOrientation(), kLandscapeRight);
}

TEST_F(ViewControllerTest, DeviceTurnIsNotifiedBeforeTheInterfaceAskedAndEvenWhenRefused) {
    auto window = makeWindow();
    auto root = controller("R");
    window->setRootViewController(root);
    auto& app = Application::shared();
    app.beginGeneratingDeviceOrientationNotifications();
    int token = 0;
    // The observer is keyed by token's address, so removeObserver(&token) at the end detaches it
    // before token goes out of scope.
    NotificationCenter::defaultCenter().addObserver(
        &token, kDeviceOrientationDidChangeNotification, [&](const Notification&) {
            log->calls.push_back("device " + std::to_string(app.deviceOrientation()));
        });
    log->take();

    // A phone screen refusing the orientation: the device turned all the same.
    EXPECT_FALSE(rotateDevice(*window, kLandscapeRight));
    // The device notification is logged before the controller is asked, and it is posted even
    // though the rotation is then refused.
    EXPECT_EQ(log->take(), (Strings{"device 3", "R.shouldAutorotate(3)"}));
    EXPECT_EQ(app.statusBarOrientation(), 1);

    root->setSupported({kPortrait, kLandscapeRight});
    // The device turns back and is notified, but the interface is already in portrait, so the
    // controller is not asked.
    EXPECT_FALSE(rotateDevice(*window, kPortrait));  // the interface is already portrait
    EXPECT_EQ(log->take(), Strings{"device 1"});
    EXPECT_TRUE(rotateDevice(*window, kLandscapeRight));
    EXPECT_EQ(log->take(), (Strings{"device 3", "R.shouldAutorotate(3)", "R.willRotate(3) bar=1",
                                    "R.didRotate(1) bar=3"}));
    NotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(ViewControllerTest, CoveredControllerCatchesUpWithARotationWhenRevealed) {
    auto window = makeWindow();
    auto root = controller("R");
    root->setSupported({kPortrait, kLandscapeRight});
    window->setRootViewController(root);
    auto modal = controller("M");
    modal->setSupported({kPortrait, kLandscapeRight});
    root->presentModalViewController(modal, false);
    log->take();

    // Only the controller in front rotates; the covered one keeps its orientation meanwhile.
    EXPECT_TRUE(rotateInterface(*window, kLandscapeRight));
    EXPECT_EQ(log->take(),
              (Strings{"M.shouldAutorotate(3)", "M.willRotate(3) bar=1", "M.didRotate(1) bar=3"}));
    EXPECT_EQ(modal->interfaceOrientation(), kLandscapeRight);
    EXPECT_EQ(root->interfaceOrientation(), kPortrait);
    EXPECT_EQ(modal->view()->frame(), Rect(0, 20, 480, 300));

    // When revealed, root first rotates to catch up, with bar=3 in both calls because the status
    // bar has already turned. Only after that does the usual dismissal sequence run.
    modal->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(log->take(),
              (Strings{"R.willRotate(3) bar=3", "R.didRotate(1) bar=3", "M.willDisappear(0)",
                       "R.willAppear(0)", "M.didDisappear(0)", "R.didAppear(0)"}));
    EXPECT_EQ(root->interfaceOrientation(), kLandscapeRight);
    EXPECT_EQ(root->view()->frame(), Rect(0, 20, 480, 300));
}

TEST_F(ViewControllerTest, PopoverContentSizeDefaultsAndCanBeSet) {
    auto a = controller("A");
    // Until it is set, the content size is 320x1100.
    EXPECT_EQ(a->contentSizeForViewInPopover(), (Size{320, 1100}));
    a->setContentSizeForViewInPopover(Size{320, 510});
    EXPECT_EQ(a->contentSizeForViewInPopover(), (Size{320, 510}));
}

}  // namespace
}  // namespace platform::ui
