/*
 * Implements the sliding panel. awakeFromNib wires the background's gestures to close. show
 * attaches the popup over the key window's first subview and animates the body from zero height to
 * bodyViewHeight, and close animates it back to zero, then removes the popup when that animation
 * stops. Changes to the body's frame go through setBodyHeight, which ties the body's bottom to
 * originY plus bodyViewHeight. The orientation and height hooks throw platform::Exception unless a
 * subclass overrides them.
 */
#include "community/popups/base_popup_view.h"

#include "platform/foundation/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/window.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::GestureRecognizerState;
using platform::ui::View;

[[noreturn]] void abstractMethod(const char* operation) {
    throw platform::Exception("abstract method", operation);
}

}  // namespace

BasePopupView::BasePopupView() = default;
BasePopupView::~BasePopupView() = default;

float BasePopupView::bodyViewLandscapeOriginY() const {
    abstractMethod("bodyViewLandscapeOriginY");
}

float BasePopupView::bodyViewPortraitOriginY() const {
    abstractMethod("bodyViewPortraitOriginY");
}

float BasePopupView::bodyViewHeight() const {
    abstractMethod("bodyViewHeight");
}

void BasePopupView::onShow() {
    abstractMethod("showNotification");
}

void BasePopupView::onClose() {
    abstractMethod("closeNotification");
}

void BasePopupView::awakeFromNib() {
    View::awakeFromNib();
    if (!backgroundView_) return;
    // shared_from_this needs the view to be owned by a shared_ptr already, so the popup must be
    // held that way before it wakes.
    auto self = std::static_pointer_cast<BasePopupView>(shared_from_this());
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    tap->addTarget(self, &BasePopupView::closeByGesture);
    backgroundView_->addGestureRecognizer(tap);
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>();
    pan->addTarget(self, &BasePopupView::closeByGesture);
    backgroundView_->addGestureRecognizer(pan);
}

void BasePopupView::closeByGesture(platform::ui::GestureRecognizer& recognizer) {
    if (recognizer.state() == GestureRecognizerState::Ended) close();
}

void BasePopupView::setBodyHeight(float height) {
    if (!bodyView_) return;
    utils::setBottom(*bodyView_, originY() + bodyViewHeight());
    utils::setHeight(*bodyView_, height);
}

void BasePopupView::relocateBody() {
    if (bodyView_) setBodyHeight(utils::height(*bodyView_));
}

void BasePopupView::layoutSubviews() {
    View::layoutSubviews();
    // Re-applying the present height moves the panel to the origin of the current orientation, so
    // it follows rotations.
    relocateBody();
}

void BasePopupView::show() {
    relocateBody();
    setBodyHeight(0);
    auto window = platform::ui::Application::shared().keyWindow();
    // Without a key window or a root view there is nothing to cover, so the popup stays detached
    // and onShow is not run.
    if (!window || window->subviews().empty()) return;
    const auto host = window->subviews().front();
    // The popup takes the host's full bounds so its background, and with it the closing gestures,
    // covers the whole screen.
    setFrame(host->bounds());
    host->addSubview(shared_from_this());
    View::beginAnimations();
    setBodyHeight(bodyViewHeight());
    View::commitAnimations();
    onShow();
}

void BasePopupView::close() {
    onClose();
    // The stop handler holds the popup weakly, so it does not keep the popup alive; if the popup
    // is gone when the animation stops, nothing is removed.
    std::weak_ptr<View> weak = weak_from_this();
    View::beginAnimations();
    View::setAnimationDidStop([weak](const std::string&, bool) {
        if (auto self = std::static_pointer_cast<BasePopupView>(weak.lock()))
            self->didStopCloseAnimation();
    });
    setBodyHeight(0);
    View::commitAnimations();
}

void BasePopupView::didStopCloseAnimation() {
    removeFromSuperview();
}

platform::graphics::Rect BasePopupView::bodyRectInView(const platform::ui::View* view) const {
    if (!bodyView_) return {};
    auto rect = bodyView_->convertRectToView(bodyView_->bounds(), view);
    rect.size.height -= kBodyRectInset;
    return rect;
}

float BasePopupView::originY() const {
    // The orientation is read on every call, so each layout pass picks the origin for the current
    // rotation.
    return utils::landscape() ? bodyViewLandscapeOriginY() : bodyViewPortraitOriginY();
}

}  // namespace kalvani
