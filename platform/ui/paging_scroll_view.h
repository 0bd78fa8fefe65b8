#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"

namespace platform::ui {

class PagingScrollView;

// The role of a page view of a paging scroll view. A page is a View that also plays this role
// (class NewsPage : public View, public PagingScrollViewPage); a view that does not is never
// shown as a page.
class PagingScrollViewPage {
  public:
    virtual ~PagingScrollViewPage() = default;

    // The index the page shows (set by the paging view before it shows the page).
    int pageIndex() const { return pageIndex_; }
    void setPageIndex(int index) { pageIndex_ = index; }

    // The pool in which the page waits to be reused; an empty identifier is never reused.
    virtual std::string reuseIdentifier() const = 0;
    // The page left the visible pages; it is in the recycling pool now.
    virtual void pageDidDisappear() {}
    // Back to its resting state (a photo page zooms out): sent to the visible pages beside the
    // current one when a move comes to rest.
    virtual void resetPage() {}

  private:
    int pageIndex_ = -1;
};

class PagingScrollViewDataSource {
  public:
    virtual ~PagingScrollViewDataSource() = default;
    // Negative counts count as 0.
    virtual int numberOfPagesInPagingScrollView(PagingScrollView& pagingScrollView) = 0;
    // A page view for the index: a recycled one (dequeueReusablePageWithIdentifier) or a new one.
    virtual ViewPtr pagingScrollViewPageViewForIndex(PagingScrollView& pagingScrollView,
                                                     int pageIndex) = 0;
};

// The delegate hears the inner scroll view's events (the ScrollViewDelegate calls, with the inner
// scroll view) and the paging view's own. All optional.
class PagingScrollViewDelegate : public ScrollViewDelegate {
  public:
    // After every scroll of the inner scroll view, with the paging view.
    virtual void pagingScrollViewDidScroll(PagingScrollView&) {}
    // The centre page changed, or the pages were reloaded.
    virtual void pagingScrollViewDidChangePages(PagingScrollView&) {}
};

// A horizontally paged scroll view that keeps only a few page views alive: the centre page and
// its neighbours. Pages that leave that range go to a pool by reuse identifier, from which the
// data source takes them again (dequeueReusablePageWithIdentifier).
//
// Layout: the inner scroll view (pagingEnabled, no indicators) fills the paging view; page i
// takes the rectangle (i x width, 0, width, height) of the content, and the content is
// (count x width) x height. A size change (a rotation) keeps the centre page in view.
//
// The steps, each a virtual member a subclass may reuse or replace:
//   - visiblePageRange(): the indices that have page views (the centre one and one on each side,
//     within the pages);
//   - updateVisiblePages(): works out the centre page from the content offset, recycles the
//     pages outside visiblePageRange() and shows the missing ones (displayPageAtIndex);
//     reports pagingScrollViewDidChangePages when the centre page changed;
//   - displayPageAtIndex(i): asks the data source for the page, prepares it
//     (preparePageForDisplay), adds it to the inner scroll view and records it as visible;
//   - resetSurroundingPages(): resetPage() on the visible pages other than the centre one;
//   - scrollViewDidScroll(): updateVisiblePages, then tells the delegate;
//     scrollViewDidEndDecelerating(): updateVisiblePages and resetSurroundingPages, then tells
//     the delegate.
//
// Ownership: the data source and the delegate are weak. Main thread only.
class PagingScrollView : public View {
  public:
    struct PageRange {
        int first = 0;
        int last = -1;  // included; last < first is empty
        bool empty() const { return last < first; }
        bool contains(int index) const { return index >= first && index <= last; }
    };

    PagingScrollView();
    explicit PagingScrollView(const Rect& frame);
    ~PagingScrollView() override;

    std::shared_ptr<PagingScrollViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<PagingScrollViewDataSource> dataSource) {
        dataSource_ = std::move(dataSource);
    }
    std::shared_ptr<PagingScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PagingScrollViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The inner scroll view (the paging view's first subview).
    const ScrollViewPtr& scrollView();

    // Recycles every page, reads the page count again, keeps the centre page within the new
    // count, and shows the pages (pagingScrollViewDidChangePages follows).
    void reloadData();
    // The page count read at the last reload.
    int numberOfPages() const { return numberOfPages_; }
    // The current page (0 when there are no pages).
    int centerPageIndex() const { return centerPageIndex_; }
    // Scrolls to the page (clamped to the pages) and updates the pages at once, whatever the
    // animation flag (the offset takes its end value at once, as animations do).
    void moveToPageAtIndex(int pageIndex, bool animated);

    // A page waiting in the pool under `identifier`, taken out of it; nullptr when none.
    ViewPtr dequeueReusablePageWithIdentifier(const std::string& identifier);
    // The page views alive now, in page order.
    std::vector<ViewPtr> visiblePages() const;
    // The visible page of the index, or nullptr.
    ViewPtr pageViewAtIndex(int pageIndex) const;

    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;

    std::string className() const override { return "PagingScrollView"; }
    // Adds "pages = N; centre = C".
    std::string description() const override;

  protected:
    // The steps of the class comment.
    virtual PageRange visiblePageRange() const;
    virtual void updateVisiblePages();
    virtual void resetSurroundingPages();
    virtual void displayPageAtIndex(int pageIndex);
    // Gives the page its index and its frame in the content (frameForPage).
    virtual void preparePageForDisplay(const ViewPtr& page, int pageIndex);
    Rect frameForPage(int pageIndex) const;
    // Records a page shown by displayPageAtIndex among the visible pages.
    void addVisiblePage(const ViewPtr& page);
    // Takes a visible page out (from the inner scroll view) into the pool; pageDidDisappear.
    virtual void recyclePage(const ViewPtr& page);

    // The inner scroll view's events; the defaults are described in the class comment.
    virtual void scrollViewDidScroll();
    virtual void scrollViewDidEndDecelerating();
    // Tells the delegate pagingScrollViewDidScroll and scrollViewDidScroll.
    void notifyDidScroll();

    // The role of a page view (nullptr when it does not play it).
    static PagingScrollViewPage* pageRole(const ViewPtr& view);

  private:
    class InnerScrollView;
    friend class InnerScrollView;

    void ensureScrollView();
    // Sizes the inner scroll view and its content for the bounds, with the centre page in view.
    void fitContentToBounds();
    Size pageSize() const;
    void setOffsetQuietly(Point offset);
    int pageIndexForOffset() const;

    ScrollViewPtr scrollView_;
    std::weak_ptr<PagingScrollViewDataSource> dataSource_;
    std::weak_ptr<PagingScrollViewDelegate> delegate_;
    int numberOfPages_ = 0;
    int centerPageIndex_ = 0;
    // The centre page the delegate last heard of.
    int reportedCentre_ = 0;
    // Visible pages by index.
    std::map<int, ViewPtr> visible_;
    std::map<std::string, std::vector<ViewPtr>> pool_;
    // While the paging view moves the offset itself, the inner scroll view's events are not
    // taken as the user's.
    bool adjusting_ = false;
    Size fittedSize_;
};

using PagingScrollViewPtr = std::shared_ptr<PagingScrollView>;

}  // namespace platform::ui
