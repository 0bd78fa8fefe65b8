#pragma once

#include <memory>

#include "reader/chrome/custom_view_controller.h"
#include "reader/slider/slider_protocols.h"

namespace kalvani {

// The article slider that lists, links and pushes open. (A first form: it shows the page at
// the current index of its data source; dragging between pages comes with the slider itself.)
// The data source is not owned; the current page is.
class ArticleSliderViewController : public CustomViewController {
  public:
    ArticleSliderViewController();

    std::shared_ptr<SliderWithLoadingViewControllerDataSource> dataSource() const {
        return dataSource_.lock();
    }
    void setDataSource(std::weak_ptr<SliderWithLoadingViewControllerDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    int currentControllerIndex() const { return currentControllerIndex_; }
    void setCurrentControllerIndex(int index) { currentControllerIndex_ = index; }
    const platform::ui::ViewControllerPtr& currentController() const { return current_; }

    void viewDidLoad() override;

  private:
    std::weak_ptr<SliderWithLoadingViewControllerDataSource> dataSource_;
    int currentControllerIndex_ = 0;
    platform::ui::ViewControllerPtr current_;
};

}  // namespace kalvani
