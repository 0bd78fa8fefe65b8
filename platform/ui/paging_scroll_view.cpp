/*
 * Shows horizontally paged content through an inner ScrollView, whose events InnerScrollView
 * forwards back to the paging view. A map of visible page views covers the centre page and its
 * neighbours. Scroll events drive updateVisiblePages, which derives the centre from the content
 * offset, recycles pages leaving that window into a pool keyed by reuse identifier, and asks the
 * data source for missing ones. adjusting_ marks offset changes the paging view makes itself, so
 * they do not trigger page updates. fitContentToBounds refits the content whenever the page size
 * changes.
 */
#include "platform/ui/paging_scroll_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::ui {

// The inner scroll view: passes its events on to the paging view that owns it.
class PagingScrollView::InnerScrollView : public ScrollView {
  public:
    // A raw pointer back to the owner; the owner's destructor clears it through detach.
    explicit InnerScrollView(PagingScrollView* owner) : owner_(owner) {}

    void detach() { owner_ = nullptr; }

    std::string className() const override { return "UIScrollView"; }

  protected:
    // The owner updates its pages unless adjusting_ is set, then tells its delegate.
    void didScroll() override {
        ScrollView::didScroll();
        if (auto owner = lockOwner()) owner->scrollViewDidScroll();
    }
    void willBeginDragging() override {
        ScrollView::willBeginDragging();
        if (auto owner = lockOwner())
            if (auto delegate = owner->delegate()) delegate->scrollViewWillBeginDragging(*this);
    }
    void didEndDragging(bool willDecelerate) override {
        ScrollView::didEndDragging(willDecelerate);
        auto owner = lockOwner();
        if (!owner) return;
        // A drag released at rest (nothing to decelerate) has come to rest as a deceleration
        // would have.
        if (!willDecelerate) {
            owner->updateVisiblePages();
            owner->resetSurroundingPages();
        }
        if (auto delegate = owner->delegate())
            delegate->scrollViewDidEndDragging(*this, willDecelerate);
    }
    void willBeginDecelerating() override {
        ScrollView::willBeginDecelerating();
        if (auto owner = lockOwner())
            if (auto delegate = owner->delegate()) delegate->scrollViewWillBeginDecelerating(*this);
    }
    void didEndDecelerating() override {
        ScrollView::didEndDecelerating();
        if (auto owner = lockOwner()) owner->scrollViewDidEndDecelerating();
    }
    void didEndScrollingAnimation() override {
        ScrollView::didEndScrollingAnimation();
        if (auto owner = lockOwner())
            if (auto delegate = owner->delegate())
                delegate->scrollViewDidEndScrollingAnimation(*this);
    }

  private:
    // The owner, kept alive for the duration of a call (nullptr once it is gone).
    std::shared_ptr<PagingScrollView> lockOwner() const {
        if (!owner_) return nullptr;
        // Shared ownership holds the owner alive for the call; the result is empty when no
        // shared_ptr owns it.
        return std::static_pointer_cast<PagingScrollView>(owner_->weak_from_this().lock());
    }

    PagingScrollView* owner_;
};

PagingScrollView::PagingScrollView() : PagingScrollView(Rect()) {}

PagingScrollView::PagingScrollView(const Rect& frame) : View(frame) {
    auto inner = std::make_shared<InnerScrollView>(this);
    inner->setPagingEnabled(true);
    inner->setShowsHorizontalScrollIndicator(false);
    inner->setShowsVerticalScrollIndicator(false);
    inner->setScrollsToTop(false);
    // The inner view sits at the origin with the paging view's size, so its bounds match the
    // paging view's.
    inner->setFrame(Rect(Point{}, frame.size));
    scrollView_ = std::move(inner);
}

PagingScrollView::~PagingScrollView() {
    // A surviving inner scroll view then stops forwarding events to a destroyed owner.
    static_cast<InnerScrollView&>(*scrollView_).detach();
}

const ScrollViewPtr& PagingScrollView::scrollView() {
    ensureScrollView();
    return scrollView_;
}

void PagingScrollView::ensureScrollView() {
    // Once added, later calls return at once.
    if (scrollView_->superview()) return;
    // The view cannot take subviews while it is being made; the scroll view joins on first use.
    if (weak_from_this().expired()) return;
    // Index 0 keeps it behind any other subviews of the paging view.
    insertSubview(scrollView_, 0);
}

Size PagingScrollView::pageSize() const {
    return bounds().size;
}

Rect PagingScrollView::frameForPage(int pageIndex) const {
    const Size size = pageSize();
    // For example, page 2 with 320-wide bounds gets (640, 0, 320, height).
    return Rect(static_cast<float>(pageIndex) * size.width, 0, size.width, size.height);
}

void PagingScrollView::setOffsetQuietly(Point offset) {
    if (scrollView_->contentOffset() == offset) return;
    // The previous flag is restored rather than cleared, so a nested call keeps an outer caller's
    // flag.
    const bool wasAdjusting = adjusting_;
    adjusting_ = true;
    scrollView_->setContentOffset(offset, false);
    adjusting_ = wasAdjusting;
}

void PagingScrollView::fitContentToBounds() {
    ensureScrollView();
    const Size size = pageSize();
    // Recorded so setFrame, setBounds and layoutSubviews refit only when the size really changes.
    fittedSize_ = size;
    const bool wasAdjusting = adjusting_;
    adjusting_ = true;
    scrollView_->setFrame(Rect(bounds().origin, size));
    scrollView_->setContentSize(Size{static_cast<float>(numberOfPages_) * size.width, size.height});
    // For example, 5 pages, 320 wide and centre 2 give content 1600 wide and offset 640. At 480
    // wide they give 2400 and 960, keeping the centre in view.
    setOffsetQuietly(Point{static_cast<float>(centerPageIndex_) * size.width, 0});
    for (const auto& [index, page] : visible_) page->setFrame(frameForPage(index));
    adjusting_ = wasAdjusting;
}

int PagingScrollView::pageIndexForOffset() const {
    const float width = pageSize().width;
    // A zero width or no pages keeps the current centre and avoids a division by zero.
    if (!(width > 0) || numberOfPages_ <= 0) return centerPageIndex_;
    const float position = scrollView_->contentOffset().x / width;
    // Rounds to the nearest page: offset 500 at width 320 gives floor(2.06) = 2. Clamping holds an
    // overscroll past either end on the first or last page.
    const int index = static_cast<int>(std::floor(position + 0.5f));
    return std::clamp(index, 0, numberOfPages_ - 1);
}

void PagingScrollView::reloadData() {
    ensureScrollView();
    std::vector<ViewPtr> old;
    // Every page is recycled before the count is read again, so the data source can dequeue them.
    for (const auto& [index, page] : visible_) old.push_back(page);
    visible_.clear();
    for (const auto& page : old) recyclePage(page);

    auto source = dataSource();
    numberOfPages_ = source ? std::max(0, source->numberOfPagesInPagingScrollView(*this)) : 0;
    // For example, centre 7 with a new count of 3 becomes 2; a count of 0 gives 0.
    centerPageIndex_ = std::clamp(centerPageIndex_, 0, std::max(0, numberOfPages_ - 1));
    fitContentToBounds();
    // Reported once below, whether the centre moved or not.
    reportedCentre_ = centerPageIndex_;
    const bool wasAdjusting = adjusting_;
    // Setting reportedCentre_ before and after the update keeps updateVisiblePages from reporting,
    // so only the report below fires.
    adjusting_ = true;
    updateVisiblePages();
    adjusting_ = wasAdjusting;
    reportedCentre_ = centerPageIndex_;
    if (auto delegate = this->delegate()) delegate->pagingScrollViewDidChangePages(*this);
}

void PagingScrollView::moveToPageAtIndex(int pageIndex, bool animated) {
    ensureScrollView();
    // With no pages nothing moves. An index of 10 with 4 pages clamps to 3.
    if (numberOfPages_ <= 0) return;
    centerPageIndex_ = std::clamp(pageIndex, 0, numberOfPages_ - 1);
    const float width = pageSize().width;
    const Point target{static_cast<float>(centerPageIndex_) * width, 0};
    const bool wasAdjusting = adjusting_;
    // adjusting_ hides this scroll from scrollViewDidScroll; the update and reset then run
    // explicitly below.
    adjusting_ = true;
    if (scrollView_->contentOffset() != target) scrollView_->setContentOffset(target, animated);
    adjusting_ = wasAdjusting;
    updateVisiblePages();
    resetSurroundingPages();
}

ViewPtr PagingScrollView::dequeueReusablePageWithIdentifier(const std::string& identifier) {
    auto found = pool_.find(identifier);
    // The most recently pooled page comes out first.
    if (found == pool_.end() || found->second.empty()) return nullptr;
    ViewPtr page = std::move(found->second.back());
    found->second.pop_back();
    return page;
}

std::vector<ViewPtr> PagingScrollView::visiblePages() const {
    std::vector<ViewPtr> pages;
    pages.reserve(visible_.size());
    // std::map iteration gives ascending page order.
    for (const auto& [index, page] : visible_) pages.push_back(page);
    return pages;
}

ViewPtr PagingScrollView::pageViewAtIndex(int pageIndex) const {
    auto found = visible_.find(pageIndex);
    return found == visible_.end() ? nullptr : found->second;
}

PagingScrollView::PageRange PagingScrollView::visiblePageRange() const {
    if (numberOfPages_ <= 0) return {};
    // For example, 5 pages with centre 0 give [0,1], centre 4 gives [3,4], one page gives [0,0],
    // and no pages give the empty default.
    return {std::max(0, centerPageIndex_ - 1), std::min(numberOfPages_ - 1, centerPageIndex_ + 1)};
}

void PagingScrollView::updateVisiblePages() {
    ensureScrollView();
    centerPageIndex_ = pageIndexForOffset();
    const PageRange range = visiblePageRange();

    std::vector<ViewPtr> leaving;
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (range.contains(it->first)) {
            ++it;
        } else {
            leaving.push_back(it->second);
            it = visible_.erase(it);
        }
    }
    // Pages are recycled after the map walk, so their callbacks see visible_ already updated.
    for (const auto& page : leaving) recyclePage(page);

    for (int index = range.first; index <= range.last; ++index) {
        // Only missing indices are requested; pages already shown are kept.
        if (!visible_.count(index)) displayPageAtIndex(index);
    }

    if (centerPageIndex_ != reportedCentre_) {
        reportedCentre_ = centerPageIndex_;
        if (auto delegate = this->delegate()) delegate->pagingScrollViewDidChangePages(*this);
    }
}

void PagingScrollView::resetSurroundingPages() {
    for (const auto& [index, page] : visible_) {
        if (index == centerPageIndex_) continue;
        if (auto* role = pageRole(page)) role->resetPage();
    }
}

void PagingScrollView::displayPageAtIndex(int pageIndex) {
    auto source = dataSource();
    // With no data source no page is shown.
    if (!source) return;
    ViewPtr page = source->pagingScrollViewPageViewForIndex(*this, pageIndex);
    // A null view, or one without the page role, is dropped and never added.
    if (!pageRole(page)) return;
    preparePageForDisplay(page, pageIndex);
    scrollView_->addSubview(page);
    addVisiblePage(page);
}

void PagingScrollView::preparePageForDisplay(const ViewPtr& page, int pageIndex) {
    auto* role = pageRole(page);
    if (!role) return;
    role->setPageIndex(pageIndex);
    page->setFrame(frameForPage(pageIndex));
}

void PagingScrollView::addVisiblePage(const ViewPtr& page) {
    auto* role = pageRole(page);
    if (!role) return;
    // A data source that hands out one view for two indices: it lives at the later one only.
    for (auto it = visible_.begin(); it != visible_.end(); ++it) {
        if (it->second == page) {
            visible_.erase(it);
            break;
        }
    }
    auto [slot, inserted] = visible_.try_emplace(role->pageIndex(), page);
    // A different page already at that index is displaced and recycled.
    if (!inserted && slot->second != page) {
        ViewPtr replaced = std::exchange(slot->second, page);
        recyclePage(replaced);
    }
}

void PagingScrollView::recyclePage(const ViewPtr& page) {
    if (!page) return;
    // Only pages inside the inner scroll view are removed from their superview.
    if (page->superview() == scrollView_) page->removeFromSuperview();
    auto* role = pageRole(page);
    if (!role) return;
    const std::string identifier = role->reuseIdentifier();
    if (!identifier.empty()) {
        // The pool never needs more pages of a kind than one range of visible pages.
        const PageRange range = visiblePageRange();
        const std::size_t limit =
            static_cast<std::size_t>(std::max(1, range.last - range.first + 1));
        auto& pool = pool_[identifier];
        // For example, the limit is 3 mid-list, 2 at an end, and at least 1. A page already pooled
        // is not added twice; a page over the limit is dropped from the pool but still gets
        // pageDidDisappear.
        if (pool.size() < limit && std::find(pool.begin(), pool.end(), page) == pool.end())
            pool.push_back(page);
    }
    role->pageDidDisappear();
}

void PagingScrollView::scrollViewDidScroll() {
    // The delegate is told even while adjusting_ is set.
    if (!adjusting_) updateVisiblePages();
    notifyDidScroll();
}

void PagingScrollView::scrollViewDidEndDecelerating() {
    updateVisiblePages();
    resetSurroundingPages();
    if (auto delegate = this->delegate()) delegate->scrollViewDidEndDecelerating(*scrollView_);
}

void PagingScrollView::notifyDidScroll() {
    auto delegate = this->delegate();
    if (!delegate) return;
    delegate->pagingScrollViewDidScroll(*this);
    delegate->scrollViewDidScroll(*scrollView_);
}

PagingScrollViewPage* PagingScrollView::pageRole(const ViewPtr& view) {
    return dynamic_cast<PagingScrollViewPage*>(view.get());
}

void PagingScrollView::setFrame(const Rect& frame) {
    // Each of the three size entry points refits only when the page size differs from fittedSize_.
    View::setFrame(frame);
    ensureScrollView();
    if (pageSize() != fittedSize_) fitContentToBounds();
}

void PagingScrollView::setBounds(const Rect& bounds) {
    View::setBounds(bounds);
    ensureScrollView();
    if (pageSize() != fittedSize_) fitContentToBounds();
}

void PagingScrollView::layoutSubviews() {
    View::layoutSubviews();
    ensureScrollView();
    if (pageSize() != fittedSize_) fitContentToBounds();
}

void PagingScrollView::didMoveToSuperview() {
    View::didMoveToSuperview();
    // Once it has a superview the paging view is normally shared-owned, so the inner scroll view
    // can be inserted.
    ensureScrollView();
}

std::string PagingScrollView::description() const {
    // For example: "pages = 5; centre = 2".
    return describe("pages = " + std::to_string(numberOfPages_) +
                    "; centre = " + std::to_string(centerPageIndex_));
}

}  // namespace platform::ui
