#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "reader/ports/screen_context.h"

namespace kalvani {

class LocalModel;
class Synchronizer;
class CustomTabBarController;

// The application's delegate: starts every service in a fixed order, builds the root screen
// for the device (the phone's four tabs, the tablet's single screen), owns the main LocalModel
// and the Synchronizer (through the application object, where LocalModel::shared() and
// Synchronizer::shared() read them), updates when the application becomes active, saves the
// store when it leaves, registers for push and opens the article a push names. It is the
// screens' navigator, and hands every root screen the context that the screens pass on.
// Main thread.
class AppDelegate : public platform::ui::ApplicationDelegate,
                    public Navigator,
                    public std::enable_shared_from_this<AppDelegate> {
  public:
    // The store identifier of the product for the rating prompt (the bundle's "appStoreId").
    static constexpr const char* kAppStoreIdKey = "appStoreId";

    AppDelegate();
    ~AppDelegate() override;

    // The delegate of the shared application (nullptr when it is not an AppDelegate).
    static std::shared_ptr<AppDelegate> shared();

    bool didFinishLaunchingWithOptions(platform::ui::Application& application,
                                       const platform::ui::LaunchOptions& options) override;
    void applicationDidBecomeActive(platform::ui::Application& application) override;
    void applicationDidEnterBackground(platform::ui::Application& application) override;
    void applicationWillTerminate(platform::ui::Application& application) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(
        platform::ui::Application& application,
        const std::vector<std::uint8_t>& deviceToken) override;
    void didReceiveRemoteNotification(platform::ui::Application& application,
                                      const nlohmann::json& payload) override;

    const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
    std::shared_ptr<LocalModel> localModel() const;
    std::shared_ptr<Synchronizer> synchronizer() const;

    // What the screens are handed: the store and the update cycle of the application, and
    // this delegate as their navigator.
    ScreenContext screenContext();

    // Push on: registers for alert and sound; off: tells the site with the stored token.
    void sendPushSettings() override;
    // The navigation controller that screens push onto: the tablet's root, the phone's
    // selected tab.
    std::shared_ptr<platform::ui::NavigationController> navigationController() const override;
    // The forum login: a popover on the tablet, a modal login-only settings screen on a phone.
    void showLogin() override;
    void showIpadLogin();
    void showIphoneLogin();
    // Opens the thread's article after a short delay (1 s on a tablet below system 5.0, else
    // 0.1 s): a modal screen of the selected tab closes, the stack returns to its root and a
    // one-article slider is pushed.
    void showArticle(std::int64_t threadId);
    void showArticleAfterDelay(std::int64_t threadId);
    void dismissCurrentModelController();

    std::shared_ptr<CustomTabBarController> createController();
    std::shared_ptr<platform::ui::NavigationController> createControllerForIpad();
    void configureSharing();
    void configureRate();

    // A push payload's "id" (a number or a decimal text) as a thread id; none when missing or
    // not a number.
    static std::optional<std::int64_t> threadIdFromPayload(const nlohmann::json& payload);

  private:
    std::shared_ptr<platform::ui::Window> window_;
};

}  // namespace kalvani
