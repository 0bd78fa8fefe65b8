#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class TabBar;
class TabBarItem;

class TabBarDelegate {
  public:
    virtual ~TabBarDelegate() = default;
    // The user tapped `item`.
    virtual void tabBarDidSelectItem(TabBar&, TabBarItem&) {}
};

// The bar of a tab interface: one item per tab in equal widths, one of them selected. A tap on
// an item tells the delegate (the tab bar controller).
class TabBar : public View {
  public:
    TabBar();
    explicit TabBar(const Rect& frame);

    std::shared_ptr<TabBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
    const std::shared_ptr<TabBarItem>& selectedItem() const { return selectedItem_; }
    // An item that is not on the bar selects none.
    void setSelectedItem(std::shared_ptr<TabBarItem> item);

    // What a tap on the item at `index` does (the touches land here too).
    void tapItemAtIndex(std::size_t index);
    // The rectangle of the item at `index` in the bar's coordinates.
    Rect itemFrame(std::size_t index) const;

    bool touchesBegan(const TouchList& touches) override;
    bool touchesEnded(const TouchList& touches) override;
    std::string className() const override { return "UITabBar"; }
    ScreenRole screenRole() const override { return ScreenRole::TabBar; }

  private:
    std::weak_ptr<TabBarDelegate> delegate_;
    std::vector<std::shared_ptr<TabBarItem>> items_;
    std::shared_ptr<TabBarItem> selectedItem_;
};

using TabBarPtr = std::shared_ptr<TabBar>;

}  // namespace platform::ui
