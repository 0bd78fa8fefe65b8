/*
 * Runs the collapsing header of the Live page's web view. The scroll view's drag and deceleration
 * events decide whether the header collapses or expands, and performAnimation then moves the page
 * there. headerMeasured keeps a collapsed page's inset in step with a newly measured header.
 * headerCollapsed_ holds the state; changedOffset_ and changedInsets_ hold the target of a pending
 * change, and shouldPerformAnimation_ marks it until performAnimation clears it.
 */
#include "community/live/live_web_view.h"

namespace kalvani {

namespace {

using platform::graphics::EdgeInsets;
using platform::graphics::Point;

// The page's move to the state's rest position.
constexpr double kSettleDuration = 0.3;

}  // namespace

// An expanded page only records the height. A collapsed page whose header changed height moves its
// top inset to minus the new height.
void LiveWebView::headerMeasured(int height) {
    const int old = headerHeight_;
    headerHeight_ = height;
    if (!headerCollapsed_ || height == old) return;
    const auto& scroll = scrollView();
    const auto header = static_cast<float>(height);
    EdgeInsets insets = scroll->contentInset();
    insets.top = -header;
    scroll->setContentInset(insets);
    const Point offset = scroll->contentOffset();
    // Example: the old header is 120 and the new one 90. At offset 120 (resting at the old bottom)
    // or at 60 (inside the new header) the page moves to 90; at offset 300 it stays.
    if (offset.y == static_cast<float>(old) || offset.y < header)
        scroll->setContentOffset(Point{offset.x, header});
}

void LiveWebView::scrollViewDidEndDragging(platform::ui::ScrollView& scroll, bool willDecelerate) {
    if (tooShortToCollapse()) return;
    scroll.setShowsVerticalScrollIndicator(false);
    // With headerHeight_ 100 the threshold is 50, by integer division. An expanded page released
    // at 60 collapses, a collapsed one released at 40 expands, and exactly 50 changes nothing.
    const int half = headerHeight_ / 2;
    const float y = scroll.contentOffset().y;
    const auto header = static_cast<float>(headerHeight_);
    if (!headerCollapsed_ && y > half) {
        changedInsets_ = EdgeInsets{-header, 0, 0, 0};
        headerCollapsed_ = true;
        changedOffset_ = Point{0, header};
        shouldPerformAnimation_ = true;
    } else if (headerCollapsed_ && y < half) {
        changedInsets_ = EdgeInsets{};
        headerCollapsed_ = false;
        changedOffset_ = Point{0, 0};
        shouldPerformAnimation_ = true;
    }
    // Without deceleration the move happens now; otherwise scrollViewWillBeginDecelerating starts
    // it.
    if (!willDecelerate) performAnimation();
}

void LiveWebView::scrollViewWillBeginDecelerating(platform::ui::ScrollView&) {
    performAnimation();
}

void LiveWebView::performAnimation() {
    if (tooShortToCollapse()) return;
    const auto& scroll = scrollView();
    const float y = scroll->contentOffset().y;
    const auto header = static_cast<float>(headerHeight_);
    std::weak_ptr<platform::ui::ScrollView> weak = scroll;
    // The offset animates first and the inset is set only when the animation ends. The weak
    // pointer makes both blocks do nothing once the scroll view is gone.
    if (shouldPerformAnimation_) {
        killScroll();
        const Point offset = changedOffset_;
        const EdgeInsets insets = changedInsets_;
        View::animate(
            kSettleDuration,
            [weak, offset] {
                if (auto view = weak.lock()) view->setContentOffset(offset);
            },
            [weak, insets](bool) {
                if (auto view = weak.lock()) view->setContentInset(insets);
            });
    } else if ((headerCollapsed_ && y < header) || (!headerCollapsed_ && y > 0)) {
        killScroll();
        const Point rest{0, headerCollapsed_ ? header : 0};
        View::animate(kSettleDuration, [weak, rest] {
            if (auto view = weak.lock()) view->setContentOffset(rest);
        });
    }
    shouldPerformAnimation_ = false;
    scroll->setShowsVerticalScrollIndicator(true);
}

void LiveWebView::killScroll() {
    const auto& scroll = scrollView();
    const Point offset = scroll->contentOffset();
    // A one-point move and back leaves the page where it was.
    scroll->setContentOffset(Point{offset.x, offset.y - 1});
    scroll->setContentOffset(offset);
}

bool LiveWebView::tooShortToCollapse() {
    const auto& scroll = scrollView();
    // Example: a frame of 500, content of 560 and a header of 100 gives 500 >= 460, so the page is
    // too short.
    return scroll->frame().height() >= scroll->contentSize().height - headerHeight_;
}

}  // namespace kalvani
