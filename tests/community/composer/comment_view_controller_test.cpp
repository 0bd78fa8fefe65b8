/*
 * Tests the phone comment composer as the article page opens it through the community-screens
 * port. The tests cover login gating, how Send is enabled, a single send in flight, success and
 * failure handling, dismissal with the dimmed picture of the presenting screen, and the panel's
 * layout per orientation. The fixture launches the app and then installs a recording analytics
 * tracker. Tests that need the composer store a login first, because without one the port opens
 * the login screen instead. Helpers read the composer back as the root's modal controller and
 * count the post_reply requests that the demo site received on the forum path.
 */
#include "community/composer/comment_view_controller.h"

#include <chrono>

#include <gtest/gtest.h>

#include "community/comments/comments_manager.h"
#include "community/login/login_view.h"
#include "community/settings/settings_view_controller.h"
#include "core/server.h"
#include "core/user_info.h"
#include "platform/services/analytics_tracker.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/touch_driver.h"
#include "reader/ports/community_screens.h"
#include "tests/support/screens/screen_fixture.h"

namespace kalvani {
namespace {

using platform::ui::InterfaceOrientation;

// The forum endpoint where faults are injected and where replies() counts post_reply requests.
constexpr const char* kForum = "/forum/app/request.php";
constexpr std::uint64_t kThread = 318539;  // no comments in the fixtures

// Counts delegate calls, so tests can show that a sent comment is reported exactly once and that
// cancel or a failure reports nothing.
struct Listener : CommentViewControllerDelegate {
    int sent = 0;
    void commentViewControllerDidSendComment() override { ++sent; }
};

class CommentViewControllerTest : public testing::ScreenFixture {
  protected:
    // The tracker is installed after launch(), so only pageviews from later on are recorded. The
    // Send test relies on this when it expects exactly one, SendComment.
    void SetUp() override {
        ScreenFixture::SetUp();
        tracker_ = std::make_shared<platform::services::RecordingAnalyticsTracker>();
        launch();
        platform::services::AnalyticsTracker::install(tracker_);
    }

    // Saves the demo user's login so that showCommentComposer presents the composer rather than
    // the login screen.
    static void storeLogin(const std::string& password = "demo123") {
        ASSERT_TRUE(UserInfo("demo", password).save());
    }
    // The composer is presented modally on the navigation controller's top view controller, so
    // both open() and the tests read it from there.
    platform::ui::ViewControllerPtr root() {
        return appDelegate()->navigationController()->topViewController();
    }
    // Opens the composer as the article page does; answers it (nullptr when none opened).
    std::shared_ptr<CommentViewController> open(const std::string& initialText = "") {
        // waitIdle lets the presentation finish before modalViewController is read. The downcast
        // gives nullptr both when nothing was presented and when something else was, such as the
        // login screen.
        communityScreens().showCommentComposer(screenContext(), root(), listener_, kThread,
                                               initialText);
        waitIdle();
        return std::dynamic_pointer_cast<CommentViewController>(root()->modalViewController());
    }
    size_t replies() const {
        // Only requests whose cmd is post_reply are counted, so any other forum command sent on
        // the same path does not change the result.
        size_t count = 0;
        for (const auto& record : site_.requests(kForum))
            if (record.param("cmd") == "post_reply") ++count;
        return count;
    }
    // Whether the screen in front is the login-only settings screen with its login popup open.
    bool loginInFront() {
        // The frontmost controller of the window must be the settings screen in login-only mode,
        // and a LoginView must be one of its direct subviews. Deeper views are not searched.
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(
            platform::ui::ViewController::frontController(window()));
        if (!settings || !settings->showOnlyLogin()) return false;
        for (const auto& subview : settings->view()->subviews())
            if (std::dynamic_pointer_cast<LoginView>(subview)) return true;
        return false;
    }
    // Waits (in real time) until the send's result came back.
    void waitForResult(CommentViewController& composer) {
        // pump polls in real time until sending() turns false, and the ASSERT fails the test if
        // that never happens. waitIdle then lets the dismissal or the alert that follows finish.
        ASSERT_TRUE(testing::pump([&] { return !composer.sending(); }));
        waitIdle();
    }

    std::shared_ptr<Listener> listener_ = std::make_shared<Listener>();
    std::shared_ptr<platform::services::RecordingAnalyticsTracker> tracker_;
};

// With no stored login, no composer is presented at all; the login-only settings screen with its
// popup comes to the front instead.
TEST_F(CommentViewControllerTest, WithoutAStoredLoginTheLoginOpensInstead) {
    communityScreens().showCommentComposer(screenContext(), root(), listener_, kThread, "");
    waitIdle();
    EXPECT_EQ(std::dynamic_pointer_cast<CommentViewController>(root()->modalViewController()),
              nullptr)
        << "no composer";
    EXPECT_TRUE(loginInFront());
}

// Any non-empty text enables Send, a single blank included, and deleting it disables Send again.
// Cancel dismisses the composer and takes the keyboard down. Reopening with initial text puts it
// in the text view verbatim, enables Send at once and binds the comment manager to the thread id.
TEST_F(CommentViewControllerTest, SendIsEnabledByTheTextAndTheKeyboardOpens) {
    storeLogin();
    auto empty = open();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(tracker_->pageviews(), (std::vector<std::string>{"SendComment"}));
    EXPECT_TRUE(empty->textView()->isFirstResponder());
    EXPECT_FALSE(empty->sendButton()->isEnabled());
    touch().typeText(" ");
    EXPECT_TRUE(empty->sendButton()->isEnabled()) << "white space counts";
    touch().pressBackspace();
    EXPECT_FALSE(empty->sendButton()->isEnabled());
    empty->cancel();
    waitIdle();
    EXPECT_EQ(root()->modalViewController(), nullptr);
    EXPECT_FALSE(empty->textView()->isFirstResponder()) << "the keyboard went down";

    auto quote = open("[QUOTE=iMaxim;1]Дорого[/QUOTE]\n");
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->textView()->text(), "[QUOTE=iMaxim;1]Дорого[/QUOTE]\n");
    EXPECT_TRUE(quote->sendButton()->isEnabled());
    EXPECT_EQ(quote->manager()->threadId(), kThread);
}

TEST_F(CommentViewControllerTest, ASentCommentClosesTheComposerAndTellsTheDelegateOnce) {
    storeLogin();
    ASSERT_FALSE(Server().loginWithInfo(UserInfo("demo", "demo123")));
    auto composer = open("[B]iMaxim[/B]\n");
    ASSERT_NE(composer, nullptr);
    touch().typeText("Согласен");
    // The 300 ms delay, applied to post_reply only, keeps the first send in flight long enough for
    // a second tap and more typing to be tried against it.
    site_.setFault(kForum,
                   demo::Fault().withDelay(std::chrono::milliseconds(300)).onlyCmd("post_reply"));
    touch().tap(*composer->sendButton());
    EXPECT_TRUE(composer->activityIndicator()->isAnimating());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    // This tap and the typed "!" both happen while Send is disabled. replies() == 1 below shows
    // that the tap sent nothing, and the prefix check shows the posted text was captured at the
    // first tap.
    touch().tap(*composer->sendButton());
    touch().typeText("!");
    EXPECT_FALSE(composer->sendButton()->isEnabled()) << "no second send while one runs";

    waitForResult(*composer);
    EXPECT_EQ(replies(), 1u);
    EXPECT_EQ(listener_->sent, 1);
    EXPECT_EQ(root()->modalViewController(), nullptr);
    EXPECT_FALSE(composer->activityIndicator()->isAnimating());
    // param returns an optional, and an absent message becomes "" and fails the check. rfind(x, 0)
    // == 0 is a prefix test: the message must start with the initial text, then the typed text,
    // then a blank line and a SIZE tag that the composer appends.
    const auto posted = site_.requests(kForum).back().param("message").value_or("");
    EXPECT_EQ(posted.rfind("[B]iMaxim[/B]\nСогласен\n\n[SIZE=\"1\"]", 0), 0u)
        << "the text as it was when Send was tapped: " << posted;
}

TEST_F(CommentViewControllerTest, AFailedSendShowsTheErrorAndKeepsTheText) {
    storeLogin();
    auto composer = open("Текст");
    ASSERT_NE(composer, nullptr);
    // Dropping the connection on post_reply makes the send fail. The expected result is one alert
    // with the no-connection text, the composer still presented with its text intact and Send
    // enabled again. The site still recorded the attempt, which is why replies() is 1.
    site_.setFault(kForum, demo::Fault(demo::FaultKind::DropConnection).onlyCmd("post_reply"));
    touch().tap(*composer->sendButton());
    waitForResult(*composer);

    const auto alerts = platform::ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front()->title(), "Ошибка");
    EXPECT_EQ(alerts.front()->message(), "Нет соединения с сервером");
    EXPECT_EQ(alerts.front()->buttonTitleAtIndex(0), "ОК");
    EXPECT_EQ(root()->modalViewController(), composer) << "the composer stays";
    EXPECT_EQ(composer->textView()->text(), "Текст");
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    EXPECT_EQ(replies(), 1u);

    // The alert is closed first, and then cancel dismisses the composer. The listener count stays
    // at 0, because only a successful send reaches the delegate.
    alerts.front()->tapButtonAtIndex(0);
    composer->cancel();
    waitIdle();
    EXPECT_EQ(root()->modalViewController(), nullptr);
    EXPECT_EQ(listener_->sent, 0) << "cancel tells nobody";
}

TEST_F(CommentViewControllerTest, WhenTheLoginIsNeededTheComposerClosesAndTheLoginOpensLater) {
    storeLogin();
    auto composer = open("Текст");
    ASSERT_NE(composer, nullptr);
    // Clearing the stored login after the composer opened makes the send find no login. No
    // post_reply reaches the site, the composer closes, and the login screen comes to the front
    // only after a delay: not yet at 0.4 s, but by 0.5 s.
    UserInfo::clear();  // the login was removed meanwhile
    touch().tap(*composer->sendButton());
    waitForResult(*composer);
    EXPECT_EQ(root()->modalViewController(), nullptr);
    EXPECT_EQ(replies(), 0u);
    wait(0.4);
    EXPECT_FALSE(loginInFront());
    wait(0.1);
    EXPECT_TRUE(loginInFront());
    EXPECT_EQ(listener_->sent, 0);
}

TEST_F(CommentViewControllerTest, ThePresentingScreenShowsDimmedBehindThePanel) {
    storeLogin();
    auto composer = open();
    ASSERT_NE(composer, nullptr);
    // The background image is a snapshot of the presenting screen. It spans 320 by 480 starting 20
    // points above the composer view's origin, and the shadow inside the composer covers exactly
    // the same frame.
    EXPECT_NE(composer->backgroundImage()->image(), nullptr) << "a picture of the screen";
    EXPECT_EQ(composer->backgroundImage()->frame(), platform::graphics::Rect(0, -20, 320, 480));
    EXPECT_EQ(composer->backgroundShadow()->frame(), composer->backgroundImage()->frame());
    EXPECT_EQ(composer->contentView()->alpha(), 1);

    // A second dimming view sits on the navigation controller's view, behind the modal panel, and
    // its alpha matches the composer's own shadow.
    const auto shadow = composer->shadowViewInRootController();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->superview(), appDelegate()->navigationController()->view());
    EXPECT_FLOAT_EQ(shadow->alpha(), composer->backgroundShadow()->alpha());

    composer->cancel();
    // Right after cancel and a drain, all three alphas already read 0. The outer shadow is removed
    // from its superview only after the fade, somewhere between 0.6 s and 0.75 s of advanced time.
    testing::drain();
    EXPECT_EQ(composer->backgroundImage()->alpha(), 0);
    EXPECT_EQ(composer->backgroundShadow()->alpha(), 0);
    EXPECT_EQ(shadow->alpha(), 0);
    advance(0.6);
    EXPECT_NE(shadow->superview(), nullptr) << "it fades out first";
    advance(0.15);
    EXPECT_EQ(shadow->superview(), nullptr);
}

// The first shown label with text wholly inside `area` (window coordinates), or nullptr.
std::shared_ptr<platform::ui::Label> findLabel(const platform::ui::ViewPtr& view,
                                               const platform::graphics::Rect& area) {
    // Hidden or nearly transparent views are skipped together with their whole subtree. The search
    // is depth-first in subview order, and convertRectToView with nullptr gives window coordinates
    // for the containment test.
    if (view->isHidden() || view->alpha() < 0.01f) return nullptr;
    auto label = std::dynamic_pointer_cast<platform::ui::Label>(view);
    if (label && !label->text().empty() &&
        area.contains(label->convertRectToView(label->bounds(), nullptr)))
        return label;
    for (const auto& subview : view->subviews())
        if (auto found = findLabel(subview, area)) return found;
    return nullptr;
}

// The picture behind the panel shows the screen's texts: with a news title hidden, the
// picture differs where it was.
TEST_F(CommentViewControllerTest, ThePictureBehindThePanelShowsTheTexts) {
    storeLogin();
    // Looks for a label lying wholly between y = 64 and y = 364 in window coordinates.
    auto title =
        findLabel(window().rootViewController()->view(), platform::graphics::Rect(0, 64, 320, 300));
    ASSERT_NE(title, nullptr) << "a news title";
    const auto frame = title->convertRectToView(title->bounds(), nullptr);

    auto composer = open();
    ASSERT_NE(composer, nullptr);
    const auto withTitle = composer->backgroundImage()->image();
    composer->cancel();
    // One second of advanced time lets the dismissal finish before the composer is reopened; the
    // shadow test above shows it ends before 0.75 s.
    advance(1);
    title->setHidden(true);
    composer = open();
    ASSERT_NE(composer, nullptr);
    const auto withoutTitle = composer->backgroundImage()->image();
    ASSERT_NE(withTitle, nullptr);
    ASSERT_NE(withoutTitle, nullptr);

    // Point coordinates are scaled to pixels; at scale 2, a 300 by 20 point label covers 600 by 40
    // pixels. More than 100 differing pixels there means the title's glyphs were captured in the
    // snapshot.
    const float scale = withTitle->scale();
    int differing = 0;
    for (int y = static_cast<int>(frame.minY() * scale); y < frame.maxY() * scale; ++y)
        for (int x = static_cast<int>(frame.minX() * scale); x < frame.maxX() * scale; ++x)
            differing += withTitle->pixelAt(x, y) != withoutTitle->pixelAt(x, y) ? 1 : 0;
    EXPECT_GT(differing, 100) << "the title's glyphs";
}

TEST_F(CommentViewControllerTest, ThePanelStandsByOrientationOnThePhone) {
    storeLogin();
    auto composer = open();
    ASSERT_NE(composer, nullptr);
    // The panel stands at (10, 30) in portrait and at (90, 0) in LandscapeRight. In landscape the
    // background picture is hidden because it was taken in portrait, and it shows again once the
    // device is back in portrait. The phone composer refuses upside-down portrait.
    EXPECT_EQ(composer->contentView()->frame().origin, (platform::graphics::Point{10, 30}));

    platform::ui::rotateDevice(window(), InterfaceOrientation::LandscapeRight);
    waitIdle();
    EXPECT_EQ(composer->contentView()->frame().origin, (platform::graphics::Point{90, 0}));
    EXPECT_EQ(composer->backgroundImage()->alpha(), 0) << "the picture is of the other orientation";

    platform::ui::rotateDevice(window(), InterfaceOrientation::Portrait);
    waitIdle();
    EXPECT_EQ(composer->contentView()->frame().origin, (platform::graphics::Point{10, 30}));
    EXPECT_EQ(composer->backgroundImage()->alpha(), 1);

    EXPECT_FALSE(
        composer->shouldAutorotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
}

// The dimming covers the whole screen in every orientation: over the presenting screen and
// inside the composer.
TEST_F(CommentViewControllerTest, TheDimmingCoversTheScreenAfterARotation) {
    storeLogin();
    auto composer = open();
    ASSERT_NE(composer, nullptr);
    const auto shadow = composer->shadowViewInRootController();
    ASSERT_NE(shadow, nullptr);
    // The navigation controller's view swaps between 320 and 480 wide with the orientation. After
    // each turn the outer shadow must match its bounds, and the inner shadow must reach the
    // composer view's left, right and bottom edges; its top edge is not checked.
    const auto under = appDelegate()->navigationController()->view();
    for (auto orientation : {InterfaceOrientation::LandscapeRight, InterfaceOrientation::Portrait,
                             InterfaceOrientation::LandscapeLeft}) {
        ASSERT_TRUE(platform::ui::rotateDevice(window(), orientation));
        waitIdle();
        // Failures in this iteration are tagged with the orientation's integer value.
        SCOPED_TRACE(static_cast<int>(orientation));
        EXPECT_EQ(under->bounds().width(), platform::ui::isLandscape(orientation) ? 480 : 320);
        EXPECT_EQ(shadow->frame(), under->bounds());
        const auto inside = composer->backgroundShadow()->frame();
        EXPECT_LE(inside.origin.x, 0);
        EXPECT_GE(inside.origin.x + inside.width(), composer->view()->bounds().width());
        EXPECT_GE(inside.origin.y + inside.height(), composer->view()->bounds().height());
    }
}

TEST_F(CommentViewControllerTest, PicturesTurnWithTheOrientation) {
    // Expected rotations are 0, π, −π/2 and +π/2. Only the 2×2 linear part (a, b, c, d) is
    // compared, so any translation is ignored, and the 1e-6 tolerance absorbs the rounding of the
    // float π.
    const float half = 3.14159265f / 2;
    struct Case {
        InterfaceOrientation orientation;
        float angle;
    } cases[] = {{InterfaceOrientation::Portrait, 0},
                 {InterfaceOrientation::PortraitUpsideDown, 2 * half},
                 {InterfaceOrientation::LandscapeRight, -half},
                 {InterfaceOrientation::LandscapeLeft, half}};
    for (const auto& c : cases) {
        const auto transform = CommentViewController::transformByOrientation(c.orientation);
        const auto expected = platform::graphics::AffineTransform::rotation(c.angle);
        EXPECT_NEAR(transform.a, expected.a, 1e-6);
        EXPECT_NEAR(transform.b, expected.b, 1e-6);
        EXPECT_NEAR(transform.c, expected.c, 1e-6);
        EXPECT_NEAR(transform.d, expected.d, 1e-6);
    }
}

}  // namespace
}  // namespace kalvani
