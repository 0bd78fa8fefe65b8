#pragma once

#include <memory>

#include "platform/ui/tab_bar_controller.h"
#include "reader/tab_shell/custom_tab_bar.h"

namespace kalvani {

// The phone's root: a tab controller whose system tab bar stays in place but invisible, with
// the custom bar laid exactly over it. A second tap on the selected button takes the tab back
// to its root screen, or scrolls that screen to its top when it is there already.
class CustomTabBarController : public platform::ui::TabBarController, public CustomTabBarDelegate {
  public:
    CustomTabBarController();

    void viewDidLoad() override;
    // The custom bar over the system bar: off screen to the left and transparent while the
    // system bar is slid away for a screen that hides it, else at its place and opaque.
    void updateCustomTabBarFrame();

    void setSelectedIndex(int index) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;

    void customTabBarDidSelectMain() override;
    void customTabBarDidSelectNews() override;
    void customTabBarDidSelectFavorite() override;
    void customTabBarDidSelectLive() override;
    void customTabBarSecondTap() override;

    const std::shared_ptr<CustomTabBar>& customTabBar() const { return customTabBar_; }

  private:
    std::shared_ptr<CustomTabBar> customTabBar_;
};

// What a screen does for a second tap on its tab button while it is the tab's root.
class ScrollsToTop {
  public:
    virtual ~ScrollsToTop() = default;
    virtual void scrollToTop() = 0;
};

}  // namespace kalvani
