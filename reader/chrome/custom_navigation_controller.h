#pragma once

#include <memory>

#include "platform/ui/navigation_controller.h"

namespace kalvani {

class CustomNavigationBar;
class CustomTabBarController;

// The navigation controller of the reading screens: loaded from the interface file
// "CustomNavigationController" (whose bar is a CustomNavigationBar), it rebuilds the bar for
// the controller in front and, on a phone, moves the custom tab bar along with every push and
// pop over 0.35 s.
class CustomNavigationController : public platform::ui::NavigationController {
  public:
    // The first object of the interface file with `root` as its only controller.
    static std::shared_ptr<CustomNavigationController> loadWithRootViewController(
        platform::ui::ViewControllerPtr root);

    std::shared_ptr<CustomNavigationBar> customNavigationBar();
    // The phone's tab controller around this one (none on a tablet).
    std::shared_ptr<CustomTabBarController> customTabBarController() const;

    // The bar shows the controller's item: its title label, and the back button when the stack
    // holds more than one controller; for the current status-bar orientation or the given one.
    void updateBarFromController(platform::ui::ViewController& controller);
    void updateBarFromController(platform::ui::ViewController& controller,
                                 platform::ui::InterfaceOrientation orientation);

    void setViewControllers(std::vector<platform::ui::ViewControllerPtr> controllers,
                            bool animated) override;
    void pushViewController(platform::ui::ViewControllerPtr controller, bool animated) override;
    platform::ui::ViewControllerPtr popViewControllerAnimated(bool animated) override;
    // The custom back button: pops one controller with animation.
    void goBack();

  private:
    void moveCustomTabBar();
};

}  // namespace kalvani
