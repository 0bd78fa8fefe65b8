/*
 * Drives the article sharing popup: sharingViewWithNews loads the popup from its interface file,
 * points the sharing kit at the current navigator, stores the news item and fills the button row.
 * addMainButtons rebuilds the row, addAdditionalButtonsWithAnimation extends it, and layoutButtons
 * places it from right to left, running again on every layout pass. loadButtons makes each button
 * with its connection state from the sharer and this popup as its weak delegate. A service tap
 * closes the popup and asks the sharer to share the news, and the kit's authorisation notification
 * refreshes every button's picture.
 */
#include "community/sharing/article_sharing_view.h"

#include "core/news.h"
#include "core/util/analytics.h"
#include "platform/services/sharing_kit.h"
#include "platform/ui/status_overlay.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::View;

}  // namespace

ArticleSharingView::ArticleSharingView() : sharer_(std::make_shared<ArticleSharer>()) {
    // The observation ends with the popup, so the callback never outlives it.
    authorizationObservation_.observe(
        platform::services::SharingKit::kAuthorizationDidFinishNotification,
        [this](const platform::Notification&) { authorized(); });
}

ArticleSharingView::~ArticleSharingView() = default;

std::shared_ptr<ArticleSharingView> ArticleSharingView::sharingViewWithNews(
    const ScreenContext& context, std::shared_ptr<News> news) {
    Analytics::trackPageView("Sharing");
    // A null result means the interface file gave no popup, and the caller then has nothing to
    // show.
    auto popup = utils::fromNib<ArticleSharingView>();
    if (!popup) return nullptr;
    // The sharing kit's forms open over the screen the reader is on.
    if (auto navigator = context.root())
        platform::services::SharingKit::setRootViewController(navigator->navigationController());
    popup->setNews(std::move(news));
    // Needs the container set by the interface file, and needs the popup already held by a shared
    // pointer, since the buttons' delegate comes from shared_from_this.
    popup->addMainButtons();
    return popup;
}

void ArticleSharingView::authorized() {
    if (!buttonsContainerView_) return;
    for (const auto& subview : buttonsContainerView_->subviews()) {
        // Subviews that are not sharing buttons are skipped; the show-more button passes this
        // check, but its updateImage does nothing.
        if (auto button = std::dynamic_pointer_cast<ArticleSharingButton>(subview))
            button->updateImage(sharer_->isServiceConnected(button->type()));
    }
}

// ---- the row
// --------------------------------------------------------------------------------------

void ArticleSharingView::addMainButtons() {
    if (!buttonsContainerView_) return;
    // Every button, the show-more one included, is dropped before the row is made again, so
    // repeated calls never duplicate buttons.
    utils::removeAllSubviews(*buttonsContainerView_);
    const bool tablet = utils::isTabletIdiom();
    for (const auto& button : tablet ? loadAllButtons() : loadMainButtons())
        buttonsContainerView_->addSubview(button);
    // allButtonsShown_ is left as it is, so that articleSharerServicesDidChanged can add the
    // others again after this rebuild.
    showMoreButton_.reset();
    if (!tablet && !sharer_->additionalServices().empty()) {
        showMoreButton_ = ArticleSharingButton::showMoreButton();
        showMoreButton_->setDelegate(std::static_pointer_cast<ArticleSharingButtonDelegate>(
            std::static_pointer_cast<ArticleSharingView>(shared_from_this())));
        buttonsContainerView_->addSubview(showMoreButton_);
    }
    layoutButtons();
}

void ArticleSharingView::addAdditionalButtonsWithAnimation() {
    if (!buttonsContainerView_) return;
    // Set before the layout, so that the show-more button is hidden and the new buttons take its
    // place in the row.
    allButtonsShown_ = true;
    // The new buttons start just past the container's right edge, 45 points apart (36 plus the
    // 9-point gap), so the animated layout slides them in from the right.
    float left = utils::width(*buttonsContainerView_);
    for (const auto& button : loadAdditionalButtons()) {
        utils::setTop(*button, kButtonTop);
        utils::setLeft(*button, left);
        buttonsContainerView_->addSubview(button);
        left += kButtonGap + ArticleSharingButton::kSide;
    }
    View::beginAnimations();
    layoutButtons();
    View::commitAnimations();
}

void ArticleSharingView::layoutButtons() {
    if (!buttonsContainerView_) return;
    // Example: for a container at left 0 that is 320 wide, x starts at 312, the last button spans
    // 276 to 312, and the one before it ends at 267.
    float x =
        utils::left(*buttonsContainerView_) + utils::width(*buttonsContainerView_) - kRowRightInset;
    const auto subviews = buttonsContainerView_->subviews();
    // Walking backwards puts the last subview at the right end: the show-more button, added last,
    // sits rightmost until the additional buttons, added after it, take over that end.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& subview = *it;
        if (allButtonsShown_ && subview == showMoreButton_) {
            // The button is hidden rather than removed, and x does not move, so it takes no slot
            // in the row.
            subview->setAlpha(0);
            continue;
        }
        utils::setRight(*subview, x);
        utils::setTop(*subview, kButtonTop);
        x -= ArticleSharingButton::kSide + kButtonGap;
    }
}

void ArticleSharingView::layoutSubviews() {
    // The base layout runs first, then the row is placed again from the container's current width.
    BasePopupView::layoutSubviews();
    layoutButtons();
}

std::vector<std::shared_ptr<ArticleSharingButton>> ArticleSharingView::loadButtons(
    const std::vector<int>& services) {
    const std::weak_ptr<ArticleSharingButtonDelegate> self =
        std::static_pointer_cast<ArticleSharingView>(shared_from_this());
    std::vector<std::shared_ptr<ArticleSharingButton>> buttons;
    for (int service : services) {
        auto button =
            ArticleSharingButton::buttonWithService(service, sharer_->isServiceConnected(service));
        button->setDelegate(self);
        buttons.push_back(std::move(button));
    }
    return buttons;
}

std::vector<std::shared_ptr<ArticleSharingButton>> ArticleSharingView::loadMainButtons() {
    return loadButtons(sharer_->mainServices());
}

std::vector<std::shared_ptr<ArticleSharingButton>> ArticleSharingView::loadAdditionalButtons() {
    return loadButtons(sharer_->additionalServices());
}

std::vector<std::shared_ptr<ArticleSharingButton>> ArticleSharingView::loadAllButtons() {
    return loadButtons(ArticleSharer::allServices());
}

// ---- taps ---------------------------------------------------------------------------------------

void ArticleSharingView::articleSharingButtonDidTapWithType(int service) {
    // The popup closes first; with no news item, nothing is shared.
    close();
    if (news_) sharer_->shareNews(*news_, service);
}

void ArticleSharingView::articleSharingButtonShowMoreDidTap() {
    addAdditionalButtonsWithAnimation();
}

void ArticleSharingView::articleSharerServicesDidChanged() {
    addMainButtons();
    // Rebuilding drops the additional buttons, so if they were shown they are added again with the
    // slide animation.
    if (allButtonsShown_) addAdditionalButtonsWithAnimation();
}

// ---- the popup ----------------------------------------------------------------------------------

void ArticleSharingView::show() {
    BasePopupView::show();
}

void ArticleSharingView::close() {
    BasePopupView::close();
}

void ArticleSharingView::onShow() {
    auto overlay = platform::ui::StatusOverlay::currentOverlay();
    // Any status overlay that is showing is hidden when the popup appears.
    if (overlay->isShowing()) overlay->hide();
}

void ArticleSharingView::onClose() {}

float ArticleSharingView::bodyViewLandscapeOriginY() const {
    // One constant from the header for each idiom, whatever the screen size of the device.
    return utils::isTabletIdiom() ? kTabletLandscapeOriginY : kPhoneLandscapeOriginY;
}

float ArticleSharingView::bodyViewPortraitOriginY() const {
    return utils::isTabletIdiom() ? kTabletPortraitOriginY : kPhonePortraitOriginY;
}

float ArticleSharingView::bodyViewHeight() const {
    return kBodyHeight;
}

}  // namespace kalvani
