/*
 * Keeps a tab bar controller's children, its selection and two views in step. loadView builds a
 * container holding a content view for the selected child's view, with the tab bar above it.
 * setViewControllers and select run the same sequence: load the new view, begin the appearance
 * transitions, set the index and the bar's selection, install the view, lay out, and end the
 * transitions. updateBottomBar positions the bar and the content view; it is called from loadView,
 * after each selection change, from the container's layout callback and from
 * prepareChildrenForAppearance. The controller makes itself the bar's delegate so taps come back
 * through tabBarDidSelectItem.
 */
#include "platform/ui/tab_bar_controller.h"

#include <algorithm>

#include "platform/ui/container_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_item.h"

namespace platform::ui {

namespace {

// Lets the content view and each tab's view grow and shrink with the container in both directions.
constexpr unsigned kTabBarFlexibleSize = Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight;

}  // namespace

TabBarController::TabBarController() : tabBar_(std::make_shared<TabBar>()) {}

TabBarController::~TabBarController() = default;

void TabBarController::adoptTabBar() {
    // weak_from_this is empty until the controller is owned by a shared_ptr, so this cannot run in
    // the constructor. It runs in loadView and setViewControllers instead, and resets the delegate
    // only when it differs.
    auto self = std::static_pointer_cast<TabBarController>(weak_from_this().lock());
    if (self && tabBar_->delegate() != self)
        tabBar_->setDelegate(std::weak_ptr<TabBarDelegate>(self));
}

void TabBarController::loadView() {
    auto container = std::make_shared<LayoutContainerView>(
        defaultViewFrame(), [owner = std::weak_ptr<ViewController>(weak_from_this())] {
            if (auto self = std::dynamic_pointer_cast<TabBarController>(owner.lock()))
                self->updateBottomBar();
        });
    container->setAutoresizingMask(kTabBarFlexibleSize);
    // The content view starts at the full container bounds; updateBottomBar shortens it right
    // after.
    contentView_ = std::make_shared<View>(container->bounds());
    contentView_->setAutoresizingMask(kTabBarFlexibleSize);
    container->addSubview(contentView_);
    // Added after the content view so that the bar is drawn above it.
    container->addSubview(tabBar_);
    setView(container);
    adoptTabBar();
    updateBottomBar();
}

ViewControllerPtr TabBarController::selectedViewController() const {
    const auto& tabs = childViewControllers();
    // kNoSelection (−1) and any index past the tabs both give nullptr.
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<int>(tabs.size())) return nullptr;
    return tabs[static_cast<std::size_t>(selectedIndex_)];
}

bool TabBarController::isBottomBarHidden() const {
    auto navigation = std::dynamic_pointer_cast<NavigationController>(selectedViewController());
    if (!navigation) return false;
    const auto& stack = navigation->viewControllers();
    // The first controller of the stack never counts: a stack [A, B] in which B hides the bar
    // hides it, but [A] alone with A hiding does not.
    return stack.size() > 1 &&
           std::any_of(stack.begin() + 1, stack.end(), [](const ViewControllerPtr& controller) {
               return controller->hidesBottomBarWhenPushed();
           });
}

void TabBarController::updateBottomBar() {
    const auto& view = viewIfLoaded();
    if (!view || !contentView_) return;
    const Rect b = view->bounds();
    const bool hidden = isBottomBarHidden();
    tabBar_->setFrame(
        Rect(hidden ? -b.width() : 0, b.height() - kTabBarHeight, b.width(), kTabBarHeight));
    if (hidden) {
        contentView_->setFrame(Rect(0, 0, b.width(), b.height()));
    } else {
        // The max keeps the height at zero when the view is shorter than the bar.
        contentView_->setFrame(Rect(0, 0, b.width(), std::max(0.0f, b.height() - kTabBarHeight)));
    }
}

void TabBarController::installSelectedView() {
    if (!contentView_ || !isViewLoaded()) return;
    auto selected = selectedViewController();
    ViewPtr view = selected ? selected->view() : nullptr;
    // Iterates over a copy, since removeFromSuperview changes the subview list.
    const auto subviews = contentView_->subviews();
    for (const auto& subview : subviews) {
        if (subview != view) subview->removeFromSuperview();
    }
    // A view already in place keeps its frame; only a newly added view is sized to the content
    // view.
    if (view && view->superview() != contentView_) {
        view->setFrame(contentView_->bounds());
        view->setAutoresizingMask(kTabBarFlexibleSize);
        contentView_->addSubview(view);
    }
}

void TabBarController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool) {
    controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr),
                      controllers.end());
    // Read before setChildViewControllers replaces the children; oldTabs is a copy for the same
    // reason.
    const ViewControllerPtr oldSelected = selectedViewController();
    const std::vector<ViewControllerPtr> oldTabs = viewControllers();

    std::vector<TabBarItemPtr> items;
    for (const auto& controller : controllers) items.push_back(controller->tabBarItem());
    // The selection follows the old controller to its new place. With tabs [A, B, C] and B
    // selected, [C, B] selects index 1, [C] selects 0, and an empty list gives kNoSelection.
    int newIndex = controllers.empty() ? kNoSelection : 0;
    if (auto it = std::find(controllers.begin(), controllers.end(), oldSelected);
        oldSelected && it != controllers.end()) {
        newIndex = static_cast<int>(it - controllers.begin());
    }
    setChildViewControllers(std::move(controllers));
    adoptTabBar();
    tabBar_->setItems(std::move(items));

    const ViewControllerPtr newSelected =
        newIndex == kNoSelection ? nullptr : viewControllers()[static_cast<std::size_t>(newIndex)];
    const bool visible =
        isViewLoaded() && isShowing(appearanceState()) && oldSelected != newSelected;
    if (isViewLoaded() && newSelected) newSelected->view();
    if (visible && oldSelected) oldSelected->beginAppearanceTransition(false, false);
    selectedIndex_ = newIndex;
    tabBar_->setSelectedItem(newSelected ? newSelected->tabBarItem() : nullptr);
    if (visible && newSelected) newSelected->beginAppearanceTransition(true, false);
    installSelectedView();
    updateBottomBar();
    if (visible) {
        if (oldSelected) oldSelected->endAppearanceTransition();
        if (newSelected) newSelected->endAppearanceTransition();
    }
    // Old tabs are passed to releaseChild only after the new ones are installed and laid out.
    for (const auto& controller : oldTabs) releaseChild(controller);
}

void TabBarController::setSelectedIndex(int index) {
    // Negative and past-the-end indexes return without any change or call.
    if (index < 0 || index >= static_cast<int>(viewControllers().size())) return;
    select(index);
}

void TabBarController::select(int index) {
    // Re-selecting the current tab does nothing, so no appearance calls repeat.
    if (index == selectedIndex_) return;
    const ViewControllerPtr oldSelected = selectedViewController();
    const ViewControllerPtr newSelected = viewControllers()[static_cast<std::size_t>(index)];
    const bool visible = isViewLoaded() && isShowing(appearanceState());
    if (isViewLoaded()) newSelected->view();  // loaded first, as the switch needs it
    if (visible && oldSelected) oldSelected->beginAppearanceTransition(false, false);
    selectedIndex_ = index;
    tabBar_->setSelectedItem(newSelected->tabBarItem());
    if (visible) newSelected->beginAppearanceTransition(true, false);
    installSelectedView();
    updateBottomBar();
    if (visible) {
        if (oldSelected) oldSelected->endAppearanceTransition();
        newSelected->endAppearanceTransition();
    }
}

bool TabBarController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) {
    if (auto selected = selectedViewController())
        return selected->shouldAutorotateToInterfaceOrientation(orientation);
    return ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

void TabBarController::tabBarDidSelectItem(TabBar&, TabBarItem& item) {
    // Holds a strong reference while the delegate runs, and copies the tabs so the loop is
    // unaffected if the delegate replaces them.
    auto self = weak_from_this().lock();
    const auto tabs = viewControllers();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // Matches by the identity of the item object: the first tab whose item is the tapped one
        // wins, and an unmatched item does nothing.
        if (tabs[i]->tabBarItem().get() != &item) continue;
        auto delegate = delegate_.lock();
        // A false answer returns before anything changes.
        if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, *tabs[i]))
            return;
        setSelectedIndex(static_cast<int>(i));
        // The delegate is told even when the tapped tab was already selected, since
        // setSelectedIndex then changes nothing.
        if (delegate) delegate->tabBarControllerDidSelectViewController(*this, *tabs[i]);
        return;
    }
}

// Only the selected tab receives forwarded appearance calls; without tabs, none does.
std::vector<ViewControllerPtr> TabBarController::childrenForAppearance() const {
    if (auto selected = selectedViewController()) return {selected};
    return {};
}

void TabBarController::prepareChildrenForAppearance() {
    // Both steps return early while the view or the content view is not loaded.
    installSelectedView();
    updateBottomBar();
}

}  // namespace platform::ui
