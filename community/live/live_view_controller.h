#pragma once

#include <memory>
#include <optional>
#include <string>

#include "community/live/live_translation_manager.h"
#include "platform/ui/web_view.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/ports/community_screens.h"
#include "reader/ports/screen_context.h"
#include "reader/tab_shell/custom_tab_bar_controller.h"

namespace platform::ui {
class ActivityIndicatorView;
class Button;
class Label;
}  // namespace platform::ui

namespace kalvani {

class LiveWebView;

// The screen of the Live broadcast. Each appearance checks whether a broadcast runs (a splash
// with a spinner), then offers the begin button or shows the site's message; after the reader
// begins, the live post is shown in the web view and reloaded whenever the feed reports a
// change (every 10 seconds while it changes), on rotation and by the refresh button. Leaving
// the screen drops the feed and the view, so coming back starts with a fresh check.
//
// Made from the interface file "LiveViewController" (the views below, the web view's delegate,
// the begin button's action); the bar's refresh button comes from "LiveRefreshButton".
class LiveViewController : public CustomViewController,
                           public platform::ui::WebViewDelegate,
                           public LiveTranslationManagerDelegate,
                           public ScrollsToTop,
                           public LiveScreen {
  public:
    explicit LiveViewController(ScreenContext context,
                                std::optional<std::string> nibName = std::nullopt);
    static std::shared_ptr<LiveViewController> fromNib(const ScreenContext& context);

    // Outlets: "webView", "splashView", "label", "beginButton", "activityIndicator".
    bool setOutlet(const std::string& name, const platform::ui::InterfaceObject& object) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void didRotateFromInterfaceOrientation(
        platform::ui::InterfaceOrientation fromOrientation) override;

    // The splash's check again, or, once the page shows, a fetch of the live post.
    void refresh() override;
    platform::ui::ViewControllerPtr viewController() override { return shared_from_this(); }
    // The begin button: shows the broadcast.
    void begin();
    // Shows the web view and fetches the live post; a change reloads the page.
    void load();
    // Fades the page out and loads the feed's page HTML again.
    void forceReload();
    // A second tap on the Live tab: the page back to its top.
    void scrollToTop() override;

    void prepareLiveString();
    void prepareWithButton();
    void prepareWithLabel(const std::string& text);
    void prepareWithError();

    // LiveTranslationManagerDelegate
    void liveTranslationManagerDidUpdateContent() override;

    // WebViewDelegate
    bool shouldStartLoadWithRequest(platform::ui::WebView& webView,
                                    const platform::net::URLRequest& request,
                                    platform::ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;

    const std::shared_ptr<LiveWebView>& webView() const { return webView_; }
    const platform::ui::ViewPtr& splashView() const { return splashView_; }
    const std::shared_ptr<platform::ui::Label>& label() const { return label_; }
    const std::shared_ptr<platform::ui::Button>& beginButton() const { return beginButton_; }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    const std::shared_ptr<LiveTranslationManager>& manager() const { return manager_; }

  private:
    void setRefreshButton();
    // The manager goes (its polling ends) and tells this screen nothing more.
    void dropManager();
    // The view goes, so that the next appearance loads it afresh.
    void dropView();
    void releaseOutlets();
    std::weak_ptr<LiveViewController> weakSelf();

    ScreenContext context_;
    std::shared_ptr<LiveWebView> webView_;
    platform::ui::ViewPtr splashView_;
    std::shared_ptr<platform::ui::Label> label_;
    std::shared_ptr<platform::ui::Button> beginButton_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<LiveTranslationManager> manager_;
};

}  // namespace kalvani
