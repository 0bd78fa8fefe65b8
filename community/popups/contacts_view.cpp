/*
 * Sets up the contacts popup's taps and scroll extent. Each contact label is paired by position
 * with a recipient: first the texts of the four mailbox labels, then the configured staff
 * mailboxes. Each paired label gets a tap that opens a mail draft to its recipient. The review
 * label opens the store's reviews page.
 */
#include "community/popups/contacts_view.h"

#include <algorithm>
#include <vector>

#include "community/deployment_settings.h"
#include "core/util/analytics.h"
#include "widgets/block_tap_gesture_recognizer.h"
#include "widgets/fading.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

void openContactOnTap(platform::ui::Label& label, std::string url) {
    // Touches are switched on here so the tap recognizer added next can reach the label.
    label.setUserInteractionEnabled(true);
    label.addGestureRecognizer(BlockTapGestureRecognizer::withAction(
        [url = std::move(url)] { SettingsPopupView::openUrl(url); }));
}

}  // namespace

void ContactsView::awakeFromNib() {
    SettingsPopupView::awakeFromNib();
    Analytics::trackPageView("Contacts");

    const std::vector<std::shared_ptr<platform::ui::Label>> labels = {
        advLabel, supportLabel, orvastLabel, lumbrexLabel, brastok,
        vendriq,  polmark,      treskal,     marduvin,
    };
    std::vector<std::string> recipients;
    // A missing mailbox label still adds an empty recipient, which keeps the staff mailboxes lined
    // up with the staff labels.
    for (const auto& label : {advLabel, supportLabel, orvastLabel, lumbrexLabel})
        recipients.push_back(label ? label->text() : std::string());
    for (auto& mailbox : DeploymentSettings::staffMailboxes()) recipients.push_back(mailbox);

    // Pairing stops at the shorter list: with nine labels and three staff mailboxes, only the
    // first seven labels get taps.
    const std::size_t count = std::min(labels.size(), recipients.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (labels[i]) openContactOnTap(*labels[i], mailDraftUrl(recipients[i]));
    }
    if (reviewLabel) {
        reviewLabel->addGestureRecognizer(BlockTapGestureRecognizer::withAction(
            [url = DeploymentSettings::appStoreReviewsUrl()] { openUrl(url); }));
    }
}

void ContactsView::layoutSubviews() {
    SettingsPopupView::layoutSubviews();
    // The content reaches kBottomMargin below the bottom block: a block ending at 600 gives a
    // content height of 630.
    if (scrollView && bottomView)
        scrollView->setContentSize(
            {utils::width(*this), utils::bottom(*bottomView) + kBottomMargin});
    if (containerView)
        utils::addFading(*containerView, utils::FadingEdge::Top | utils::FadingEdge::Bottom,
                         kFadingSize);
}

}  // namespace kalvani
