#pragma once

#include "platform/ui/paging_scroll_view.h"

namespace kalvani {

// The tablet magazine's paging view: it keeps the current page and two on each side alive,
// builds and recycles pages only once a swipe has come to rest (never while it moves), and
// fades the current page in when it is built.
class CustomPagingScrollView : public platform::ui::PagingScrollView {
  public:
    // How long a newly built current page takes to fade in.
    static constexpr double kFadeInDuration = 1.0;

    using PagingScrollView::PagingScrollView;

    std::string className() const override { return "CustomPagingScrollView"; }

  protected:
    PageRange visiblePageRange() const override;
    void displayPageAtIndex(int pageIndex) override;
    void scrollViewDidScroll() override;
};

}  // namespace kalvani
