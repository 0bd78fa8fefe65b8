/*
 * Forwards usage reports to the shared tracker, fetching it anew on every call. startWithId is
 * meant to run first: it starts the tracker and fills the four custom variable slots (app build,
 * system version, device name, model) that later reports carry.
 */
#include "core/util/analytics.h"

#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/services/analytics_tracker.h"

namespace kalvani {

namespace {

constexpr double kDispatchPeriodSeconds = 10;

}  // namespace

void Analytics::startWithId(const std::string& trackingId) {
    auto tracker = platform::services::AnalyticsTracker::shared();
    tracker->startTracker(trackingId, kDispatchPeriodSeconds);
    // A bundle without a CFBundleVersion value still fills slot 1, with an empty string.
    tracker->setCustomVariable(1, "app_version",
                               platform::Bundle::main().infoValue("CFBundleVersion").value_or(""));
    tracker->setCustomVariable(2, "ios_version", platform::Device::systemVersion());
    tracker->setCustomVariable(3, "platform", platform::Device::name());
    tracker->setCustomVariable(4, "model", platform::Device::model());
}

void Analytics::trackPageView(const std::string& name) {
    platform::services::AnalyticsTracker::shared()->trackPageview(name);
}

void Analytics::trackEvent(const std::string& category, const std::string& action) {
    // The category is passed again as the label and the value is always 0. So two events that
    // differ only in their action carry the same label.
    platform::services::AnalyticsTracker::shared()->trackEvent(category, action, category, 0);
}

void Analytics::trackEvent(const std::string& name) {
    trackEvent(name, name);
}

}  // namespace kalvani
