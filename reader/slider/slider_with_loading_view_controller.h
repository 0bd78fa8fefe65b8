#pragma once

#include <memory>

#include "reader/slider/slider_view_controller.h"

namespace kalvani {

// A slider with a virtual page after the last one, while its data source can load a next page:
// a completed drag onto that page asks the data source to load the next page, and the loading
// view stays on screen until the data source reports the page loaded; then the slider reloads
// (the same article shows again, with the next ones now reachable).
//
// While it lives the slider is its data source's delegate (set with the data source, cleared
// when it goes away if the data source still names it). The data source sends the did-load
// call after every reload of its list, so a slider that waits for nothing reloads its page then.
class SliderWithLoadingViewController : public SliderViewController,
                                        public SliderWithLoadingViewControllerDataSourceDelegate {
  public:
    explicit SliderWithLoadingViewController(std::optional<std::string> nibName = std::nullopt);
    ~SliderWithLoadingViewController() override;

    // Also makes this slider the data source's delegate.
    void setDataSource(std::weak_ptr<SliderWithLoadingViewControllerDataSource> dataSource);
    std::shared_ptr<SliderWithLoadingViewControllerDataSource> dataSourceWithLoading() const;

    // The stored count, plus the virtual page while a next page is available.
    int controllersCount() const override;

    void sliderWithLoadingViewControllerDataSourceDidLoadNextPage() override;

  protected:
    void changeCurrentControllerWithIndexChange(int change) override;

  private:
    std::weak_ptr<SliderWithLoadingViewControllerDataSource> dataSourceWithLoading_;
};

}  // namespace kalvani
