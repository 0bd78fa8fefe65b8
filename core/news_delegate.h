#pragma once

#include <memory>

namespace kalvani {

class News;

// The delegate of a news item (list cells, tablet pages, the article page). Both messages are
// always delivered on the main thread; the item holds its delegate without owning it.
class NewsDelegate {
  public:
    virtual ~NewsDelegate() = default;

    // The item's text is available (or its fetch ended without one); a stored item sends it a
    // second time once its article's images were handled.
    virtual void newsDidLoadFullText(const std::shared_ptr<News>& news) = 0;
    // The item's preview picture file has appeared.
    virtual void newsDidGenerateImagePreview(const std::shared_ptr<News>& news) = 0;
};

}  // namespace kalvani
