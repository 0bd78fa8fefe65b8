#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform::ui {

class Application;
class Window;

enum class ApplicationState { Active, Inactive, Background };

// Remote-notification types; combine with `|` (alert 4 + sound 2 = 6).
struct RemoteNotificationType {
    enum : unsigned { None = 0, Badge = 1u << 0, Sound = 1u << 1, Alert = 1u << 2 };
};

// Launch options handed to the delegate at start-up. `remoteNotification` is the payload of
// the push that launched the application, when one did.
struct LaunchOptions {
    std::shared_ptr<const nlohmann::json> remoteNotification;
};

// The application's delegate: life-cycle calls, in the order the simulator sends them.
class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    // Answers whether the launch succeeded.
    virtual bool didFinishLaunchingWithOptions(Application& application,
                                               const LaunchOptions& options);
    virtual void applicationDidBecomeActive(Application& application);
    virtual void applicationWillResignActive(Application& application);
    virtual void applicationDidEnterBackground(Application& application);
    virtual void applicationWillEnterForeground(Application& application);
    virtual void applicationWillTerminate(Application& application);
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(
        Application& application, const std::vector<std::uint8_t>& deviceToken);
    // The application state is readable from `application` during the call.
    virtual void didReceiveRemoteNotification(Application& application,
                                              const nlohmann::json& payload);
};

// What the application was asked to do that leaves the process (URLs opened, push
// registrations, badge and indicator changes), kept in order for tests and the simulator.
struct ApplicationRecord {
    enum class Kind {
        OpenURL,
        RegisterForRemoteNotifications,
        BadgeNumber,
        CancelAllLocalNotifications,
        NetworkActivityIndicator,
    };
    Kind kind;
    std::string url;  // OpenURL
    long value = 0;   // types, badge number, indicator on (1) or off (0)

    friend bool operator==(const ApplicationRecord&, const ApplicationRecord&) = default;
};

// Posted on the default notification centre (no object) when the device turns while
// device-orientation notifications are being generated.
inline constexpr const char* kDeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";

// The one application object. Main thread only.
class Application {
  public:
    static Application& shared();

    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    // The application keeps its delegate alive.
    void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The window made key last (nullptr before any).
    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    // Windows made key or visible, in order.
    std::vector<std::shared_ptr<Window>> windows() const;

    // 1 portrait, 2 upside down, 3 landscape right, 4 landscape left (platform::Device).
    int statusBarOrientation() const;
    void setStatusBarOrientation(int orientation);
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }

    // How the device is held, numbered as the status bar (1-4). It starts as the status bar's
    // orientation and changes only through setDeviceOrientation, the simulator's (and the
    // tests') turn of the device; the interface follows only through rotateInterface
    // (rotateDevice in view_controller.h does both).
    int deviceOrientation() const;
    // Throws platform::Exception for a value outside 1 to 4. When the orientation changed and
    // notifications are being generated, posts kDeviceOrientationDidChangeNotification.
    void setDeviceOrientation(int orientation);
    // Begin and end calls nest: notifications are generated while more begins than ends were
    // made. An end without a begin is ignored.
    bool isGeneratingDeviceOrientationNotifications() const {
        return orientationNotificationRequests_ > 0;
    }
    void beginGeneratingDeviceOrientationNotifications() { ++orientationNotificationRequests_; }
    void endGeneratingDeviceOrientationNotifications();

    long applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(long number);
    void cancelAllLocalNotifications();
    // Recorded; the simulator answers with didRegisterForRemoteNotificationsWithDeviceToken.
    void registerForRemoteNotificationTypes(unsigned types);
    unsigned enabledRemoteNotificationTypes() const { return registeredTypes_; }
    // Recorded; answers whether a handler exists (any non-empty URL: the simulator takes all).
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    // The one indicator state of the process (platform::NetworkActivityIndicator).
    bool isNetworkActivityIndicatorVisible() const;
    void setNetworkActivityIndicatorVisible(bool visible);

    ApplicationState applicationState() const { return state_; }
    // Set by the simulator around the life-cycle calls.
    void setApplicationState(ApplicationState state) { state_ = state; }

    const std::vector<ApplicationRecord>& records() const { return records_; }
    void clearRecords() { records_.clear(); }
    // The URLs passed to openURL, in order.
    std::vector<std::string> openedURLs() const;

    // Back to a fresh application (no delegate, no windows, state active, nothing recorded).
    void resetForTesting();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

  private:
    friend class Window;
    Application() = default;
    void windowBecameKey(const std::shared_ptr<Window>& window);

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::weak_ptr<Window>> windows_;
    bool statusBarHidden_ = false;
    std::optional<int> deviceOrientation_;
    int orientationNotificationRequests_ = 0;
    long badgeNumber_ = 0;
    unsigned registeredTypes_ = 0;
    ApplicationState state_ = ApplicationState::Active;
    std::vector<ApplicationRecord> records_;
};

}  // namespace platform::ui
