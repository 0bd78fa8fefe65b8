#pragma once

#include <string>

namespace kalvani {

// Usage reports of the application: page views when a screen or popup is shown, events when the
// user acts. Everything goes to the installed tracker
// (platform::services::AnalyticsTracker::shared()); nothing here waits for it or sees its
// failures.
class Analytics {
  public:
    // Starts the tracker with the tracking identifier (sending every 10 seconds) and sets the
    // custom variables: 1 "app_version", 2 "ios_version", 3 "platform", 4 "model". Once, at
    // launch.
    static void startWithId(const std::string& trackingId);

    static void trackPageView(const std::string& name);
    // An event with the category again as its label and the value 0.
    static void trackEvent(const std::string& category, const std::string& action);
    // trackEvent(name, name).
    static void trackEvent(const std::string& name);
};

}  // namespace kalvani
