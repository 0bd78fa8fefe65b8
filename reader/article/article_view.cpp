/*
 * Implements the article page's view. It loads the article's HTML into its web view through the
 * custom URL cache, lays out the web view above a bottom bar, and slides a comments view up under
 * the article or back down. While the article is in front, scrolling past its end drags the
 * markers and comments up (updateCommentsPosition). While the comments are in front, pulling their
 * table below its top drags the article down (updateArticlePosition). Past threshold(), either one
 * animates the switch in moveComments, and commentsDidMove then settles the flags, markers,
 * scroll-to-top and delegate. The reading place is kept as a fraction of the content height, saved
 * before and restored after each resize.
 */
#include "reader/article/article_view.h"

#include <filesystem>

#include "core/answer_limits.h"
#include "core/custom_url_cache.h"
#include "core/news.h"
#include "core/post_image_extractor.h"
#include "core/util/analytics.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/random.h"
#include "platform/net/url_request.h"
#include "platform/ui/interface_file_registry.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::ScrollView;
using platform::ui::View;

constexpr float kArticleViewBarHeight = 44;
constexpr float kBarHeightPhoneLandscape = 32;
// The page address is answered by the URL cache at once; the load never waits on a network.
constexpr double kPageTimeout = 1.0;

// The error page, around the name of its image.
constexpr const char* kErrorPageBefore =
    "<body style=\"margin:0px 0px 0px 0px;\"><center><img src=\"";
constexpr const char* kErrorPageAfter = "\"></img></center></body>";
constexpr const char* kArticleMarkerFile = "ArticleMarkerView";
constexpr const char* kCommentsMarkerFile = "CommentsMarkerView";
constexpr const char* kCommentsPageView = "Comments";

// The error page centers the one image the caller names on a margin-free body. The image's name is
// resolved against the base path set with the page.
std::string errorPageHtml(const std::string& image) {
    return kErrorPageBefore + image + kErrorPageAfter;
}

// The folder of the bundle's error images (the resources folder when they cannot be found).
std::string errorImageFolder(const std::string& image) {
    // The resource is looked up by stem with type png; for example, "error_iphone_portrait.png" is
    // searched as "error_iphone_portrait" of type png.
    const std::string stem = std::filesystem::path(image).stem().string();
    if (auto path = platform::Bundle::main().pathForResource(stem, "png"))
        return std::filesystem::path(*path).parent_path().string();
    return platform::Bundle::main().resourcePath();
}

// Loads a marker strip by file name with an empty owner, so nothing gets connected. Callers check
// for a null result.
platform::ui::ViewPtr loadMarker(const char* file) {
    return utils::fromNib(file, platform::ui::InterfaceObject());
}

}  // namespace

// ---- content -----------------------------------------------------------------------------------

void ArticleView::awakeFromNib() {
    View::awakeFromNib();
    // The view starts with comments hidden and the bar shown, laid out at once by showBottomPanel.
    commentsHidden_ = true;
    showBottomPanel(/*show=*/true, /*animated=*/false);
}

void ArticleView::updateWithNews(const News& news, bool) {
    // Stops the spinner, then hands the page and its base folder to the URL cache before loading
    // the request the cache answers.
    if (activityIndicator_) activityIndicator_->stopAnimating();

    // Pictures resolve against the folder of the thread's extracted images. News without a thread
    // id uses id 0, and a folder that cannot be resolved gives an empty base path.
    std::string basePath =
        PostImageExtractor::absolutePath(
            PostImageExtractor::imageDirectoryForThreadId(news.threadId().value_or(0)))
            .value_or(std::string());
    std::string html = news.html().value_or(std::string());
    // Missing or empty HTML is replaced by an error picture for the current device and
    // orientation, and the base path switches to that picture's folder.
    if (html.empty()) {
        const std::string image = errorImage();
        html = errorPageHtml(image);
        basePath = errorImageFolder(image);
    }
    if (auto cache = CustomURLCache::shared()) cache->setPage(html, basePath);

    const std::string base = platform::Bundle::main().infoValue("appBaseUrl").value_or("");
    // The random number makes each load's address differ from the one before. A missing appBaseUrl
    // leaves only the number and "#".
    const std::string url = base + std::to_string(platform::random32()) + "#";
    // The pictures beyond what the article keeps offline come from the network as they come
    // into view; no more of them than it keeps offline.
    if (webView_) webView_->setMaximumNetworkImages(AnswerLimits::articleImages());
    if (webView_)
        webView_->loadRequest(platform::net::URLRequest(
            url, platform::net::URLRequestCachePolicy::ReturnCacheDataElseLoad, kPageTimeout));
    // The bar's favorite state follows the news item on every load.
    setFavorite(news.favorite());
}

void ArticleView::finishLoading() {
    // Once the page has loaded, the saved fraction is applied to the new content height.
    restoreScrollPosition();
}

std::string ArticleView::errorImage() {
    // One of four pictures; a phone in landscape, for instance, gets "error_iphone_landscape.png".
    return std::string("error_") + (utils::isTabletIdiom() ? "ipad" : "iphone") + "_" +
           (utils::landscape() ? "landscape" : "portrait") + ".png";
}

void ArticleView::showBottomPanel(bool show, bool) {
    // The animated flag is ignored: the bar moves at once through an immediate layout.
    bottomPanelHidden_ = !show;
    setNeedsLayout();
    layoutIfNeeded();
}

void ArticleView::setFavorite(bool favorite) {
    if (bottomPanel_) bottomPanel_->setFavorite(favorite);
}

float ArticleView::commentsTop() const {
    // The y where the comments wait. This is the bar's top, for example 416 − 44 = 372, or the
    // view's bottom when the bar is hidden or missing.
    const float height = bounds().size.height;
    if (bottomPanelHidden_ || !bottomPanel_) return height;
    return height - utils::height(*bottomPanel_);
}

void ArticleView::setCommentsView(platform::ui::ViewPtr commentsView) {
    // Each call removes the old comments view and both markers. A null view leaves the page
    // without comments.
    for (const auto& old : {commentsView_, articleMarker_, commentsMarker_})
        if (old) old->removeFromSuperview();
    articleMarker_.reset();
    commentsMarker_.reset();
    commentsView_ = std::move(commentsView);
    if (!commentsView_) return;

    commentsView_->setAutoresizingMask(platform::ui::Autoresizing::FlexibleWidth);
    // The comments are stacked above the web view and the markers above the comments, so a marker
    // covers the comments' top edge.
    insertSubviewAbove(commentsView_, webView_);
    utils::setTop(*commentsView_, commentsTop());
    articleMarker_ = loadMarker(kArticleMarkerFile);
    if (articleMarker_) {
        insertSubviewAbove(articleMarker_, commentsView_);
        // The article marker belongs to the shown-comments state, so it starts hidden.
        // commentsDidMove toggles both markers.
        articleMarker_->setHidden(true);
    }
    commentsMarker_ = loadMarker(kCommentsMarkerFile);
    if (commentsMarker_) insertSubviewAbove(commentsMarker_, commentsView_);
    setNeedsLayout();
}

bool ArticleView::pointInBottomPanel(platform::graphics::Point point) const {
    return bottomPanel_ && bottomPanel_->frame().contains(point);
}

bool ArticleView::disabledScrollingInteraction() const {
    return webView_ && webView_->disabledScrollingInteraction();
}

void ArticleView::setDisabledScrollingInteraction(bool disabled) {
    if (webView_) webView_->setDisabledScrollingInteraction(disabled);
}

// ---- layout ------------------------------------------------------------------------------------

void ArticleView::layoutSubviews() {
    View::layoutSubviews();
    // The bar is placed first and everything else is sized from its top. A hidden bar sits just
    // below the bounds, so the article gets the full height.
    if (!webView_ || !bottomPanel_) return;
    const float width = bounds().size.width;
    const float height = bounds().size.height;

    // A phone in landscape gets a 32-point bar; everything else gets 44.
    const float barHeight = !utils::isTabletIdiom() && utils::landscape() ? kBarHeightPhoneLandscape
                                                                          : kArticleViewBarHeight;
    bottomPanel_->setFrame(platform::graphics::Rect(
        0, bottomPanelHidden_ ? height : height - barHeight, width, barHeight));

    const float h = utils::top(*bottomPanel_);
    // The place is saved before the web view is resized and restored after it, so the same
    // fraction of the text stays in view.
    saveScrollPosition();
    utils::setWidth(*webView_, width);
    utils::setHeight(*webView_, h);
    restoreScrollPosition();
    if (commentsView_) {
        utils::setWidth(*commentsView_, width);
        utils::setHeight(*commentsView_, h);
    }
    for (const auto& marker : {articleMarker_, commentsMarker_})
        if (marker) utils::setWidth(*marker, width);

    // Hidden comments: both markers wait at the bottom edge, the comments sit just below the
    // comments marker, and the article is at the top. Shown comments: the article marker sits just
    // above the top (−30 to 0), the article ends at that marker's top, and the comments start at
    // 0.
    if (commentsHidden_) {
        if (commentsMarker_) utils::setTop(*commentsMarker_, height);
        if (articleMarker_) utils::setTop(*articleMarker_, height);
        if (commentsView_)
            utils::setTop(*commentsView_,
                          commentsMarker_ ? utils::bottom(*commentsMarker_) : height);
        utils::setTop(*webView_, 0);
    } else {
        if (articleMarker_) utils::setBottom(*articleMarker_, 0);
        const float seam = articleMarker_ ? utils::top(*articleMarker_) : 0;
        if (commentsMarker_) utils::setTop(*commentsMarker_, seam);
        utils::setBottom(*webView_, seam);
        if (commentsView_) utils::setTop(*commentsView_, 0);
    }
}

// ---- scrolling ---------------------------------------------------------------------------------

std::shared_ptr<ScrollView> ArticleView::webScrollView() const {
    return webView_ ? webView_->scrollView() : nullptr;
}

std::shared_ptr<ScrollView> ArticleView::commentsTable() const {
    // The comments' table is taken to be the first subview of the comments view. If that is not a
    // ScrollView, this is null and updateArticlePosition does nothing.
    if (!commentsView_ || commentsView_->subviews().empty()) return nullptr;
    return std::dynamic_pointer_cast<ScrollView>(commentsView_->subviews().front());
}

float ArticleView::threshold() const {
    return utils::isTabletIdiom() ? kTabletCommentsThreshold : kPhoneCommentsThreshold;
}

void ArticleView::takePlaceFrom(const ArticleView& other) {
    // The bar first: the height it leaves the article is the one the place is restored in.
    if (other.bottomPanelHidden_ != bottomPanelHidden_)
        showBottomPanel(/*show=*/!other.bottomPanelHidden_, /*animated=*/false);
    lastContentOffset_ = other.lastContentOffset_;
    if (!other.commentsHidden_ && commentsHidden_) {
        commentsHidden_ = false;
        setNeedsLayout();
        layoutIfNeeded();
        commentsDidMove(/*shown=*/true);
    }
    if (!disabledScrollingInteraction()) restoreScrollPosition();
}

void ArticleView::saveScrollPosition() {
    if (disabledScrollingInteraction()) return;
    auto scroll = webScrollView();
    if (!scroll) return;
    const float contentHeight = scroll->contentSize().height;
    // Without a content height there is no place to keep: the last one stays.
    if (contentHeight <= 0) return;
    // The text was laid out again at another width since this view placed it (the web view
    // follows a new size of this view at once, as in a rotation under a modal screen): the
    // offset belongs to the old lines, and the place saved before stands.
    if (placedWidth_ >= 0 && utils::width(*webView_) != placedWidth_) return;
    // The place is a fraction: offset 600 in 2400 points of content saves 0.25.
    lastContentOffset_ = scroll->contentOffset().y / contentHeight;
}

void ArticleView::restoreScrollPosition() {
    auto scroll = webScrollView();
    if (!scroll) return;
    const float contentHeight = scroll->contentSize().height;
    // The fraction becomes an offset limited to 0 … content height − view height. With 0.25 of
    // 2400 and a 372-point view, that is 600, at most 2028.
    float y = lastContentOffset_ * contentHeight;
    if (y < 0) y = 0;
    const float last = contentHeight - utils::height(*webView_);
    if (y > last) y = last;
    scroll->setContentOffset(platform::graphics::Point{0, y});
    // Records the width the text was placed at, which saveScrollPosition compares against.
    placedWidth_ = utils::width(*webView_);
}

void ArticleView::updateCommentsPosition() {
    // Runs only while comments are hidden, no switch is animating and scrolling is enabled.
    if (!commentsHidden_ || fixScroll_ || disabledScrollingInteraction()) return;
    auto scroll = webScrollView();
    if (!scroll) return;
    // How far the article is scrolled past its end. Content 2400, view 372 and offset 2100 give
    // 72, so the markers and comments rise 72 points above commentsTop().
    const float over =
        scroll->contentOffset().y + utils::height(*webView_) - scroll->contentSize().height;
    const float top = over > 0 ? commentsTop() - over : commentsTop();
    if (commentsMarker_) utils::setTop(*commentsMarker_, top);
    if (articleMarker_) utils::setTop(*articleMarker_, top);
    if (commentsView_)
        utils::setTop(*commentsView_, commentsMarker_ ? utils::bottom(*commentsMarker_) : top);
    if (over > threshold()) showComments();
}

void ArticleView::updateArticlePosition() {
    // Only a pull above the table's top (a negative offset) moves anything.
    if (commentsHidden_ || fixScroll_) return;
    auto table = commentsTable();
    if (!table) return;
    const float y = table->contentOffset().y;
    if (y > 0) return;
    // A pull of 20 puts the article marker's bottom at y 20, and the article ends at the marker's
    // top. Beyond threshold(), the comments hide.
    if (articleMarker_) utils::setBottom(*articleMarker_, -y);
    const float seam = articleMarker_ ? utils::top(*articleMarker_) : -y;
    if (commentsMarker_) utils::setTop(*commentsMarker_, seam);
    if (webView_) utils::setBottom(*webView_, seam);
    if (y < -threshold()) hideComments();
}

void ArticleView::showComments() {
    // Only showing the comments counts as a page view.
    Analytics::trackPageView(kCommentsPageView);
    moveComments(/*show=*/true);
}

void ArticleView::hideComments() {
    moveComments(/*show=*/false);
}

void ArticleView::moveComments(bool show) {
    // fixScroll_ stops both position handlers until commentsDidMove clears it, so scrolling caused
    // by the animation does not feed back. The completion holds the view weakly and skips
    // commentsDidMove if the view is gone.
    fixScroll_ = true;
    auto self = std::static_pointer_cast<ArticleView>(shared_from_this());
    std::weak_ptr<ArticleView> weak = self;
    View::animate(
        kCommentsAnimationDuration,
        [self, show] {
            // Showing: the article goes to its end; hiding: the comments go to their top.
            if (show) {
                if (auto scroll = self->webScrollView())
                    scroll->setContentOffset(platform::graphics::Point{
                        // The article's last offset is its content height minus its own height.
                        0, scroll->contentSize().height - utils::height(*scroll)});
            } else if (auto table = self->commentsTable()) {
                table->setContentOffset(platform::graphics::Point{0, 0});
            }
            self->commentsHidden_ = !show;
            self->setNeedsLayout();
            self->layoutIfNeeded();
        },
        [weak, show](bool) {
            if (auto view = weak.lock()) view->commentsDidMove(show);
        });
}

void ArticleView::commentsDidMove(bool shown) {
    // Settles a finished switch: tracking resumes, the marker for going back shows, the delegate
    // hears of it, and the font button works only while the article is in front.
    fixScroll_ = false;
    // The status-bar tap scrolls whichever is in front.
    if (auto scroll = webScrollView()) scroll->setScrollsToTop(!shown);
    if (auto table = commentsTable()) table->setScrollsToTop(shown);
    if (articleMarker_) articleMarker_->setHidden(!shown);
    if (commentsMarker_) commentsMarker_->setHidden(shown);
    if (auto listener = delegate()) {
        if (shown) {
            listener->articleViewDidShowComments();
        } else {
            listener->articleViewDidHideComments();
        }
    }
    if (bottomPanel_) bottomPanel_->setFontButtonEnabled(!shown);
}

}  // namespace kalvani
