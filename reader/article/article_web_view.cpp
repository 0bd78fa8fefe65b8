/*
 * Passes each scroll of the article's web view to its article delegate after the base class has
 * handled it.
 */
#include "reader/article/article_web_view.h"

namespace kalvani {

void ArticleWebView::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
    WebView::scrollViewDidScroll(scrollView);
    if (disabledScrollingInteraction()) return;
    if (auto delegate = articleDelegate()) delegate->articleWebViewDidScroll();
}

}  // namespace kalvani
