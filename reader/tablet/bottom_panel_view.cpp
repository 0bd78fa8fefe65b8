/*
 * Shows or hides the loading state: the loading label fades over kLoadingFadeDuration while the
 * spinner starts or stops. An unset label or spinner is skipped.
 */
#include "reader/tablet/bottom_panel_view.h"

namespace kalvani {

void BottomPanelView::startLoading() {
    auto label = loadingLabel_;
    View::animate(kLoadingFadeDuration, [label] {
        if (label) label->setAlpha(1);
    });
    if (activityIndicatorView_) activityIndicatorView_->startAnimating();
}

void BottomPanelView::stopLoading() {
    auto label = loadingLabel_;
    View::animate(kLoadingFadeDuration, [label] {
        if (label) label->setAlpha(0);
    });
    if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

}  // namespace kalvani
