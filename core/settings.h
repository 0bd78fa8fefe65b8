#pragma once

#include <cstdint>
#include <string>

namespace platform::services {
class WifiCheck;
}

namespace kalvani {

// The user's preferences. A Settings object holds nothing itself: every read and write goes
// straight to the shared user defaults, and every write is flushed to disk at once, so any
// number of Settings objects may exist and all see the same values. Every boolean is YES until
// set; the font step is 1.
//
// Safe to use from any thread (background jobs ask loadImagesNow and loadFullTextNow while the
// settings screen writes on the main thread).
class Settings {
  public:
    bool loadImages() const;
    void setLoadImages(bool value);
    bool loadImagesOnlyInWifi() const;
    void setLoadImagesOnlyInWifi(bool value);
    bool loadFullText() const;
    void setLoadFullText(bool value);
    bool loadFullTextOnlyInWifi() const;
    void setLoadFullTextOnlyInWifi(bool value);
    bool updateOnLoad() const;
    void setUpdateOnLoad(bool value);
    bool justifyAlignment() const;
    void setJustifyAlignment(bool value);
    bool pushEnabled() const;
    void setPushEnabled(bool value);
    bool silentNightPushModeEnabled() const;
    void setSilentNightPushModeEnabled(bool value);

    // The article's font step. Not bounded here: a stored value is returned as it is.
    std::int64_t fontSize() const;
    void setFontSize(std::int64_t value);

    // Whether images may be downloaded now.
    bool loadImagesNow() const;
    // Whether full texts may be asked for now.
    bool loadFullTextNow() const;

  private:
    static bool boolValueForKey(const std::string& key, bool defaultValue);
    static void setBoolValue(bool value, const std::string& key);
    // NO when the setting is off (without asking the Wi-Fi state); otherwise YES on Wi-Fi, or
    // when the only-on-Wi-Fi setting is off.
    static bool nowValue(bool setting, bool wifiValue);
    // The process's one Wi-Fi check, made on first use.
    static const platform::services::WifiCheck& wifiCheck();
};

}  // namespace kalvani
