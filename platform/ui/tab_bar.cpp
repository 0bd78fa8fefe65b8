/*
 * Lays out a tab bar's items in equal-width slots and turns a lifted touch into a tap on the slot
 * under it. A tap never changes the bar's own selection; tapItemAtIndex only hands the item to the
 * delegate, which decides.
 */
#include "platform/ui/tab_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/tab_bar_item.h"
#include "platform/ui/touch.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

TabBar::TabBar() : TabBar(Rect(0, 0, 320, kTabBarHeight)) {}

TabBar::TabBar(const Rect& frame) : View(frame) {
    // Stretches with its superview's width and keeps its distance to the bottom edge.
    setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool) {
    // Null items are dropped, so indexes and slot widths count only real items.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    items_ = std::move(items);
    // A selection that is no longer on the bar is cleared rather than kept.
    if (std::find(items_.begin(), items_.end(), selectedItem_) == items_.end())
        selectedItem_ = nullptr;
    setNeedsDisplay();
}

void TabBar::setSelectedItem(std::shared_ptr<TabBarItem> item) {
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) item = nullptr;
    selectedItem_ = std::move(item);
    setNeedsDisplay();
}

Rect TabBar::itemFrame(std::size_t index) const {
    if (items_.empty() || index >= items_.size()) return Rect::null();
    const float width = bounds().width() / static_cast<float>(items_.size());
    return Rect(width * static_cast<float>(index), 0, width, bounds().height());
}

void TabBar::tapItemAtIndex(std::size_t index) {
    if (index >= items_.size()) return;
    auto item = items_[index];
    // A disabled item is ignored, and the delegate hears nothing.
    if (!item->isEnabled()) return;
    // Holds a strong reference to the bar while the delegate runs.
    auto self = weak_from_this().lock();
    if (auto delegate = delegate_.lock()) delegate->tabBarDidSelectItem(*this, *item);
}

bool TabBar::touchesBegan(const TouchList&) {
    return true;
}

bool TabBar::touchesEnded(const TouchList& touches) {
    if (touches.empty() || items_.empty()) return true;
    const Point point = touches.front()->locationInView(this);
    if (!bounds().contains(point)) return true;
    const float width = bounds().width() / static_cast<float>(items_.size());
    if (width <= 0) return true;
    // The slot comes from the x offset: 4 items on a 320-wide bar give 80-point slots, so x = 200
    // gives floor(2.5) = 2.
    const auto index = static_cast<std::size_t>(std::floor((point.x - bounds().minX()) / width));
    // A point on the right edge gives index == size (x = 320 gives 4); the clamp turns it into the
    // last item, 3.
    tapItemAtIndex(std::min(index, items_.size() - 1));
    return true;
}

}  // namespace platform::ui
