/*
 * Moves a view's bounds origin as its content offset, driven by finger touches, the simulate*
 * drivers, setters and animations, and reports each step through overridable hooks. Every offset
 * change goes through setBounds, which marks layout and sends didScroll only when the origin
 * really moved. Decelerations and animations apply their end offset at once and schedule only
 * their end call; motion_ counts motions, and stopMotion raises it so that a pending end call
 * finds another count and drops itself. offsetSets_ lets endDrag notice a delegate that set the
 * offset during scrollViewDidEndDragging. Touches and the simulate* drivers both go through
 * beginDrag, dragTo and endDrag.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/foundation/main_executor.h"
#include "platform/ui/animation.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// %g writes the shortest form: 0 becomes "0", 12.5 becomes "12.5", with no trailing zeros.
std::string formatNumber(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

// Snaps `value` (an offset along one axis) to a page of `pageSize`: the page nearest to it, at
// most one page away from `startPage`.
float snapToPage(float value, float pageSize, float startOffset) {
    // The negated test also turns away a NaN size, as well as zero and negative sizes.
    if (!(pageSize > 0)) return value;
    float startPage = std::round(startOffset / pageSize);
    float page = std::round(value / pageSize);
    // Example: a page size of 320, a drag that began at 320 (page 1) and a target of 1100 (page
    // 3.44, rounded to 3) are limited to page 2, which gives 640.
    page = std::clamp(page, startPage - 1, startPage + 1);
    return page * pageSize;
}

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect()) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
}

ScrollView::~ScrollView() = default;

// --- Content ---

void ScrollView::setContentSize(Size size) {
    contentSize_ = size;
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // Counted for animated sets too, so endDrag also sees an animated set as the delegate taking
    // over.
    ++offsetSets_;
    if (animated) {
        animateOffset(offset, Ending::ScrollingAnimation);
        return;
    }
    stopMotion();
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
}

void ScrollView::setBounds(const Rect& newBounds) {
    Point oldOffset = bounds().origin;
    View::setBounds(newBounds);
    // The origin is read back after the base sets it, and a change of size alone sends no scroll
    // event.
    if (!(bounds().origin == oldOffset)) {
        setNeedsLayout();
        didScroll();
    }
}

Point ScrollView::minimumContentOffset() const {
    // 0 - inset rather than -inset: no inset must give +0, not -0.
    return Point{0.0f - contentInset_.left, 0.0f - contentInset_.top};
}

Point ScrollView::maximumContentOffset() const {
    Point minimum = minimumContentOffset();
    Size size = bounds().size;
    // Example: content 1000 tall in bounds 460 tall with no insets gives a maximum y of 540;
    // content 300 tall gives -160, which is raised to the minimum, 0.
    return Point{std::max(minimum.x, contentSize_.width + contentInset_.right - size.width),
                 std::max(minimum.y, contentSize_.height + contentInset_.bottom - size.height)};
}

bool ScrollView::scrollsHorizontally() const {
    float room = contentSize_.width + contentInset_.left + contentInset_.right;
    return room > bounds().size.width || (bounces_ && alwaysBounceHorizontal_);
}

bool ScrollView::scrollsVertically() const {
    float room = contentSize_.height + contentInset_.top + contentInset_.bottom;
    // Example: content 300 tall in bounds 460 tall scrolls vertically only when bounces and
    // alwaysBounceVertical are both on.
    return room > bounds().size.height || (bounces_ && alwaysBounceVertical_);
}

Point ScrollView::clampToLimits(Point offset) const {
    Point minimum = minimumContentOffset();
    Point maximum = maximumContentOffset();
    return Point{std::clamp(offset.x, minimum.x, maximum.x),
                 std::clamp(offset.y, minimum.y, maximum.y)};
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
    Rect visible = bounds();
    Point target = visible.origin;
    // Along each axis: bring the far edge in, then the near edge (which wins when the rect is
    // larger than the view).
    if (rect.maxX() > visible.maxX()) target.x = rect.maxX() - visible.width();
    if (rect.minX() < target.x) target.x = rect.minX();
    // Example: with 0 to 460 in view and a rect from 500 to 540, target y becomes 540 - 460 = 80;
    // its top, 500, is not above 80, so 80 stands.
    if (rect.maxY() > visible.maxY()) target.y = rect.maxY() - visible.height();
    if (rect.minY() < target.y) target.y = rect.minY();
    target = clampToLimits(target);
    // A rect already in view (or one that clamping brings back to the current offset) causes no
    // scroll and no events.
    if (target == visible.origin) return;
    setContentOffset(target, animated);
}

// --- Motions ---

void ScrollView::stopMotion() {
    // The count moves only when a motion is running, yet clearing both flags also makes a pending
    // end call fail its flag check.
    if (decelerating_ || scrollAnimating_) ++motion_;
    decelerating_ = false;
    scrollAnimating_ = false;
}

void ScrollView::animateOffset(Point offset, Ending ending) {
    stopMotion();
    // A scroll to the top still goes on at the current offset, so scrollViewDidScrollToTop follows
    // even when the view is already there.
    if (offset == contentOffset() && ending == Ending::ScrollingAnimation) return;
    std::uint64_t motion = ++motion_;
    scrollAnimating_ = true;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    if (motion != motion_) return;  // something in did-scroll stopped it
    std::weak_ptr<View> weak = weak_from_this();
    // Holds the view weakly, so a view destroyed before the duration ends sends no end call.
    scheduleAnimationEnd(kScrollAnimationDuration, [weak, motion, ending] {
        auto view = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!view || view->motion_ != motion || !view->scrollAnimating_) return;
        view->scrollAnimating_ = false;
        if (ending == Ending::ScrollToTop) {
            view->didScrollToTop();
        } else {
            view->didEndScrollingAnimation();
        }
    });
}

Point ScrollView::restingOffset(Point velocity) const {
    Point offset = contentOffset();
    bool horizontal = scrollsHorizontally();
    bool vertical = scrollsVertically();
    Point target = offset;
    if (horizontal)
        target.x = offset.x + static_cast<float>(velocity.x * kScrollDecelerationTravel);
    // Example: an offset of y 100 released at 400 points per second is carried to 100 + 400 * 0.5
    // = 300, then snapped to a page and clamped.
    if (vertical) target.y = offset.y + static_cast<float>(velocity.y * kScrollDecelerationTravel);
    if (pagingEnabled_) {
        Size page = bounds().size;
        if (horizontal) target.x = snapToPage(target.x, page.width, dragStartOffset_.x);
        if (vertical) target.y = snapToPage(target.y, page.height, dragStartOffset_.y);
    }
    Point clamped = clampToLimits(target);
    // An axis that does not scroll keeps its offset, wherever a setter put it.
    return Point{horizontal ? clamped.x : offset.x, vertical ? clamped.y : offset.y};
}

// --- Dragging ---

void ScrollView::beginDrag() {
    stopMotion();
    // Recorded before willBeginDragging, so paging measures from the offset at the start even when
    // the delegate moves the content.
    dragStartOffset_ = contentOffset();
    dragging_ = true;
    willBeginDragging();
}

void ScrollView::dragTo(Point offset) {
    Point current = contentOffset();
    Point target{scrollsHorizontally() ? offset.x : current.x,
                 scrollsVertically() ? offset.y : current.y};
    // With bounces off, a drag stops at the limits; with it on, it may go past them and endDrag
    // brings it back.
    if (!bounces_) target = clampToLimits(target);
    // An unchanged target skips setBounds, so a move along an axis that does not scroll sends no
    // scroll event.
    if (target == current) return;
    Rect b = bounds();
    b.origin = target;
    setBounds(b);
}

void ScrollView::endDrag(Point velocity) {
    tracking_ = false;
    dragging_ = false;
    if (!scrollsHorizontally()) velocity.x = 0;
    if (!scrollsVertically()) velocity.y = 0;
    // Decided before the delegate is told; the resting offset is worked out again below, after the
    // delegate's changes to insets.
    bool willDecelerate = !(restingOffset(velocity) == contentOffset());
    // A snapshot, so that a setContentOffset from inside didEndDragging shows up as a changed
    // count.
    std::uint64_t offsetSets = offsetSets_;
    didEndDragging(willDecelerate);
    // The delegate took over by setting the offset, or a new drag began meanwhile.
    if (!willDecelerate || offsetSets != offsetSets_ || dragging_) return;

    stopMotion();
    std::uint64_t motion = ++motion_;
    decelerating_ = true;
    willBeginDecelerating();
    if (motion != motion_) return;  // the delegate stopped it (set the offset, say)
    // Example: a release at y -70 with no velocity, after the delegate set a top inset of 60,
    // rests at -60 rather than at 0.
    Point target = restingOffset(velocity);
    if (!(target == contentOffset())) {
        Rect b = bounds();
        b.origin = target;
        setBounds(b);
        if (motion != motion_) return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    scheduleAnimationEnd(kScrollDecelerationDuration, [weak, motion] {
        auto view = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!view || view->motion_ != motion || !view->decelerating_) return;
        view->decelerating_ = false;
        view->didEndDecelerating();
    });
}

void ScrollView::simulateBeginDragging() {
    // A second begin while a drag runs does nothing; tracking is set here because no touch down
    // comes before it.
    if (!scrollEnabled_ || dragging_) return;
    tracking_ = true;
    beginDrag();
}

void ScrollView::simulateDragTo(Point offset) {
    if (!scrollEnabled_) return;
    if (!dragging_) simulateBeginDragging();
    dragTo(offset);
}

void ScrollView::simulateEndDragging(Point velocity) {
    if (!scrollEnabled_ || !dragging_) return;
    endDrag(velocity);
}

void ScrollView::simulateDrag(Point delta, Point velocity) {
    if (!scrollEnabled_) return;
    // When a drag already runs, the begin does nothing and the delta is added to the current
    // offset.
    simulateBeginDragging();
    Point offset = contentOffset();
    simulateDragTo(Point{offset.x + delta.x, offset.y + delta.y});
    simulateEndDragging(velocity);
}

void ScrollView::simulateScrollTo(Point offset) {
    if (!scrollEnabled_) return;
    simulateBeginDragging();
    simulateDragTo(offset);
    simulateEndDragging();
}

// --- Touches ---

bool ScrollView::touchesBegan(const TouchList& touches) {
    if (!scrollEnabled_ || touches.empty()) return false;
    // A second finger is claimed but not followed, so no other view gets it.
    if (touch_.lock()) return true;  // a second finger: ignored
    const auto& touch = touches.front();
    touch_ = touch;
    touchStart_ = touch->locationInWindow();
    // A touch down stops any motion at once, without its end call, even if the finger never moves.
    stopMotion();
    dragStartOffset_ = contentOffset();
    tracking_ = true;
    return true;
}

bool ScrollView::touchesMoved(const TouchList& touches) {
    auto tracked = touch_.lock();
    if (!tracked) return true;
    // Moves of other fingers are claimed and ignored.
    if (std::find(touches.begin(), touches.end(), tracked) == touches.end()) return true;
    Point location = tracked->locationInWindow();
    Point translation{location.x - touchStart_.x, location.y - touchStart_.y};
    if (!dragging_) {
        if (translation == Point{}) return true;
        Point start = dragStartOffset_;
        beginDrag();
        // beginDrag would record the current offset; restoring the offset from touch down keeps
        // the finger's translation measured from where it went down.
        dragStartOffset_ = start;
    }
    // The content moves against the finger: a finger moving up 30 points gives a translation of y
    // -30 and an offset 30 larger.
    dragTo(Point{dragStartOffset_.x - translation.x, dragStartOffset_.y - translation.y});
    return true;
}

bool ScrollView::touchesEnded(const TouchList& touches) {
    auto tracked = touch_.lock();
    if (!tracked || std::find(touches.begin(), touches.end(), tracked) == touches.end())
        return true;
    touch_.reset();
    tracking_ = false;
    if (dragging_) {
        Point velocity = tracked->velocityInWindow();
        // The finger's velocity is negated to become the content's velocity, the same sign as the
        // simulate* drivers use.
        endDrag(Point{-velocity.x, -velocity.y});
    }
    return true;
}

bool ScrollView::touchesCancelled(const TouchList& touches) {
    auto tracked = touch_.lock();
    if (!tracked || std::find(touches.begin(), touches.end(), tracked) == touches.end())
        return true;
    touch_.reset();
    tracking_ = false;
    // A cancelled drag still ends, so an offset past an edge bounces back or a page snaps.
    if (dragging_) endDrag(Point{});
    return true;
}

// --- Zooming ---

void ScrollView::setZoomScale(float scale, bool) {
    auto d = delegate();
    ViewPtr zooming = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    if (!zooming) return;
    // Ordering the limits keeps std::clamp's low bound at or below its high bound even when they
    // were set the wrong way round.
    float low = std::min(minimumZoomScale_, maximumZoomScale_);
    float high = std::max(minimumZoomScale_, maximumZoomScale_);
    zoomScale_ = std::clamp(scale, low, high);
    zooming->setTransform(AffineTransform::scale(zoomScale_, zoomScale_));
    Size size = zooming->bounds().size;
    // Example: limits 1 and 3 turn a scale of 5 into 3, and a 100 by 50 zooming view gives a
    // content size of 300 by 150.
    contentSize_ = Size{size.width * zoomScale_, size.height * zoomScale_};
    didZoom();
}

// --- Status bar ---

bool ScrollView::scrollToTopFromStatusBar() {
    if (!scrollsToTop_) return false;
    if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this)) return false;
    // Keeps x and goes to the minimum y, which is -inset.top, so a top inset stays in view.
    animateOffset(Point{contentOffset().x, minimumContentOffset().y}, Ending::ScrollToTop);
    return true;
}

std::shared_ptr<ScrollView> ScrollView::statusBarTapped(const View& window) {
    std::vector<std::shared_ptr<ScrollView>> found;
    std::function<void(const View&)> walk = [&](const View& view) {
        for (const auto& subview : view.subviews()) {
            // A hidden or nearly transparent view is skipped along with all its subviews; the
            // window itself is never a candidate.
            if (subview->isHidden() || subview->alpha() < 0.01f) continue;
            if (auto scroll = std::dynamic_pointer_cast<ScrollView>(subview);
                scroll && scroll->scrollsToTop()) {
                found.push_back(scroll);
            }
            // The walk goes on into scroll views, so a nested scroll view counts too, and two
            // candidates cancel each other.
            walk(*subview);
        }
    };
    walk(window);
    if (found.size() != 1) return nullptr;
    return found.front()->scrollToTopFromStatusBar() ? found.front() : nullptr;
}

// --- Events ---

void ScrollView::didScroll() {
    // Each hook reads the weak delegate afresh and does nothing when it has gone.
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::willBeginDragging() {
    if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::didEndDragging(bool willDecelerate) {
    if (auto d = delegate()) d->scrollViewDidEndDragging(*this, willDecelerate);
}

void ScrollView::willBeginDecelerating() {
    if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
}

void ScrollView::didEndDecelerating() {
    if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::didEndScrollingAnimation() {
    if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::didScrollToTop() {
    if (auto d = delegate()) d->scrollViewDidScrollToTop(*this);
}

void ScrollView::didZoom() {
    if (auto d = delegate()) d->scrollViewDidZoom(*this);
}

// --- Description ---

std::string ScrollView::scrollDescription() const {
    Point offset = contentOffset();
    // Example: an offset of (0, 12.5) and a content size of 320 by 1000 give "contentOffset = {0,
    // 12.5}; contentSize = {320, 1000}".
    return "contentOffset = {" + formatNumber(offset.x) + ", " + formatNumber(offset.y) +
           "}; contentSize = {" + formatNumber(contentSize_.width) + ", " +
           formatNumber(contentSize_.height) + "}";
}

std::string ScrollView::description() const {
    return describe(scrollDescription());
}

}  // namespace platform::ui
