#pragma once

#include <memory>
#include <string>

#include "community/popups/settings_popup_view.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

namespace kalvani {

struct ServerError;

// Told each time the login popup closes (after a login, or by its back button).
class LoginViewDelegate {
  public:
    virtual ~LoginViewDelegate() = default;
    virtual void loginViewDidClose() = 0;
};

// The forum login: a user name, a password, the Login button (enabled only while both fields
// hold text), an error label and a spinner, laid over the settings screen. The site checks the
// login in the background; an accepted login is stored (UserInfo: the password only in the
// credential store) and the popup closes; a refused one shows the site's message and the popup
// stays. The password is shown as dots and is cleared from the field when the popup closes.
//
// A login still running when the popup closes is still applied: stored on success, and the
// delegate (if it still exists) told again. Main thread only.
class LoginView : public SettingsPopupView, public platform::ui::TextFieldDelegate {
  public:
    static constexpr double kMessageFadeDuration = 0.3;
    static constexpr double kLayoutDuration = 0.35;
    // The form's top on a phone in landscape while the password is typed (the field stays
    // above the keyboard), and its distance below the panel while typing otherwise.
    static constexpr float kLandscapePasswordTop = -45.0f;
    static constexpr float kEditingGap = 5.0f;
    // Shown when the site accepted the login but the device could not keep it.
    static constexpr const char* kNotStoredMessage = "Не удалось сохранить вход на устройстве";

    std::shared_ptr<platform::ui::TextField> loginField;
    std::shared_ptr<platform::ui::TextField> passwordField;
    std::shared_ptr<platform::ui::Label> errorLabel;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator;
    std::shared_ptr<platform::ui::Button> loginButton;
    // The form, moved vertically by the layout.
    std::shared_ptr<platform::ui::View> contentView;
    // The panel at the top; its height is the form's least distance from the top.
    std::shared_ptr<platform::ui::ImageView> panelView;

    std::shared_ptr<LoginViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<LoginViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool keyboardVisible() const { return keyboardVisible_; }
    void setKeyboardVisible(bool visible) { keyboardVisible_ = visible; }

    // Reports the page view "Login", hides the error label, sets the button, and lets a tap
    // outside the controls lower the keyboard.
    void awakeFromNib() override;
    // Login is enabled exactly while both fields hold text.
    void updateButton();
    // Lowers the keyboard.
    void resignResponder();
    // Checks the typed login with the site in the background (see the class comment).
    void login();
    void didNotLoginWithError(const ServerError& error);
    void didLogin();
    // Tells the delegate, clears the password field, then fades out and goes.
    void back() override;

    void textFieldDidBeginEditing(platform::ui::TextField& textField) override;
    void textFieldDidEndEditing(platform::ui::TextField& textField) override;
    // Lowers the keyboard; the return key never starts a login.
    bool textFieldShouldReturn(platform::ui::TextField& textField) override;
    // Allows the edit and sets the button from the text the field will hold.
    bool shouldChangeCharactersInRange(platform::ui::TextField& textField,
                                       platform::ui::TextRange range,
                                       const std::string& replacement) override;

    // Places the form: below the panel while a phone's keyboard is up (partly above the top in
    // landscape while the password is typed), else centred in the space below the panel.
    void layoutSubviews() override;
    // The placement, animated.
    void layoutAnimated();

    std::string className() const override { return "LoginView"; }

  private:
    void setButtonEnabled(const std::string& login, const std::string& password);
    void layoutLater();

    std::weak_ptr<LoginViewDelegate> delegate_;
    bool keyboardVisible_ = false;
};

}  // namespace kalvani
