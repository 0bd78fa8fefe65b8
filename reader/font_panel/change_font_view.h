#pragma once

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace kalvani {

// Asked to make the article text one step larger or smaller; answers whether a further step
// in the same direction is possible.
class ChangeFontViewDelegate {
  public:
    virtual ~ChangeFontViewDelegate() = default;
    virtual bool changeFontViewDidEnlargeFont() = 0;
    virtual bool changeFontViewDidReduceFont() = 0;
};

// The font panel: an overlay over a whole screen with a small panel of two buttons near the
// bottom edge, one to enlarge and one to reduce the article text. Each tap asks the delegate and
// enables the buttons by its answer; a tap or a drag anywhere outside the panel fades the
// overlay out (0.3 s) and removes it. Loaded from the interface file "ChangeFontView".
// The delegate is not owned. Main thread only.
class ChangeFontView : public platform::ui::View, public platform::ui::GestureRecognizerDelegate {
  public:
    static constexpr double kFadeDuration = 0.3;

    // Reports the page view "ChangeFont", puts a new panel over `view` (its bounds) and fades it
    // in. Answers the panel.
    static std::shared_ptr<ChangeFontView> showInView(
        const platform::ui::ViewPtr& view, std::weak_ptr<ChangeFontViewDelegate> delegate,
        bool canEnlarge, bool canReduce);

    ChangeFontView() = default;

    // ---- parts (connected by the interface file) ----
    const platform::ui::ViewPtr& containerView() const { return containerView_; }
    void setContainerView(platform::ui::ViewPtr view) { containerView_ = std::move(view); }
    const std::shared_ptr<platform::ui::ImageView>& shadowImageView() const {
        return shadowImageView_;
    }
    void setShadowImageView(std::shared_ptr<platform::ui::ImageView> view) {
        shadowImageView_ = std::move(view);
    }
    const std::shared_ptr<platform::ui::ImageView>& panelImageView() const {
        return panelImageView_;
    }
    void setPanelImageView(std::shared_ptr<platform::ui::ImageView> view) {
        panelImageView_ = std::move(view);
    }
    const std::shared_ptr<platform::ui::Button>& reduceButton() const { return reduceButton_; }
    void setReduceButton(std::shared_ptr<platform::ui::Button> button) {
        reduceButton_ = std::move(button);
    }
    const std::shared_ptr<platform::ui::Button>& enlargeButton() const { return enlargeButton_; }
    void setEnlargeButton(std::shared_ptr<platform::ui::Button> button) {
        enlargeButton_ = std::move(button);
    }
    std::shared_ptr<ChangeFontViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChangeFontViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The enabled state of the two buttons.
    bool canEnlarge() const;
    void setCanEnlarge(bool can);
    bool canReduce() const;
    void setCanReduce(bool can);

    // Transparent; a tap and a pan recognizer close it.
    void awakeFromNib() override;
    void show();
    // Fades the overlay out (0.3 s) and removes it, once.
    void close();
    bool isClosing() const { return closing_; }
    // Either recognizer: close().
    void gestureRecognized();
    // Only touches outside the panel image close the overlay; those on the panel go to its
    // buttons.
    bool shouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                            const platform::ui::Touch& touch) override;

    // The buttons' actions.
    void enlargeFont();
    void reduceFont();

    void layoutSubviews() override;
    std::string className() const override { return "ChangeFontView"; }

  private:
    platform::ui::ViewPtr containerView_;
    std::shared_ptr<platform::ui::ImageView> shadowImageView_;
    std::shared_ptr<platform::ui::ImageView> panelImageView_;
    std::shared_ptr<platform::ui::Button> reduceButton_;
    std::shared_ptr<platform::ui::Button> enlargeButton_;
    std::weak_ptr<ChangeFontViewDelegate> delegate_;
    bool closing_ = false;
};

}  // namespace kalvani
