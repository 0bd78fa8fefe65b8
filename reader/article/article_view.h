#pragma once

#include <memory>
#include <string>

#include "platform/graphics/geometry.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/view.h"
#include "reader/article/article_web_view.h"
#include "reader/article/bottom_panel.h"

namespace kalvani {

class News;

// Told when the comments panel has come to the front or gone back behind the article.
class ArticleViewDelegate {
  public:
    virtual ~ArticleViewDelegate() = default;
    virtual void articleViewDidShowComments() = 0;
    virtual void articleViewDidHideComments() = 0;
};

// The root view of an article page: the article's web view, the button bar at the bottom, and
// the comments panel (the root view of the page's comments controller; its first subview is
// the comments table), which waits below the article and slides in when the reader drags the
// end of the article up past a threshold (100 points on a phone, 200 on a tablet), and slides
// out when the reader pulls the top of the comments down as far. Two markers sit at the seam
// between article and comments.
//
// The article page is loaded through the shared CustomURLCache: the view hands it the page's
// HTML and the thread's image folder, then loads the page address on the application host with
// a fresh random number. The reader's place is kept as a fraction of the page height, so that a
// page laid out again (rotation, font size, bars shown or hidden) opens at the same relative
// place.
//
// Laid out in code by frame. Main thread only.
class ArticleView : public platform::ui::View {
  public:
    // Over-scroll that reveals (and pull that hides) the comments, strictly beyond.
    static constexpr float kPhoneCommentsThreshold = 100;
    static constexpr float kTabletCommentsThreshold = 200;
    // How long the comments take to slide in or out.
    static constexpr double kCommentsAnimationDuration = 1.0;

    ArticleView() = default;

    // ---- parts (connected by the interface file) ----
    const std::shared_ptr<ArticleWebView>& webView() const { return webView_; }
    void setWebView(std::shared_ptr<ArticleWebView> webView) { webView_ = std::move(webView); }
    const std::shared_ptr<BottomPanel>& bottomPanel() const { return bottomPanel_; }
    void setBottomPanel(std::shared_ptr<BottomPanel> panel) { bottomPanel_ = std::move(panel); }
    const std::shared_ptr<platform::ui::ActivityIndicatorView>& activityIndicator() const {
        return activityIndicator_;
    }
    void setActivityIndicator(std::shared_ptr<platform::ui::ActivityIndicatorView> indicator) {
        activityIndicator_ = std::move(indicator);
    }
    std::shared_ptr<ArticleViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ArticleViewDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const platform::ui::ViewPtr& commentsView() const { return commentsView_; }
    const platform::ui::ViewPtr& articleMarker() const { return articleMarker_; }
    const platform::ui::ViewPtr& commentsMarker() const { return commentsMarker_; }

    // ---- state ----
    bool bottomPanelHidden() const { return bottomPanelHidden_; }
    // Yes while the article is in front (the start), no while the comments fill the view.
    bool commentsHidden() const { return commentsHidden_; }
    // Yes while the comments slide in or out: the scroll hooks move nothing then.
    bool fixScroll() const { return fixScroll_; }
    // The saved place: the page's content offset divided by its content height.
    float lastContentOffset() const { return lastContentOffset_; }
    // The web view's scroll tracking switch.
    bool disabledScrollingInteraction() const;
    void setDisabledScrollingInteraction(bool disabled);

    // ---- content ----
    void awakeFromNib() override;
    // Loads the item's article page (its error page when it has no HTML). `animated` changes
    // nothing.
    void updateWithNews(const News& news, bool animated);
    // The page finished loading: back to the saved place.
    void finishLoading();
    // The name of the error image for the idiom and the status-bar orientation now:
    // "error_<iphone|ipad>_<portrait|landscape>.png".
    static std::string errorImage();

    void showBottomPanel(bool show, bool animated);
    void setFavorite(bool favorite);
    // The top of the comments while they wait: the view's height less the bar's when it shows.
    float commentsTop() const;
    // Installs the comments panel's root view (nullptr: none) with the two markers.
    void setCommentsView(platform::ui::ViewPtr commentsView);
    // Whether the point (view coordinates) lies in the button bar.
    bool pointInBottomPanel(platform::graphics::Point point) const;

    // ---- scrolling ----
    // Takes the reader's place in the same article from the view of the page this one
    // replaces: its bar shown or hidden, its saved place, and the comments in front (at once)
    // when they were there.
    void takePlaceFrom(const ArticleView& other);
    void saveScrollPosition();
    void restoreScrollPosition();
    // The article scrolled: the comments rise with the finger, and come to the front past the
    // threshold.
    void updateCommentsPosition();
    // The comments table scrolled at or above its top: the end of the article comes down into
    // view, and goes back to the front past the threshold.
    void updateArticlePosition();
    void showComments();
    void hideComments();

    void layoutSubviews() override;
    std::string className() const override { return "ArticleView"; }

  private:
    float threshold() const;
    std::shared_ptr<platform::ui::ScrollView> webScrollView() const;
    // The comments table: the first subview of the comments view, when it scrolls.
    std::shared_ptr<platform::ui::ScrollView> commentsTable() const;
    // The 1.0 s slide of the comments in or out, and its end.
    void moveComments(bool show);
    void commentsDidMove(bool shown);

    std::shared_ptr<ArticleWebView> webView_;
    std::shared_ptr<BottomPanel> bottomPanel_;
    std::shared_ptr<platform::ui::ActivityIndicatorView> activityIndicator_;
    std::weak_ptr<ArticleViewDelegate> delegate_;
    platform::ui::ViewPtr commentsView_;
    platform::ui::ViewPtr articleMarker_;
    platform::ui::ViewPtr commentsMarker_;
    bool bottomPanelHidden_ = false;
    bool commentsHidden_ = true;
    bool fixScroll_ = false;
    float lastContentOffset_ = 0;
    // The web view's width when the place was last restored (-1: not yet): a width changed
    // since then means the offset no longer matches the text.
    float placedWidth_ = -1;
};

}  // namespace kalvani
