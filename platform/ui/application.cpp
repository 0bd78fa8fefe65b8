/*
 * Implements the single application object, which tracks the delegate, the windows, the
 * orientation and a log of requests that would leave the process. Window calls windowBecameKey to
 * keep the key window and the window list in step. The badge, notification, URL and
 * network-indicator setters each append an ApplicationRecord, which records() and openedURLs()
 * read back. resetForTesting, registered with the process reset, returns every field to its start
 * value and drops pending animation ends.
 */
#include "platform/ui/application.h"

#include "platform/foundation/network_activity.h"

#include <algorithm>

#include "platform/foundation/device.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_reset.h"
#include "platform/text/glyph_painter.h"
#include "platform/ui/animation.h"
#include "platform/ui/window.h"

namespace platform::ui {

// Default delegate: the launch succeeds and every other call does nothing.
bool ApplicationDelegate::didFinishLaunchingWithOptions(Application&, const LaunchOptions&) {
    return true;
}
void ApplicationDelegate::applicationDidBecomeActive(Application&) {}
void ApplicationDelegate::applicationWillResignActive(Application&) {}
void ApplicationDelegate::applicationDidEnterBackground(Application&) {}
void ApplicationDelegate::applicationWillEnterForeground(Application&) {}
void ApplicationDelegate::applicationWillTerminate(Application&) {}
void ApplicationDelegate::didRegisterForRemoteNotificationsWithDeviceToken(
    Application&, const std::vector<std::uint8_t>&) {}
void ApplicationDelegate::didReceiveRemoteNotification(Application&, const nlohmann::json&) {}

Application& Application::shared() {
    // Pictures of the application's views (captured windows, image contexts) show their text.
    static const bool glyphs = (text::GlyphPainter::install(), true);
    (void)glyphs;
    static Application application;
    return application;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> result;
    for (const auto& weak : windows_) {
        if (auto window = weak.lock()) result.push_back(std::move(window));
    }
    return result;
}

void Application::windowBecameKey(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    // Drops expired windows and any earlier entry for this window, then appends it, so a window
    // made key again moves to the end and is listed once.
    std::erase_if(windows_, [&](const std::weak_ptr<Window>& weak) {
        auto known = weak.lock();
        return !known || known == window;
    });
    windows_.push_back(window);
}

int Application::statusBarOrientation() const {
    return Device::statusBarOrientation();
}

void Application::setStatusBarOrientation(int orientation) {
    Device::setStatusBarOrientation(orientation);
}

int Application::deviceOrientation() const {
    // Until setDeviceOrientation is called, this follows the status bar's orientation.
    return deviceOrientation_.value_or(statusBarOrientation());
}

void Application::setDeviceOrientation(int orientation) {
    if (orientation < 1 || orientation > 4)
        throw Exception("error", "device orientation must be 1 to 4");
    // Compared with the effective value before storing: with the status bar at 1, setting 1 posts
    // nothing but fixes the device orientation at 1 from then on.
    const bool changed = orientation != deviceOrientation();
    deviceOrientation_ = orientation;
    if (changed && isGeneratingDeviceOrientationNotifications()) {
        NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification);
    }
}

void Application::endGeneratingDeviceOrientationNotifications() {
    // Never goes below zero, so an extra end cannot cancel a later begin.
    if (orientationNotificationRequests_ > 0) --orientationNotificationRequests_;
}

void Application::setApplicationIconBadgeNumber(long number) {
    badgeNumber_ = number;
    records_.push_back({ApplicationRecord::Kind::BadgeNumber, {}, number});
}

void Application::cancelAllLocalNotifications() {
    records_.push_back({ApplicationRecord::Kind::CancelAllLocalNotifications, {}, 0});
}

void Application::registerForRemoteNotificationTypes(unsigned types) {
    registeredTypes_ = types;
    // The types become the record's value, so Alert | Sound gives 6.
    records_.push_back(
        {ApplicationRecord::Kind::RegisterForRemoteNotifications, {}, static_cast<long>(types)});
}

bool Application::openURL(const std::string& url) {
    // Recorded even when it fails; only an empty URL answers false.
    records_.push_back({ApplicationRecord::Kind::OpenURL, url, 0});
    return canOpenURL(url);
}

bool Application::canOpenURL(const std::string& url) const {
    return !url.empty();
}

bool Application::isNetworkActivityIndicatorVisible() const {
    return platform::NetworkActivityIndicator::isVisible();
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
    platform::NetworkActivityIndicator::setVisible(visible);
    // Recorded on every call, even when the visibility does not change.
    records_.push_back({ApplicationRecord::Kind::NetworkActivityIndicator, {}, visible ? 1 : 0});
}

std::vector<std::string> Application::openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& record : records_) {
        if (record.kind == ApplicationRecord::Kind::OpenURL) urls.push_back(record.url);
    }
    return urls;
}

void Application::resetForTesting() {
    delegate_.reset();
    keyWindow_.reset();
    windows_.clear();
    statusBarHidden_ = false;
    deviceOrientation_.reset();
    orientationNotificationRequests_ = 0;
    badgeNumber_ = 0;
    registeredTypes_ = 0;
    // Set directly on NetworkActivityIndicator, so the reset makes no record.
    platform::NetworkActivityIndicator::setVisible(false);
    state_ = ApplicationState::Active;
    records_.clear();
    // Pending animation ends are forgotten, so none from before the reset runs afterwards.
    discardPendingAnimations();
}

namespace {
const platform::ProcessResetRegistrar applicationReset([] {
    Application::shared().resetForTesting();
});
}  // namespace

}  // namespace platform::ui
