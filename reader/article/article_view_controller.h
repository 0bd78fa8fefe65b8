#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/news_delegate.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/web_view.h"
#include "reader/article/article_view.h"
#include "reader/article/article_web_view.h"
#include "reader/article/video_playing_resolver.h"
#include "reader/chrome/custom_view_controller.h"
#include "reader/font_panel/change_font_view.h"
#include "reader/ports/community_screens.h"
#include "reader/slider/slider_protocols.h"

namespace kalvani {

class ComposerRelay;
class News;

// One article page: it asks its news item for the full text and has the article view render
// it, decides what every link tapped in the article does, keeps the favourite state and the
// font size, opens the comment composer, the sharing popup, the font panel and the image
// gallery, and hosts the comments panel. It is a page of the article slider and, for a single
// article opened from a link or a push, also the slider's data source (one page, nothing more
// to load).
//
// openUrl() is the one router of tapped links, for the article page, the comment cells and the
// Live page: thread links (the site's "/forum/showthread.php?t=", the application host's
// "showthread?t=", "tt://threadTableView/" and "showthread?t=") open that thread in a new
// single-article slider; an absolute http or https address, or a mail address (the scheme in
// any case), asks "Открыть в Safari?" before the system opens it; any other link (a script,
// a local file, data, a relative path) does nothing but leave one "ignored link" line on
// standard error.
//
// Made by fromNib() (the tablet subclass on a tablet) and given its item once by
// updateWithNews(). What the page opens goes with it: the sharing popup and the font panel close
// when the page disappears; a page that a reload of the slider builds in its place takes over
// the composer's report, and, for the same article, the reader's place, the bars a double tap
// hid and the comments in front, in view where they were. Main thread only.
class ArticleViewController : public CustomViewController,
                              public SliderItemViewController,
                              public SliderWithLoadingViewControllerDataSource,
                              public NewsDelegate,
                              public platform::ui::WebViewDelegate,
                              public ArticleWebViewDelegate,
                              public ArticleViewDelegate,
                              public CommentsViewControllerDelegate,
                              public CommentViewControllerDelegate,
                              public ChangeFontViewDelegate,
                              public VideoPlayingResolverDelegate,
                              public platform::ui::GestureRecognizerDelegate {
  public:
    static constexpr const char* kInterfaceFile = "ArticleViewController";
    static constexpr const char* kCommentButtonFile = "CommentButton";
    // The title of an item without a section prefix.
    static constexpr const char* kDefaultTitle = "Apple";
    // Delays after a sent comment: the confirmation, then the reload of the comments.
    static constexpr double kSentOverlayDelay = 0.3;
    static constexpr double kReloadCommentsDelay = 1.0;

    explicit ArticleViewController(ScreenContext context,
                                   std::optional<std::string> nibName = kInterfaceFile);
    ~ArticleViewController() override;

    // A new page for the idiom (IpadArticleViewController on a tablet) with its companions:
    // the video resolver and the comments panel, both with the page as delegate.
    static std::shared_ptr<ArticleViewController> fromNib(const ScreenContext& context);

    // What the page was handed when it was made (it hands it on to the screens it opens).
    const ScreenContext& context() const { return context_; }

    // ---- content ----
    // Takes the item (it stops observing, the page becomes its delegate), starts loading its
    // text, and titles the slider.
    void updateWithNews(std::shared_ptr<News> news);
    const std::shared_ptr<News>& news() const { return news_; }
    bool articleLoaded() const { return articleLoaded_; }
    // The root view (loads it).
    std::shared_ptr<ArticleView> articleView();
    const std::shared_ptr<VideoPlayingResolver>& playingResolver() const {
        return playingResolver_;
    }
    const std::shared_ptr<CommentsPanel>& commentsController() const { return commentsController_; }
    const std::shared_ptr<SharingPopup>& currentSharingView() const { return currentSharingView_; }
    // The font panel this page opened, while it shows.
    std::shared_ptr<ChangeFontView> fontPanel() const;
    // Whether the item holds its post (its text arrived, with its title): until then the star
    // and sharing do nothing, since a favourite saved without its post is one the favourites
    // list cannot show.
    bool postLoaded() const;
    // The slider showing this page (nullptr while none does).
    std::shared_ptr<platform::ui::ViewController> slider() const;

    // The slider's title: the item's prefix, or "Apple" without one; the bar follows.
    void updateNavigationTitle();
    // The comment button (interface file "CommentButton") as the slider's right bar item.
    void setCommentButton();

    // ---- link routing ----
    // A thread link's page is made with `context`.
    static void openUrl(const std::string& url,
                        const std::shared_ptr<platform::ui::NavigationController>& navigation,
                        const ScreenContext& context);
    static void pushArticleController(
        const std::string& link,
        const std::shared_ptr<platform::ui::NavigationController>& navigation,
        const ScreenContext& context);
    // The thread a thread link names: every thread-link prefix removed, then the leading
    // decimal digits (a sign allowed); 0 when there are none.
    static std::int64_t threadIdFromLink(const std::string& link);
    // Whether the address starts with one of the thread-link prefixes.
    static bool isThreadLink(const std::string& url);

    // ---- actions ----
    void comment();
    void share();
    // The bar's font button: the font panel over the navigation controller's view.
    void changeFont();
    void addToFavorite();
    void removeFromFavorite();
    // The double tap (phone): the bars go away, or come back.
    virtual void showHidePanels();
    void showComment(const std::string& text);
    void openImagesController(const std::string& url);
    // One font step up (+1) or down (-1), wrapping within 0...3. Answers whether a further
    // step in the same direction is possible.
    bool changeFont(int delta);

    // ---- life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation orientation,
                                          double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;

    // ---- NewsDelegate ----
    void newsDidLoadFullText(const std::shared_ptr<News>& news) override;
    void newsDidGenerateImagePreview(const std::shared_ptr<News>&) override {}

    // ---- web view: the article's link policy ----
    bool shouldStartLoadWithRequest(platform::ui::WebView& webView,
                                    const platform::net::URLRequest& request,
                                    platform::ui::WebViewNavigationType type) override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;

    // ---- the article view and its web view ----
    void articleWebViewDidScroll() override;
    void articleViewDidShowComments() override;
    void articleViewDidHideComments() override {}

    // ---- the comments panel and the composer ----
    void commentsViewControllerDidScrollWithOffset(float offset) override;
    void commentsViewControllerOpenCommentWithText(const std::string& text) override;
    void commentViewControllerDidSendComment() override;

    // ---- the font panel ----
    bool changeFontViewDidEnlargeFont() override;
    bool changeFontViewDidReduceFont() override;

    // ---- video ----
    void videoPlayingResolverDidFinishPlaying(bool rotated) override;

    // ---- the double tap works together with the web view's own gestures ----
    bool shouldRecognizeSimultaneouslyWithGestureRecognizer(
        platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) override {
        return true;
    }

    // ---- slider page ----
    void startLoading() override {}
    void sliderItemViewControllerDidScrollWithValue(float) override {}
    // No while the comments are in front or the point lies in the button bar.
    bool shouldBeginSliding(platform::graphics::Point point) override;
    bool isLoaded() override { return true; }
    // The composer opened from the page in front goes on reporting here; for the same article
    // the page opens at the reader's place, with the bars hidden when a double tap hid them and
    // the comments in front when they were, the same ones in view.
    void takeOverFromPage(SliderItemViewController& previous) override;
    std::shared_ptr<SliderItemViewControllerDelegate> sliderItemDelegate() const override {
        return sliderItemDelegate_.lock();
    }
    void setSliderItemDelegate(std::weak_ptr<SliderItemViewControllerDelegate> delegate) override {
        sliderItemDelegate_ = std::move(delegate);
    }

    // ---- the single-article data source: this page, and nothing to load ----
    int sliderViewControllerControllersCount() override { return 1; }
    platform::ui::ViewControllerPtr sliderViewControllerControllerAtIndex(SliderViewController&,
                                                                          int) override;
    platform::ui::ViewPtr sliderViewControllerLoadingViewAtIndex(int) override;
    void loadNextPage() override {}
    bool isNextPageAvailable() override { return false; }
    std::shared_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate() const override {
        return dataSourceDelegate_.lock();
    }
    void setDelegate(
        std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> delegate) override {
        dataSourceDelegate_ = std::move(delegate);
    }

  private:
    void makeCompanions();
    std::shared_ptr<ArticleViewController> self();
    // The application's navigation controller (the one screens push onto).
    std::shared_ptr<platform::ui::NavigationController> appNavigationController() const;
    // Whether a file address names one of the page's own files (its thread's image folder or
    // the bundle's resources).
    bool isOwnFile(const std::string& url) const;
    void showStatus(const std::string& text);
    void closeFontPanel();

    ScreenContext context_;
    std::shared_ptr<News> news_;
    bool articleLoaded_ = false;
    std::shared_ptr<VideoPlayingResolver> playingResolver_;
    std::shared_ptr<CommentsPanel> commentsController_;
    std::shared_ptr<SharingPopup> currentSharingView_;
    std::weak_ptr<ChangeFontView> fontPanel_;
    // The composer's delegate: it passes the report on to the page in front.
    std::shared_ptr<ComposerRelay> composerRelay_;
    std::shared_ptr<platform::ui::GestureRecognizer> doubleTap_;
    std::weak_ptr<SliderItemViewControllerDelegate> sliderItemDelegate_;
    std::weak_ptr<SliderWithLoadingViewControllerDataSourceDelegate> dataSourceDelegate_;
};

}  // namespace kalvani
