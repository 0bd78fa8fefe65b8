#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
class ImageView;
}  // namespace platform::ui

namespace kalvani {

class CommentsManager;
enum class CommentSendStatus : int;

// The screen on which the reader writes a forum comment and sends it: a text view with Send and
// Cancel and a spinner in a panel, presented over the current screen with a dimmed picture of
// that screen behind it. It opens with a start text (empty, an answer or a quote), sends
// through a CommentsManager of its own, and then closes and tells its delegate, shows the
// error (keeping the text), or hands over to the forum login. Main thread only.
class CommentViewController : public platform::ui::ViewController,
                              public platform::ui::TextViewDelegate {
  public:
    // The panel fades in once the composer has appeared, and the presenting screen's shadow
    // fades in with it; the shadow fades out after the composer is gone.
    static constexpr double kFadeInDuration = 0.3;
    static constexpr double kShadowFadeOutDuration = 0.7;
    // The login opens this long after a composer closed because it is needed.
    static constexpr double kShowLoginDelay = 0.5;

    // The only way the composer opens: over `root`, without animation. Without a stored login
    // the login opens instead.
    static void showWithRootViewController(const ScreenContext& context,
                                           const platform::ui::ViewControllerPtr& root,
                                           std::weak_ptr<CommentViewControllerDelegate> delegate,
                                           std::uint64_t threadId, std::string initialText);

    // The composer from its interface file "CommentViewController".
    static std::shared_ptr<CommentViewController> fromNib(const ScreenContext& context);
    CommentViewController(ScreenContext context, std::optional<std::string> nibName);

    // What the composer was handed when it was made.
    const ScreenContext& context() const { return context_; }
    ~CommentViewController() override;

    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(
        platform::ui::InterfaceOrientation orientation) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;

    // Actions of the interface file's buttons.
    void send();
    void cancel();

    // Send is enabled exactly when there is text and no send runs.
    void updateSendButton();
    void textViewDidChange(platform::ui::TextView& textView) override;
    void messageSent();
    void showError(const std::string& message);
    void showLogin();

    // The view drawn into an opaque picture of the screen's size at the screen's scale.
    static platform::graphics::BitmapPtr captureView(platform::ui::View& view);
    void updateBackground();
    static platform::graphics::AffineTransform transformByOrientation(
        platform::ui::InterfaceOrientation orientation);
    void insertShadowToRootController();
    void removeShadowFromRootController();
    // Places the panel for the orientation, centred on the screen's width.
    virtual void updateToOrientation(bool landscape);

    std::uint64_t threadId() const { return threadId_; }
    // Also makes the manager that sends.
    void setThreadId(std::uint64_t threadId);
    std::shared_ptr<CommentViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CommentViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    platform::ui::ViewControllerPtr rootController() const { return rootController_.lock(); }
    void setRootController(std::weak_ptr<platform::ui::ViewController> root) {
        rootController_ = std::move(root);
    }
    const std::string& initialText() const { return initialText_; }
    void setInitialText(std::string text) { initialText_ = std::move(text); }
    const std::shared_ptr<CommentsManager>& manager() const { return manager_; }
    bool sending() const { return sending_; }

    const std::shared_ptr<platform::ui::TextView>& textView() const { return textView_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<platform::ui::Button>& sendButton() const { return sendButton_; }
    const std::shared_ptr<platform::ui::ImageView>& backgroundImage() const {
        return backgroundImage_;
    }
    const platform::ui::ViewPtr& backgroundShadow() const { return backgroundShadow_; }
    const platform::ui::ViewPtr& contentView() const { return contentView_; }
    const platform::ui::ViewPtr& shadowViewInRootController() const {
        return shadowViewInRootController_;
    }

  protected:
    // The panel's top at `top` and its left edge centring it on a screen `screenWidth` wide.
    void placeContentView(float top, float screenWidth);

  private:
    void commentSendResultHandler(CommentSendStatus status,
                                  const std::optional<std::string>& message);
    std::shared_ptr<CommentViewController> self();

    ScreenContext context_;
    std::uint64_t threadId_ = 0;
    std::weak_ptr<CommentViewControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::ViewController> rootController_;
    std::shared_ptr<platform::ui::TextView> textView_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<platform::ui::Button> sendButton_;
    std::shared_ptr<platform::ui::ImageView> backgroundImage_;
    platform::ui::ViewPtr backgroundShadow_;
    platform::ui::ViewPtr contentView_;
    platform::ui::ViewPtr shadowViewInRootController_;
    std::shared_ptr<CommentsManager> manager_;
    std::string initialText_;
    bool sending_ = false;
};

}  // namespace kalvani
