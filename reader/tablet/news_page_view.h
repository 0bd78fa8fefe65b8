#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/news_delegate.h"
#include "platform/ui/paging_scroll_view.h"
#include "platform/ui/view.h"
#include "reader/tablet/news_item_view.h"
#include "reader/tablet/news_page_view_strategy.h"

namespace kalvani {

// One page of the tablet's magazine: eight item views, of which the first 4, 5 or 8 show the
// page's news items, placed by a layout strategy chosen by their number (chosen again on every
// update), with separator lines between them. The grid of the orientation (750 x 825 in
// portrait, 1000 x 550 in landscape) stands in the middle of the page, whatever the page's
// size. Loaded from the interface file "NewsPageView" and recycled by the pager under that
// name. While an item's preview picture is still on its way, the page is that item's delegate
// and lays itself out again when the picture arrives. Main thread only.
class NewsPageView : public platform::ui::View,
                     public platform::ui::PagingScrollViewPage,
                     public NewsItemViewDelegate,
                     public NewsDelegate {
  public:
    static constexpr int kItemCount = 8;

    using View::View;
    ~NewsPageView() override;

    // Makes the eight items, each with this page as delegate, in slot order.
    void awakeFromNib() override;

    // Shows a list of 4, 5 or 8 items (any other count throws platform::Exception("error",
    // "wrong type")): the previous items stop reporting here, a new strategy is chosen, the
    // items without their preview picture report here, and the page is laid out at once.
    void updateWithNews(std::vector<std::shared_ptr<News>> news);
    // Every item of the page stops reporting to it.
    void clearDelegates();

    const std::vector<std::shared_ptr<NewsItemView>>& items() const { return items_; }
    const std::vector<std::shared_ptr<News>>& news() const { return news_; }
    NewsPageViewStrategy* strategy() const { return strategy_.get(); }

    std::shared_ptr<NewsItemViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(std::weak_ptr<NewsItemViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    // The grid of the page in an orientation.
    static platform::graphics::Size gridSize(bool landscape);

    void layoutSubviews() override;
    void drawRect(const platform::graphics::Rect& rect) override;

    // The page role.
    std::string reuseIdentifier() const override { return "NewsPageView"; }
    void pageDidDisappear() override {}

    void newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) override;
    void newsDidLoadFullText(const std::shared_ptr<News>&) override {}
    void newsDidGenerateImagePreview(const std::shared_ptr<News>& news) override;

    std::string className() const override { return "NewsPageView"; }

  private:
    // Puts the grid of the current orientation in the middle of the page.
    void centreGrid();

    std::vector<std::shared_ptr<NewsItemView>> items_;
    std::vector<std::shared_ptr<News>> news_;
    std::unique_ptr<NewsPageViewStrategy> strategy_;
    std::weak_ptr<NewsItemViewDelegate> delegate_;
};

}  // namespace kalvani
