#include "reader/tablet/custom_paging_scroll_view.h"

#include <algorithm>

namespace kalvani {

namespace {

// Pages kept alive on each side of the current one.
constexpr int kPagesAround = 2;

}  // namespace

CustomPagingScrollView::PageRange CustomPagingScrollView::visiblePageRange() const {
    const int count = numberOfPages();
    if (count <= 0) return {};
    const int centre = centerPageIndex();
    return {std::max(0, std::min(centre - kPagesAround, count - 1)),
            std::max(0, std::min(centre + kPagesAround, count - 1))};
}

void CustomPagingScrollView::displayPageAtIndex(int pageIndex) {
    PagingScrollView::displayPageAtIndex(pageIndex);
    if (pageIndex != centerPageIndex()) return;
    if (auto page = pageViewAtIndex(pageIndex)) {
        page->setAlpha(0);
        View::animate(kFadeInDuration, [page] { page->setAlpha(1); });
    }
}

void CustomPagingScrollView::scrollViewDidScroll() {
    // Pages are built when the move comes to rest (scrollViewDidEndDecelerating).
    notifyDidScroll();
}

}  // namespace kalvani
