/*
 * Reports the agreement popup's page view, opens the full agreement on the site, and sizes the
 * scrolling area to the label's fitted text plus equal margins above and below it.
 */
#include "community/popups/agreement_view.h"

#include "community/deployment_settings.h"
#include "core/util/analytics.h"
#include "widgets/fading.h"
#include "widgets/ui_utils.h"

namespace kalvani {

void AgreementView::awakeFromNib() {
    SettingsPopupView::awakeFromNib();
    Analytics::trackPageView("Agreement");
}

void AgreementView::more() {
    openUrl(DeploymentSettings::siteBaseUrl() + kAgreementPath);
}

void AgreementView::layoutSubviews() {
    SettingsPopupView::layoutSubviews();
    if (!agreementLabel || !scrollView) return;
    utils::heightToFit(*agreementLabel);
    // The label's top also serves as the bottom margin: a top of 10 and a fitted height of 500
    // give a content height of 520.
    const float margin = utils::top(*agreementLabel);
    scrollView->setContentSize({utils::width(*this), utils::height(*agreementLabel) + 2 * margin});
    if (containerView)
        utils::addFading(*containerView, utils::FadingEdge::Top | utils::FadingEdge::Bottom,
                         margin);
}

}  // namespace kalvani
