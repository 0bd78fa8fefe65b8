#pragma once

#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace kalvani {

// A panel that slides up from the lower part of the screen over a background that closes it:
// a finished tap or pan on `backgroundView` closes the popup. Subclasses say where the open
// panel lies (its top by orientation, its height) and what happens when it opens and starts
// closing; the base versions raise platform::Exception("abstract method", <operation>).
//
// The popup lies over the first subview of the key window (the root screen's view) while it
// shows; the panel follows rotations through the layout pass. Main thread only.
class BasePopupView : public platform::ui::View {
  public:
    // The default duration of the slide, in and out.
    static constexpr double kSlideDuration = 0.2;
    // The body's rectangle as bodyRectInView gives it is this much less high.
    static constexpr float kBodyRectInset = 4;

    BasePopupView();
    ~BasePopupView() override;

    const platform::ui::ViewPtr& backgroundView() const { return backgroundView_; }
    void setBackgroundView(platform::ui::ViewPtr view) { backgroundView_ = std::move(view); }
    const platform::ui::ViewPtr& bodyView() const { return bodyView_; }
    void setBodyView(platform::ui::ViewPtr view) { bodyView_ = std::move(view); }

    // The top of the open panel in landscape and in portrait, and its height.
    virtual float bodyViewLandscapeOriginY() const;
    virtual float bodyViewPortraitOriginY() const;
    virtual float bodyViewHeight() const;
    // Run when the popup opens, and when it starts closing.
    virtual void onShow();
    virtual void onClose();

    // Adds the closing tap and pan recognizers to the background view.
    void awakeFromNib() override;
    // Closes the popup when the recognizer has ended (a finished tap or pan).
    void closeByGesture(platform::ui::GestureRecognizer& recognizer);

    // The panel's bottom goes to the open panel's bottom (its height kept), then its height
    // becomes `height` (its top kept).
    void setBodyHeight(float height);
    // setBodyHeight with the panel's present height.
    void relocateBody();
    void layoutSubviews() override;

    // Puts the popup over the root screen, collapsed, and slides the panel open; then onShow.
    virtual void show();
    // onClose, then the panel collapses; when that animation stops the popup is removed.
    virtual void close();
    void didStopCloseAnimation();

    // The panel's frame in `view`'s coordinates, kBodyRectInset points less high.
    platform::graphics::Rect bodyRectInView(const platform::ui::View* view) const;

    std::string className() const override { return "BasePopupView"; }

  private:
    float originY() const;

    platform::ui::ViewPtr backgroundView_;
    platform::ui::ViewPtr bodyView_;
};

}  // namespace kalvani
