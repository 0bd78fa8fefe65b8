/*
 * Lays the custom bar exactly over the transparent system tab bar and turns its four tab calls
 * into tab indexes 0 to 3. The bar exists only from viewDidLoad on. Before that, the frame update
 * and the forwarded selection leave it alone. The frame is updated again before and after each
 * rotation, so the bar follows the system bar.
 */
#include "reader/tab_shell/custom_tab_bar_controller.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "widgets/ui_utils.h"

namespace kalvani {

using platform::ui::InterfaceOrientation;

CustomTabBarController::CustomTabBarController() = default;

void CustomTabBarController::viewDidLoad() {
    TabBarController::viewDidLoad();
    customTabBar_ = utils::fromNib<CustomTabBar>();
    updateCustomTabBarFrame();
    view()->addSubview(customTabBar_);
    // The bar keeps only a weak link to this controller, so the controller owning the bar forms no
    // cycle. shared_from_this needs this controller to be held by a shared_ptr already.
    customTabBar_->setDelegate(std::dynamic_pointer_cast<CustomTabBarDelegate>(shared_from_this()));
    // Matches the first tab, which the system selects by default.
    customTabBar_->setSelectedIndex(0);
}

void CustomTabBarController::updateCustomTabBarFrame() {
    if (!customTabBar_) return;
    const auto& systemBar = tabBar();
    // The system bar keeps its frame for layout but is made invisible on every update.
    systemBar->setAlpha(0);
    // A negative left edge means the system bar has slid out of view. A right edge of 0 puts the
    // custom bar wholly off screen on the left.
    if (utils::left(*systemBar) < 0) {
        utils::setRight(*customTabBar_, 0);
        customTabBar_->setAlpha(0);
    } else {
        utils::setLeft(*customTabBar_, utils::left(*systemBar));
        customTabBar_->setAlpha(1);
    }
    utils::setTop(*customTabBar_, utils::top(*systemBar));
}

void CustomTabBarController::setSelectedIndex(int index) {
    // Both the bar's taps and outside calls pass through here, so the bar always mirrors the
    // selected tab.
    TabBarController::setSelectedIndex(index);
    if (customTabBar_) customTabBar_->setSelectedIndex(index);
}

void CustomTabBarController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                              double duration) {
    TabBarController::willRotateToInterfaceOrientation(orientation, duration);
    updateCustomTabBarFrame();
}

void CustomTabBarController::didRotateFromInterfaceOrientation(
    InterfaceOrientation fromOrientation) {
    TabBarController::didRotateFromInterfaceOrientation(fromOrientation);
    updateCustomTabBarFrame();
}

void CustomTabBarController::customTabBarDidSelectMain() {
    setSelectedIndex(0);
}

void CustomTabBarController::customTabBarDidSelectNews() {
    setSelectedIndex(1);
}

void CustomTabBarController::customTabBarDidSelectFavorite() {
    setSelectedIndex(2);
}

void CustomTabBarController::customTabBarDidSelectLive() {
    setSelectedIndex(3);
}

void CustomTabBarController::customTabBarSecondTap() {
    auto navigation =
        std::dynamic_pointer_cast<platform::ui::NavigationController>(selectedViewController());
    if (!navigation) return;
    // A stack of two or more screens goes back to its root first. Only a tap on the root screen
    // scrolls it.
    if (navigation->viewControllers().size() >= 2) {
        navigation->popToRootViewControllerAnimated(/*animated=*/true);
        return;
    }
    // Guards front() against an empty stack.
    if (navigation->viewControllers().empty()) return;
    if (auto screen =
            std::dynamic_pointer_cast<ScrollsToTop>(navigation->viewControllers().front()))
        screen->scrollToTop();
}

}  // namespace kalvani
