/*
 * Checks the process-wide device facts: phone defaults when nothing is configured, one
 * configuration that must come before any read, facts frozen after the first read or
 * configuration, and an orientation that alone may change later, only to 1 through 4. Invalid
 * facts are refused without freezing anything. The tests assume each one starts with the facts
 * unconfigured, and the third calls resetForTesting to unfreeze them partway through.
 */
#include "platform/foundation/device.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/foundation/exception.h"
#include "tests/support/main_pump.h"

namespace {

using platform::Device;
using platform::DeviceFacts;
using platform::Idiom;

class DeviceTest : public kalvani::testing::ProcessFixture {};

TEST_F(DeviceTest, WithoutConfigurationThePhoneDefaultsHold) {
    EXPECT_FALSE(Device::isTabletIdiom());
    // These values are expected when no configure call has run.
    EXPECT_EQ(Device::screenWidth(), 320.0f);
    EXPECT_EQ(Device::screenHeight(), 480.0f);
    EXPECT_EQ(Device::screenScale(), 2.0f);
    EXPECT_EQ(Device::statusBarOrientation(), 1);
    EXPECT_EQ(Device::systemVersion(), "6.1");
}

TEST_F(DeviceTest, ConfiguredFactsAreReadBack) {
    DeviceFacts facts = DeviceFacts::tablet();
    facts.statusBarOrientation = 3;
    facts.systemVersion = "5.1.1";
    Device::configure(facts);
    // Configuring before any read is what lets these tablet values take effect.
    EXPECT_TRUE(Device::isTabletIdiom());
    EXPECT_EQ(Device::idiom(), Idiom::Tablet);
    EXPECT_EQ(Device::screenWidth(), 768.0f);
    EXPECT_EQ(Device::screenHeight(), 1024.0f);
    EXPECT_EQ(Device::statusBarOrientation(), 3);
    EXPECT_EQ(Device::systemVersion(), "5.1.1");
    EXPECT_EQ(Device::name(), "Kalvani Tablet");
}

TEST_F(DeviceTest, TheFactsAreFixedOnceReadOrConfigured) {
    EXPECT_FALSE(Device::isTabletIdiom());
    // The read just above already froze the phone defaults, so configure throws and the idiom
    // stays phone.
    EXPECT_THROW(Device::configure(DeviceFacts::tablet()), platform::Exception);
    EXPECT_FALSE(Device::isTabletIdiom());

    // Unfreezing here lets the next configure succeed, so the second half can show that a
    // configuration also freezes the facts.
    Device::resetForTesting();
    Device::configure(DeviceFacts::tablet());
    EXPECT_THROW(Device::configure(DeviceFacts::phone()), platform::Exception);
    EXPECT_TRUE(Device::isTabletIdiom());
}

TEST_F(DeviceTest, OnlyTheOrientationChangesLaterAndOnlyToKnownValues) {
    EXPECT_FALSE(Device::isTabletIdiom());
    // The values 1 through 4 are accepted in any order. The loop ends on 1, so the check after the
    // refusals shows they changed nothing.
    for (int orientation : {4, 2, 3, 1}) {
        Device::setStatusBarOrientation(orientation);
        EXPECT_EQ(Device::statusBarOrientation(), orientation);
    }
    for (int bad : {0, 5, -1}) {
        EXPECT_THROW(Device::setStatusBarOrientation(bad), platform::Exception) << bad;
    }
    EXPECT_EQ(Device::statusBarOrientation(), 1);
}

TEST_F(DeviceTest, ImpossibleFactsAreRefused) {
    // Builds the default facts with one field changed, so each entry below is invalid in exactly
    // one way: orientation, zero width, negative height or NaN scale.
    auto with = [](auto change) {
        DeviceFacts facts;
        change(facts);
        return facts;
    };
    const DeviceFacts bad[] = {
        with([](DeviceFacts& f) { f.statusBarOrientation = 0; }),
        with([](DeviceFacts& f) { f.screenWidth = 0; }),
        with([](DeviceFacts& f) { f.screenHeight = -480; }),
        with([](DeviceFacts& f) { f.screenScale = std::nanf(""); }),
    };
    // A refused configuration must throw before it freezes the facts, or the tablet configuration
    // below would throw too.
    for (const auto& facts : bad) EXPECT_THROW(Device::configure(facts), platform::Exception);
    Device::configure(DeviceFacts::tablet());  // the refusals fixed nothing
    EXPECT_TRUE(Device::isTabletIdiom());
}

}  // namespace
