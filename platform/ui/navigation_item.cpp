/*
 * Stores what a navigation bar shows for one controller. Each setter replaces its field and then
 * calls changed(), which passes the item to the bar it is on through itemDidChange. The animated
 * flags are ignored.
 */
#include "platform/ui/navigation_item.h"

#include "platform/ui/bar_button_item.h"
#include "platform/ui/navigation_bar.h"

namespace platform::ui {

NavigationItem::NavigationItem(std::optional<std::string> title) : title_(std::move(title)) {}

void NavigationItem::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    changed();
}

void NavigationItem::setTitleView(ViewPtr view) {
    titleView_ = std::move(view);
    changed();
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    leftItem_ = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    rightItem_ = std::move(item);
    changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    backItem_ = std::move(item);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides, bool) {
    hidesBackButton_ = hides;
    changed();
}

void NavigationItem::changed() {
    // bar_ is weak and set by NavigationBar; with no bar, or a destroyed one, the change is only
    // stored.
    if (auto bar = bar_.lock()) bar->itemDidChange(*this);
}

}  // namespace platform::ui
