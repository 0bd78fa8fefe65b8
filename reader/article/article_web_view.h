#pragma once

#include <memory>
#include <string>

#include "platform/ui/web_view.h"

namespace kalvani {

// Told whenever the article scrolls (unless the web view's scroll tracking is off).
class ArticleWebViewDelegate {
  public:
    virtual ~ArticleWebViewDelegate() = default;
    virtual void articleWebViewDidScroll() = 0;
};

// The article's web view. As the delegate of its own scroll view it passes every scroll on to
// its article delegate, except while scroll tracking is off: while the flag is set, or while a
// page loads (a page being replaced has no position worth keeping).
class ArticleWebView : public platform::ui::WebView {
  public:
    ArticleWebView() = default;
    explicit ArticleWebView(const platform::graphics::Rect& frame) : WebView(frame) {}

    std::shared_ptr<ArticleWebViewDelegate> articleDelegate() const {
        return articleDelegate_.lock();
    }
    void setArticleDelegate(std::weak_ptr<ArticleWebViewDelegate> delegate) {
        articleDelegate_ = std::move(delegate);
    }

    // Yes while set, and while the web view loads.
    bool disabledScrollingInteraction() const { return disabled_ || isLoading(); }
    void setDisabledScrollingInteraction(bool disabled) { disabled_ = disabled; }

    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    std::string className() const override { return "ArticleWebView"; }

  private:
    std::weak_ptr<ArticleWebViewDelegate> articleDelegate_;
    bool disabled_ = false;
};

}  // namespace kalvani
