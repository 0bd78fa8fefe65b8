#include "reader/slider/article_slider_view_controller.h"

namespace kalvani {

// The slider's own class is needed for the data source call; a first form shows one page.
class SliderViewController {};

ArticleSliderViewController::ArticleSliderViewController() {
    setHidesBottomBarWhenPushed(true);
}

void ArticleSliderViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    auto source = dataSource_.lock();
    if (!source || source->sliderViewControllerControllersCount() < 1) return;
    SliderViewController slider;
    current_ = source->sliderViewControllerControllerAtIndex(slider, currentControllerIndex_);
    if (!current_) return;
    setTitle(current_->title());
    current_->view()->setFrame(view()->bounds());
    view()->addSubview(current_->view());
}

}  // namespace kalvani
