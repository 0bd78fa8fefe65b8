#pragma once

#include "platform/graphics/geometry.h"
#include "platform/ui/web_view.h"

namespace kalvani {

// The Live page's web view. The page's header (everything above its first separator,
// headerHeight points high) collapses once the reader scrolls into the messages: at the end
// of a drag past half the header the page settles exactly at the header's bottom and a
// negative top inset holds the header away; pulling more than half of it back into view
// expands it again. A page too short to scroll past its header never collapses. The state and
// the inset stay through page reloads and start afresh with the view.
class LiveWebView : public platform::ui::WebView {
  public:
    using WebView::WebView;

    int headerHeight() const { return headerHeight_; }
    void setHeaderHeight(int height) { headerHeight_ = height; }
    // The header as measured on a page just loaded. A collapsed page keeps its state, with its
    // inset following the header's new height (a page laid out at another width wraps its
    // header into more or fewer lines): the header stays away and the first message shows
    // whole, a page resting at the old header's bottom rests at the new one's.
    void headerMeasured(int height);
    bool headerCollapsed() const { return headerCollapsed_; }
    bool shouldPerformAnimation() const { return shouldPerformAnimation_; }
    platform::graphics::Point changedOffset() const { return changedOffset_; }
    platform::graphics::EdgeInsets changedInsets() const { return changedInsets_; }

    // Moves the page to the state decided at the end of the drag, or snaps it back to the rest
    // position of its state (the top when expanded, the header's bottom when collapsed).
    void performAnimation();
    // Stops a running deceleration.
    void killScroll();

    // The scroll view's events.
    void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView,
                                  bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(platform::ui::ScrollView& scrollView) override;

    std::string className() const override { return "LiveWebView"; }

  private:
    // The page is not longer than the visible height plus the header: nothing to collapse.
    bool tooShortToCollapse();

    int headerHeight_ = 0;
    bool headerCollapsed_ = false;
    bool shouldPerformAnimation_ = false;
    platform::graphics::Point changedOffset_;
    platform::graphics::EdgeInsets changedInsets_;
};

}  // namespace kalvani
