/*
 * Tests Settings, which keeps each preference in the standard user defaults under its own key.
 * Eight switches read true until set, and a font step starts at 1. loadImagesNow and
 * loadFullTextNow combine a switch, its Wi-Fi-only switch and the current network kind. Each write
 * must reach the file at once and be seen by any other Settings object; reopenedFile checks this
 * by reading the file through a new UserDefaults.
 */
#include "core/settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/user_defaults.h"
#include "platform/services/network_status.h"
#include "tests/support/core/app_fixture.h"

namespace {

using kalvani::Settings;
using platform::UserDefaults;
using platform::services::NetworkKind;
using platform::services::NetworkStatus;

class SettingsTest : public kalvani::testing::AppFixture {
  protected:
    // The defaults file as another process would read it now.
    std::unique_ptr<UserDefaults> reopenedFile() const {
        return std::make_unique<UserDefaults>(UserDefaults::standard().filePath());
    }
};

// Pairs a defaults key with the getter and setter meant to use it, so one loop can check every
// switch the same way.
struct BoolSetting {
    const char* key;
    std::function<bool(const Settings&)> get;
    std::function<void(Settings&, bool)> set;
};

const std::vector<BoolSetting>& boolSettings() {
    // Built on first call; the key strings must match what Settings writes, since the tests read
    // them back by name from the file.
    static const std::vector<BoolSetting> all = {
        {"LOAD_IMAGES_SETTINGS_KEY", &Settings::loadImages, &Settings::setLoadImages},
        {"LOAD_IMAGES_ONLY_IN_WIFI_SETTINGS_KEY", &Settings::loadImagesOnlyInWifi,
         &Settings::setLoadImagesOnlyInWifi},
        {"LOAD_FULL_TEXTS_SETTINGS_KEY", &Settings::loadFullText, &Settings::setLoadFullText},
        {"LOAD_FULL_TEXTS_ONLY_IN_WIFI_SETTINGS_KEY", &Settings::loadFullTextOnlyInWifi,
         &Settings::setLoadFullTextOnlyInWifi},
        {"UPDATE_ON_LOAD_SETTINGS_KEY", &Settings::updateOnLoad, &Settings::setUpdateOnLoad},
        {"JUSTIFY_ALIGNMENT_SETTINGS_KEY", &Settings::justifyAlignment,
         &Settings::setJustifyAlignment},
        {"PUSH_SETTINGS_KEY", &Settings::pushEnabled, &Settings::setPushEnabled},
        {"SILENT_NIGHT_PUSH_MODE_SETTINGS_KEY", &Settings::silentNightPushModeEnabled,
         &Settings::setSilentNightPushModeEnabled},
    };
    return all;
}

TEST_F(SettingsTest, AFirstStartReadsYesEverywhereAndFontStepOne) {
    Settings settings;
    for (const auto& setting : boolSettings()) {
        EXPECT_TRUE(setting.get(settings)) << setting.key;
    }
    EXPECT_EQ(settings.fontSize(), 1);
    EXPECT_TRUE(settings.loadImagesNow());
    EXPECT_TRUE(settings.loadFullTextNow());
}

TEST_F(SettingsTest, EachSettingIsItsOwnKeyAndIsSeenByEveryObjectAndOnDiskAtOnce) {
    for (const auto& setting : boolSettings()) {
        Settings writer;
        setting.set(writer, false);

        // Reading through a new object rather than the writer shows the value lives in the shared
        // defaults, not in the object.
        EXPECT_FALSE(setting.get(Settings())) << setting.key;
        auto file = reopenedFile();
        auto stored = file->objectForKey(setting.key);
        ASSERT_TRUE(stored) << setting.key;
        EXPECT_EQ(*stored, UserDefaults::Value(false)) << setting.key;  // a boolean number

        // No other setting moved.
        for (const auto& other : boolSettings()) {
            if (other.key != setting.key) {
                EXPECT_TRUE(other.get(Settings())) << other.key;
            }
        }

        setting.set(writer, true);
        EXPECT_TRUE(setting.get(Settings())) << setting.key;
        EXPECT_TRUE(reopenedFile()->boolForKey(setting.key)) << setting.key;
        // Removing the key, rather than setting it true, restores the unset default that later
        // rounds' inner loop expects for every other switch.
        UserDefaults::standard().removeObjectForKey(setting.key);
    }
}

TEST_F(SettingsTest, StoredNumbersReadAsBooleansByBeingNonZero) {
    const struct {
        UserDefaults::Value stored;
        bool expected;
    } cases[] = {
        {std::int64_t{0}, false}, {std::int64_t{2}, true}, {0.0, false}, {0.5, true}, {true, true},
        {false, false},
    };
    for (const auto& c : cases) {
        UserDefaults::standard().setObject("PUSH_SETTINGS_KEY", c.stored);
        // The variant index shows which stored type failed.
        EXPECT_EQ(Settings().pushEnabled(), c.expected) << c.stored.index();
    }
}

TEST_F(SettingsTest, MayLoadNowFollowsTheSettingsAndTheConnection) {
    // Expected: never when the switch is off; always when it is on and not Wi-Fi-only, even
    // offline; on Wi-Fi only when it is Wi-Fi-only.
    const struct {
        bool enabled;
        bool onlyInWifi;
        NetworkKind network;
        bool expected;
    } cases[] = {
        {true, true, NetworkKind::Wifi, true},      {true, true, NetworkKind::Cellular, false},
        {true, true, NetworkKind::Offline, false},  {true, false, NetworkKind::Wifi, true},
        {true, false, NetworkKind::Cellular, true}, {true, false, NetworkKind::Offline, true},
        {false, true, NetworkKind::Wifi, false},    {false, true, NetworkKind::Cellular, false},
        {false, false, NetworkKind::Wifi, false},   {false, false, NetworkKind::Cellular, false},
    };
    for (const auto& c : cases) {
        Settings settings;
        // Sets the connection kind that both Now methods consult.
        NetworkStatus::set(c.network);

        // Images and full texts follow the same rule, each with its own pair of settings; the
        // other pair is set the opposite way so that a mix-up shows.
        settings.setLoadImages(c.enabled);
        settings.setLoadImagesOnlyInWifi(c.onlyInWifi);
        settings.setLoadFullText(!c.enabled);
        settings.setLoadFullTextOnlyInWifi(!c.onlyInWifi);
        EXPECT_EQ(settings.loadImagesNow(), c.expected)
            << c.enabled << c.onlyInWifi << static_cast<int>(c.network);

        settings.setLoadFullText(c.enabled);
        settings.setLoadFullTextOnlyInWifi(c.onlyInWifi);
        settings.setLoadImages(!c.enabled);
        settings.setLoadImagesOnlyInWifi(!c.onlyInWifi);
        EXPECT_EQ(settings.loadFullTextNow(), c.expected)
            << c.enabled << c.onlyInWifi << static_cast<int>(c.network);
    }
}

TEST_F(SettingsTest, FontStepIsStoredAsAnIntegerAndReadBackUnbounded) {
    Settings settings;
    // The step is stored as a 64-bit integer, which the reopened file compares as that exact
    // variant.
    settings.setFontSize(3);
    EXPECT_EQ(Settings().fontSize(), 3);
    EXPECT_EQ(reopenedFile()->objectForKey("FONT_SIZE_SETTINGS_KEY"),
              UserDefaults::Value(std::int64_t{3}));

    // Values written by others come back as stored, with no clamping, zero and negatives included.
    for (std::int64_t stored : {std::int64_t{0}, std::int64_t{7}, std::int64_t{-2}}) {
        UserDefaults::standard().setInteger("FONT_SIZE_SETTINGS_KEY", stored);
        EXPECT_EQ(settings.fontSize(), stored);
    }
    settings.setFontSize(-5);
    EXPECT_EQ(reopenedFile()->integerForKey("FONT_SIZE_SETTINGS_KEY"), -5);
}

}  // namespace
