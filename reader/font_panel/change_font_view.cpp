/*
 * Shows and runs the font panel overlay. showInView loads the panel from its interface file, fits
 * it over a screen and fades it in. The two buttons call enlargeFont and reduceFont, which ask the
 * delegate and set both buttons' enabled state from its answer. Tap and pan recognizers catch
 * touches outside the panel image and close the overlay once, fading it out before removing it.
 * layoutSubviews places the panel's container by device idiom and orientation.
 */
#include "reader/font_panel/change_font_view.h"

#include "core/util/analytics.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/touch.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

constexpr const char* kFontPanelPageView = "ChangeFont";
constexpr const char* kEventCategory = "ChangeFont";

// Where the panel sits: its distance above the overlay's bottom edge, and its left edge.
struct PanelPlace {
    float bottomOffset;
    float left;
};
constexpr PanelPlace kTabletLandscape{5, 90};
constexpr PanelPlace kTabletPortrait{5, 52};
constexpr PanelPlace kPhoneLandscape{-4, 13};
constexpr PanelPlace kPhonePortrait{5, -8};

}  // namespace

std::shared_ptr<ChangeFontView> ChangeFontView::showInView(
    const platform::ui::ViewPtr& view, std::weak_ptr<ChangeFontViewDelegate> delegate,
    bool canEnlarge, bool canReduce) {
    Analytics::trackPageView(kFontPanelPageView);
    auto panel = utils::fromNib<ChangeFontView>();
    // A failed load or a missing host view returns before attaching anything, so the caller gets
    // either a null panel or an unattached one that is still transparent.
    if (!panel || !view) return panel;
    panel->setFrame(view->bounds());
    panel->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth |
                               platform::ui::Autoresizing::FlexibleHeight);
    view->addSubview(panel);
    panel->setDelegate(std::move(delegate));
    // The first button states come from the caller, because asking the delegate would itself
    // change the font.
    panel->setCanReduce(canReduce);
    panel->setCanEnlarge(canEnlarge);
    panel->show();
    return panel;
}

bool ChangeFontView::canEnlarge() const {
    return enlargeButton_ && enlargeButton_->isEnabled();
}

void ChangeFontView::setCanEnlarge(bool can) {
    if (enlargeButton_) enlargeButton_->setEnabled(can);
}

bool ChangeFontView::canReduce() const {
    return reduceButton_ && reduceButton_->isEnabled();
}

void ChangeFontView::setCanReduce(bool can) {
    if (reduceButton_) reduceButton_->setEnabled(can);
}

void ChangeFontView::awakeFromNib() {
    View::awakeFromNib();
    // The panel starts invisible so that show() can fade it in from zero.
    setAlpha(0);
    // shared_from_this requires the interface file to have already put this view under a
    // shared_ptr when it wakes.
    auto self = std::static_pointer_cast<ChangeFontView>(shared_from_this());
    auto asDelegate = std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(self);
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    auto pan = std::make_shared<platform::ui::PanGestureRecognizer>();
    for (const std::shared_ptr<platform::ui::GestureRecognizer>& recognizer :
         {std::static_pointer_cast<platform::ui::GestureRecognizer>(tap),
          std::static_pointer_cast<platform::ui::GestureRecognizer>(pan)}) {
        recognizer->addTarget(self, &ChangeFontView::gestureRecognized);
        // With this view as the recognizers' delegate, shouldReceiveTouch filters their touches,
        // so touches on the panel reach its buttons instead.
        recognizer->setDelegate(asDelegate);
        addGestureRecognizer(recognizer);
    }
}

void ChangeFontView::show() {
    auto self = shared_from_this();
    View::animate(kFadeDuration, [self] { self->setAlpha(1); });
}

void ChangeFontView::gestureRecognized() {
    close();
}

void ChangeFontView::close() {
    // This guard stops a second tap or pan during the fade from starting another animation and
    // removing the view again.
    if (closing_) return;
    closing_ = true;
    // The captured pointer keeps the view alive until the fade-out completes and
    // removeFromSuperview runs.
    auto self = shared_from_this();
    View::animate(
        kFadeDuration, [self] { self->setAlpha(0); },
        [self](bool) { self->removeFromSuperview(); });
}

bool ChangeFontView::shouldReceiveTouch(platform::ui::GestureRecognizer&,
                                        const platform::ui::Touch& touch) {
    if (!panelImageView_) return true;
    // The touch is converted into the panel image's own coordinates, so the bounds test holds
    // wherever the container was laid out.
    const auto point = touch.locationInView(panelImageView_.get());
    return !panelImageView_->bounds().contains(point);
}

void ChangeFontView::enlargeFont() {
    Analytics::trackEvent(kEventCategory, "Enlarge");
    auto listener = delegate();
    // Enlarge stays enabled only when a delegate exists and reports that another step is possible;
    // with no delegate it is disabled. Reduce is re-enabled because a text that was just made
    // larger can always be made smaller again.
    setCanEnlarge(listener && listener->changeFontViewDidEnlargeFont());
    setCanReduce(true);
}

void ChangeFontView::reduceFont() {
    Analytics::trackEvent(kEventCategory, "Reduce");
    auto listener = delegate();
    // This mirrors enlargeFont: reduce depends on the delegate's answer, and enlarge is
    // re-enabled.
    setCanReduce(listener && listener->changeFontViewDidReduceFont());
    setCanEnlarge(true);
}

void ChangeFontView::layoutSubviews() {
    View::layoutSubviews();
    // Without the container from the interface file there is nothing to place.
    if (!containerView_) return;
    const bool landscape = utils::landscape();
    const PanelPlace place = utils::isTabletIdiom()
                                 ? (landscape ? kTabletLandscape : kTabletPortrait)
                                 : (landscape ? kPhoneLandscape : kPhonePortrait);
    // For example, a phone in portrait puts the container 5 above the overlay's bottom edge with
    // its left edge at -8.
    utils::setBottomOffset(*containerView_, place.bottomOffset);
    utils::setLeft(*containerView_, place.left);
}

}  // namespace kalvani
