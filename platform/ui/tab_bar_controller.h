#pragma once

#include <memory>
#include <vector>

#include "platform/ui/tab_bar.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class TabBarController;

class TabBarControllerDelegate {
  public:
    virtual ~TabBarControllerDelegate() = default;
    // Asked when the user taps a tab; false keeps the current one.
    virtual bool tabBarControllerShouldSelectViewController(TabBarController&, ViewController&) {
        return true;
    }
    // Told after the user's tap selected a tab.
    virtual void tabBarControllerDidSelectViewController(TabBarController&, ViewController&) {}
};

// A row of tabs, one controller each, with the tab bar at the bottom of its view and the
// selected controller's view above it. The tab bar view is a subview of the controller's view
// (below any view added later, such as a project's own bar laid over it).
//
// While the selected tab is a navigation controller whose stack holds a controller that hides
// the bottom bar (hidesBottomBarWhenPushed, any controller above the first), the tab bar moves
// off screen to the left (its left edge at minus its width) and the selected view takes the
// whole height; the navigation controller moves it at once on every push and pop.
//
// Appearance and rotation calls go to the selected controller after this one; a tab change
// while on screen sends the old tab viewWillDisappear, the new one viewWillAppear, then the
// did-calls (at once, as the switch is not animated). The delegate is asked only about the
// user's taps on the tab bar.
class TabBarController : public ViewController, public TabBarDelegate {
  public:
    static constexpr int kNoSelection = -1;

    TabBarController();
    ~TabBarController() override;

    const std::vector<ViewControllerPtr>& viewControllers() const { return childViewControllers(); }
    // Replaces the tabs (null entries are skipped). The selection stays on the same controller
    // when it is still there, else moves to the first tab.
    virtual void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);
    // The selected index (kNoSelection without tabs).
    int selectedIndex() const { return selectedIndex_; }
    // Selects the tab; an index outside the tabs is ignored.
    virtual void setSelectedIndex(int index);
    ViewControllerPtr selectedViewController() const;

    std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The tab bar view (made with the controller).
    const TabBarPtr& tabBar() const { return tabBar_; }

    // Whether the selected tab hides the bottom bar now.
    bool isBottomBarHidden() const;
    // Places the tab bar and the selected view for the current state (the navigation
    // controllers of the tabs call it after each change of their stack).
    void updateBottomBar();

    // The selected controller decides; without tabs, the base rule.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    void loadView() override;

    // A tap on the tab bar: asks the delegate, selects, tells the delegate.
    void tabBarDidSelectItem(TabBar& bar, TabBarItem& item) override;

    // The view that holds the selected controller's view.
    const ViewPtr& contentView() const { return contentView_; }

  protected:
    std::vector<ViewControllerPtr> childrenForAppearance() const override;
    void prepareChildrenForAppearance() override;

  private:
    void select(int index);
    void installSelectedView();
    void adoptTabBar();

    TabBarPtr tabBar_;
    ViewPtr contentView_;
    int selectedIndex_ = kNoSelection;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

using TabBarControllerPtr = std::shared_ptr<TabBarController>;

}  // namespace platform::ui
