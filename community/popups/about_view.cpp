/*
 * Makes three labels of the About popup open their links on tap, and reports the "About" page
 * view.
 */
#include "community/popups/about_view.h"

#include "community/deployment_settings.h"
#include "core/util/analytics.h"
#include "widgets/block_tap_gesture_recognizer.h"

namespace kalvani {

namespace {

void openOnTap(const std::shared_ptr<platform::ui::Label>& label, std::string url) {
    // A missing label is skipped. The URL moves into the tap block, which opens it on every tap.
    if (!label) return;
    label->addGestureRecognizer(BlockTapGestureRecognizer::withAction(
        [url = std::move(url)] { SettingsPopupView::openUrl(url); }));
}

}  // namespace

void AboutView::awakeFromNib() {
    SettingsPopupView::awakeFromNib();
    Analytics::trackPageView("About");
    openOnTap(dornex7Label, DeploymentSettings::developerProfileUrl());
    openOnTap(KalvaniLabel, DeploymentSettings::siteBaseUrl());
    // The developer mailbox opens as a mail draft rather than as a page.
    openOnTap(quenlovLabel, mailDraftUrl(DeploymentSettings::developerMailbox()));
}

}  // namespace kalvani
