/*
 * Gives the login popup its behaviour. It keeps the Login button's enabled state in step with both
 * fields and lowers the keyboard. It sends the login to the server on a background queue and hands
 * the result back on the main thread, and it moves the form when focus changes. login() starts the
 * round trip, which ends in didLogin or didNotLoginWithError. didLogin closes through back(),
 * which tells the delegate and clears the password. Layout changes wait until after the current
 * run loop turn and are then animated.
 */
#include "community/login/login_view.h"

#include <cmath>

#include "core/server.h"
#include "core/user_info.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/foundation/dispatch.h"
#include "platform/ui/key_input.h"
#include "widgets/block_tap_gesture_recognizer.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::TextField;
using platform::ui::View;

}  // namespace

void LoginView::awakeFromNib() {
    SettingsPopupView::awakeFromNib();
    Analytics::trackPageView("Login");
    if (errorLabel) errorLabel->setAlpha(0);
    updateButton();
    std::weak_ptr<View> weak = weak_from_this();
    auto tap = BlockTapGestureRecognizer::withAction([weak] {
        if (auto self = std::static_pointer_cast<LoginView>(weak.lock())) self->resignResponder();
    });
    // Not cancelling touches lets taps still reach the fields and the button beneath.
    tap->setCancelsTouchesInView(false);
    addGestureRecognizer(tap);
}

void LoginView::updateButton() {
    // A missing field counts as empty, which leaves the button disabled.
    setButtonEnabled(loginField ? loginField->text() : std::string(),
                     passwordField ? passwordField->text() : std::string());
}

void LoginView::resignResponder() {
    if (loginField) loginField->resignFirstResponder();
    if (passwordField) passwordField->resignFirstResponder();
}

void LoginView::login() {
    resignResponder();
    if (activityIndicator) activityIndicator->startAnimating();
    // The button stays disabled while the job runs. didNotLoginWithError enables it again through
    // updateButton; didLogin leaves it off as the popup closes.
    if (loginButton) loginButton->setEnabled(false);
    auto label = errorLabel;
    View::animate(kMessageFadeDuration, [label] {
        if (label) label->setAlpha(0);
    });

    // The text is read on the main thread before the job leaves it.
    const std::string name = loginField ? loginField->text() : std::string();
    const std::string password = passwordField ? passwordField->text() : std::string();
    // The job holds the popup until its result has been handed over.
    auto self = std::static_pointer_cast<LoginView>(shared_from_this());
    platform::GlobalQueue::async([self, name, password] {
        Server server;
        const auto info = UserInfo::userWithLogin(name, password);
        const auto error = server.loginWithInfo(*info);
        // dispatchMainSync holds the background job until the main thread has handled the result,
        // so info and error captured by reference stay alive for the block.
        platform::dispatchMainSync([&] {
            if (error) {
                self->didNotLoginWithError(*error);
            } else if (!info->save()) {
                self->didNotLoginWithError(
                    ServerError::make(ServerError::kRefused, kNotStoredMessage));
            } else {
                self->didLogin();
            }
        });
    });
}

void LoginView::didNotLoginWithError(const ServerError& error) {
    // The message is copied before the animation block captures it. The block shows the label and
    // re-checks the button, which comes back on if both fields still hold text.
    const std::string message = error.message();
    if (activityIndicator) activityIndicator->stopAnimating();
    std::weak_ptr<View> weak = weak_from_this();
    View::animate(kMessageFadeDuration, [weak, message] {
        auto self = std::static_pointer_cast<LoginView>(weak.lock());
        if (!self) return;
        if (self->errorLabel) {
            self->errorLabel->setAlpha(1);
            self->errorLabel->setText(message);
        }
        self->updateButton();
    });
}

void LoginView::didLogin() {
    if (activityIndicator) activityIndicator->stopAnimating();
    back();
}

void LoginView::back() {
    // The delegate hears first; then the keyboard is lowered and the password cleared before the
    // base class closes the popup.
    if (auto delegate = delegate_.lock()) delegate->loginViewDidClose();
    resignResponder();
    // The password leaves the view with the popup; only the credential store keeps it.
    if (passwordField) passwordField->setText(std::string());
    SettingsPopupView::back();
}

// ---- text fields ------------------------------------------------------------------------------

void LoginView::textFieldDidBeginEditing(TextField&) {
    // The layout depends on which field is first responder, so each focus change re-places the
    // form after the current run loop turn.
    layoutLater();
}

void LoginView::textFieldDidEndEditing(TextField&) {
    layoutLater();
}

bool LoginView::textFieldShouldReturn(TextField&) {
    resignResponder();
    // Returning false keeps the return key from acting in the field.
    return false;
}

bool LoginView::shouldChangeCharactersInRange(TextField& textField, platform::ui::TextRange range,
                                              const std::string& replacement) {
    // The range counts UTF-16 units. Example: login "ab", empty password, and "c" typed into the
    // password gives "c". Both are now non-empty, so the button is enabled before the field
    // changes.
    const std::string changed =
        platform::ui::replaceUtf16Range(textField.text(), range, replacement);
    // Any field other than loginField is treated as the password field.
    if (&textField == loginField.get()) {
        setButtonEnabled(changed, passwordField ? passwordField->text() : std::string());
    } else {
        setButtonEnabled(loginField ? loginField->text() : std::string(), changed);
    }
    return true;
}

// ---- layout -----------------------------------------------------------------------------------

void LoginView::layoutSubviews() {
    SettingsPopupView::layoutSubviews();
    if (!contentView || !panelView) return;
    const float popupHeight = utils::height(*this);
    const float panelHeight = utils::height(*panelView);
    const float contentHeight = utils::height(*contentView);
    const bool passwordTyped = passwordField && passwordField->isFirstResponder();
    // On a tablet the form never moves while typing.
    const bool editing = !utils::isTabletIdiom() &&
                         ((loginField && loginField->isFirstResponder()) || passwordTyped);
    if (editing && utils::landscape() && passwordTyped) {
        utils::setTop(*contentView, kLandscapePasswordTop);
    } else if (editing) {
        utils::setTop(*contentView, panelHeight + kEditingGap);
    } else {
        // Example: a popup of 480, a panel of 44 and content of 211 gives 44 + round(112.5) = 157,
        // since std::round rounds halves away from zero.
        utils::setTop(*contentView,
                      panelHeight + std::round((popupHeight - panelHeight - contentHeight) / 2));
    }
}

void LoginView::layoutAnimated() {
    std::weak_ptr<View> weak = weak_from_this();
    // Marking the layout as needed and forcing it inside the animation block lets layoutSubviews'
    // new top animate.
    View::animate(kLayoutDuration, [weak] {
        if (auto self = weak.lock()) {
            self->setNeedsLayout();
            self->layoutIfNeeded();
        }
    });
}

void LoginView::setButtonEnabled(const std::string& login, const std::string& password) {
    // Both strings must be non-empty; whitespace counts as text.
    if (loginButton) loginButton->setEnabled(!login.empty() && !password.empty());
}

void LoginView::layoutLater() {
    std::weak_ptr<View> weak = weak_from_this();
    // A weak capture keeps the deferred block from holding a closed popup.
    utils::performAfterRunLoop([weak] {
        if (auto self = std::static_pointer_cast<LoginView>(weak.lock())) self->layoutAnimated();
    });
}

}  // namespace kalvani
