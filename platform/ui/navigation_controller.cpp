/*
 * Keeps a stack of child controllers in step with a navigation bar and a content view. Push, pop,
 * pop-to and set each build a new vector and pass it to changeStack. changeStack checks the
 * vector, makes it the child list, hands the matching navigation items to the bar, and, when the
 * top changes with the view loaded, runs appearance calls and a transition whose completion
 * removes the old top view and releases dropped children. loadView builds a container whose layout
 * callback runs layoutContainer, which splits the bounds between the bar and contentView_.
 * installTopView places the top controller's view in contentView_, and adoptBar makes this
 * controller the bar's delegate.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>

#include "platform/foundation/device.h"
#include "platform/foundation/exception.h"
#include "platform/ui/container_view.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/tab_bar_controller.h"

namespace platform::ui {

namespace {

// Both axes are flexible, so the content view and each installed top view stretch with their
// superview.
constexpr unsigned kFlexibleSize = Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight;

}  // namespace

// The bar exists from construction, so items can be set before any view loads. Its delegate is set
// later by adoptBar, because weak_from_this is still empty inside a constructor.
NavigationController::NavigationController() : bar_(std::make_shared<NavigationBar>()) {}

NavigationController::~NavigationController() = default;

std::shared_ptr<NavigationController> NavigationController::withRootViewController(
    ViewControllerPtr root) {
    auto navigation = std::make_shared<NavigationController>();
    // A null root gives an empty stack rather than an exception.
    if (root) navigation->setViewControllers({std::move(root)}, false);
    return navigation;
}

void NavigationController::adoptBar() {
    // The lock fails while the controller is not owned by a shared_ptr (as in the constructor);
    // the delegate is then left alone. Setting it only when it differs makes repeated calls cost
    // nothing.
    auto self = std::static_pointer_cast<NavigationController>(weak_from_this().lock());
    if (self && bar_->delegate() != self)
        bar_->setDelegate(std::weak_ptr<NavigationBarDelegate>(self));
}

const NavigationBarPtr& NavigationController::navigationBar() {
    adoptBar();
    return bar_;
}

void NavigationController::setNavigationBar(NavigationBarPtr bar) {
    if (!bar || bar == bar_) return;
    NavigationBarPtr old = bar_;
    // The items are taken off the old bar before the new bar gets them, so they are never set on
    // two bars at once.
    auto items = old->items();
    old->setItems({}, false);
    // The old bar's delegate is cleared only if it still points at this controller; a delegate set
    // by other code stays.
    if (old->delegate().get() == static_cast<NavigationBarDelegate*>(this)) old->setDelegate({});
    bar_ = std::move(bar);
    adoptBar();
    bar_->setItems(std::move(items), false);
    if (const auto& view = viewIfLoaded()) {
        // The new bar takes the old one's place in the subview order, so views stacked over the
        // bar stay over it. An old bar outside this view means the new one is simply added.
        if (old->superview() == view) {
            view->insertSubviewAbove(bar_, old);
            old->removeFromSuperview();
        } else {
            view->addSubview(bar_);
        }
        layoutContainer();
    }
}

void NavigationController::loadView() {
    auto container = std::make_shared<LayoutContainerView>(
        defaultViewFrame(), [owner = std::weak_ptr<ViewController>(weak_from_this())] {
            if (auto self = std::dynamic_pointer_cast<NavigationController>(owner.lock()))
                self->layoutContainer();
        });
    container->setAutoresizingMask(kFlexibleSize);
    contentView_ = std::make_shared<View>(container->bounds());
    contentView_->setAutoresizingMask(kFlexibleSize);
    container->addSubview(contentView_);
    // The bar is added after the content view, so it draws above it.
    container->addSubview(bar_);
    setView(container);
    adoptBar();
    layoutContainer();
}

void NavigationController::layoutContainer() {
    const auto& view = viewIfLoaded();
    if (!view || !contentView_) return;
    const Rect b = view->bounds();
    // For example, a phone with bounds 480 wide and 320 high takes the landscape bar height; the
    // content then starts at that height and gets the rest. max keeps the height at zero when the
    // bounds are shorter than the bar.
    const bool phoneLandscape = !Device::isTabletIdiom() && b.width() > b.height();
    const float barHeight =
        phoneLandscape ? kNavigationBarLandscapePhoneHeight : kNavigationBarHeight;
    // Hidden state is applied on every layout, so a setNavigationBarHidden call made before the
    // view loaded takes effect here.
    bar_->setHidden(navigationBarHidden_);
    bar_->setFrame(Rect(0, 0, b.width(), barHeight));
    if (navigationBarHidden_) {
        contentView_->setFrame(Rect(0, 0, b.width(), b.height()));
    } else {
        contentView_->setFrame(
            Rect(0, barHeight, b.width(), std::max(0.0f, b.height() - barHeight)));
    }
}

void NavigationController::installTopView() {
    auto top = topViewController();
    // Nothing happens until both views exist; top->view() below may load the top controller's
    // view.
    if (!top || !contentView_ || !isViewLoaded()) return;
    const ViewPtr& view = top->view();
    // The view is added when it sits elsewhere or is not the last subview; during a transition the
    // old top view is still in contentView_. Otherwise only a stale frame is corrected.
    if (view->superview() != contentView_ || contentView_->subviews().back() != view) {
        view->setFrame(contentView_->bounds());
        view->setAutoresizingMask(kFlexibleSize);
        contentView_->addSubview(view);
    } else if (view->frame() != contentView_->bounds()) {
        view->setFrame(contentView_->bounds());
    }
}

ViewControllerPtr NavigationController::topViewController() const {
    const auto& stack = childViewControllers();
    // The top is the last child; an empty stack gives nullptr.
    return stack.empty() ? nullptr : stack.back();
}

ViewControllerPtr NavigationController::visibleViewController() const {
    if (auto modal = modalViewController()) return modal;
    return topViewController();
}

void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers,
                                              bool animated) {
    changeStack(std::move(controllers), animated);
}

void NavigationController::pushViewController(ViewControllerPtr controller, bool animated) {
    if (!controller) return;
    // Both checks throw before any state changes; changeStack repeats the general checks on the
    // whole vector.
    if (std::dynamic_pointer_cast<NavigationController>(controller)) {
        throw Exception("NSInvalidArgumentException",
                        "Pushing a navigation controller is not supported");
    }
    auto stack = viewControllers();
    if (std::find(stack.begin(), stack.end(), controller) != stack.end()) {
        throw Exception(
            "NSInvalidArgumentException",
            "Pushing the same view controller instance more than once is not supported");
    }
    stack.push_back(std::move(controller));
    changeStack(std::move(stack), animated);
}

ViewControllerPtr NavigationController::popViewControllerAnimated(bool animated) {
    auto stack = viewControllers();
    // The root is never popped. For example, [A,B,C] becomes [A,B] and C is returned.
    if (stack.size() < 2) return nullptr;
    ViewControllerPtr popped = stack.back();
    stack.pop_back();
    changeStack(std::move(stack), animated);
    return popped;
}

std::vector<ViewControllerPtr> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
    auto stack = viewControllers();
    if (stack.size() < 2) return {};
    // Everything above the root, bottom first: [A,B,C] returns [B,C] and leaves [A].
    std::vector<ViewControllerPtr> popped(stack.begin() + 1, stack.end());
    changeStack({stack.front()}, animated);
    return popped;
}

std::vector<ViewControllerPtr> NavigationController::popToViewController(
    const ViewControllerPtr& controller, bool animated) {
    auto stack = viewControllers();
    auto it = std::find(stack.begin(), stack.end(), controller);
    // A null controller throws too.
    if (!controller || it == stack.end()) {
        throw Exception("NSInternalInconsistencyException",
                        "Tried to pop to a view controller that doesn't exist.");
    }
    std::vector<ViewControllerPtr> popped(it + 1, stack.end());
    // Popping to the current top changes nothing and runs no transition. For example, [A,B,C]
    // popped to A returns [B,C].
    if (popped.empty()) return {};
    stack.erase(it + 1, stack.end());
    changeStack(std::move(stack), animated);
    return popped;
}

void NavigationController::changeStack(std::vector<ViewControllerPtr> controllers, bool animated) {
    // transition_ goes to flushTransition before anything else changes; completeTransition below
    // uses the same slot.
    flushTransition(transition_);
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr),
                      controllers.end());
    // The checks run after nulls are dropped and before any state changes, so a rejected vector
    // leaves the old stack intact.
    for (std::size_t i = 0; i < controllers.size(); ++i) {
        if (controllers[i].get() == this) {
            throw Exception("NSInvalidArgumentException",
                            "A navigation controller cannot be on its own stack");
        }
        if (std::find(controllers.begin() + static_cast<std::ptrdiff_t>(i) + 1, controllers.end(),
                      controllers[i]) != controllers.end()) {
            throw Exception("NSInvalidArgumentException",
                            "All view controllers in a navigation controller must be distinct");
        }
    }
    auto self = std::static_pointer_cast<NavigationController>(weak_from_this().lock());
    // A copy, because setChildViewControllers replaces the vector that viewControllers() refers
    // to.
    const std::vector<ViewControllerPtr> oldStack = viewControllers();
    const ViewControllerPtr oldTop = topViewController();

    std::vector<NavigationItemPtr> items;
    items.reserve(controllers.size());
    // Items follow stack order, so the bar's last item belongs to the top controller.
    for (const auto& controller : controllers) items.push_back(controller->navigationItem());
    setChildViewControllers(std::move(controllers));
    adoptBar();
    bar_->setItems(std::move(items), animated);
    if (auto tabs = tabBarController()) tabs->updateBottomBar();

    const ViewControllerPtr newTop = topViewController();
    std::vector<ViewControllerPtr> removed;
    // For example, old [A,B,C] and new [A,D] give removed [B,C].
    for (const auto& controller : oldStack) {
        const auto& stack = viewControllers();
        if (std::find(stack.begin(), stack.end(), controller) == stack.end())
            removed.push_back(controller);
    }

    // Without a loaded view, or with the same top, no appearance calls or transition run and
    // dropped children are released at once. For example, [A,B] set to [C,B] releases A
    // immediately.
    if (!isViewLoaded() || oldTop == newTop) {
        if (isViewLoaded()) installTopView();
        for (const auto& controller : removed) releaseChild(controller);
        return;
    }

    const bool visible = isShowing(appearanceState());
    // The old view is captured before installTopView, so the completion can remove it later.
    const ViewPtr oldView = oldTop ? oldTop->viewIfLoaded() : nullptr;
    // The coming controller's view is loaded first, as the transition needs it.
    if (newTop) newTop->view();
    if (visible) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    installTopView();

    // The completion holds the controller weakly but keeps removed controllers alive until it
    // runs.
    std::weak_ptr<NavigationController> weakSelf = self;
    completeTransition(
        transition_,
        [weakSelf, oldView, oldTop, newTop, removed, visible] {
            auto navigation = weakSelf.lock();
            // The old view is removed only if it is still in contentView_ and is not the view of
            // whatever is top when the completion runs.
            if (oldView && navigation && oldView->superview() == navigation->contentView_) {
                auto top = navigation->topViewController();
                if (!top || top->viewIfLoaded() != oldView) oldView->removeFromSuperview();
            }
            if (visible) {
                if (oldTop) oldTop->endAppearanceTransition();
                if (newTop) newTop->endAppearanceTransition();
            }
            if (navigation) {
                for (const auto& controller : removed) navigation->releaseChild(controller);
            }
        },
        animated && visible, kNavigationTransitionDuration);
}

// The animation flag is ignored. Before the view loads, only the bar's flag is set;
// layoutContainer applies the rest later.
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    navigationBarHidden_ = hidden;
    if (isViewLoaded())
        layoutContainer();
    else
        bar_->setHidden(hidden);
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    if (auto top = topViewController())
        return top->shouldAutorotateToInterfaceOrientation(orientation);
    return ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

bool NavigationController::setOutlet(const std::string& name, const InterfaceObject& object) {
    if (name == "navigationBar") {
        // Goes through setNavigationBar, so a null bar or the current bar is ignored.
        setNavigationBar(object.as<NavigationBar>());
        return true;
    }
    return ViewController::setOutlet(name, object);
}

bool NavigationController::navigationBarShouldPopItem(NavigationBar&, NavigationItem& item) {
    auto top = topViewController();
    // Only the top controller's item pops, and never the root's.
    if (top && top->navigationItem().get() == &item && viewControllers().size() > 1) {
        popViewControllerAnimated(true);
    }
    // The stack sets the bar's items; the bar never pops one by itself.
    return false;
}

std::vector<ViewControllerPtr> NavigationController::childrenForAppearance() const {
    // Only the top controller receives forwarded appearance calls.
    if (auto top = topViewController()) return {top};
    return {};
}

void NavigationController::prepareChildrenForAppearance() {
    // The top view is in place before the appearance calls reach it.
    installTopView();
}

}  // namespace platform::ui
