/*
 * Builds alerts whose buttons run closures. withTitle makes the alert and makes it its own
 * delegate, and the showTitle variants attach actions before showing it. The delegate callbacks
 * then choose a closure by button index and run a copy of it. The actions are read only at tap
 * time, so they can still be set after the alert is made, as long as that happens before the user
 * taps.
 */
#include "widgets/block_alert_view.h"

#include <vector>

namespace kalvani {

namespace {

// Turns the optional submit title into the list of other buttons, with one entry when a title is
// given and none otherwise. This gives the submit button index 1, after the cancel button.
std::vector<std::string> otherButtons(std::optional<std::string> submitButtonTitle) {
    std::vector<std::string> titles;
    if (submitButtonTitle) titles.push_back(std::move(*submitButtonTitle));
    return titles;
}

}  // namespace

// Passkey is private, so only this class can call the constructor, and withTitle is the way in.
BlockAlertView::BlockAlertView(Passkey, std::optional<std::string> title,
                               std::optional<std::string> message,
                               std::optional<std::string> cancelButtonTitle,
                               std::optional<std::string> submitButtonTitle)
    : AlertView(std::move(title), std::move(message), {}, std::move(cancelButtonTitle),
                otherButtons(std::move(submitButtonTitle))) {}

std::shared_ptr<BlockAlertView> BlockAlertView::withTitle(
    std::optional<std::string> title, std::optional<std::string> message,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> submitButtonTitle) {
    auto alert = std::make_shared<BlockAlertView>(Passkey{}, std::move(title), std::move(message),
                                                  std::move(cancelButtonTitle),
                                                  std::move(submitButtonTitle));
    // The delegate can only be set once the shared_ptr exists, which the constructor cannot see.
    // Being weak, this pointer does not keep the alert alive by itself.
    alert->setDelegate(std::weak_ptr<BlockAlertView>(alert));
    return alert;
}

void BlockAlertView::showTitle(std::optional<std::string> title, std::optional<std::string> text,
                               std::optional<std::string> cancelButton) {
    withTitle(std::move(title), std::move(text), std::move(cancelButton), std::nullopt)->show();
}

void BlockAlertView::showTitle(std::optional<std::string> title, std::optional<std::string> text,
                               std::optional<std::string> cancelButton, Action action) {
    auto alert =
        withTitle(std::move(title), std::move(text), std::move(cancelButton), std::nullopt);
    // There is no submit title here, so there is no index-1 button and only the cancel action can
    // ever run.
    alert->setCancelAction(std::move(action));
    alert->show();
}

void BlockAlertView::showTitle(std::optional<std::string> title, std::optional<std::string> text,
                               std::optional<std::string> cancelButton,
                               std::optional<std::string> submitButton, Action action) {
    auto alert = withTitle(std::move(title), std::move(text), std::move(cancelButton),
                           std::move(submitButton));
    alert->setSubmitAction(std::move(action));
    alert->show();
}

void BlockAlertView::showTitle(std::optional<std::string> title, std::optional<std::string> text,
                               std::optional<std::string> cancelButton,
                               std::optional<std::string> submitButton, Action action,
                               Action cancelAction) {
    auto alert = withTitle(std::move(title), std::move(text), std::move(cancelButton),
                           std::move(submitButton));
    alert->setSubmitAction(std::move(action));
    alert->setCancelAction(std::move(cancelAction));
    alert->show();
}

void BlockAlertView::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int buttonIndex) {
    if (buttonIndex >= 1) {
        run(submitAction_);
    } else if (buttonIndex == 0) {
        run(cancelAction_);
    }
}

void BlockAlertView::alertViewCancel(platform::ui::AlertView&) {
    run(cancelAction_);
}

void BlockAlertView::run(const Action& action) {
    // An empty std::function is skipped, because calling it would throw std::bad_function_call.
    if (!action) return;
    // A copy: the closure may replace the alert's actions while it runs.
    Action copy = action;
    copy();
}

}  // namespace kalvani
