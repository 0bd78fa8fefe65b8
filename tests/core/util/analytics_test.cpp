/*
 * Tests that Analytics drives the installed tracker. Starting it passes the account id, a
 * ten-second dispatch period and four numbered custom variables describing the app and the device.
 * Events and page views are passed on in the order they are tracked. A RecordingAnalyticsTracker
 * installed before each test keeps everything it is given, so each test compares its lists.
 */
#include "core/util/analytics.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/services/analytics_tracker.h"
#include "tests/support/main_pump.h"

namespace {

using kalvani::Analytics;
using platform::services::AnalyticsTracker;
using platform::services::RecordingAnalyticsTracker;
using Event = RecordingAnalyticsTracker::Event;
using CustomVariable = RecordingAnalyticsTracker::CustomVariable;

class AnalyticsTest : public kalvani::testing::MainThreadFixture {
  protected:
    void SetUp() override {
        MainThreadFixture::SetUp();
        // Installed after the main-thread fixture is set up, so each test's calls reach this
        // test's recorder.
        AnalyticsTracker::install(recorder);
    }

    // The fixture is built anew for each test, so every test gets a fresh recorder and nothing
    // carries over between tests.
    std::shared_ptr<RecordingAnalyticsTracker> recorder =
        std::make_shared<RecordingAnalyticsTracker>();
};

TEST_F(AnalyticsTest, StartSendsEveryTenSecondsAndDescribesTheDevice) {
    // Resets the device, then configures the facts that custom variables 2 to 4 are expected to
    // carry.
    platform::Device::resetForTesting();
    platform::DeviceFacts facts = platform::DeviceFacts::tablet();
    facts.systemVersion = "5.1.1";
    facts.name = "Test Tablet";
    facts.model = "Tablet9,9";
    platform::Device::configure(facts);

    Analytics::startWithId("UA-12345-6");

    auto starts = recorder->starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].account, "UA-12345-6");
    EXPECT_EQ(starts[0].dispatchPeriodSeconds, 10);
    // Slots are numbered 1 to 4 in a fixed order. The version comes from the bundle's info, and
    // the other three come from the configured facts.
    const std::vector<CustomVariable> expected = {
        {1, "app_version", "1.0"},  // resources/info.json
        {2, "ios_version", "5.1.1"},
        {3, "platform", "Test Tablet"},
        {4, "model", "Tablet9,9"},
    };
    EXPECT_EQ(recorder->customVariables(), expected);
    EXPECT_TRUE(recorder->pageviews().empty());
    EXPECT_TRUE(recorder->events().empty());
}

TEST_F(AnalyticsTest, TheAppVersionIsTheBundlesBuildVersion) {
    // Setting CFBundleVersion before the start shows that slot 1 is read from that key when
    // Analytics starts.
    platform::Bundle::main().setInfoValue("CFBundleVersion", "2.7");
    Analytics::startWithId("UA-1");
    auto variables = recorder->customVariables();
    ASSERT_FALSE(variables.empty());
    EXPECT_EQ(variables[0], (CustomVariable{1, "app_version", "2.7"}));
}

TEST_F(AnalyticsTest, EventsRepeatTheCategoryAsLabelWithValueZero) {
    Analytics::trackEvent("Logout");
    Analytics::trackEvent("ChangeFont", "Enlarge");
    Analytics::trackEvent("SaveToFavorite", "RemoveFromList");
    // In all three events the label repeats the category and the value is 0. With no action given,
    // the action is the category too.
    const std::vector<Event> expected = {
        {"Logout", "Logout", "Logout", 0},
        {"ChangeFont", "Enlarge", "ChangeFont", 0},
        {"SaveToFavorite", "RemoveFromList", "SaveToFavorite", 0},
    };
    EXPECT_EQ(recorder->events(), expected);
    EXPECT_TRUE(recorder->pageviews().empty());
}

TEST_F(AnalyticsTest, PageViewsAreRecordedByName) {
    Analytics::trackPageView("Top");
    Analytics::trackPageView("Article");
    // Page views are kept as names, in order, and produce no events.
    EXPECT_EQ(recorder->pageviews(), (std::vector<std::string>{"Top", "Article"}));
    EXPECT_TRUE(recorder->events().empty());
}

}  // namespace
