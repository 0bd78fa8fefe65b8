/*
 * Implements the base screen controller: its view is loaded lazily, appearance and rotation calls
 * pass down to the visible children, and children are linked to their parent. ControllerInternals
 * gathers the operations that span a window: installing its root, modal presentation and
 * dismissal, and rotation. A window's window-level controllers form a chain through presented_
 * links starting at the root. presentationHost maps any controller onto one link of that chain. A
 * completion that is still pending sits in a TransitionSlot and is flushed before a new transition
 * starts, so did-calls never come after the next transition's will-calls.
 */
#include "platform/ui/view_controller.h"

#include "platform/ui/animation.h"

#include <algorithm>

#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/ui/application.h"
#include "platform/ui/container_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/tab_bar_item.h"
#include "platform/ui/window.h"

namespace platform::ui {

bool isLandscape(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::LandscapeLeft ||
           orientation == InterfaceOrientation::LandscapeRight;
}

InterfaceOrientation statusBarInterfaceOrientation() {
    const int value = Application::shared().statusBarOrientation();
    // Values outside the four declared orientation numbers fall back to portrait, so the cast
    // below only ever yields a declared enumerator; for example, 0 or 7 gives Portrait.
    if (value < 1 || value > 4) return InterfaceOrientation::Portrait;
    return static_cast<InterfaceOrientation>(value);
}

namespace {

// The screen's bounds turned to the status bar's orientation.
Rect orientedScreenBounds() {
    Rect bounds = Screen::mainScreen().bounds();
    // In landscape the width and height trade places, so a 320 x 480 screen gives 480 x 320
    // bounds.
    if (isLandscape(statusBarInterfaceOrientation()))
        std::swap(bounds.size.width, bounds.size.height);
    return bounds;
}

std::shared_ptr<Window> sharedWindow(Window& window) {
    // Gets an owning pointer from the reference; it is empty when the window is not held by a
    // shared_ptr, because the lock then fails.
    return std::dynamic_pointer_cast<Window>(window.weak_from_this().lock());
}

constexpr unsigned kViewFlexibleSize = Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight;

}  // namespace

// The parts of the controller layer that act on several controllers at once: the window's root,
// modal presentation and dismissal, rotation.
struct ControllerInternals {
    // The window-level controllers of a window from the root up (the root, then each presented
    // one).
    static std::vector<ViewControllerPtr> windowChain(const Window& window) {
        std::vector<ViewControllerPtr> chain;
        // The chain stops at the first controller that presents nothing. A window without a root
        // gives an empty vector.
        for (auto controller = window.rootViewController(); controller;
             controller = controller->presented_) {
            chain.push_back(controller);
        }
        return chain;
    }

    static std::shared_ptr<Window> windowOf(const ViewController& controller) {
        // Root controllers record their window. Other controllers fall back to their view's
        // window, so a non-root controller whose view is not loaded yields nullptr.
        if (auto window = controller.rootWindow_.lock()) return window;
        if (const auto& view = controller.viewIfLoaded()) return view->window();
        return nullptr;
    }

    static void flushWindow(const std::shared_ptr<Window>& window, ViewController& host) {
        // The host's own pending completion runs first, then that of each window-level controller.
        // The chain is read after the host's flush, since that flush may change the presented_
        // links.
        ViewController::flushTransition(host.modalTransition_);
        if (!window) return;
        for (const auto& controller : windowChain(*window))
            ViewController::flushTransition(controller->modalTransition_);
    }

    static void placeFullWindowView(Window& window, const ViewPtr& view) {
        // The content frame sits below the status bar, and the flexible mask lets the view follow
        // later changes to the window's bounds.
        view->setFrame(ViewController::contentFrameInWindowBounds(window.bounds()));
        view->setAutoresizingMask(kViewFlexibleSize);
    }

    static void installRoot(Window& window, const ViewControllerPtr& previous) {
        auto root = window.rootViewController();
        // Setting the same root again changes nothing.
        if (previous == root) return;
        if (previous) {
            // The old root first drops whatever it presented, without animation. It then finishes
            // its own pending transition, so its disappearance calls come after any unfinished
            // ones.
            if (previous->presented_) dismiss(previous, false);
            ViewController::flushTransition(previous->modalTransition_);
            previous->beginAppearanceTransition(false, false);
            if (const auto& view = previous->viewIfLoaded()) {
                // The view is removed only when the window itself is its superview; a view that
                // was moved elsewhere stays where it is.
                if (view->superview().get() == &window) view->removeFromSuperview();
            }
            previous->endAppearanceTransition();
            previous->windowRole_ = ViewController::WindowRole::None;
            previous->rootWindow_.reset();
        }
        if (!root) return;
        root->windowRole_ = ViewController::WindowRole::Root;
        root->rootWindow_ = sharedWindow(window);
        // The new root starts at the current status bar orientation, which later rotations and
        // catchUpRotation compare against.
        root->orientation_ = statusBarInterfaceOrientation();
        const ViewPtr view = root->view();
        placeFullWindowView(window, view);
        root->beginAppearanceTransition(true, false);
        // Index 0 puts the root's view beneath any views already on the window, such as those of
        // presented controllers.
        window.insertSubview(view, 0);
        root->endAppearanceTransition();
    }

    // Brings a controller revealed again up to the status bar's orientation when it was covered
    // during a rotation: the rotation calls run (with no duration) and its view takes the
    // window's new bounds.
    static void catchUpRotation(const ViewControllerPtr& controller,
                                const std::shared_ptr<Window>& window) {
        const InterfaceOrientation now = statusBarInterfaceOrientation();
        const InterfaceOrientation before = controller->orientation_;
        // A controller already at the current orientation gets no rotation calls.
        if (before == now) return;
        // The duration is 0 because the rotation itself already happened while this controller was
        // covered.
        controller->dispatchWillRotate(now, 0);
        controller->setOrientationTree(now);
        if (window) {
            if (const auto& view = controller->viewIfLoaded()) {
                if (view->superview().get() == window.get()) placeFullWindowView(*window, view);
            }
            window->layoutIfNeeded();
        }
        controller->dispatchDidRotate(before);
    }

    static void present(ViewController& presenter, ViewControllerPtr controller, bool animated) {
        if (!controller) return;
        // A controller that is the presenter itself, has a parent, or already plays any window
        // role is rejected with an exception.
        if (controller.get() == &presenter || controller->parentViewController() ||
            controller->windowRole_ != ViewController::WindowRole::None) {
            throw Exception("NSInvalidArgumentException",
                            "Application tried to present modally an active controller.");
        }
        ViewControllerPtr host = presenter.presentationHost();
        // A host that already presents something ignores the request; nothing is queued.
        if (host->presented_) return;  // one presentation at a time per window-level controller
        auto window = windowOf(*host);
        // Pending completions on this window run now, so the host's earlier did-calls precede the
        // will-calls below.
        flushWindow(window, *host);

        host->presented_ = controller;
        controller->presenting_ = host;
        controller->windowRole_ = ViewController::WindowRole::Presented;
        controller->presentedAnimated_ = animated;
        controller->dismissedAnimated_.reset();
        // The presented controller starts at the status bar orientation, since it will cover the
        // window in that orientation.
        controller->orientation_ = statusBarInterfaceOrientation();

        // The covered host gets disappearance calls only if it was showing; a host that was not on
        // screen gets no appearance calls at all.
        const bool coveredShowing = isShowing(host->appearanceState());
        ViewPtr view;
        // Without a window, only the links are set. The presented controller's view is not loaded
        // or added, and it gets no appearance calls.
        if (window) {
            view = controller->view();
            placeFullWindowView(*window, view);
        }
        if (coveredShowing) host->beginAppearanceTransition(false, animated);
        if (window) {
            controller->beginAppearanceTransition(true, animated);
            window->addSubview(view);
        }
        // The completion captures weak pointers, so it keeps neither controller alive; a
        // controller destroyed before it runs simply misses its did-call.
        std::weak_ptr<ViewController> weakHost = host;
        std::weak_ptr<ViewController> weakPresented = controller;
        const bool hasWindow = window != nullptr;
        ViewController::completeTransition(
            host->modalTransition_,
            [weakHost, weakPresented, coveredShowing, hasWindow] {
                if (auto covered = weakHost.lock(); covered && coveredShowing)
                    covered->endAppearanceTransition();
                if (auto presented = weakPresented.lock(); presented && hasWindow)
                    presented->endAppearanceTransition();
            },
            animated && (coveredShowing || hasWindow), kModalTransitionDuration);
    }

    // `presenter` dismisses what it presents, with everything presented above that.
    static void dismiss(const ViewControllerPtr& presenter, bool animated) {
        ViewControllerPtr first = presenter->presented_;
        if (!first) return;
        std::vector<ViewControllerPtr> chain;
        for (auto controller = first; controller; controller = controller->presented_)
            chain.push_back(controller);
        const ViewControllerPtr front = chain.back();
        const auto firstView = first->viewIfLoaded();
        // The window is found through the first presented view when it is loaded, else through the
        // presenter.
        auto window = firstView ? firstView->window() : nullptr;
        if (!window) window = windowOf(*presenter);
        flushWindow(window, *presenter);

        // Only the presenter's link is cleared at once, so its modalViewController answers nullptr
        // during the animation. The links inside the chain are cleared in the completion.
        presenter->presented_ = nullptr;
        for (const auto& controller : chain) controller->dismissedAnimated_ = animated;

        const bool frontShowing = isShowing(front->appearanceState());
        // The presenter is revealed with appearance calls if the front was showing or if the
        // presenter lives in the same window.
        const bool revealShowing = frontShowing || (window && windowOf(*presenter) == window);
        // The presenter catches up on any rotation missed while covered before its viewWillAppear,
        // so that hook sees the new orientation.
        if (revealShowing) catchUpRotation(presenter, window);
        // Only the front controller receives disappearance calls; the controllers between it and
        // the presenter get none here.
        if (frontShowing) front->beginAppearanceTransition(false, animated);
        if (revealShowing) presenter->beginAppearanceTransition(true, animated);

        std::weak_ptr<ViewController> weakPresenter = presenter;
        ViewController::completeTransition(
            presenter->modalTransition_,
            [chain, weakPresenter, frontShowing, revealShowing] {
                for (const auto& controller : chain) {
                    if (const auto& view = controller->viewIfLoaded()) {
                        // A dismissed view is removed only while its superview is a window.
                        if (auto superview = superviewIsWindow(view)) view->removeFromSuperview();
                    }
                }
                // The front's viewDidDisappear comes after its view has left the window and before
                // the links are cleared.
                if (frontShowing) chain.back()->endAppearanceTransition();
                for (const auto& controller : chain) {
                    controller->presented_ = nullptr;
                    controller->presenting_.reset();
                    controller->windowRole_ = ViewController::WindowRole::None;
                }
                if (auto revealed = weakPresenter.lock(); revealed && revealShowing)
                    revealed->endAppearanceTransition();
            },
            animated && (frontShowing || revealShowing), kModalTransitionDuration);
    }

    static std::shared_ptr<View> superviewIsWindow(const ViewPtr& view) {
        auto superview = view->superview();
        // The superview is returned only when it is itself a Window; any other superview gives
        // nullptr.
        if (superview && std::dynamic_pointer_cast<Window>(superview)) return superview;
        return nullptr;
    }

    static bool rotate(Window& window, InterfaceOrientation orientation, double duration) {
        const InterfaceOrientation before = statusBarInterfaceOrientation();
        // Requesting the current orientation changes nothing and returns false.
        if (orientation == before) return false;
        const ViewControllerPtr front = ViewController::frontController(window);
        // A refusal from the front controller returns before any hook runs or any state changes.
        if (front && !front->shouldAutorotateToInterfaceOrientation(orientation)) return false;

        // willRotate runs before the status bar turns, so its hooks still read the old
        // orientation.
        if (front) front->dispatchWillRotate(orientation, duration);
        Application::shared().setStatusBarOrientation(static_cast<int>(orientation));
        // Only the front controller's tree records the new orientation. Covered controllers keep
        // the old one until catchUpRotation runs on their reveal.
        if (front) front->setOrientationTree(orientation);

        Rect frame = window.frame();
        // Width and height swap only when crossing between portrait and landscape. Portrait to
        // PortraitUpsideDown keeps 320 x 480, while Portrait to LandscapeLeft makes it 480 x 320.
        if (isLandscape(orientation) != isLandscape(before))
            std::swap(frame.size.width, frame.size.height);
        window.setFrame(frame);
        // Every window-level view that sits directly on the window takes the content frame of the
        // new bounds, covered ones included.
        for (const auto& controller : windowChain(window)) {
            if (const auto& view = controller->viewIfLoaded()) {
                if (view->superview().get() == &window) placeFullWindowView(window, view);
            }
        }
        window.layoutIfNeeded();

        // didRotate receives the orientation the interface had before the turn.
        if (front) front->dispatchDidRotate(before);
        return true;
    }
};

namespace {

// Passes installRoot to Window::setRootViewControllerHook during static initialization. The
// default constructor names this flag, so controller code refers to it.
const bool kRootHookInstalled = [] {
    Window::setRootViewControllerHook(&ControllerInternals::installRoot);
    return true;
}();

}  // namespace

// --- ViewController ---

ViewController::ViewController() : orientation_(statusBarInterfaceOrientation()) {
    (void)kRootHookInstalled;
}

ViewController::ViewController(std::optional<std::string> nibName)
    : nibName_(std::move(nibName)), orientation_(statusBarInterfaceOrientation()) {}

ViewController::~ViewController() = default;

const ViewPtr& ViewController::view() {
    // The view loads only when it is missing. After setView(nullptr), the next call runs loadView
    // and viewDidLoad again.
    if (!view_) {
        loadView();
        if (!view_) {
            throw Exception("NSInternalInconsistencyException", "loadView did not set a view");
        }
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(ViewPtr view) {
    if (view_ == view) return;
    // The old view's back link is cleared only while it still names this controller, so a view
    // taken over by another controller keeps its link.
    if (view_ && view_->viewController().get() == this) view_->setViewController({});
    view_ = std::move(view);
    if (view_) view_->setViewController(weak_from_this());
}

void ViewController::loadView() {
    if (nibName_) {
        // During the load, the file may connect the "view" outlet through setOutlet, which sets
        // view_ before the fallback below is tried.
        InterfaceObject owner(weak_from_this().lock());
        const auto objects = InterfaceFileRegistry::shared().load(*nibName_, owner);
        // If no outlet set the view, the first loaded object that carries a view becomes it.
        if (!view_) {
            for (const auto& object : objects) {
                if (object.view()) {
                    setView(object.view());
                    break;
                }
            }
        }
        if (!view_) {
            throw Exception(
                "NSInternalInconsistencyException",
                "loaded the \"" + *nibName_ + "\" nib but the view outlet was not set.");
        }
        return;
    }
    // Without a file, the controller gets a plain flexible view of the default content frame.
    auto view = std::make_shared<View>(defaultViewFrame());
    view->setAutoresizingMask(kViewFlexibleSize);
    setView(std::move(view));
}

void ViewController::didReceiveMemoryWarning() {
    // A view that is in a window is kept.
    if (view_ && !view_->window()) {
        setView(nullptr);
        viewDidUnload();
    }
}

bool ViewController::setOutlet(const std::string& name, const InterfaceObject& object) {
    if (name == "view") {
        setView(object.view());
        return true;
    }
    return false;
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    auto self = weak_from_this().lock();  // a hook may drop the last outside reference
    if (appearing) {
        if (isShowing(appearanceState_)) return;
        // The view is loaded before viewWillAppear, so the hook and the containers can use it.
        view();
        appearanceState_ = AppearanceState::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
        // Containers place the visible child's view here, after their own hook and before the
        // children's begin calls below.
        prepareChildrenForAppearance();
    } else {
        if (!isShowing(appearanceState_)) return;
        appearanceState_ = AppearanceState::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenForAppearance()) {
        if (child) child->beginAppearanceTransition(appearing, animated);
    }
}

void ViewController::endAppearanceTransition() {
    auto self = weak_from_this().lock();
    // From Appeared or Disappeared nothing happens, and the children are not called, so an
    // unmatched end call is dropped.
    if (appearanceState_ == AppearanceState::Appearing) {
        appearanceState_ = AppearanceState::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearanceState_ == AppearanceState::Disappearing) {
        appearanceState_ = AppearanceState::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        return;
    }
    for (const auto& child : childrenForAppearance()) {
        if (child) child->endAppearanceTransition();
    }
}

bool ViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    return orientation == InterfaceOrientation::Portrait;
}

void ViewController::willRotateToInterfaceOrientation(InterfaceOrientation, double) {}
void ViewController::didRotateFromInterfaceOrientation(InterfaceOrientation) {}

void ViewController::dispatchWillRotate(InterfaceOrientation orientation, double duration) {
    auto self = weak_from_this().lock();
    willRotateToInterfaceOrientation(orientation, duration);
    for (const auto& child : childrenForAppearance()) {
        if (child) child->dispatchWillRotate(orientation, duration);
    }
}

void ViewController::dispatchDidRotate(InterfaceOrientation fromOrientation) {
    auto self = weak_from_this().lock();
    didRotateFromInterfaceOrientation(fromOrientation);
    for (const auto& child : childrenForAppearance()) {
        if (child) child->dispatchDidRotate(fromOrientation);
    }
}

void ViewController::setOrientationTree(InterfaceOrientation orientation) {
    orientation_ = orientation;
    // This walks all children_, including hidden ones, whereas the will/did rotation calls go only
    // to childrenForAppearance.
    for (const auto& child : children_) {
        if (child) child->setOrientationTree(orientation);
    }
}

InterfaceOrientation ViewController::interfaceOrientation() const {
    // A parent's answer takes precedence; window-level controllers answer their own orientation.
    if (auto parent = parent_.lock()) return parent->interfaceOrientation();
    if (windowRole_ != WindowRole::None) return orientation_;
    // A loose controller whose view is in a window answers for the window-level controller that
    // contains it, unless that controller is itself.
    if (view_ && view_->window()) {
        if (auto self = std::const_pointer_cast<ViewController>(weak_from_this().lock())) {
            auto host = self->presentationHost();
            if (host && host.get() != this) return host->interfaceOrientation();
        }
    }
    return orientation_;
}

void ViewController::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    // Only items already made are updated; items made later take the title in their constructor.
    if (navigationItem_) navigationItem_->setTitle(title_);
    if (tabBarItem_) tabBarItem_->setTitle(title_);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
    if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
    return navigationItem_;
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_);
    return tabBarItem_;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The walk goes up through parent links, so the nearest matching ancestor wins.
    for (auto controller = parent_.lock(); controller; controller = controller->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(controller))
            return navigation;
    }
    return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
    for (auto controller = parent_.lock(); controller; controller = controller->parent_.lock()) {
        if (auto tabs = std::dynamic_pointer_cast<TabBarController>(controller)) return tabs;
    }
    return nullptr;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // Null, self and duplicate children are ignored. Going through setChildViewControllers sets
    // the parent link and detaches the child from any former parent.
    if (!child || child.get() == this) return;
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    auto children = children_;
    children.push_back(child);
    setChildViewControllers(std::move(children));
}

void ViewController::removeChildViewController(const std::shared_ptr<ViewController>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    // releaseChild clears the child's parent link only while it still points here.
    releaseChild(child);
}

void ViewController::setChildViewControllers(
    std::vector<std::shared_ptr<ViewController>> children) {
    for (const auto& child : children) {
        if (!child) continue;
        auto former = child->parent_.lock();
        // A child that belongs to another parent is first removed from that parent's children.
        if (former && former.get() != this) former->removeChildViewController(child);
        child->parent_ = weak_from_this();
    }
    children_ = std::move(children);
}

void ViewController::releaseChild(const std::shared_ptr<ViewController>& child) {
    if (!child) return;
    // A child still listed keeps its link.
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) return;
    if (child->parent_.lock().get() == this) child->parent_.reset();
}

void ViewController::completeTransition(TransitionSlot& slot, std::function<void()> finish,
                                        bool deferred, double delay) {
    // An immediate completion runs now and never touches the slot.
    if (!deferred) {
        finish();
        return;
    }
    // The slot owns the completion and the scheduled callback holds only a weak pointer. Replacing
    // the slot without a flush therefore drops the earlier completion, and it never runs.
    auto holder = std::make_shared<std::function<void()>>(std::move(finish));
    slot = holder;
    std::weak_ptr<std::function<void()>> weak = holder;
    scheduleAnimationEnd(delay, [weak] {
        auto pending = weak.lock();
        if (!pending || !*pending) return;
        // The function is moved out and its holder emptied before it runs, so it runs at most once
        // even if it re-enters the slot.
        auto run = std::move(*pending);
        *pending = nullptr;
        run();
    });
}

void ViewController::flushTransition(TransitionSlot& slot) {
    if (!slot) return;
    // The slot is emptied before the completion runs, so a transition started inside the
    // completion can store its own completion in the slot.
    auto pending = std::move(slot);
    slot = nullptr;
    if (!*pending) return;
    auto run = std::move(*pending);
    *pending = nullptr;
    run();
}

std::shared_ptr<ViewController> ViewController::topAncestor() {
    auto controller = shared_from_this();
    while (auto parent = controller->parent_.lock()) controller = parent;
    return controller;
}

std::shared_ptr<ViewController> ViewController::presentationHost() {
    auto top = topAncestor();
    // A window-level top controller hosts its own presentations.
    if (top->windowRole_ != WindowRole::None) return top;
    const auto& view = top->viewIfLoaded();
    auto window = view ? view->window() : nullptr;
    // A loose controller outside any window hosts its own presentations.
    if (!window) return top;
    const auto chain = ControllerInternals::windowChain(*window);
    // The search runs from the front of the window down. The first window-level controller whose
    // view contains the top's view becomes the host.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto& candidate = (*it)->viewIfLoaded();
        if (candidate && view->isDescendantOfView(candidate.get())) return *it;
    }
    // When no view contains it, the window's root hosts.
    return chain.empty() ? top : chain.front();
}

void ViewController::presentModalViewController(std::shared_ptr<ViewController> controller,
                                                bool animated) {
    ControllerInternals::present(*this, std::move(controller), animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    auto host = presentationHost();
    // A host that presents something dismisses that chain. Otherwise, if the host was itself
    // presented and its presenter still points at it, the presenter dismisses it.
    if (host->presented_) {
        ControllerInternals::dismiss(host, animated);
    } else if (auto presenter = host->presenting_.lock()) {
        if (presenter->presented_ == host) ControllerInternals::dismiss(presenter, animated);
    }
}

std::shared_ptr<ViewController> ViewController::modalViewController() const {
    auto self = std::const_pointer_cast<ViewController>(weak_from_this().lock());
    // A controller not owned by a shared_ptr answers its own presented_ link.
    if (!self) return presented_;
    return self->presentationHost()->presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    auto self = std::const_pointer_cast<ViewController>(weak_from_this().lock());
    if (!self) return presenting_.lock();
    return self->topAncestor()->presenting_.lock();
}

std::vector<std::shared_ptr<ViewController>> ViewController::modalStack(const Window& window) {
    auto chain = ControllerInternals::windowChain(window);
    // The root is removed from the chain; only the presented controllers remain.
    if (!chain.empty()) chain.erase(chain.begin());
    return chain;
}

std::shared_ptr<ViewController> ViewController::frontController(const Window& window) {
    auto chain = ControllerInternals::windowChain(window);
    return chain.empty() ? nullptr : chain.back();
}

Size ViewController::contentSizeForViewInPopover() {
    return contentSizeForViewInPopover_;
}

Rect ViewController::contentFrameInWindowBounds(const Rect& windowBounds) {
    // For example, a 20-point status bar and bounds of 320 x 480 give the frame (0, 20, 320, 460).
    // The max keeps the height at 0 when the bounds are shorter than the bar.
    const float statusBar =
        Application::shared().isStatusBarHidden() ? 0 : Screen::kStatusBarHeight;
    const float height = std::max(0.0f, windowBounds.height() - statusBar);
    return Rect(0, statusBar, windowBounds.width(), height);
}

Rect ViewController::defaultViewFrame() {
    return contentFrameInWindowBounds(orientedScreenBounds());
}

bool rotateInterface(Window& window, InterfaceOrientation orientation, double duration) {
    return ControllerInternals::rotate(window, orientation, duration);
}

bool rotateDevice(Window& window, InterfaceOrientation orientation, double duration) {
    // The device orientation is set first, and it stays set even when rotateInterface refuses.
    Application::shared().setDeviceOrientation(static_cast<int>(orientation));
    return rotateInterface(window, orientation, duration);
}

}  // namespace platform::ui
