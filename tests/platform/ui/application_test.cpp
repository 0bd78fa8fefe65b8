/*
 * Tests the shared application object, which logs outgoing requests as records and keeps
 * orientation, window and delegate state. resetForTesting clears the records, the nesting of
 * orientation notifications and the device orientation. The tests cover the record log, status bar
 * and device orientation with their notifications, the key window, the delegate and the main
 * screen's geometry.
 */
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "tests/support/main_pump.h"

namespace platform::ui {
namespace {

class ApplicationTest : public kalvani::testing::MainThreadFixture {};

using Kind = ApplicationRecord::Kind;

TEST_F(ApplicationTest, RecordsWhatLeavesTheProcessInOrder) {
    auto& app = Application::shared();
    // Each call below appends one record of kind, text and number, in call order.
    app.setApplicationIconBadgeNumber(0);
    app.cancelAllLocalNotifications();
    app.registerForRemoteNotificationTypes(RemoteNotificationType::Alert |
                                           RemoteNotificationType::Sound);
    EXPECT_TRUE(app.openURL("mailto:?body=%D0%9F&to=a@b.c"));
    app.setNetworkActivityIndicatorVisible(true);
    app.setNetworkActivityIndicatorVisible(false);

    // The two notification type flags combine to 6, and the network indicator records 1 and then 0
    // for shown and hidden.
    EXPECT_EQ(app.records(), (std::vector<ApplicationRecord>{
                                 {Kind::BadgeNumber, "", 0},
                                 {Kind::CancelAllLocalNotifications, "", 0},
                                 {Kind::RegisterForRemoteNotifications, "", 6},
                                 {Kind::OpenURL, "mailto:?body=%D0%9F&to=a@b.c", 0},
                                 {Kind::NetworkActivityIndicator, "", 1},
                                 {Kind::NetworkActivityIndicator, "", 0},
                             }));
    EXPECT_EQ(app.openedURLs(), std::vector<std::string>{"mailto:?body=%D0%9F&to=a@b.c"});
    EXPECT_EQ(app.enabledRemoteNotificationTypes(), 6u);
    EXPECT_FALSE(app.isNetworkActivityIndicatorVisible());
    EXPECT_EQ(app.applicationIconBadgeNumber(), 0);

    // An empty URL returns false yet is still added to the opened list, which now holds two.
    EXPECT_FALSE(app.openURL(""));  // recorded, but nothing can open it
    EXPECT_EQ(app.openedURLs().size(), 2u);

    app.resetForTesting();
    EXPECT_TRUE(app.records().empty());
}

TEST_F(ApplicationTest, StatusBarOrientationIsTheDevicesAndRefusesBadValues) {
    auto& app = Application::shared();
    // The status bar starts at orientation 1, and setting it writes through to the device.
    EXPECT_EQ(app.statusBarOrientation(), 1);
    app.setStatusBarOrientation(3);
    EXPECT_EQ(Device::statusBarOrientation(), 3);
    EXPECT_EQ(app.statusBarOrientation(), 3);
    // 5 is out of range and throws, leaving the value at 3.
    EXPECT_THROW(app.setStatusBarOrientation(5), platform::Exception);
    EXPECT_EQ(app.statusBarOrientation(), 3);
}

TEST_F(ApplicationTest, DeviceOrientationNotificationsAreGeneratedOnlyBetweenBeginAndEnd) {
    auto& app = Application::shared();
    int posted = 0;
    int token = 0;
    // The int's address serves as the observer token that is removed at the end of the test.
    NotificationCenter::defaultCenter().addObserver(&token, kDeviceOrientationDidChangeNotification,
                                                    [&](const Notification&) { ++posted; });

    EXPECT_FALSE(app.isGeneratingDeviceOrientationNotifications());
    EXPECT_EQ(app.deviceOrientation(), 1);  // follows the status bar until the device turns
    app.setDeviceOrientation(3);
    EXPECT_EQ(app.deviceOrientation(), 3);
    EXPECT_EQ(app.statusBarOrientation(), 1);  // the interface does not follow by itself
    EXPECT_EQ(posted, 0);

    // Begins and ends nest; an unbalanced end is ignored.
    app.endGeneratingDeviceOrientationNotifications();
    app.beginGeneratingDeviceOrientationNotifications();
    app.beginGeneratingDeviceOrientationNotifications();
    // Two begins make a depth of 2. The first 4 is a turn and posts a notification; the repeat is
    // not a turn and posts nothing.
    app.setDeviceOrientation(4);
    app.setDeviceOrientation(4);  // no turn, no notification
    EXPECT_EQ(posted, 1);
    app.endGeneratingDeviceOrientationNotifications();
    // One end leaves a depth of 1, so notifications still post; the second end turns them off.
    EXPECT_TRUE(app.isGeneratingDeviceOrientationNotifications());
    app.setDeviceOrientation(1);
    EXPECT_EQ(posted, 2);
    app.endGeneratingDeviceOrientationNotifications();
    EXPECT_FALSE(app.isGeneratingDeviceOrientationNotifications());
    app.setDeviceOrientation(3);
    EXPECT_EQ(posted, 2);

    // Only 1 to 4 are accepted: 0 and 5 throw, and the last value is kept.
    EXPECT_THROW(app.setDeviceOrientation(0), platform::Exception);
    EXPECT_THROW(app.setDeviceOrientation(5), platform::Exception);
    EXPECT_EQ(app.deviceOrientation(), 3);

    app.beginGeneratingDeviceOrientationNotifications();
    // The reset ends notification generation whatever the depth and puts the device back at 1.
    app.resetForTesting();
    EXPECT_FALSE(app.isGeneratingDeviceOrientationNotifications());
    EXPECT_EQ(app.deviceOrientation(), 1);
    // Removed by hand because the observer captures locals of this test.
    NotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(ApplicationTest, KeyWindowIsTheLastMadeKeyAndIsNotOwned) {
    auto& app = Application::shared();
    EXPECT_EQ(app.keyWindow(), nullptr);
    auto first = std::make_shared<Window>(Screen::mainScreen().bounds());
    auto second = std::make_shared<Window>(Screen::mainScreen().bounds());
    first->setHidden(true);
    // makeKeyAndVisible also unhides the window, and making another window key takes key status
    // away from it.
    first->makeKeyAndVisible();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->isKeyWindow());
    second->makeKeyWindow();
    EXPECT_EQ(app.keyWindow(), second);
    EXPECT_FALSE(first->isKeyWindow());
    EXPECT_EQ(app.windows(), (std::vector<std::shared_ptr<Window>>{first, second}));
    // The application does not own its windows. Dropping the last reference to the key window
    // clears keyWindow and leaves one window in the list.
    second.reset();
    EXPECT_EQ(app.keyWindow(), nullptr);
    EXPECT_EQ(app.windows().size(), 1u);
}

// Overrides only the launch callback, noting whether a push payload was passed and the state at
// that moment. Both fields start opposite to the values the test expects, so the call is seen.
class RecordingDelegate : public ApplicationDelegate {
  public:
    bool launchedWithPush = true;
    ApplicationState stateAtLaunch = ApplicationState::Background;
    bool didFinishLaunchingWithOptions(Application& application,
                                       const LaunchOptions& options) override {
        launchedWithPush = options.remoteNotification != nullptr;
        stateAtLaunch = application.applicationState();
        return true;
    }
};

TEST_F(ApplicationTest, DelegateIsKeptAndItsDefaultsAnswer) {
    auto& app = Application::shared();
    auto delegate = std::make_shared<RecordingDelegate>();
    app.setDelegate(delegate);
    // After the test drops its own reference, the delegate stays alive only if the application
    // holds it strongly.
    std::weak_ptr<ApplicationDelegate> weak = delegate;
    delegate.reset();
    ASSERT_FALSE(weak.expired());
    app.setApplicationState(ApplicationState::Inactive);
    EXPECT_TRUE(app.delegate()->didFinishLaunchingWithOptions(app, LaunchOptions{}));
    // The static cast holds because the delegate set above is a RecordingDelegate.
    auto* recording = static_cast<RecordingDelegate*>(app.delegate().get());
    EXPECT_FALSE(recording->launchedWithPush);
    EXPECT_EQ(recording->stateAtLaunch, ApplicationState::Inactive);
    // Calls the delegate does not implement are answered by the defaults.
    app.delegate()->applicationDidBecomeActive(app);
}

TEST_F(ApplicationTest, ScreenReadsTheDevice) {
    // With tablet facts configured, the main screen reports that size and scale, and its
    // application frame starts 20 points lower and is 20 points shorter.
    DeviceFacts facts = DeviceFacts::tablet();
    Device::configure(facts);
    EXPECT_EQ(Screen::mainScreen().bounds(), Rect(0, 0, facts.screenWidth, facts.screenHeight));
    EXPECT_EQ(Screen::mainScreen().applicationFrame(),
              Rect(0, 20, facts.screenWidth, facts.screenHeight - 20));
    EXPECT_FLOAT_EQ(Screen::mainScreen().scale(), facts.screenScale);
}

}  // namespace
}  // namespace platform::ui
