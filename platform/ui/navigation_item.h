#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class BarButtonItem;
class NavigationBar;

// What a navigation bar shows while a controller is on top: a title (or a view in its place),
// left and right buttons, and whether the back button is hidden. Every controller has one
// (ViewController::navigationItem). Changes show at once on the bar the item is on.
class NavigationItem {
  public:
    explicit NavigationItem(std::optional<std::string> title = std::nullopt);
    NavigationItem(const NavigationItem&) = delete;
    NavigationItem& operator=(const NavigationItem&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    // Shown in place of the title when set.
    const ViewPtr& titleView() const { return titleView_; }
    void setTitleView(ViewPtr view);

    const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return leftItem_; }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return rightItem_; }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    // The item that stands for this one as the back button of the item above it.
    const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);

    // Hides the bar's own back button while this item is on top (a left item replaces it anyway).
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides, bool animated = false);

    // The bar the item is on (empty when none).
    std::shared_ptr<NavigationBar> navigationBar() const { return bar_.lock(); }

  private:
    friend class NavigationBar;
    void changed();

    std::optional<std::string> title_;
    ViewPtr titleView_;
    std::shared_ptr<BarButtonItem> leftItem_;
    std::shared_ptr<BarButtonItem> rightItem_;
    std::shared_ptr<BarButtonItem> backItem_;
    bool hidesBackButton_ = false;
    std::weak_ptr<NavigationBar> bar_;
};

using NavigationItemPtr = std::shared_ptr<NavigationItem>;

}  // namespace platform::ui
