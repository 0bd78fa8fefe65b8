#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {

class ScrollView;

// How long scrolling's own movements take. Headless, the content offset takes its end value at
// once (as animations do) and the call that reports the end runs after the duration on the main
// executor, so the manual clock drives it.
inline constexpr double kScrollAnimationDuration = 0.3;     // setContentOffset(..., true)
inline constexpr double kScrollDecelerationDuration = 0.5;  // deceleration and bounce back
// A release carries the content on by its velocity times this many seconds (about the
// platform's normal deceleration).
inline constexpr double kScrollDecelerationTravel = 0.5;

// The delegate of a scroll view. Every method is optional; the defaults do nothing (and
// scrollViewShouldScrollToTop answers yes).
class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;

    // The content offset changed (by a drag, a deceleration, an animation or a setter).
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    // An animated setContentOffset (or scrollRectToVisible) has run its course.
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    // Asked before a status-bar tap scrolls the view to its top.
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}

    // Zooming: the view that the zoom scale applies to (nullptr: no zooming).
    virtual ViewPtr viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
};

// A view whose bounds origin is the content offset: it shows the part of its content (its
// subviews, laid out in content coordinates) that lies in its bounds.
//
// Limits. An axis scrolls when the content (plus the content insets) is larger than the bounds
// along it, or when bounces and alwaysBounce* are on for it. The resting offsets run from
// (-inset.left, -inset.top) to (content width + inset.right - bounds width, content height +
// inset.bottom - bounds height), never below the minimum. Setters take any offset; only drags
// and decelerations respect the limits.
//
// Dragging (a finger through the touch driver, or the simulate* drivers below). The content
// follows the finger one to one (no rubber-band resistance); past an edge only when bounces is
// on (else clamped to the limits); only along axes that scroll. The delegate call sequence:
//   1. touch down: a running deceleration or offset animation stops (without its end call);
//      isTracking() becomes true.
//   2. first move: isDragging() becomes true; scrollViewWillBeginDragging.
//   3. each move that changes the offset: scrollViewDidScroll.
//   4. release: isTracking() and isDragging() become false;
//      scrollViewDidEndDragging(willDecelerate). willDecelerate is true when the resting offset
//      differs from the offset at release: the velocity carries the content on
//      (kScrollDecelerationTravel), or it lies past an edge (bounce back), or paging must snap.
//   5. when it decelerates: isDecelerating() becomes true; scrollViewWillBeginDecelerating;
//      the offset moves at once to the resting offset, computed now (so insets the delegate set
//      in steps 4-5 count), with one scrollViewDidScroll when it changed; then, after
//      kScrollDecelerationDuration on the main executor, isDecelerating() becomes false and
//      scrollViewDidEndDecelerating.
//   A delegate that sets the offset during scrollViewDidEndDragging takes over: no
//   deceleration follows. A touch that is cancelled ends the drag as a release without
//   velocity. A tap (no move) makes no drag and no call.
// Setting the offset without animation stops a running deceleration (no
// scrollViewDidEndDecelerating follows), which is how a screen stops a scroll.
//
// Paging: the resting offset snaps to a multiple of the bounds size along each scrolling axis:
// the page nearest to where the velocity would carry the content, at most one page away from
// the page where the drag began, then kept within the limits.
//
// Animated offset: setContentOffset(offset, true) sets the offset at once (scrollViewDidScroll)
// and sends scrollViewDidEndScrollingAnimation after kScrollAnimationDuration, unless a touch, a
// setter or another animation came first. An animated set to the current offset sends nothing.
//
// Status-bar tap: scrollToTopFromStatusBar() (or statusBarTapped(window)) scrolls an enabled
// scrolls-to-top view to its top, animated, and sends scrollViewDidScrollToTop (instead of the
// end-of-animation call) after kScrollAnimationDuration.
//
// Subclasses (tables, paging views, web views) hear the same events through the protected
// hooks below, whose defaults call the delegate; an override calls the base to keep the
// delegate informed. The content offset changing also marks the view for layout.
//
// Touches: the scroll view handles the touches that reach it through the views' touches* hooks
// (a control inside it keeps its own touches); gesture recognizers see them first, and one that
// cancels touches in view ends the drag as a cancelled touch. One finger drags; more are
// ignored. Velocities come from the touch driver (window points per second).
class ScrollView : public View {
  public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    // --- Content ---
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    Point contentOffset() const { return bounds().origin; }
    // Without animation: sets the offset (scrollViewDidScroll when it changed) and stops a
    // running deceleration or offset animation. With animation: see the class comment.
    void setContentOffset(Point offset, bool animated = false);
    EdgeInsets contentInset() const { return contentInset_; }
    // Changes the limits only; the offset stays where it is.
    void setContentInset(EdgeInsets insets) { contentInset_ = insets; }
    EdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(EdgeInsets insets) { scrollIndicatorInsets_ = insets; }
    bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }

    // The offset limits described in the class comment.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // Whether a drag moves the content along each axis.
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;

    // Scrolls just enough for `rect` (content coordinates) to be in view, within the limits.
    void scrollRectToVisible(const Rect& rect, bool animated);

    // --- Behaviour ---
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    // Off: touches are not handled and the simulate* drivers do nothing.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }

    // --- State ---
    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // An animated offset change (or a scroll to the top) is still running.
    bool isScrollAnimating() const { return scrollAnimating_; }

    // --- Delegate (weak) ---
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // --- Zooming ---
    // The scale of the delegate's zooming view, within [minimum, maximum] (1 unless set).
    float zoomScale() const { return zoomScale_; }
    // Clamps the scale, gives the zooming view the scale as its transform and makes the content
    // size its bounds size times the scale; scrollViewDidZoom. Nothing without a zooming view.
    // Headless, animated and not animated end the same way.
    void setZoomScale(float scale, bool animated = false);
    float minimumZoomScale() const { return minimumZoomScale_; }
    void setMinimumZoomScale(float scale) { minimumZoomScale_ = scale; }
    float maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(float scale) { maximumZoomScale_ = scale; }

    // --- Status bar ---
    // When scrollsToTop is on and the delegate agrees: an animated scroll to (x, -inset.top),
    // then scrollViewDidScrollToTop. Answers whether it scrolled.
    bool scrollToTopFromStatusBar();
    // A tap on the status bar over `window`: scrolls the one visible scroll view in the window
    // whose scrollsToTop is on (nothing when there are none or several). Answers that view.
    static std::shared_ptr<ScrollView> statusBarTapped(const View& window);

    // --- Test drivers: the same sequence as a finger (see the class comment) ---
    // Velocities here are those of the content offset, in points per second (positive: towards
    // larger offsets, as a finger moving up or left makes them), the opposite of a finger's.
    // Starts a drag (steps 1-2); nothing when one is running.
    void simulateBeginDragging();
    // Moves the content during a drag (starting one when none runs): step 3.
    void simulateDragTo(Point offset);
    // Releases the drag: steps 4-5. Nothing when no drag runs.
    void simulateEndDragging(Point velocity = {});
    // A whole drag: begin, move by `delta`, release with `velocity`.
    void simulateDrag(Point delta, Point velocity = {});
    // A whole drag to `offset`, released without velocity (it bounces back when past an edge).
    void simulateScrollTo(Point offset);

    // --- View ---
    // A bounds origin change is a content offset change (layout, scrollViewDidScroll).
    void setBounds(const Rect& bounds) override;
    bool touchesBegan(const TouchList& touches) override;
    bool touchesMoved(const TouchList& touches) override;
    bool touchesEnded(const TouchList& touches) override;
    bool touchesCancelled(const TouchList& touches) override;

    std::string className() const override { return "UIScrollView"; }
    // Adds "contentOffset = {x, y}; contentSize = {w, h}".
    std::string description() const override;

  protected:
    // The events, sent to the delegate by the defaults.
    virtual void didScroll();
    virtual void willBeginDragging();
    virtual void didEndDragging(bool willDecelerate);
    virtual void willBeginDecelerating();
    virtual void didEndDecelerating();
    virtual void didEndScrollingAnimation();
    virtual void didScrollToTop();
    virtual void didZoom();

    // The text description() adds, for subclasses that describe more.
    std::string scrollDescription() const;

  private:
    enum class Ending { ScrollingAnimation, ScrollToTop };

    void beginDrag();
    void dragTo(Point offset);
    void endDrag(Point velocity);
    // Stops a running deceleration or offset animation; their end calls are dropped.
    void stopMotion();
    void animateOffset(Point offset, Ending ending);
    // Where the content comes to rest when released with `velocity` now.
    Point restingOffset(Point velocity) const;
    Point clampToLimits(Point offset) const;

    Size contentSize_;
    EdgeInsets contentInset_;
    EdgeInsets scrollIndicatorInsets_;
    bool showsVerticalScrollIndicator_ = true;
    bool showsHorizontalScrollIndicator_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool pagingEnabled_ = false;
    bool scrollEnabled_ = true;
    bool scrollsToTop_ = true;

    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool scrollAnimating_ = false;
    // Counts motions (decelerations, animations); a pending end call runs only while the count
    // it was made with is current.
    std::uint64_t motion_ = 0;
    // Counts calls of setContentOffset (to see whether the delegate set the offset on release).
    std::uint64_t offsetSets_ = 0;

    // The finger being followed: where it went down (window coordinates) and the offset then.
    std::weak_ptr<Touch> touch_;
    Point touchStart_;
    Point dragStartOffset_;

    std::weak_ptr<ScrollViewDelegate> delegate_;
    float zoomScale_ = 1;
    float minimumZoomScale_ = 1;
    float maximumZoomScale_ = 1;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

}  // namespace platform::ui
