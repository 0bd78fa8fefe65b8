/*
 * Builds the loading page from its interface file and stops its spinner, doing nothing when no
 * spinner is connected.
 */
#include "reader/slider/loading_page_view.h"

#include "widgets/ui_utils.h"

namespace kalvani {

std::shared_ptr<LoadingPageView> LoadingPageView::fromNib() {
    return utils::fromNib<LoadingPageView>();
}

void LoadingPageView::stopAnimating() {
    if (activityIndicator_) activityIndicator_->stopAnimating();
}

}  // namespace kalvani
