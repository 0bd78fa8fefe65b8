/*
 * Stores the title, image and tag; the badge starts empty and the item enabled.
 */
#include "platform/ui/tab_bar_item.h"

namespace platform::ui {

TabBarItem::TabBarItem(std::optional<std::string> title, graphics::BitmapPtr image, int tag)
    : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

}  // namespace platform::ui
