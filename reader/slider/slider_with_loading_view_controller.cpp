#include "reader/slider/slider_with_loading_view_controller.h"

namespace kalvani {

SliderWithLoadingViewController::SliderWithLoadingViewController(std::optional<std::string> nibName)
    : SliderViewController(std::move(nibName)) {}

SliderWithLoadingViewController::~SliderWithLoadingViewController() {
    // This slider is going away: its weak link in the data source no longer resolves. Another
    // slider that took the data source over meanwhile keeps its link.
    if (auto source = dataSourceWithLoading_.lock(); source && !source->delegate())
        source->setDelegate({});
}

void SliderWithLoadingViewController::setDataSource(
    std::weak_ptr<SliderWithLoadingViewControllerDataSource> dataSource) {
    auto source = dataSource.lock();
    dataSourceWithLoading_ = dataSource;
    SliderViewController::setDataSource(std::weak_ptr<SliderViewControllerDataSource>(source));
    if (!source) return;
    auto self = std::static_pointer_cast<SliderWithLoadingViewController>(shared_from_this());
    source->setDelegate(std::static_pointer_cast<SliderWithLoadingViewControllerDataSourceDelegate>(
        std::move(self)));
}

std::shared_ptr<SliderWithLoadingViewControllerDataSource>
SliderWithLoadingViewController::dataSourceWithLoading() const {
    return dataSourceWithLoading_.lock();
}

int SliderWithLoadingViewController::controllersCount() const {
    auto source = dataSourceWithLoading();
    const int stored = storedControllersCount();
    return source && source->isNextPageAvailable() ? stored + 1 : stored;
}

void SliderWithLoadingViewController::changeCurrentControllerWithIndexChange(int change) {
    if (change != 0 && currentControllerIndex() + change == storedControllersCount()) {
        // The virtual page: the loading view stays up until the next page is in.
        if (auto source = dataSourceWithLoading()) source->loadNextPage();
        return;
    }
    SliderViewController::changeCurrentControllerWithIndexChange(change);
}

void SliderWithLoadingViewController::sliderWithLoadingViewControllerDataSourceDidLoadNextPage() {
    if (isViewLoaded()) reloadData();
}

}  // namespace kalvani
