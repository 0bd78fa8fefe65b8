/*
 * Reads and writes the app's preferences in the standard user defaults, one key per setting. It
 * combines the image and full-text settings with Wi-Fi reachability to decide whether to load now.
 * Every boolean getter defaults to true when nothing is stored, and each setter synchronizes right
 * after writing.
 */
#include "core/settings.h"

#include <mutex>
#include <variant>

#include "platform/foundation/user_defaults.h"
#include "platform/services/network_status.h"

namespace kalvani {

namespace {

// These names are the stored keys; renaming one leaves the value saved under the old name unread.
const std::string kLoadImagesKey = "LOAD_IMAGES_SETTINGS_KEY";
const std::string kLoadImagesOnlyInWifiKey = "LOAD_IMAGES_ONLY_IN_WIFI_SETTINGS_KEY";
const std::string kLoadFullTextKey = "LOAD_FULL_TEXTS_SETTINGS_KEY";
const std::string kLoadFullTextOnlyInWifiKey = "LOAD_FULL_TEXTS_ONLY_IN_WIFI_SETTINGS_KEY";
const std::string kUpdateOnLoadKey = "UPDATE_ON_LOAD_SETTINGS_KEY";
const std::string kJustifyAlignmentKey = "JUSTIFY_ALIGNMENT_SETTINGS_KEY";
const std::string kPushKey = "PUSH_SETTINGS_KEY";
const std::string kSilentNightPushModeKey = "SILENT_NIGHT_PUSH_MODE_SETTINGS_KEY";
const std::string kFontSizeKey = "FONT_SIZE_SETTINGS_KEY";

// Returned only when nothing is stored under the font-size key.
constexpr std::int64_t kDefaultFontSize = 1;

platform::UserDefaults& defaults() {
    return platform::UserDefaults::standard();
}

}  // namespace

bool Settings::loadImages() const {
    return boolValueForKey(kLoadImagesKey, true);
}
void Settings::setLoadImages(bool value) {
    setBoolValue(value, kLoadImagesKey);
}

bool Settings::loadImagesOnlyInWifi() const {
    return boolValueForKey(kLoadImagesOnlyInWifiKey, true);
}
void Settings::setLoadImagesOnlyInWifi(bool value) {
    setBoolValue(value, kLoadImagesOnlyInWifiKey);
}

bool Settings::loadFullText() const {
    return boolValueForKey(kLoadFullTextKey, true);
}
void Settings::setLoadFullText(bool value) {
    setBoolValue(value, kLoadFullTextKey);
}

bool Settings::loadFullTextOnlyInWifi() const {
    return boolValueForKey(kLoadFullTextOnlyInWifiKey, true);
}
void Settings::setLoadFullTextOnlyInWifi(bool value) {
    setBoolValue(value, kLoadFullTextOnlyInWifiKey);
}

bool Settings::updateOnLoad() const {
    return boolValueForKey(kUpdateOnLoadKey, true);
}
void Settings::setUpdateOnLoad(bool value) {
    setBoolValue(value, kUpdateOnLoadKey);
}

bool Settings::justifyAlignment() const {
    return boolValueForKey(kJustifyAlignmentKey, true);
}
void Settings::setJustifyAlignment(bool value) {
    setBoolValue(value, kJustifyAlignmentKey);
}

bool Settings::pushEnabled() const {
    return boolValueForKey(kPushKey, true);
}
void Settings::setPushEnabled(bool value) {
    setBoolValue(value, kPushKey);
}

bool Settings::silentNightPushModeEnabled() const {
    return boolValueForKey(kSilentNightPushModeKey, true);
}
void Settings::setSilentNightPushModeEnabled(bool value) {
    setBoolValue(value, kSilentNightPushModeKey);
}

std::int64_t Settings::fontSize() const {
    // One read, so that a value replaced meanwhile is never mistaken for an absent one.
    auto value = defaults().objectForKey(kFontSizeKey);
    if (!value) return kDefaultFontSize;
    // An integer is returned as stored and a boolean as 1 or 0, so a stored true gives 1.
    if (auto* n = std::get_if<std::int64_t>(&*value)) return *n;
    if (auto* b = std::get_if<bool>(&*value)) return *b ? 1 : 0;
    return defaults().integerForKey(kFontSizeKey);  // other numbers: the defaults' conversion
}

void Settings::setFontSize(std::int64_t value) {
    defaults().setInteger(kFontSizeKey, value);
    defaults().synchronize();
}

bool Settings::loadImagesNow() const {
    return nowValue(loadImages(), loadImagesOnlyInWifi());
}

bool Settings::loadFullTextNow() const {
    return nowValue(loadFullText(), loadFullTextOnlyInWifi());
}

// An absent key gives the default, but a stored value of another kind, such as text, gives false
// rather than the default. Numbers read as true when non-zero, so 2 or 0.5 is true.
bool Settings::boolValueForKey(const std::string& key, bool defaultValue) {
    auto value = defaults().objectForKey(key);
    if (!value) return defaultValue;
    if (auto* b = std::get_if<bool>(&*value)) return *b;
    if (auto* n = std::get_if<std::int64_t>(&*value)) return *n != 0;
    if (auto* d = std::get_if<double>(&*value)) return *d != 0;
    return false;  // a value of another kind has no boolean reading
}

void Settings::setBoolValue(bool value, const std::string& key) {
    defaults().setBool(key, value);
    defaults().synchronize();
}

// With the setting off nothing loads. With it on, the Wi-Fi-only flag decides: false loads on any
// network, true loads only when Wi-Fi is reachable. The Wi-Fi check runs whenever the setting is
// on, before the flag is looked at.
bool Settings::nowValue(bool setting, bool wifiValue) {
    if (!setting) return false;
    return wifiCheck().isReachableViaWifi() || !wifiValue;
}

const platform::services::WifiCheck& Settings::wifiCheck() {
    // Kept for the life of the process (never destroyed, so that a background job still
    // asking during exit finds it).
    static std::once_flag once;
    static const platform::services::WifiCheck* check = nullptr;
    // call_once makes the first caller create the check exactly once, even when several threads
    // ask at the same time.
    std::call_once(once, [] { check = new platform::services::WifiCheck(); });
    return *check;
}

}  // namespace kalvani
