#pragma once

#include "reader/article/article_view_controller.h"

namespace kalvani {

// The tablet's article page: the same page, except that a double tap neither hides the bars
// nor changes the layout.
class IpadArticleViewController : public ArticleViewController {
  public:
    using ArticleViewController::ArticleViewController;

    void showHidePanels() override {}
};

}  // namespace kalvani
