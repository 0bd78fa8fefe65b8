#pragma once

#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace kalvani {

// Told which service button was tapped, or that the show-more button was.
class ArticleSharingButtonDelegate {
  public:
    virtual ~ArticleSharingButtonDelegate() = default;
    virtual void articleSharingButtonDidTapWithType(int service) = 0;
    virtual void articleSharingButtonShowMoreDidTap() = 0;
};

// One button of the sharing popup's row, 36 points square: a service's picture, "on" while the
// user is connected to it and "off" otherwise, or the show-more picture. The pictures are the
// bundle images "<service base>-on", "<service base>-off" and "show-more-nets".
class ArticleSharingButton : public platform::ui::View {
  public:
    static constexpr float kSide = 36;

    // A button of the service (see imageForType).
    static std::shared_ptr<ArticleSharingButton> buttonWithService(int service, bool connected);
    static std::shared_ptr<ArticleSharingButton> showMoreButton();

    std::shared_ptr<ArticleSharingButtonDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ArticleSharingButtonDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    int type() const { return type_; }
    bool showMore() const { return showMore_; }
    // The button that fills the view (held as its subview).
    std::shared_ptr<platform::ui::Button> button() const { return button_.lock(); }

    // The taps: the service's number, or show-more, to the delegate.
    void action();
    void showMoreAction();

    // The picture of the service in the state. A service number above 6 (compared unsigned, so
    // every negative number too) raises platform::Exception("error", "wrong type").
    static platform::graphics::BitmapPtr imageForType(int service, bool connected);
    static platform::graphics::BitmapPtr showMoreImage();
    // The picture for a new state (nothing for the show-more button).
    void updateImage(bool connected);

    std::string className() const override { return "ArticleSharingButton"; }

    ArticleSharingButton();

  private:
    void initWithType(int service, bool connected);
    void initShowMore();
    void makeButton(const platform::graphics::BitmapPtr& image,
                    void (ArticleSharingButton::*tap)());
    void describe(bool connected);

    std::weak_ptr<ArticleSharingButtonDelegate> delegate_;
    int type_ = 0;
    std::weak_ptr<platform::ui::Button> button_;
    bool showMore_ = false;
};

}  // namespace kalvani
