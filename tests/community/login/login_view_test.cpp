/*
 * Drives the login popup on the app's screen fixture against a demo site. It covers enabling the
 * button as both fields fill, dismissing the keyboard without a request, refused and failed
 * logins, a successful login that stores the credentials and closes, a credential store that
 * refuses writes, closing while a request runs, keyboard-driven layout on phone and tablet, and
 * password masking. open() places the popup over the root view and hands it the recording
 * delegate, whose counter shows how often the popup reported closing. Faults set on the site's
 * request endpoint shape the server's answer to the login command.
 */
#include "community/login/login_view.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/user_info.h"
#include "platform/services/analytics_tracker.h"
#include "platform/services/credential_store.h"
#include "platform/ui/application.h"
#include "tests/support/screens/screen_fixture.h"
#include "widgets/ui_utils.h"

namespace kalvani {
namespace {

using platform::services::RecordingAnalyticsTracker;

// Counts loginViewDidClose calls, so tests can see whether and how often a close was reported.
class RecordingLoginDelegate : public LoginViewDelegate {
  public:
    void loginViewDidClose() override { ++closed; }
    int closed = 0;
};

class LoginViewTest : public testing::ScreenFixture {
  protected:
    // Installed when the app starts, so the tracker also records page views reported at launch;
    // tests clear it where they count only the popup's own.
    void didStartApp() override {
        tracker = std::make_shared<RecordingAnalyticsTracker>();
        platform::services::AnalyticsTracker::install(tracker);
    }

    // The popup over the front screen, as the settings screen lays it.
    std::shared_ptr<LoginView> open() {
        // fromNib builds the popup from its interface file; the frame covers the root view's
        // bounds, and waitIdle lets pending work run before the test reads the popup.
        auto popup = utils::fromNib<LoginView>();
        const auto& host = window().rootViewController()->view();
        popup->setFrame(host->bounds());
        popup->setDelegate(delegate);
        host->addSubview(popup);
        waitIdle();
        return popup;
    }

    // Tapping first makes the field first responder, so the typed keystrokes go to that field.
    void type(platform::ui::TextField& field, const std::string& text) {
        touch().tap(field);
        touch().typeText(text);
    }

    // Sets the texts directly and calls updateButton so the button's enabled state matches them
    // before the tap that starts the login.
    void login(LoginView& popup, const std::string& name, const std::string& password) {
        popup.loginField->setText(name);
        popup.passwordField->setText(password);
        popup.updateButton();
        touch().tap(*popup.loginButton);
    }

    // Counts every request the site received on the login endpoint, whatever its command.
    std::size_t loginRequests() const { return site_.requests("/forum/app/request.php").size(); }

    std::shared_ptr<RecordingAnalyticsTracker> tracker;
    std::shared_ptr<RecordingLoginDelegate> delegate = std::make_shared<RecordingLoginDelegate>();
};

TEST_F(LoginViewTest, LoginIsEnabledAtTheKeystrokeThatFillsBothFields) {
    launch();
    tracker->clear();  // the top list reports its own page view at launch
    auto popup = open();
    // Opening reports one "Login" page view, with the error label hidden and the button disabled
    // while both fields are empty.
    EXPECT_EQ(tracker->pageviews(), std::vector<std::string>{"Login"});
    EXPECT_EQ(popup->errorLabel->alpha(), 0);
    EXPECT_FALSE(popup->loginButton->isEnabled());

    type(*popup->loginField, "d");
    EXPECT_FALSE(popup->loginButton->isEnabled());
    type(*popup->passwordField, "x");
    EXPECT_TRUE(popup->loginButton->isEnabled());
    // Backspace empties the password again, so the button turns off; one new character turns it
    // back on.
    touch().pressBackspace();
    EXPECT_FALSE(popup->loginButton->isEnabled());
    touch().typeText("y");
    EXPECT_TRUE(popup->loginButton->isEnabled());
}

TEST_F(LoginViewTest, ReturnAndATapOutsideLowerTheKeyboardAndStartNothing) {
    launch();
    auto popup = open();
    const auto before = loginRequests();
    type(*popup->loginField, "demo");
    type(*popup->passwordField, "demo123");
    EXPECT_TRUE(popup->passwordField->isFirstResponder());
    // Return on the password field only lowers the keyboard: no spinner and no new request.
    touch().pressReturn();
    waitIdle();
    EXPECT_FALSE(popup->passwordField->isFirstResponder());
    EXPECT_FALSE(popup->activityIndicator->isAnimating());
    EXPECT_EQ(loginRequests(), before);

    touch().tap(*popup->loginField);
    // A tap at 300,440 lands outside the fields and resigns the login field.
    touch().tap(platform::graphics::Point{300, 440});
    EXPECT_FALSE(popup->loginField->isFirstResponder());
}

TEST_F(LoginViewTest, ARefusedLoginShowsTheSitesMessageAndKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        std::optional<demo::FaultKind> fault;
        const char* password;
        const char* message;
    };
    // The site refuses the wrong password; the two faults make the single login request drop its
    // connection or answer with a non-JSON body, and both of these show the connection message.
    const Case cases[] = {
        {"refused", std::nullopt, "wrong", "Неверный логин или пароль"},
        {"no answer", demo::FaultKind::DropConnection, "demo123", "Нет соединения с сервером"},
        {"not JSON", demo::FaultKind::NonJsonBody, "demo123", "Нет соединения с сервером"},
    };
    launch();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // onlyTimes(1) limits the fault to this case's one login, so later cases see the normal
        // site.
        if (c.fault)
            site_.setFault("/forum/app/request.php",
                           demo::Fault(*c.fault).onlyCmd("login").onlyTimes(1));
        auto popup = open();
        login(*popup, "demo", c.password);
        // The spinner is already running right after the tap, before the answer arrives.
        EXPECT_TRUE(popup->activityIndicator->isAnimating());
        waitIdle();
        EXPECT_EQ(popup->errorLabel->text(), c.message);
        EXPECT_EQ(popup->errorLabel->alpha(), 1);
        EXPECT_FALSE(popup->activityIndicator->isAnimating());
        EXPECT_TRUE(popup->loginButton->isEnabled());
        EXPECT_EQ(popup->loginField->text(), "demo");
        EXPECT_EQ(popup->passwordField->text(), c.password);
        EXPECT_TRUE(popup->superview());
        EXPECT_EQ(delegate->closed, 0);
        // No credentials are stored after any of these failures.
        EXPECT_FALSE(UserInfo::loadUserInfo());
        // Each case removes its popup so the next open() adds a fresh one.
        popup->removeFromSuperview();
    }
}

TEST_F(LoginViewTest, AnAcceptedLoginIsStoredAndClosesThePopupWithoutAMessage) {
    // Saved before launch so the test can see the new login replace it.
    ASSERT_TRUE(UserInfo::userWithLogin("old", "old-secret")->save());
    launch();
    auto popup = open();
    // A first, wrong login leaves a visible error, so the next login can be seen to clear it.
    login(*popup, "demo", "wrong");
    waitIdle();
    ASSERT_EQ(popup->errorLabel->alpha(), 1);

    login(*popup, "demo", "demo123");
    // The old message fades out as the new login starts.
    EXPECT_EQ(popup->errorLabel->alpha(), 0);
    // While the request runs, the button is disabled.
    EXPECT_FALSE(popup->loginButton->isEnabled());
    waitIdle();
    EXPECT_EQ(delegate->closed, 1);
    EXPECT_EQ(popup->errorLabel->alpha(), 0);
    EXPECT_EQ(popup->passwordField->text(), "");  // the view forgets the password
    // The popup leaves its superview only after the fade-out that follows the close.
    wait(LoginView::kFadeOutDuration);
    EXPECT_FALSE(popup->superview());
    const auto stored = UserInfo::loadUserInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->login(), "demo");
    EXPECT_EQ(stored->password(), "demo123");
}

// The site accepts the login but the device cannot keep it: saying "logged in" would leave the
// user without a login at the next comment, so the popup stays and says so.
TEST_F(LoginViewTest, AnAcceptedLoginTheDeviceCannotKeepIsShownAsAFailure) {
    // An in-memory store installed after launch; saving the old user goes through it while it
    // still accepts writes.
    auto store = std::make_shared<platform::services::InMemoryCredentialStore>();
    launch();
    platform::services::CredentialStore::install(store);
    ASSERT_TRUE(UserInfo::userWithLogin("old", "old-secret")->save());
    store->setRefusesWrites(true);
    auto popup = open();
    login(*popup, "demo", "demo123");
    waitIdle();
    // The site accepted but the store refused: the popup shows kNotStoredMessage, stays open,
    // keeps the button enabled and leaves the old stored login untouched.
    EXPECT_EQ(popup->errorLabel->text(), LoginView::kNotStoredMessage);
    EXPECT_EQ(popup->errorLabel->alpha(), 1);
    EXPECT_TRUE(popup->superview());
    EXPECT_EQ(delegate->closed, 0);
    EXPECT_TRUE(popup->loginButton->isEnabled());
    ASSERT_TRUE(UserInfo::loadUserInfo());
    EXPECT_EQ(UserInfo::loadUserInfo()->login(), "old");

    // Once writes are allowed again, the same login closes the popup and replaces the stored
    // login.
    store->setRefusesWrites(false);
    login(*popup, "demo", "demo123");
    waitIdle();
    EXPECT_EQ(delegate->closed, 1);
    ASSERT_TRUE(UserInfo::loadUserInfo());
    EXPECT_EQ(UserInfo::loadUserInfo()->login(), "demo");
}

TEST_F(LoginViewTest, ClosingWhileALoginRunsStillStoresItAndTellsALivingDelegateAgain) {
    launch();
    // Delays only the next login answer by 300 ms, so back() runs while the request is pending.
    site_.setFault("/forum/app/request.php", demo::Fault(demo::FaultKind::None)
                                                 .withDelay(std::chrono::milliseconds(300))
                                                 .onlyCmd("login")
                                                 .onlyTimes(1));
    auto popup = open();
    login(*popup, "demo", "demo123");
    popup->back();
    // back() reports the close at once and clears the password, though the request goes on.
    EXPECT_EQ(delegate->closed, 1);
    EXPECT_EQ(popup->passwordField->text(), "");
    waitIdle();
    // The answer then stores the login and reports the close a second time to the delegate, which
    // is still alive.
    EXPECT_EQ(delegate->closed, 2);
    ASSERT_TRUE(UserInfo::loadUserInfo());
    EXPECT_EQ(UserInfo::loadUserInfo()->login(), "demo");

    // A delegate that has gone is told nothing.
    UserInfo::clear();
    site_.setFault("/forum/app/request.php", demo::Fault(demo::FaultKind::None)
                                                 .withDelay(std::chrono::milliseconds(300))
                                                 .onlyCmd("login")
                                                 .onlyTimes(1));
    popup = open();
    login(*popup, "demo", "demo123");
    popup->back();
    // Delegate and popup are released before the answer arrives, and the login is still stored.
    delegate.reset();
    popup.reset();
    waitIdle();
    EXPECT_TRUE(UserInfo::loadUserInfo());
}

TEST_F(LoginViewTest, TheFormMovesForThePhonesKeyboard) {
    launch();
    auto popup = open();
    const float panel = utils::height(*popup->panelView);
    const float content = utils::height(*popup->contentView);
    // The form is centred in the space below the panel: panel + round((popup height − panel −
    // content) / 2).
    const float centred = panel + std::round((utils::height(*popup) - panel - content) / 2);
    EXPECT_EQ(utils::top(*popup->contentView), centred);

    touch().tap(*popup->loginField);
    EXPECT_EQ(utils::top(*popup->contentView), centred);  // one run-loop turn later
    waitIdle();
    // After that turn, the form moves up to kEditingGap below the panel.
    EXPECT_EQ(utils::top(*popup->contentView), panel + LoginView::kEditingGap);

    // With status-bar orientation 4, the password field puts the form at kLandscapePasswordTop,
    // while the login field still uses the gap below the panel.
    platform::ui::Application::shared().setStatusBarOrientation(4);
    touch().tap(*popup->passwordField);
    waitIdle();
    EXPECT_EQ(utils::top(*popup->contentView), LoginView::kLandscapePasswordTop);
    touch().tap(*popup->loginField);
    waitIdle();
    EXPECT_EQ(utils::top(*popup->contentView), panel + LoginView::kEditingGap);
    // Resigning the responder returns the form to the centred position, computed again from the
    // current heights.
    popup->resignResponder();
    waitIdle();
    EXPECT_EQ(utils::top(*popup->contentView),
              panel + std::round((utils::height(*popup) - panel - content) / 2));
}

TEST_F(LoginViewTest, TheTabletKeepsTheFormCentred) {
    // With tablet device facts, the form's top does not change when a field is edited.
    restartAs(platform::DeviceFacts::tablet());
    launch();
    auto popup = open();
    const float top = utils::top(*popup->contentView);
    touch().tap(*popup->passwordField);
    waitIdle();
    EXPECT_EQ(utils::top(*popup->contentView), top);
}

TEST_F(LoginViewTest, ThePasswordShowsAsDotsOnTheScreen) {
    launch();
    auto popup = open();
    type(*popup->loginField, "demo");
    type(*popup->passwordField, "s3cret");
    // The typed password must not appear in the screen text; only six bullets show on the field
    // being typed in, while the login shows as typed.
    const std::string text = screenText();
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_NE(text.find("text field \"••••••\" (typing)"), std::string::npos) << text;
    EXPECT_NE(text.find("text field \"demo\""), std::string::npos) << text;
}

}  // namespace
}  // namespace kalvani
