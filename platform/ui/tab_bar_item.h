#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/bitmap.h"

namespace platform::ui {

// What a tab bar shows for one tab: a title, an image, a badge. Every controller has one
// (ViewController::tabBarItem), titled with the controller's title.
class TabBarItem {
  public:
    explicit TabBarItem(std::optional<std::string> title = std::nullopt,
                        graphics::BitmapPtr image = nullptr, int tag = 0);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const graphics::BitmapPtr& image() const { return image_; }
    void setImage(graphics::BitmapPtr image) { image_ = std::move(image); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::optional<std::string>& badgeValue() const { return badgeValue_; }
    void setBadgeValue(std::optional<std::string> value) { badgeValue_ = std::move(value); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

  private:
    std::optional<std::string> title_;
    graphics::BitmapPtr image_;
    int tag_ = 0;
    std::optional<std::string> badgeValue_;
    bool enabled_ = true;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

}  // namespace platform::ui
