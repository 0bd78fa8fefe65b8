#pragma once

#include <memory>
#include <string>

#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/view.h"
#include "reader/slider/slider_protocols.h"

namespace kalvani {

// A page with a spinner, standing in while a page is on its way: the slider's loading view,
// and the tablet pager's last page while more news can load. Loaded from the interface file
// "LoadingPageView".
class LoadingPageView : public platform::ui::View,
                        public platform::ui::PagingScrollViewPage,
                        public SliderLoadingView {
  public:
    static std::shared_ptr<LoadingPageView> fromNib();

    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    void setActivityIndicator(std::shared_ptr<platform::ui::ActivityIndicatorView> indicator) {
        activityIndicator_ = std::move(indicator);
    }

    // Stops the spinner (nothing more is coming).
    void stopAnimating();

    std::string reuseIdentifier() const override { return "LoadingPageView"; }
    void sliderLoadingViewDidAppear() override {}

    std::string className() const override { return "LoadingPageView"; }

  private:
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
};

}  // namespace kalvani
