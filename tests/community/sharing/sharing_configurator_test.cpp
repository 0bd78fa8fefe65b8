/*
 * Checks that SharingConfigurator answers the sharing kit's keys from the main bundle's info
 * settings: a fixed application name, the site base URL as the Twitter callback, fixed and empty
 * values for a few keys, no answer for keys it does not know, and credential placeholders whose
 * whole value matches a given pattern. The second test changes two bundle settings before building
 * a configurator and expects their new values back.
 */
#include "community/sharing/sharing_configurator.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/bundle.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

class SharingConfiguratorTest : public testing::ProcessFixture {};

TEST_F(SharingConfiguratorTest, EveryKeyHasItsValueOrTheShapeOfTheDeploymentsSetting) {
    SharingConfigurator configurator;
    // The expected callback URL is the deployment's siteBaseUrl setting, or "?" when that setting
    // is absent.
    const std::string site = platform::Bundle::main().infoValue("siteBaseUrl").value_or("?");
    EXPECT_EQ(configurator.valueForKey("appName"), "Kalvani");
    EXPECT_EQ(configurator.valueForKey("twitterCallbackUrl"), site);
    EXPECT_EQ(configurator.valueForKey("twitterUseXAuth"), "0");
    EXPECT_EQ(configurator.valueForKey("facebookLocalAppId"), "");
    EXPECT_EQ(configurator.valueForKey("twitterUsername"), "");
    // Keys the application does not know keep the kit's defaults.
    EXPECT_EQ(configurator.valueForKey("someKitKey"), std::nullopt);

    // The placeholders of resources/info.json have the shapes of real values.
    const std::pair<const char*, const char*> shapes[] = {
        {"appURL", "https?://.+"},
        {"vkontakteAppId", "[0-9]{7}"},
        {"facebookAppId", "[0-9]{15}"},
        {"twitterConsumerKey", "[A-Za-z0-9]{21}"},
        {"twitterSecret", "[A-Za-z0-9]{43}"},
        {"bitLyLogin", "..[a-z0-9]{10}"},
        {"bitLyKey", "..[0-9a-f]{32}"},
        {"evernoteConsumerKey", "[a-z0-9]{7}"},
        {"evernoteSecret", "[0-9a-f]{16}"},
        {"evernoteNetStoreURLBase", "http://[^/]+/edam/note/"},
        {"evernoteUserStoreURL", "https://[^/]+/edam/user"},
    };
    // ASSERT_TRUE ends the test at the first missing key, so *value is never read from an empty
    // answer; regex_match must cover the whole value, so "[0-9]{7}" accepts exactly seven digits
    // and nothing more.
    for (const auto& [key, shape] : shapes) {
        const auto value = configurator.valueForKey(key);
        ASSERT_TRUE(value) << key;
        EXPECT_TRUE(std::regex_match(*value, std::regex(shape))) << key << ": " << *value;
    }
}

TEST_F(SharingConfiguratorTest, TheKeysAreSettingsOfTheDeployment) {
    // Both overrides go onto the main bundle before the configurator is constructed, and
    // twitterCallbackUrl is expected to follow the changed siteBaseUrl.
    platform::Bundle::main().setInfoValue("twitterSecret", "another");
    platform::Bundle::main().setInfoValue("siteBaseUrl", "http://other.example");
    SharingConfigurator configurator;
    EXPECT_EQ(configurator.valueForKey("twitterSecret"), "another");
    EXPECT_EQ(configurator.valueForKey("twitterCallbackUrl"), "http://other.example");
}

}  // namespace
}  // namespace kalvani
