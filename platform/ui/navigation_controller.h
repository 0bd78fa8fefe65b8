#pragma once

#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

// A stack of controllers with a navigation bar: the top controller's view fills the area below
// the bar (all of the view while the bar is hidden), and the bar shows the navigation items of
// the stack.
//
// Appearance: while the navigation controller is on screen, every change of the top controller
// sends the old top viewWillDisappear and the new one viewWillAppear, then (after
// kNavigationTransitionDuration when animated, at once otherwise) viewDidDisappear and
// viewDidAppear; the old top's view leaves then. A popped controller is out of
// viewControllers() at once but keeps its navigationController() until its transition ends.
// When the navigation controller itself appears or disappears, and when it rotates, the top
// controller gets the same calls after it.
//
// Subclasses may override push, pop and set (the bar's back button and popping to the root
// or to a controller go through popViewControllerAnimated only for the back button), and may
// replace the bar by an instance of their own bar class (setNavigationBar); the bar's delegate
// is the navigation controller.
class NavigationController : public ViewController, public NavigationBarDelegate {
  public:
    NavigationController();
    ~NavigationController() override;
    // A navigation controller with one controller on its stack.
    static std::shared_ptr<NavigationController> withRootViewController(ViewControllerPtr root);

    // The bar (its delegate is this controller).
    const NavigationBarPtr& navigationBar();
    // Replaces the bar, keeping the items and its place in the view; nullptr is ignored.
    void setNavigationBar(NavigationBarPtr bar);

    const std::vector<ViewControllerPtr>& viewControllers() const { return childViewControllers(); }
    // Replaces the stack (null entries are skipped; a controller twice throws
    // platform::Exception "NSInvalidArgumentException").
    virtual void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);
    // Pushes a controller (null is ignored; one already on the stack, this controller or a
    // navigation controller throws platform::Exception "NSInvalidArgumentException").
    virtual void pushViewController(ViewControllerPtr controller, bool animated);
    // Pops the top controller and answers it; nothing (nullptr) with one controller or none.
    virtual ViewControllerPtr popViewControllerAnimated(bool animated);
    // Pops down to the first controller; answers the popped ones (bottom first).
    virtual std::vector<ViewControllerPtr> popToRootViewControllerAnimated(bool animated);
    // Pops down to `controller`; answers the popped ones. A controller not on the stack throws
    // platform::Exception ("NSInternalInconsistencyException").
    virtual std::vector<ViewControllerPtr> popToViewController(const ViewControllerPtr& controller,
                                                               bool animated);

    ViewControllerPtr topViewController() const;
    // The controller presented modally over this interface, else the top one.
    ViewControllerPtr visibleViewController() const;

    bool isNavigationBarHidden() const { return navigationBarHidden_; }
    virtual void setNavigationBarHidden(bool hidden, bool animated);

    // The top controller decides; with an empty stack, the base rule.
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;
    // Outlet "navigationBar" (a bar of the interface file) besides the base outlets.
    bool setOutlet(const std::string& name, const InterfaceObject& object) override;
    void loadView() override;

    // The back button of the bar: pops the top controller (animated) through
    // popViewControllerAnimated, and keeps the bar from popping the item itself.
    bool navigationBarShouldPopItem(NavigationBar& bar, NavigationItem& item) override;

    // The view that holds the top controller's view (below the bar).
    const ViewPtr& contentView() const { return contentView_; }
    // Places the bar and the content view in the controller's view for its current bounds.
    void layoutContainer();

  protected:
    std::vector<ViewControllerPtr> childrenForAppearance() const override;
    void prepareChildrenForAppearance() override;

  private:
    void changeStack(std::vector<ViewControllerPtr> controllers, bool animated);
    void installTopView();
    void adoptBar();

    NavigationBarPtr bar_;
    ViewPtr contentView_;
    bool navigationBarHidden_ = false;
    TransitionSlot transition_;
};

using NavigationControllerPtr = std::shared_ptr<NavigationController>;

}  // namespace platform::ui
