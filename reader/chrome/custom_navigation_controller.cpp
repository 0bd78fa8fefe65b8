/*
 * Keeps the custom navigation bar and the custom tab bar in step with the stack of screens.
 * Replacing the stack retitles the bar from the top screen, and adds a back button once there is
 * more than one screen. A push or a pop animates the tab bar's frame over 0.35 seconds. The custom
 * bar's back button ends in goBack(), which pops one screen with animation.
 */
#include "reader/chrome/custom_navigation_controller.h"

#include "platform/ui/navigation_item.h"
#include "platform/ui/view.h"
#include "reader/chrome/custom_navigation_bar.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::InterfaceOrientation;
using platform::ui::ViewControllerPtr;

constexpr const char* kInterfaceFile = "CustomNavigationController";
// The custom tab bar follows the system bar over the time of a push or pop.
constexpr double kTabBarMoveDuration = 0.35;

}  // namespace

std::shared_ptr<CustomNavigationController> CustomNavigationController::loadWithRootViewController(
    ViewControllerPtr root) {
    // Loading from the interface file wires in the custom bar. The root goes in without animation
    // and, through this class's setViewControllers, titles the bar.
    auto controller = utils::fromNib<CustomNavigationController>(kInterfaceFile, {});
    controller->setViewControllers({std::move(root)}, /*animated=*/false);
    return controller;
}

std::shared_ptr<CustomNavigationBar> CustomNavigationController::customNavigationBar() {
    return std::dynamic_pointer_cast<CustomNavigationBar>(navigationBar());
}

std::shared_ptr<CustomTabBarController> CustomNavigationController::customTabBarController() const {
    return std::dynamic_pointer_cast<CustomTabBarController>(tabBarController());
}

void CustomNavigationController::updateBarFromController(platform::ui::ViewController& controller) {
    // Without a given orientation, the status bar's current one is used.
    updateBarFromController(controller, platform::ui::statusBarInterfaceOrientation());
}

void CustomNavigationController::updateBarFromController(platform::ui::ViewController& controller,
                                                         InterfaceOrientation orientation) {
    auto bar = customNavigationBar();
    // Nothing changes while the bar is not a CustomNavigationBar.
    if (!bar) return;
    bar->setTitleFromNavigationItem(*controller.navigationItem(),
                                    /*showBack=*/viewControllers().size() > 1, orientation);
}

void CustomNavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers,
                                                    bool animated) {
    NavigationController::setViewControllers(std::move(controllers), animated);
    // An empty stack leaves the bar as it was.
    if (!viewControllers().empty()) updateBarFromController(*viewControllers().back());
}

void CustomNavigationController::pushViewController(ViewControllerPtr controller, bool animated) {
    NavigationController::pushViewController(std::move(controller), animated);
    // After the base push, the tab bar animates to where the custom tab bar controller now places
    // it.
    moveCustomTabBar();
}

ViewControllerPtr CustomNavigationController::popViewControllerAnimated(bool animated) {
    auto popped = NavigationController::popViewControllerAnimated(animated);
    moveCustomTabBar();
    return popped;
}

void CustomNavigationController::goBack() {
    popViewControllerAnimated(/*animated=*/true);
}

void CustomNavigationController::moveCustomTabBar() {
    // The controller is looked up before the animation starts; without a custom tab bar controller
    // the animation block does nothing.
    auto tabs = customTabBarController();
    platform::ui::View::animate(kTabBarMoveDuration, [tabs] {
        if (tabs) tabs->updateCustomTabBarFrame();
    });
}

}  // namespace kalvani
