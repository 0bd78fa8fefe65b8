#pragma once

#include <memory>

#include "reader/slider/slider_with_loading_view_controller.h"

namespace kalvani {

class CustomNavigationController;

// The slider the lists, thread links and pushes open: article pages side by side, with the
// navigation chrome of the reading screens (the platform's back button hidden, the custom bar
// rebuilt when it appears and rotates, the phone's tab bar hidden while it is pushed) and the
// analytics event "ArticleSlider" once per completed swipe.
class ArticleSliderViewController : public SliderWithLoadingViewController {
  public:
    ArticleSliderViewController();

    std::shared_ptr<CustomNavigationController> customNavigationController() const;

    bool shouldAutorotateToInterfaceOrientation(
        platform::ui::InterfaceOrientation orientation) override;
    void viewWillAppear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;

  protected:
    void finishLoadingViewMove() override;
};

}  // namespace kalvani
