#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/interface_file_registry.h"
#include "platform/ui/view.h"

namespace platform::ui {

class NavigationController;
class NavigationItem;
class PopoverController;
class TabBarController;
class TabBarItem;
class Window;

// The interface orientations, numbered as the status bar numbers them.
enum class InterfaceOrientation : int {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

bool isLandscape(InterfaceOrientation orientation);
// The status bar's orientation now (Application::statusBarOrientation).
InterfaceOrientation statusBarInterfaceOrientation();

// Durations of the animated transitions. Headless, end states are set at once and the
// completing calls (viewDidAppear and friends) run after the duration on the main executor.
inline constexpr double kNavigationTransitionDuration = 0.35;
inline constexpr double kModalTransitionDuration = 0.3;
inline constexpr double kRotationDuration = 0.3;

// Heights of the system bars, in points.
inline constexpr float kNavigationBarHeight = 44;
inline constexpr float kNavigationBarLandscapePhoneHeight = 32;
inline constexpr float kTabBarHeight = 49;

// A screen's controller: it owns a root view, made lazily, and receives the appearance and
// rotation calls of the containers that show it.
//
// View: `view()` loads it on first use: loadView() (the interface file named at init, with the
// controller as the file's owner, which must connect the "view" outlet or give a view as its
// first top-level object; without a file name a plain view of the application frame), then
// viewDidLoad(). setView(nullptr) drops the view; the next `view()` loads it again and runs
// viewDidLoad() again. didReceiveMemoryWarning() drops a view that is not in a window and
// runs viewDidUnload().
//
// Appearance: containers (window root, navigation, tab, modal, popover) send
// beginAppearanceTransition / endAppearanceTransition, which run the virtual hooks
// (viewWillAppear... viewDidDisappear) and then pass the same call to the visible child
// (childrenForAppearance). The hooks are never sent by a controller to itself and never to a
// child that a project's own container shows by hand; such a container calls the hooks itself.
// Each controller keeps its appearance state, so a call that would repeat the state is dropped.
//
// Rotation (rotateInterface below): shouldAutorotateToInterfaceOrientation is asked of the
// controller in front; willRotateToInterfaceOrientation runs while the status bar still shows
// the old orientation; then the status bar turns, the window and the full-window views get their
// new bounds (autoresizing, layout); then didRotateFromInterfaceOrientation. Containers pass
// will/did to the visible child, after their own hook.
//
// Modal presentation: a controller presents another over the whole window. The presentation is
// held by the window-level controller that contains the presenter (the window's root, a
// presented controller or a popover's content; for a controller outside any container whose
// view is in a window, the frontmost window-level controller whose view contains it), so a
// navigation controller and its children all answer the same modalViewController.
//
// Ownership: children and the presented controller are owned; the parent and the presenter
// are weak. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController>, public OutletReceiver {
  public:
    enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

    ViewController();
    // The controller of the interface file `nibName` (initWithNibName).
    explicit ViewController(std::optional<std::string> nibName);
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    const std::optional<std::string>& nibName() const { return nibName_; }

    // --- The view ---
    // Loads the view when needed (loadView, then viewDidLoad). Throws platform::Exception when
    // loadView leaves no view.
    const ViewPtr& view();
    const ViewPtr& viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return view_ != nullptr; }
    // Sets or drops (nullptr) the view. A dropped view stays where it is in the view tree.
    void setView(ViewPtr view);
    // Makes the view and sets it with setView (see the class comment).
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidUnload() {}
    // Drops the view when it is loaded and not in a window, then viewDidUnload().
    virtual void didReceiveMemoryWarning();
    // Sent by interface-file builders to controllers made by a file.
    virtual void awakeFromNib() {}
    // Outlets by name; the base knows "view". Subclasses answer theirs and pass the rest on.
    bool setOutlet(const std::string& name, const InterfaceObject& object) override;

    // --- Appearance hooks (subclasses override; containers call them in order) ---
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);

    AppearanceState appearanceState() const { return appearanceState_; }
    // Begins an appearance (true) or disappearance (false): loads the view when appearing, runs
    // viewWillAppear / viewWillDisappear, then passes on to the visible children. Nothing when
    // the controller is already appearing or appeared (resp. disappearing or disappeared).
    void beginAppearanceTransition(bool appearing, bool animated);
    // Ends the transition begun: viewDidAppear / viewDidDisappear, then the visible children.
    void endAppearanceTransition();

    // --- Rotation ---
    // The default accepts portrait only.
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation);
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                  double duration);
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation fromOrientation);
    // The orientation the controller's interface was last laid out for. A child answers its
    // parent's; a controller outside any container answers that of the window-level controller
    // whose view contains its view, else the orientation it last had.
    InterfaceOrientation interfaceOrientation() const;

    // --- Title and items ---
    const std::optional<std::string>& title() const { return title_; }
    // Also the title of the navigation item and of the tab bar item.
    virtual void setTitle(std::optional<std::string> title);
    // Made on first use, with the controller's title.
    const std::shared_ptr<NavigationItem>& navigationItem();
    const std::shared_ptr<TabBarItem>& tabBarItem();
    bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
    void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

    // --- Containment ---
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
        return children_;
    }
    // The nearest navigation (resp. tab bar) controller among the ancestors.
    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<TabBarController> tabBarController() const;

    // --- Modal presentation ---
    // Shows `controller` over the whole window: the controller in front gets viewWillDisappear,
    // the presented one viewWillAppear and its view on top of the window; the did-calls follow
    // after kModalTransitionDuration when animated, at once otherwise. A null controller, or a
    // presentation while one is already held, is ignored; a controller that already has a
    // parent or is presented throws platform::Exception ("NSInvalidArgumentException").
    void presentModalViewController(std::shared_ptr<ViewController> controller, bool animated);
    // From the presenter (or any controller under the same window-level controller): dismisses
    // what it presented, with everything presented above it. From the presented controller (or
    // one of its children): asks its presenter to dismiss it. Nothing when neither applies.
    void dismissModalViewControllerAnimated(bool animated);
    // The controller presented over this one (held by its window-level controller), or nullptr.
    std::shared_ptr<ViewController> modalViewController() const;
    // The controller that presented this one (or the nearest presented ancestor), or nullptr.
    std::shared_ptr<ViewController> presentingViewController() const;
    // Whether this controller was presented (resp. dismissed) with animation; empty until it was.
    std::optional<bool> modalPresentationAnimated() const { return presentedAnimated_; }
    std::optional<bool> modalDismissalAnimated() const { return dismissedAnimated_; }

    // The controllers presented over the window's root, from the bottom up.
    static std::vector<std::shared_ptr<ViewController>> modalStack(const Window& window);
    // The controller in front of the window: the last presented one, else the root.
    static std::shared_ptr<ViewController> frontController(const Window& window);

    // --- Popover ---
    // The size the controller wants in a popover; 320 x 1100 unless set. Subclasses may compute it.
    virtual Size contentSizeForViewInPopover();
    void setContentSizeForViewInPopover(Size size) { contentSizeForViewInPopover_ = size; }

    // The frame of a full-window controller's view in a window of these bounds (below the status
    // bar unless it is hidden).
    static Rect contentFrameInWindowBounds(const Rect& windowBounds);
    // The frame a view made by loadView starts with: the content frame of a screen-sized window
    // in the status bar's orientation.
    static Rect defaultViewFrame();

  protected:
    // The children that receive appearance and rotation calls with this controller: none for a
    // plain controller; the top of a navigation stack, the selected tab.
    virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const {
        return {};
    }
    // Called while appearing, after this controller's viewWillAppear and before the children
    // get theirs: containers put the visible child's view in place here.
    virtual void prepareChildrenForAppearance() {}

    // Containment for containers: adds (resp. removes) the parent link and ownership.
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeChildViewController(const std::shared_ptr<ViewController>& child);
    // Replaces the list of children. New ones get this parent (leaving their former parent);
    // dropped ones keep their link to this parent until releaseChild() (so that a controller
    // being popped still finds its container during its disappearance).
    void setChildViewControllers(std::vector<std::shared_ptr<ViewController>> children);
    // Ends the parent link of a controller that is no longer among the children.
    void releaseChild(const std::shared_ptr<ViewController>& child);

    // The completion of a container's running transition: runs `finish` now, or after `delay`
    // on the main executor (kept in `slot` until then, so that a new transition can first
    // finish it with flushTransition).
    using TransitionSlot = std::shared_ptr<std::function<void()>>;
    static void completeTransition(TransitionSlot& slot, std::function<void()> finish,
                                   bool deferred, double delay);
    static void flushTransition(TransitionSlot& slot);

  private:
    friend class PopoverController;
    friend struct ControllerInternals;

    enum class WindowRole { None, Root, Presented, PopoverContent };

    void dispatchWillRotate(InterfaceOrientation orientation, double duration);
    void dispatchDidRotate(InterfaceOrientation fromOrientation);
    void setOrientationTree(InterfaceOrientation orientation);
    std::shared_ptr<ViewController> topAncestor();
    std::shared_ptr<ViewController> presentationHost();

    std::optional<std::string> nibName_;
    ViewPtr view_;
    std::optional<std::string> title_;
    std::shared_ptr<NavigationItem> navigationItem_;
    std::shared_ptr<TabBarItem> tabBarItem_;
    bool hidesBottomBarWhenPushed_ = false;
    Size contentSizeForViewInPopover_{320, 1100};

    AppearanceState appearanceState_ = AppearanceState::Disappeared;
    bool transitionAnimated_ = false;
    InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;

    std::weak_ptr<ViewController> parent_;
    std::vector<std::shared_ptr<ViewController>> children_;

    WindowRole windowRole_ = WindowRole::None;
    std::weak_ptr<Window> rootWindow_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    std::optional<bool> presentedAnimated_;
    std::optional<bool> dismissedAnimated_;
    // The completion of a modal transition still running on this (window-level) controller.
    TransitionSlot modalTransition_;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

// Rotates the window's interface to `orientation` (the sequence in ViewController's comment).
// Answers false, changing nothing, when the orientation is the current one or the controller in
// front refuses it. A window without a root controller only turns the status bar and its bounds.
bool rotateInterface(Window& window, InterfaceOrientation orientation,
                     double duration = kRotationDuration);

// The device turns to `orientation` (Application::setDeviceOrientation, which posts the
// device-orientation notification when it is generated), then the interface follows as
// rotateInterface says. Answers rotateInterface's answer: the device turns even when the
// controller in front refuses the orientation.
bool rotateDevice(Window& window, InterfaceOrientation orientation,
                  double duration = kRotationDuration);

}  // namespace platform::ui
