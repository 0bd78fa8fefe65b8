#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/view.h"

namespace platform::ui {

class BarButtonItem;
class PopoverController;
class ViewController;

// Where a popover's arrow may point; combine with `|`.
struct PopoverArrowDirection {
    enum : unsigned {
        Unknown = 0,
        Up = 1u << 0,
        Down = 1u << 1,
        Left = 1u << 2,
        Right = 1u << 3,
        Any = 15
    };
};

class PopoverControllerDelegate {
  public:
    virtual ~PopoverControllerDelegate() = default;
    // Asked when the user taps outside the popover; false keeps it up.
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    // Told after a tap outside dismissed the popover (not after dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(PopoverController&) {}
};

// A content controller shown in a floating panel over the window, pointing at a rectangle of a
// view (or at a bar button item).
//
// The panel is as large as popoverContentSize() (the content's contentSizeForViewInPopover
// unless set) and draws, outside it, the popover's dark frame (8 points, round corners) and an
// arrow (12 points) from the frame to the rectangle. With the arrow pointing down it sits
// centred above the rectangle, with the arrow up centred below it, with the arrow left or right
// beside it; the first allowed direction that fits is taken in the order down, up, right, left
// (the first allowed one when none fits), and the frame is kept 10 points inside the window. A
// transparent layer under the panel covers the rest of the window: a tap on it is a tap outside
// (the delegate may refuse; then the popover is dismissed animated and the delegate told).
//
// The content gets viewWillAppear / viewDidAppear when presented and the disappear calls when
// dismissed (the did-call after kModalTransitionDuration when animated); the panel leaves the
// window at once on dismissal. As on the platform, whoever presents a popover keeps it alive
// while it is shown; dropping the last reference takes its panel off the window. Main thread
// only.
class PopoverController : public std::enable_shared_from_this<PopoverController> {
  public:
    explicit PopoverController(std::shared_ptr<ViewController> contentViewController);
    ~PopoverController();
    PopoverController(const PopoverController&) = delete;
    PopoverController& operator=(const PopoverController&) = delete;

    const std::shared_ptr<ViewController>& contentViewController() const { return content_; }

    // The size of the panel: the one set, else the content's contentSizeForViewInPopover.
    Size popoverContentSize() const;

    std::shared_ptr<PopoverControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PopoverControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // Shows the popover pointing at `rect` (in `view`'s coordinates). A view outside any window
    // throws platform::Exception ("NSInternalInconsistencyException"); showing a visible popover
    // again moves it.
    void presentPopoverFromRect(const Rect& rect, const ViewPtr& view, unsigned arrowDirections,
                                bool animated);
    // Shows the popover pointing at the view of a bar button item.
    void presentPopoverFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item,
                                         unsigned arrowDirections, bool animated);
    // Takes the popover down (the delegate is not told). Nothing when it is not visible.
    void dismissPopoverAnimated(bool animated);

    bool isPopoverVisible() const { return visible_; }
    // The direction the arrow points to now (Unknown when not visible).
    unsigned popoverArrowDirection() const {
        return visible_ ? arrowDirection_ : PopoverArrowDirection::Unknown;
    }
    // The rectangle pointed at, in window coordinates, and the view it was given in.
    const Rect& anchorRect() const { return anchorRect_; }
    ViewPtr anchorView() const { return anchorView_.lock(); }
    // Whether the last presentation (resp. dismissal) was animated.
    bool presentedAnimated() const { return presentedAnimated_; }
    bool dismissedAnimated() const { return dismissedAnimated_; }

    // The panel (holding the content's view) while the popover is shown, in the window.
    const ViewPtr& popoverView() const { return panel_; }

    // What a tap outside the popover does (the simulator's and tests' way to close it as a
    // user would): asks the delegate, dismisses animated, tells the delegate.
    void tapOutside();

    // The popovers shown now, oldest first.
    static std::vector<std::shared_ptr<PopoverController>> visiblePopovers();

  private:
    class PanelView;
    class DimmingView;

    void layoutPanel();
    void takeDownViews();

    std::shared_ptr<ViewController> content_;
    std::optional<Size> contentSize_;
    std::weak_ptr<PopoverControllerDelegate> delegate_;
    bool visible_ = false;
    unsigned arrowDirections_ = PopoverArrowDirection::Any;
    unsigned arrowDirection_ = PopoverArrowDirection::Unknown;
    Rect anchorRect_;
    std::weak_ptr<View> anchorView_;
    bool presentedAnimated_ = false;
    bool dismissedAnimated_ = false;
    ViewPtr panel_;
    ViewPtr dimming_;
    std::shared_ptr<std::function<void()>> transition_;
};

using PopoverControllerPtr = std::shared_ptr<PopoverController>;

}  // namespace platform::ui
