/*
 * Runs the comment composer's whole life: it checks for a stored login, builds the phone or tablet
 * variant from its interface file, presents it over a root screen, and sends the text through the
 * CommentsManager that setThreadId makes. On appearing it takes a picture of the key window for
 * the backdrop, lays a black shadow over the navigation controller's view and fades the panel in;
 * on disappearing it fades that shadow out and removes it. A send sets sending_, which keeps Send
 * disabled until the manager's callback resets it; that callback runs only while the composer is
 * alive, and it closes the composer, shows an error or hands over to login. Systems below
 * kPictureSystemVersion get a black backdrop and a status-bar shift instead of the picture.
 */
#include "community/composer/comment_view_controller.h"

#include <cmath>
#include <numbers>

#include "community/comments/comments_manager.h"
#include "community/composer/ipad_comment_view_controller.h"
#include "core/user_info.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/foundation/device.h"
#include "platform/foundation/main_executor.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "widgets/block_alert_view.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::ui::InterfaceOrientation;

// Systems below this version draw no picture of the presenting screen.
constexpr const char* kPictureSystemVersion = "5.0";
// The status bar's height: the picture covers it, and older systems shift the panel by it.
constexpr float kStatusBarHeight = 20;

// Where the phone's panel stands: its top, and the screen width it is centred on.
constexpr float kPhonePortraitTop = 30;
// Landscape uses no top offset. The widths are the phone screen widths that placeContentView
// centres the panel on: a 300-wide panel gets left 10 in portrait and 90 in landscape.
constexpr float kPhoneLandscapeTop = 0;
constexpr float kComposerPhonePortraitWidth = 320;
constexpr float kComposerPhoneLandscapeWidth = 480;

// True when the device's system version compares lower than kPictureSystemVersion. Each caller
// asks the device again; nothing is cached.
bool belowPictureSystem() {
    return utils::compareNumeric(platform::Device::systemVersion(), kPictureSystemVersion) < 0;
}

}  // namespace

// ---- opening ------------------------------------------------------------------------------------

void CommentViewController::showWithRootViewController(
    const ScreenContext& context, const platform::ui::ViewControllerPtr& root,
    std::weak_ptr<CommentViewControllerDelegate> delegate, std::uint64_t threadId,
    std::string initialText) {
    // Without a stored login no composer is made at all. The login opens through the context's
    // root navigator, and nothing opens if that navigator is gone.
    if (!UserInfo::loadUserInfo()) {
        if (auto navigator = context.root()) navigator->showLogin();
        return;
    }
    // The tablet idiom gets the subclass, which differs only in where it places the panel; each
    // variant loads the interface file registered under its own class name.
    std::shared_ptr<CommentViewController> composer =
        utils::isTabletIdiom() ? IpadCommentViewController::fromNib(context) : fromNib(context);
    // setThreadId goes first because it also creates the CommentsManager that send() needs;
    // without it, send() returns at once.
    composer->setThreadId(threadId);
    composer->setRootController(root);
    composer->setDelegate(std::move(delegate));
    composer->setInitialText(std::move(initialText));
    // Presented without animation; the panel still fades in once it has appeared.
    if (root) root->presentModalViewController(composer, /*animated=*/false);
}

// make_shared is required here: self() relies on shared_from_this, which works only on an object
// owned by a shared_ptr.
std::shared_ptr<CommentViewController> CommentViewController::fromNib(
    const ScreenContext& context) {
    return std::make_shared<CommentViewController>(context,
                                                   utils::classNameOf<CommentViewController>());
}

CommentViewController::CommentViewController(ScreenContext context,
                                             std::optional<std::string> nibName)
    : ViewController(std::move(nibName)), context_(std::move(context)) {}

CommentViewController::~CommentViewController() = default;

// Valid only once construction has finished and a shared_ptr owns the object; before that,
// shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<CommentViewController> CommentViewController::self() {
    return std::static_pointer_cast<CommentViewController>(shared_from_this());
}

void CommentViewController::setThreadId(std::uint64_t threadId) {
    threadId_ = threadId;
    // Each call replaces the manager with a fresh one for the new thread, so later sends go to
    // that thread.
    manager_ = std::make_shared<CommentsManager>(threadId);
}

// Called while the interface file loads, once for each outlet name composer_interface.cpp sets.
// Names not handled here, such as "view", go to the base class. True means the name was taken.
bool CommentViewController::setOutlet(const std::string& name,
                                      const platform::ui::InterfaceObject& object) {
    if (name == "textView") {
        textView_ = object.as<platform::ui::TextView>();
    } else if (name == "activityIndicator") {
        activityIndicator_ = object.as<platform::ui::ActivityIndicatorView>();
    } else if (name == "sendButton") {
        sendButton_ = object.as<platform::ui::Button>();
    } else if (name == "backgroundImage") {
        backgroundImage_ = object.as<platform::ui::ImageView>();
    } else if (name == "backgroundShadow") {
        backgroundShadow_ = object.view();
    } else if (name == "contentView") {
        contentView_ = object.view();
    } else {
        return ViewController::setOutlet(name, object);
    }
    return true;
}

// ---- life cycle ---------------------------------------------------------------------------------

void CommentViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The text view gets only a weak reference, so it does not keep the composer alive;
    // textViewDidChange then keeps Send in step with typing.
    textView_->setDelegate(std::weak_ptr<platform::ui::TextViewDelegate>(self()));
    // The start text is set before updateSendButton, so a quote or an answer enables Send straight
    // away.
    textView_->setText(initialText_);
    updateSendButton();
}

void CommentViewController::viewWillAppear(bool animated) {
    Analytics::trackPageView("SendComment");
    // Hidden here so that viewDidAppear can fade it back to 1 over kFadeInDuration.
    contentView_->setAlpha(0);
    ViewController::viewWillAppear(animated);
    textView_->becomeFirstResponder();
    // The picture is taken before the shadow is added, so the key window is captured without the
    // black cover.
    updateBackground();
    insertShadowToRootController();
    updateToOrientation(utils::landscape());
    // On older systems the panel has no picture behind it and is moved by the status bar's 20
    // points, depending on which landscape side the bar is on. Example on the phone: a panel at
    // top 0, left 90 ends at top 20, left 110 in LandscapeLeft, and at left 70 in LandscapeRight.
    if (belowPictureSystem()) {
        const int orientation = platform::ui::Application::shared().statusBarOrientation();
        if (orientation == static_cast<int>(InterfaceOrientation::LandscapeLeft)) {
            utils::setTop(*contentView_, utils::top(*contentView_) + kStatusBarHeight);
            utils::setLeft(*contentView_, utils::left(*contentView_) + kStatusBarHeight);
        } else if (orientation == static_cast<int>(InterfaceOrientation::LandscapeRight)) {
            utils::setLeft(*contentView_, utils::left(*contentView_) - kStatusBarHeight);
        }
    }
}

void CommentViewController::viewDidAppear(bool animated) {
    // The picture is rotated to the interface orientation, framed to the view's bounds, then
    // stretched 20 points upward to cover the status bar too: bounds of 320×460 give a frame
    // starting at y -20 with height 480.
    backgroundImage_->setTransform(transformByOrientation(interfaceOrientation()));
    backgroundImage_->setFrame(view()->bounds());
    utils::setTop(*backgroundImage_, utils::top(*backgroundImage_) - kStatusBarHeight);
    utils::setHeight(*backgroundImage_, utils::height(*backgroundImage_) + kStatusBarHeight);
    // The dimming view copies the picture's final frame, so both cover the same area.
    backgroundShadow_->setFrame(backgroundImage_->frame());
    ViewController::viewDidAppear(animated);
    // The keyboard opens once the text view is on screen, if it could not open before.
    if (!textView_->isFirstResponder()) textView_->becomeFirstResponder();
    // The animation block holds its own pointer to the panel, so the fade still completes if the
    // outlet is reset meanwhile.
    auto content = contentView_;
    platform::ui::View::animate(kFadeInDuration, [content] { content->setAlpha(1); });
}

void CommentViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The keyboard goes down with the composer.
    view()->endEditing(/*force=*/true);
    // Starts the shadow's fade-out; it runs for kShadowFadeOutDuration and removes the view when
    // done.
    removeShadowFromRootController();
}

void CommentViewController::viewDidUnload() {
    // Outlets are dropped when the view unloads; the next load sets them again through setOutlet.
    textView_.reset();
    activityIndicator_.reset();
    sendButton_.reset();
    backgroundImage_.reset();
    backgroundShadow_.reset();
    contentView_.reset();
    ViewController::viewDidUnload();
}

bool CommentViewController::shouldAutorotateToInterfaceOrientation(
    InterfaceOrientation orientation) {
    return utils::isSupportedOrientation(orientation);
}

void CommentViewController::willRotateToInterfaceOrientation(InterfaceOrientation orientation,
                                                             double duration) {
    ViewController::willRotateToInterfaceOrientation(orientation, duration);
    auto root = rootController();
    // The picture shows the presenting screen as it stands; in another orientation it would not
    // fit.
    const bool pictureFits = root && root->interfaceOrientation() == orientation;
    // When the new orientation differs from the presenting screen's, the picture is hidden rather
    // than retaken; it shows again once the two orientations match.
    backgroundImage_->setAlpha(pictureFits ? 1 : 0);
    // The animation keeps the composer alive until it runs, and it moves the panel over the same
    // duration as the rotation.
    auto composer = self();
    const bool landscape = platform::ui::isLandscape(orientation);
    platform::ui::View::animate(
        duration, [composer, landscape] { composer->updateToOrientation(landscape); });
}

// ---- sending ------------------------------------------------------------------------------------

void CommentViewController::updateSendButton() {
    // Also reached from viewDidLoad and the send callback, so it does nothing while either outlet
    // is unset.
    if (!sendButton_ || !textView_) return;
    sendButton_->setEnabled(!textView_->text().empty() && !sending_);
}

void CommentViewController::textViewDidChange(platform::ui::TextView&) {
    updateSendButton();
}

void CommentViewController::send() {
    // A second tap while a send runs does nothing, and so does a send on a composer with no thread
    // set.
    if (sending_ || !manager_) return;
    sending_ = true;
    activityIndicator_->startAnimating();
    updateSendButton();
    // The callback holds the composer weakly: if the composer is gone when the answer comes, the
    // result is dropped.
    std::weak_ptr<CommentViewController> weak = self();
    manager_->sendComment(textView_->text(),
                          [weak](CommentSendStatus status, std::optional<std::string> message) {
                              if (auto composer = weak.lock())
                                  composer->commentSendResultHandler(status, message);
                          });
}

void CommentViewController::commentSendResultHandler(CommentSendStatus status,
                                                     const std::optional<std::string>& message) {
    // sending_ is cleared before the status is acted on, so after a failure Send is enabled again
    // and the text is kept. The spinner check covers a view that has unloaded.
    sending_ = false;
    if (activityIndicator_) activityIndicator_->stopAnimating();
    updateSendButton();
    switch (status) {
        case CommentSendStatus::Sent:
            messageSent();
            break;
        case CommentSendStatus::Failed:
            // A failure without a message shows the alert with an empty message.
            showError(message.value_or(""));
            break;
        case CommentSendStatus::NeedsLogin:
            showLogin();
            break;
    }
}

void CommentViewController::cancel() {
    dismissModalViewControllerAnimated(/*animated=*/true);
}

void CommentViewController::messageSent() {
    // The delegate hears of the send only after the dismissal has started, and only if the
    // delegate still exists.
    dismissModalViewControllerAnimated(/*animated=*/true);
    if (auto listener = delegate()) listener->commentViewControllerDidSendComment();
}

void CommentViewController::showError(const std::string& message) {
    BlockAlertView::showTitle(std::string("Ошибка"), message, std::string("ОК"));
}

void CommentViewController::showLogin() {
    // The composer closes first. The login opens kShowLoginDelay seconds later through the weakly
    // held navigator, and not at all if the navigator is gone by then.
    dismissModalViewControllerAnimated(/*animated=*/true);
    platform::MainExecutor::shared().performAfter(kShowLoginDelay,
                                                  [navigator = context_.navigator] {
                                                      if (auto root = navigator.lock())
                                                          root->showLogin();
                                                  });
}

// ---- presentation -------------------------------------------------------------------------------

platform::graphics::BitmapPtr CommentViewController::captureView(platform::ui::View& view) {
    // The picture is opaque and matches the main screen's size and scale. If no current context
    // exists, the view is not drawn but the image is still taken, and the context is ended before
    // returning.
    const auto& screen = platform::ui::Screen::mainScreen();
    platform::graphics::GraphicsContext::beginImageContext(screen.bounds().size, /*opaque=*/true,
                                                           screen.scale());
    if (auto context = platform::graphics::GraphicsContext::current())
        view.renderInContext(*context);
    auto image = platform::graphics::GraphicsContext::imageFromCurrentImageContext();
    platform::graphics::GraphicsContext::endImageContext();
    return image;
}

void CommentViewController::updateBackground() {
    // Only systems at or above kPictureSystemVersion get a picture, and only while the composer
    // and its root share an orientation; otherwise the image view keeps whatever it had.
    if (belowPictureSystem()) return;
    auto root = rootController();
    if (!root || interfaceOrientation() != root->interfaceOrientation()) return;
    if (auto window = platform::ui::Application::shared().keyWindow())
        backgroundImage_->setImage(captureView(*window));
}

// Rotates the picture by a half turn for upside down and by a quarter turn for each landscape
// side, in opposite directions; any other orientation gets the identity.
AffineTransform CommentViewController::transformByOrientation(InterfaceOrientation orientation) {
    switch (orientation) {
        case InterfaceOrientation::PortraitUpsideDown:
            return AffineTransform::rotation(std::numbers::pi_v<float>);
        case InterfaceOrientation::LandscapeRight:
            return AffineTransform::rotation(-std::numbers::pi_v<float> / 2);
        case InterfaceOrientation::LandscapeLeft:
            return AffineTransform::rotation(std::numbers::pi_v<float> / 2);
        default:
            return AffineTransform::identity();
    }
}

void CommentViewController::insertShadowToRootController() {
    // Older systems get a plain black backdrop on the composer's own view instead of a shadow over
    // the presenting screen.
    if (belowPictureSystem()) {
        view()->setBackgroundColor(Color::black());
        return;
    }
    auto navigation = context_.navigationController();
    if (!navigation) return;
    const auto& under = navigation->view();
    // The shadow is added to the navigation controller's view, outside the composer, so it can
    // outlast the composer and fade out after it is gone.
    auto shadow = std::make_shared<platform::ui::View>(under->bounds());
    // It stays over the whole screen when the screen turns under the composer.
    shadow->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                                platform::ui::Autoresizing::FlexibleHeight);
    shadow->setBackgroundColor(Color::black());
    // It starts fully black and fades over kFadeInDuration to the dimming view's alpha, which the
    // interface file sets to 0.6.
    shadow->setAlpha(1);
    under->addSubview(shadow);
    shadowViewInRootController_ = shadow;
    const float dimming = backgroundShadow_->alpha();
    platform::ui::View::animate(kFadeInDuration, [shadow, dimming] { shadow->setAlpha(dimming); });
}

void CommentViewController::removeShadowFromRootController() {
    // The composer's own backdrop is cleared at once, leaving only the shadow in the presenting
    // screen to fade.
    backgroundShadow_->setAlpha(0);
    backgroundImage_->setAlpha(0);
    view()->setBackgroundColor(Color::clear());
    auto shadow = shadowViewInRootController_;
    if (!shadow) return;
    // The shadow is first reframed to its superview's current bounds, in case the screen turned
    // while the composer was up. It is removed from its superview only when the fade-out
    // completes.
    if (auto under = shadow->superview()) shadow->setFrame(under->bounds());
    platform::ui::View::animate(
        kShadowFadeOutDuration, [shadow] { shadow->setAlpha(0); },
        [shadow](bool) { shadow->removeFromSuperview(); });
}

void CommentViewController::updateToOrientation(bool landscape) {
    // Phone values are top 30 and width 320 in portrait, and top 0 and width 480 in landscape; the
    // tablet subclass overrides this method.
    placeContentView(landscape ? kPhoneLandscapeTop : kPhonePortraitTop,
                     landscape ? kComposerPhoneLandscapeWidth : kComposerPhonePortraitWidth);
}

void CommentViewController::placeContentView(float top, float screenWidth) {
    utils::setTop(*contentView_, top);
    // Halves away from zero.
    utils::setLeft(*contentView_, std::round((screenWidth - utils::width(*contentView_)) / 2));
}

}  // namespace kalvani
