#pragma once

#include <memory>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class Label;
class NavigationBar;
class NavigationItem;

// How a bar draws itself: Default draws no background of its own (a subclass or the owner gives
// it one); Black is the opaque dark bar of full-screen viewers, with dark bordered buttons.
enum class BarStyle { Default = 0, Black = 1 };

// The delegate of a navigation bar (a navigation controller is the delegate of its bar).
class NavigationBarDelegate {
  public:
    virtual ~NavigationBarDelegate() = default;
    // Asked before the bar's back button pops `item`; false keeps the item (the navigation
    // controller pops its controller itself and answers false).
    virtual bool navigationBarShouldPopItem(NavigationBar&, NavigationItem&) { return true; }
    virtual void navigationBarDidPopItem(NavigationBar&, NavigationItem&) {}
};

// The bar at the top of a navigation interface. It keeps a stack of navigation items and shows
// the top one: its left button (or the bar's own back button, titled with the item below, while
// there is an item below and the top item neither hides it nor has a left button), its title
// view (or a label with its title) centred, and its right button.
//
// Subclasses may draw their own background (drawRect) and adjust the layout (layoutSubviews,
// after the base layout). The bar lays itself out at once whenever what it shows changes.
class NavigationBar : public View {
  public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame);
    ~NavigationBar() override;

    std::shared_ptr<NavigationBarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NavigationBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    BarStyle barStyle() const { return barStyle_; }
    // Black gives the bar its dark background and restyles the bordered buttons it shows.
    void setBarStyle(BarStyle style);

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
    void pushNavigationItem(std::shared_ptr<NavigationItem> item, bool animated);
    // Pops the top item when the delegate agrees; answers it (nullptr when nothing was popped).
    std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<NavigationItem> topItem() const;
    // The item below the top one (nullptr with fewer than two items).
    std::shared_ptr<NavigationItem> backItem() const;
    // Whether the bar shows its own back button now.
    bool showsBackButton() const;

    // The views shown now (nullptr when none): the left one (a left button's view or the back
    // button), the title (the item's title view or the bar's title label), the right one.
    const ViewPtr& leftView() const { return leftShown_; }
    const ViewPtr& titleView() const { return titleShown_; }
    const ViewPtr& rightView() const { return rightShown_; }
    // The bar's own back button while shown.
    ViewPtr backButton() const;
    // What a tap on the back button does: pops the top item when the delegate agrees.
    void tapBackButton();

    void layoutSubviews() override;
    // The given width by the bar height.
    Size sizeThatFits(Size size) const override;
    std::string className() const override { return "UINavigationBar"; }
    ScreenRole screenRole() const override { return ScreenRole::NavigationBar; }

  private:
    friend class NavigationItem;
    void itemDidChange(NavigationItem& item);
    void attach(const std::shared_ptr<NavigationItem>& item);
    void detach(const std::shared_ptr<NavigationItem>& item);
    void updateItemViews();
    void placeItemViews();
    void styleItemViews();

    std::weak_ptr<NavigationBarDelegate> delegate_;
    std::vector<std::shared_ptr<NavigationItem>> items_;
    ViewPtr leftShown_;
    ViewPtr titleShown_;
    ViewPtr rightShown_;
    ViewPtr backButton_;
    std::shared_ptr<Label> titleLabel_;
    BarStyle barStyle_ = BarStyle::Default;
};

using NavigationBarPtr = std::shared_ptr<NavigationBar>;

}  // namespace platform::ui
