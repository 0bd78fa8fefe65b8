/*
 * Adds the reading screens' navigation chrome to the slider. The custom bar is rebuilt from this
 * controller before it appears and again when it rotates, and each completed move between pages is
 * tracked as an analytics event.
 */
#include "reader/slider/article_slider_view_controller.h"

#include "core/util/analytics.h"
#include "platform/ui/navigation_item.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

constexpr const char* kSwipeEvent = "ArticleSlider";

}  // namespace

ArticleSliderViewController::ArticleSliderViewController() {
    navigationItem()->setHidesBackButton(true);
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<CustomNavigationController>
ArticleSliderViewController::customNavigationController() const {
    // Null when there is no navigation controller or it is not a CustomNavigationController; the
    // bar updates below are then skipped.
    return std::dynamic_pointer_cast<CustomNavigationController>(navigationController());
}

bool ArticleSliderViewController::shouldAutorotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation) {
    return utils::isSupportedOrientation(orientation);
}

void ArticleSliderViewController::viewWillAppear(bool animated) {
    SliderWithLoadingViewController::viewWillAppear(animated);
    if (auto navigation = customNavigationController()) navigation->updateBarFromController(*this);
}

void ArticleSliderViewController::willRotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation, double duration) {
    SliderWithLoadingViewController::willRotateToInterfaceOrientation(orientation, duration);
    // The target orientation is passed on because the bar is rebuilt before the rotation takes
    // place.
    if (auto navigation = customNavigationController())
        navigation->updateBarFromController(*this, orientation);
}

void ArticleSliderViewController::finishLoadingViewMove() {
    SliderWithLoadingViewController::finishLoadingViewMove();
    // Tracked after the base class has done its part of the move.
    Analytics::trackEvent(kSwipeEvent);
}

}  // namespace kalvani
