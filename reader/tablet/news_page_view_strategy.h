#pragma once

#include <memory>
#include <span>

#include "platform/graphics/geometry.h"
#include "reader/tablet/news_item_view.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace kalvani {

class NewsPageView;

// Where the items of a magazine page go and how their insides are laid out, for the portrait
// page (three columns and three rows of 250 x 275 point cells, 750 x 825) and the landscape
// page (four columns and two rows, 1000 x 550), and the thin separator lines between them.
// One subclass per page kind: four items, two kinds of five, and eight. A strategy is made for
// every update of its page, which owns it; layout and drawing follow the status bar's
// orientation at the moment they run.
class NewsPageViewStrategy {
  public:
    // One item's place on the page: its top-left corner and its cell shape.
    struct Placement {
        platform::graphics::Point origin;
        NewsItemShape shape;
    };
    // One separator line.
    struct Segment {
        platform::graphics::Point from;
        platform::graphics::Point to;
    };

    // The strategy of the page's item count: 8 -> NewsPageViewStrategy8, 5 -> either five-item
    // strategy with equal chance, 4 -> NewsPageViewStrategy4; any other count throws
    // platform::Exception("error", "wrong type").
    static std::unique_ptr<NewsPageViewStrategy> strategyWithView(
        const std::shared_ptr<NewsPageView>& view);

    explicit NewsPageViewStrategy(std::weak_ptr<NewsPageView> view);
    virtual ~NewsPageViewStrategy() = default;

    std::shared_ptr<NewsPageView> view() const { return view_.lock(); }

    // Places and lays out every shown item of the page, in slot order.
    void layoutSubviews();
    // Strokes the separators in light grey, 1 point wide, into the current graphics context.
    void drawRect();

    // Place one item by its slot index and lay out its inside; an index outside the strategy's
    // table leaves the item untouched. The base throws ("error", "abstract method").
    virtual void portraitLayoutItem(NewsItemView& item, int index);
    virtual void landscapeLayoutItem(NewsItemView& item, int index);
    // Add the separators to the context's current path. The base throws ("error",
    // "abstract method").
    virtual void portraitDrawRect(platform::graphics::GraphicsContext& context);
    virtual void landscapeDrawRect(platform::graphics::GraphicsContext& context);

    // Size the item to its shape and lay out its title, picture, author line and preview.
    void layoutItem11(NewsItemView& item);
    void layoutItem12(NewsItemView& item);
    void layoutItem21(NewsItemView& item);
    void layoutItem22(NewsItemView& item);

  protected:
    // One entry of a placement table: the item's origin, then the layout of its shape.
    void place(NewsItemView& item, int index, std::span<const Placement> table);
    // The lines of a separator table, added to the current path.
    static void addSegments(platform::graphics::GraphicsContext& context,
                            std::span<const Segment> segments);

  private:
    void layoutItem(NewsItemView& item, NewsItemShape shape);

    std::weak_ptr<NewsPageView> view_;
};

// A strategy whose places and separators come from tables, one of each per orientation: the
// form of the four page kinds below.
class NewsPageViewTableStrategy : public NewsPageViewStrategy {
  public:
    struct Tables {
        std::span<const Placement> portrait;
        std::span<const Placement> landscape;
        std::span<const Segment> portraitLines;
        std::span<const Segment> landscapeLines;
    };

    NewsPageViewTableStrategy(std::weak_ptr<NewsPageView> view, Tables tables);

    void portraitLayoutItem(NewsItemView& item, int index) override;
    void landscapeLayoutItem(NewsItemView& item, int index) override;
    void portraitDrawRect(platform::graphics::GraphicsContext& context) override;
    void landscapeDrawRect(platform::graphics::GraphicsContext& context) override;

  private:
    Tables tables_;
};

// Four items: a two-by-two cell and three smaller ones.
class NewsPageViewStrategy4 : public NewsPageViewTableStrategy {
  public:
    explicit NewsPageViewStrategy4(std::weak_ptr<NewsPageView> view);
};

// Five items, the first kind.
class NewsPageViewStrategy5 : public NewsPageViewTableStrategy {
  public:
    explicit NewsPageViewStrategy5(std::weak_ptr<NewsPageView> view);
};

// Five items, the second kind.
class NewsPageViewStrategy5_2 : public NewsPageViewTableStrategy {
  public:
    explicit NewsPageViewStrategy5_2(std::weak_ptr<NewsPageView> view);
};

// Eight items, mostly one-by-one cells.
class NewsPageViewStrategy8 : public NewsPageViewTableStrategy {
  public:
    explicit NewsPageViewStrategy8(std::weak_ptr<NewsPageView> view);
};

}  // namespace kalvani
