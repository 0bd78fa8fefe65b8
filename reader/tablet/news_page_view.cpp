/*
 * Runs one magazine page. awakeFromNib makes the hidden item views. updateWithNews fills the first
 * slots from a list, picks a new layout strategy and lays out at once, and layoutSubviews and
 * drawRect hand placement and separators to that strategy. The page shifts its bounds origin so
 * the grid of the orientation sits centred. It is the delegate of news items still waiting for
 * their preview picture, and clearDelegates removes that role before the list changes and on
 * destruction.
 */
#include "reader/tablet/news_page_view.h"

#include <cmath>

#include "core/news.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::graphics::Rect;
using platform::graphics::Size;

constexpr Size kPortraitGrid{750, 825};
constexpr Size kLandscapeGrid{1000, 550};

}  // namespace

NewsPageView::~NewsPageView() {
    // No news item keeps this page as its delegate once the page is gone.
    clearDelegates();
}

void NewsPageView::awakeFromNib() {
    View::awakeFromNib();
    // A second call keeps the eight items already made instead of adding eight more.
    if (!items_.empty()) return;
    // shared_from_this needs the page to be held by a shared_ptr by this point.
    std::weak_ptr<NewsItemViewDelegate> self =
        std::static_pointer_cast<NewsPageView>(shared_from_this());
    for (int slot = 0; slot < kItemCount; ++slot) {
        auto item = NewsItemView::create();
        item->setDelegate(self);
        item->setHidden(true);
        addSubview(item);
        items_.push_back(std::move(item));
    }
}

Size NewsPageView::gridSize(bool landscape) {
    return landscape ? kLandscapeGrid : kPortraitGrid;
}

void NewsPageView::updateWithNews(std::vector<std::shared_ptr<News>> news) {
    // Must run while news_ still holds the old list, or the old items would keep reporting here.
    clearDelegates();
    news_ = std::move(news);
    auto self = std::static_pointer_cast<NewsPageView>(shared_from_this());
    // Chosen after news_ is set, because the strategy is picked by its size; a wrong count throws
    // here, before any item changes.
    strategy_ = NewsPageViewStrategy::strategyWithView(self);
    for (std::size_t slot = 0; slot < items_.size(); ++slot) {
        auto& item = *items_[slot];
        // Hidden slots are skipped by the strategy's layout and keep their last frames.
        if (slot >= news_.size()) {
            item.setHidden(true);
            continue;
        }
        const auto& entry = news_[slot];
        if (entry) {
            if (entry->previewImageLoaded()) {
                // A picture that is already loaded needs no callback, so that item reports
                // nowhere.
                entry->setDelegate(std::weak_ptr<NewsDelegate>());
            } else {
                entry->setDelegate(std::weak_ptr<NewsDelegate>(self));
            }
        }
        item.updateWithNews(entry);
        item.setHidden(false);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void NewsPageView::clearDelegates() {
    for (const auto& entry : news_) {
        if (entry) entry->setDelegate(std::weak_ptr<NewsDelegate>());
    }
}

void NewsPageView::layoutSubviews() {
    View::layoutSubviews();
    centreGrid();
    if (strategy_) strategy_->layoutSubviews();
    setNeedsDisplay();
}

void NewsPageView::drawRect(const Rect& rect) {
    View::drawRect(rect);
    if (strategy_) strategy_->drawRect();
}

void NewsPageView::centreGrid() {
    const Size grid = gridSize(utils::landscape());
    const Size page = bounds().size;
    // Example: a 768 x 1004 portrait page gives x = -floor(18 / 2) = -9 and y = -floor(179 / 2) =
    // -89, so grid point (0, 0) shows at (9, 89).
    const float x = -std::floor((page.width - grid.width) / 2);
    const float y = -std::floor((page.height - grid.height) / 2);
    if (bounds().origin.x != x || bounds().origin.y != y)
        setBounds(Rect(x, y, page.width, page.height));
}

void NewsPageView::newsItemViewDidTapAtNews(const std::shared_ptr<News>& news) {
    if (auto delegate = delegate_.lock()) delegate->newsItemViewDidTapAtNews(news);
}

void NewsPageView::newsDidGenerateImagePreview(const std::shared_ptr<News>&) {
    // Rebuilds from the same list, so a new strategy is chosen too; a five-item page may come back
    // as the other kind.
    auto current = news_;
    updateWithNews(std::move(current));
}

}  // namespace kalvani
