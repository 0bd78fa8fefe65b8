/*
 * Runs one article page of the reader: it builds its companions (a video-playing resolver and a
 * comments panel), asks the News item for its full text and hands it to the ArticleView, and
 * answers the web view, comments, composer, font panel and slider callbacks. Every address the web
 * view is about to load passes through shouldStartLoadWithRequest, which keeps image taps, the
 * page's own files and same-thread links inside and sends clicked links to openUrl. openUrl pushes
 * a new article slider for thread links, asks before giving http, https and mailto addresses to
 * the system, and logs and drops the rest. A page that replaces another in the slider takes over
 * its composer relay, comments and scroll place through takeOverFromPage.
 */
#include "reader/article/article_view_controller.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/answer_limits.h"
#include "core/news.h"
#include "core/post_image_extractor.h"
#include "core/settings.h"
#include "core/util/analytics.h"
#include "core/util/utils.h"
#include "platform/foundation/ascii_text.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/number_text.h"
#include "platform/foundation/url_escape.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/status_overlay.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "reader/article/ipad_article_view_controller.h"
#include "reader/chrome/custom_navigation_controller.h"
#include "reader/gallery/images_view_controller.h"
#include "reader/slider/article_slider_view_controller.h"
#include "reader/slider/loading_page_view.h"
#include "widgets/block_alert_view.h"
#include "widgets/ui_utils.h"

namespace kalvani {

namespace {

using platform::ui::NavigationController;
using platform::ui::WebViewNavigationType;

// Font steps run 0 to 3; the font panel can enlarge only below kLargestFontStep and reduce only
// above 0.
constexpr int kLargestFontStep = 3;
constexpr int kFontSteps = 4;

constexpr const char* kPageView = "Article";
constexpr const char* kImageClick = "image_click";
constexpr std::string_view kFileScheme = "file:";
constexpr std::string_view kFileAddressStart = "//";
constexpr const char* kSavedText = "Сохранено!";
constexpr const char* kRemovedText = "Удалено!";
// The same overlay's failed state, when the store could not keep the change.
constexpr const char* kNotSavedText = "Не сохранено!";
constexpr const char* kNotRemovedText = "Не удалено!";
constexpr const char* kSentText = "Отправлено!";
constexpr const char* kOpenInSafariTitle = "Открыть в Safari?";
constexpr const char* kNo = "Нет";
constexpr const char* kYes = "Да";

// A key missing from the main bundle's info gives an empty string, so the prefixes built from it
// lose their host part.
std::string articleInfoValue(const char* key) {
    return platform::Bundle::main().infoValue(key).value_or("");
}

// The thread-link prefixes, in the order they are removed from a link.
std::vector<std::string> threadLinkPrefixes() {
    // threadIdFromLink strips each prefix in this order, so the application-base form goes before
    // the bare "showthread?t=" that it ends with and leaves no base behind.
    return {
        articleInfoValue("siteBaseUrl") + "/forum/showthread.php?t=",
        articleInfoValue("appBaseUrl") + "showthread?t=",
        "tt://threadTableView/",
        "showthread?t=",
    };
}

// The forum's image host page: links to it do nothing inside an article.
std::string imageHostPage() {
    // Links are compared by prefix, so any query after this page also matches.
    return articleInfoValue("siteBaseUrl") + "/forum/vbimghost.php";
}

// The last path component of an address, without its query.
std::string lastPathComponent(std::string text) {
    if (auto query = text.find('?'); query != std::string::npos) text.erase(query);
    while (!text.empty() && text.back() == '/') text.pop_back();
    if (auto slash = text.rfind('/'); slash != std::string::npos) text.erase(0, slash + 1);
    return text;
}

// Whether the system may open the address: an absolute http or https address (a host after
// "//"), or a mail address. Anything else a page links to (scripts, local files, data, paths
// relative to nothing) stays inside the application.
bool opensOutside(std::string_view url) {
    const auto scheme = platform::urlScheme(url);
    if (!scheme) return false;
    if (*scheme == "mailto") return true;
    if (*scheme != "http" && *scheme != "https") return false;
    const auto rest = url.substr(scheme->size() + 1);
    if (rest.substr(0, 2) != "//") return false;
    const auto host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    return !host.empty();
}

// The address as one short log line: printable ASCII as it is, every other byte escaped, so
// that a link cannot steer the terminal; a long one cut short.
std::string loggableUrl(std::string_view url) {
    // The cut is made on the input. Each escaped byte becomes four characters, so the line can run
    // longer than 160.
    constexpr std::size_t kLongest = 160;
    std::string out;
    for (const char c : url.substr(0, kLongest)) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal "\x" in a link cannot be mistaken for an
        // escape in the log.
        if (byte < 0x20 || byte >= 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (url.size() > kLongest) out += "...";
    return out;
}

// Both sides are compared lexically. Example: "/a/b/c.png" against "/a/b" is "c.png" and so
// inside, while "/a/x.png" gives "../x.png" and is outside. An empty result (no relative path
// between them) counts as outside, as does an empty folder.
bool isInside(const std::filesystem::path& path, const std::string& folder) {
    if (folder.empty()) return false;
    const auto base = std::filesystem::path(folder).lexically_normal();
    const auto relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

// Passes the composer's report on to the page that shows the article now: a reload of the
// slider may build a new page while the composer is open over it.
class ComposerRelay : public CommentViewControllerDelegate {
  public:
    // The weak reference lets a composer outlive the page: once the page is gone, the report is
    // dropped.
    void setPage(std::weak_ptr<ArticleViewController> page) { page_ = std::move(page); }
    void commentViewControllerDidSendComment() override {
        if (auto page = page_.lock()) page->commentViewControllerDidSendComment();
    }

  private:
    std::weak_ptr<ArticleViewController> page_;
};

// ---- construction ------------------------------------------------------------------------------

ArticleViewController::ArticleViewController(ScreenContext context,
                                             std::optional<std::string> nibName)
    : CustomViewController(std::move(nibName)), context_(std::move(context)) {}

// The News item loses its delegate so that it cannot call back into a destroyed page. The comments
// panel's pending work is cancelled.
ArticleViewController::~ArticleViewController() {
    if (news_) news_->setDelegate({});
    if (commentsController_) commentsController_->cancel();
}

// Tablets get the IpadArticleViewController subclass with the same interface file.
std::shared_ptr<ArticleViewController> ArticleViewController::fromNib(
    const ScreenContext& context) {
    std::shared_ptr<ArticleViewController> page;
    if (utils::isTabletIdiom()) {
        page = std::make_shared<IpadArticleViewController>(context, std::string(kInterfaceFile));
    } else {
        page = std::make_shared<ArticleViewController>(context, std::string(kInterfaceFile));
    }
    // The companions take self(), which needs shared ownership, so this has to run after
    // make_shared and not in the constructor.
    page->makeCompanions();
    return page;
}

// Idempotent: each companion is made only once. fromNib, updateWithNews and viewDidLoad all call
// it, which covers pages made without fromNib.
void ArticleViewController::makeCompanions() {
    if (!playingResolver_) {
        playingResolver_ = std::make_shared<VideoPlayingResolver>();
        playingResolver_->setDelegate(
            std::static_pointer_cast<VideoPlayingResolverDelegate>(self()));
    }
    if (!commentsController_)
        commentsController_ = communityScreens().makeCommentsPanel(
            context_, std::static_pointer_cast<CommentsViewControllerDelegate>(self()));
}

// shared_from_this throws std::bad_weak_ptr when the page is not owned by a shared_ptr.
std::shared_ptr<ArticleViewController> ArticleViewController::self() {
    return std::static_pointer_cast<ArticleViewController>(shared_from_this());
}

std::shared_ptr<ArticleView> ArticleViewController::articleView() {
    return std::dynamic_pointer_cast<ArticleView>(view());
}

// Null when the slider delegate has gone or is not a view controller. Title, bar button and
// presented screens all need the slider.
std::shared_ptr<platform::ui::ViewController> ArticleViewController::slider() const {
    return std::dynamic_pointer_cast<platform::ui::ViewController>(sliderItemDelegate_.lock());
}

std::shared_ptr<NavigationController> ArticleViewController::appNavigationController() const {
    return context_.navigationController();
}

// ---- content -----------------------------------------------------------------------------------

void ArticleViewController::updateWithNews(std::shared_ptr<News> news) {
    // News arriving later is handled by the newsDidLoadFullText callback, which fills the view.
    makeCompanions();
    news_ = std::move(news);
    if (!news_) return;
    // The page takes the item over as its delegate before asking for the full text, so the answer
    // reaches this page.
    news_->removeObserver();
    news_->setDelegate(std::static_pointer_cast<NewsDelegate>(self()));
    news_->loadFullText();
    updateNavigationTitle();
}

// The title goes on the slider's navigation item because the slider, not this page, is what the
// navigation controller shows. A missing or empty prefix falls back to kDefaultTitle.
void ArticleViewController::updateNavigationTitle() {
    auto shownBy = slider();
    if (!shownBy) return;
    const auto& prefix = news_ ? news_->prefix() : std::nullopt;
    shownBy->navigationItem()->setTitle(prefix && !prefix->empty() ? *prefix
                                                                   : std::string(kDefaultTitle));
    auto navigation =
        std::dynamic_pointer_cast<CustomNavigationController>(appNavigationController());
    if (navigation) navigation->updateBarFromController(*shownBy);
}

// The first object of the loaded interface file, with this page as owner, becomes the right bar
// button. A file that yields no view leaves the bar unchanged.
void ArticleViewController::setCommentButton() {
    auto shownBy = slider();
    if (!shownBy) return;
    const auto objects = platform::ui::InterfaceFileRegistry::shared().load(
        kCommentButtonFile, platform::ui::InterfaceObject(self()));
    if (objects.empty() || !objects.front().view()) return;
    shownBy->navigationItem()->setRightBarButtonItem(
        std::make_shared<platform::ui::BarButtonItem>(objects.front().view()));
}

// ---- life cycle --------------------------------------------------------------------------------

void ArticleViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    makeCompanions();
    auto root = articleView();
    if (!root) return;
    // A double tap anywhere on the article toggles the bars through showHidePanels. Because it
    // cancels touches in view, the double tap itself does not reach the web view.
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(2);
    tap->addTarget(self(), &ArticleViewController::showHidePanels);
    tap->setDelegate(std::static_pointer_cast<platform::ui::GestureRecognizerDelegate>(self()));
    tap->setCancelsTouchesInView(true);
    root->addGestureRecognizer(tap);
    doubleTap_ = tap;
    // The comments panel's root view is installed under the article, with the seam markers, as
    // soon as the view exists.
    if (commentsController_) root->setCommentsView(commentsController_->viewController()->view());
}

void ArticleViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    Analytics::trackPageView(kPageView);
    auto root = articleView();
    // Before the full text has arrived there is nothing to render; the page waits for
    // newsDidLoadFullText.
    if (articleLoaded_ && news_) {
        root->updateWithNews(*news_, /*animated=*/false);
        updateNavigationTitle();
    }
    // The bottom bar comes back on every appearance, even when a double tap had hidden it.
    root->showBottomPanel(/*show=*/true, animated);
    setCommentButton();
}

void ArticleViewController::viewWillDisappear(bool animated) {
    CustomViewController::viewWillDisappear(animated);
    if (currentSharingView_) currentSharingView_->close();
    closeFontPanel();
    // On a phone, the navigation bar a double tap may have hidden is shown again for the screen
    // that comes next.
    if (!utils::isTabletIdiom()) {
        if (auto navigation = appNavigationController())
            navigation->setNavigationBarHidden(false, animated);
    }
}

void ArticleViewController::willRotateToInterfaceOrientation(
    platform::ui::InterfaceOrientation orientation, double duration) {
    CustomViewController::willRotateToInterfaceOrientation(orientation, duration);
    // Locks scroll tracking for the whole rotation, so reflow does not overwrite the saved place.
    // The lock is released in didRotateFromInterfaceOrientation or in webViewDidFinishLoad.
    articleView()->setDisabledScrollingInteraction(true);
    if (commentsController_)
        commentsController_->viewController()->willRotateToInterfaceOrientation(orientation,
                                                                                duration);
}

void ArticleViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation from) {
    CustomViewController::didRotateFromInterfaceOrientation(from);
    if (commentsController_)
        commentsController_->viewController()->didRotateFromInterfaceOrientation(from);
    // While a video plays the page is not reloaded. videoPlayingResolverDidFinishPlaying renders
    // it later when the device turned.
    const bool hasHtml = news_ && news_->html();
    if (!(playingResolver_ && playingResolver_->isPlaying()) && hasHtml) {
        // The page is rendered again for the new width; the lock goes when that load is in.
        articleView()->updateWithNews(*news_, /*animated=*/false);
    } else {
        // No reload will follow, so the lock from willRotateToInterfaceOrientation is released
        // now.
        articleView()->setDisabledScrollingInteraction(false);
    }
}

// ---- callbacks ---------------------------------------------------------------------------------

void ArticleViewController::newsDidLoadFullText(const std::shared_ptr<News>& news) {
    // The item passed in replaces the stored one. articleLoaded_ lets later appearances render the
    // page again.
    news_ = news;
    articleLoaded_ = true;
    updateNavigationTitle();
    if (news_) articleView()->updateWithNews(*news_, /*animated=*/true);
}

bool ArticleViewController::shouldStartLoadWithRequest(platform::ui::WebView&,
                                                       const platform::net::URLRequest& request,
                                                       WebViewNavigationType type) {
    const std::string& s = request.url();
    // An image tap comes as a script navigation whose address ends in "image_click". The gallery
    // opens on the next main-loop turn, after this callback has returned, and only if the page
    // still exists.
    if (utils::endsWith(s, kImageClick) && type == WebViewNavigationType::Other) {
        std::weak_ptr<ArticleViewController> weak = self();
        platform::MainExecutor::shared().performAfter(0, [weak, s] {
            if (auto page = weak.lock()) page->openImagesController(s);
        });
        return false;
    }
    if (platform::ascii::startsWithIgnoringCase(s, kFileScheme)) {
        // Only the page's own files: an address from the article must not make the web view
        // read other files of the device. A tapped link to another one goes to the router,
        // which ignores it as it ignores every address the system may not open.
        if (isOwnFile(s)) return true;
        if (type == WebViewNavigationType::LinkClicked)
            openUrl(s, appNavigationController(), context_);
        return false;
    }
    // The image host page is refused outright, whether or not it was tapped.
    if (utils::startsWith(s, imageHostPage())) return false;
    const std::string appBase = articleInfoValue("appBaseUrl");
    // Addresses on the application base that contain this item's thread id are loaded in the web
    // view itself. The id is matched as a substring of the whole address.
    if (!appBase.empty() && utils::startsWith(s, appBase) && news_ && news_->threadId() &&
        utils::containsString(s, std::to_string(*news_->threadId()))) {
        return true;
    }
    // Loads the reader did not start with a tap (frames, redirects, script loads) are left to the
    // web view. Only tapped links are routed.
    if (type != WebViewNavigationType::LinkClicked) return true;
    openUrl(s, appNavigationController(), context_);
    return false;
}

bool ArticleViewController::isOwnFile(const std::string& url) const {
    const auto rest = std::string_view(url).substr(kFileScheme.size());
    if (rest.substr(0, kFileAddressStart.size()) != kFileAddressStart) return false;
    const std::filesystem::path path =
        std::filesystem::path(
            platform::unescapeUrl(std::string(rest.substr(kFileAddressStart.size()))))
            .lexically_normal();
    const auto folder = PostImageExtractor::absolutePath(
        PostImageExtractor::imageDirectoryForThreadId(news_ ? news_->threadId().value_or(0) : 0));
    return isInside(path, folder.value_or("")) ||
           isInside(path, platform::Bundle::main().resourcePath());
}

// The saved place is restored before the scroll lock is released, so the jump back is not saved as
// a new place.
void ArticleViewController::webViewDidFinishLoad(platform::ui::WebView&) {
    auto root = articleView();
    root->finishLoading();
    root->setDisabledScrollingInteraction(false);
}

// The comments follow the scroll first; the place is then saved as a fraction of the new content
// height.
void ArticleViewController::articleWebViewDidScroll() {
    auto root = articleView();
    root->updateCommentsPosition();
    root->saveScrollPosition();
}

// Comments are loaded only when they come to the front, for thread 0 when the item has none.
void ArticleViewController::articleViewDidShowComments() {
    if (commentsController_ && news_)
        commentsController_->prepareWithThreadId(news_->threadId().value_or(0));
}

// The offset itself is not used; the view reads the comments table's position on its own.
void ArticleViewController::commentsViewControllerDidScrollWithOffset(float) {
    articleView()->updateArticlePosition();
}

void ArticleViewController::commentsViewControllerOpenCommentWithText(const std::string& text) {
    showComment(text);
}

void ArticleViewController::commentViewControllerDidSendComment() {
    // The "sent" overlay waits kSentOverlayDelay. The last comments page is reloaded after
    // kReloadCommentsDelay, and only while the comments are in front and the panel still exists.
    platform::MainExecutor::shared().performAfter(kSentOverlayDelay, [] {
        platform::ui::StatusOverlay::currentOverlay()->showCompleted(kSentText);
    });
    if (articleView()->commentsHidden()) return;
    std::weak_ptr<CommentsPanel> comments = commentsController_;
    platform::MainExecutor::shared().performAfter(kReloadCommentsDelay, [comments] {
        if (auto panel = comments.lock()) panel->reloadLastPage();
    });
}

bool ArticleViewController::changeFontViewDidEnlargeFont() {
    return changeFont(+1);
}

bool ArticleViewController::changeFontViewDidReduceFont() {
    return changeFont(-1);
}

// The rotation that happened while the video played was skipped in
// didRotateFromInterfaceOrientation; this renders the page for the new width.
void ArticleViewController::videoPlayingResolverDidFinishPlaying(bool rotated) {
    if (rotated && news_ && news_->html())
        articleView()->updateWithNews(*news_, /*animated=*/false);
}

// The slider may not swipe to another page while the comments fill the view or when the touch
// starts on the button bar.
bool ArticleViewController::shouldBeginSliding(platform::graphics::Point point) {
    auto root = articleView();
    if (!root->commentsHidden()) return false;
    return !root->pointInBottomPanel(point);
}

void ArticleViewController::takeOverFromPage(SliderItemViewController& previous) {
    auto* page = dynamic_cast<ArticleViewController*>(&previous);
    if (!page || page == this) return;
    // The composer opened from the old page reports through this relay, so it now points to the
    // new page.
    if (page->composerRelay_) {
        composerRelay_ = std::move(page->composerRelay_);
        composerRelay_->setPage(self());
    }
    const auto thread = news_ ? news_->threadId() : std::nullopt;
    const auto previousThread = page->news_ ? page->news_->threadId() : std::nullopt;
    // The rest carries the reader's place over and applies only to the same thread; an unknown
    // thread on either side stops here.
    if (!thread || thread != previousThread) return;
    // A previous page whose view never loaded has no place to give.
    auto previousView = std::dynamic_pointer_cast<ArticleView>(page->viewIfLoaded());
    if (!previousView) return;
    // The bars as a double tap left them: the page's own bar goes with its view; the
    // navigation bar, which the previous page showed again as it went, is hidden again.
    if (previousView->bottomPanelHidden() && !utils::isTabletIdiom()) {
        if (auto navigation = appNavigationController())
            navigation->setNavigationBarHidden(true, /*animated=*/false);
    }
    // Before the comments come in front, which would load them anew.
    if (commentsController_ && page->commentsController_)
        commentsController_->takeOverFromPanel(*page->commentsController_);
    articleView()->takePlaceFrom(*previousView);
}

// Each index gets this same page, so the slider shows just this article.
platform::ui::ViewControllerPtr ArticleViewController::sliderViewControllerControllerAtIndex(
    SliderViewController&, int) {
    return shared_from_this();
}

platform::ui::ViewPtr ArticleViewController::sliderViewControllerLoadingViewAtIndex(int) {
    return LoadingPageView::fromNib();
}

// ---- link routing ------------------------------------------------------------------------------

bool ArticleViewController::isThreadLink(const std::string& url) {
    // Prefixes are rebuilt from the bundle info on every call.
    const auto prefixes = threadLinkPrefixes();
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return utils::startsWith(url, prefix); });
}

void ArticleViewController::openUrl(const std::string& url,
                                    const std::shared_ptr<NavigationController>& navigation,
                                    const ScreenContext& context) {
    if (isThreadLink(url)) {
        Analytics::trackEvent("OpenNewsFromLink");
        pushArticleController(url, navigation, context);
        return;
    }
    if (!opensOutside(url)) {
        platform::logLine("ignored link: " + loggableUrl(url));
        return;
    }
    // The alert shows the full address. Its handler records the event and hands the address to the
    // system.
    BlockAlertView::showTitle(std::string(kOpenInSafariTitle), url, std::string(kNo),
                              std::string(kYes), [url] {
                                  Analytics::trackEvent("OpenExternalLinkInSafari");
                                  platform::ui::Application::shared().openURL(url);
                              });
}

// Every occurrence of each prefix is removed and the rest is read as a number. Example:
// "<appBaseUrl>showthread?t=123" becomes "123" and then 123.
std::int64_t ArticleViewController::threadIdFromLink(const std::string& link) {
    std::string rest = link;
    for (const std::string& prefix : threadLinkPrefixes())
        utils::replaceOccurrencesOfString(rest, prefix, "");
    return platform::longLongValue(rest);
}

void ArticleViewController::pushArticleController(
    const std::string& link, const std::shared_ptr<NavigationController>& navigation,
    const ScreenContext& context) {
    const std::int64_t threadId = threadIdFromLink(link);
    // A link whose rest reads as 0 opens nothing.
    if (threadId == 0) return;
    auto page = fromNib(context);
    // The new page starts from an item that carries only the thread id; its text is loaded through
    // updateWithNews.
    page->updateWithNews(News::createWithThreadId(threadId));
    // The new page is the slider's data source, so it becomes the slider's only page.
    auto slider = std::make_shared<ArticleSliderViewController>();
    slider->setDataSource(page);
    if (navigation) navigation->pushViewController(slider, /*animated=*/true);
}

// ---- actions -----------------------------------------------------------------------------------

void ArticleViewController::comment() {
    Analytics::trackEvent("Comment", "Empty");
    showComment("");
}

void ArticleViewController::share() {
    if (!postLoaded()) return;
    currentSharingView_ = communityScreens().makeSharingView(context_, news_);
    if (currentSharingView_) currentSharingView_->show();
}

void ArticleViewController::changeFont() {
    // The place is saved before the font changes reflow the page.
    articleView()->saveScrollPosition();
    auto navigation = appNavigationController();
    if (!navigation) return;
    const auto step = Settings().fontSize();
    // Any open panel is closed first, so panels do not stack. The buttons match the stored step:
    // enlarge below 3, reduce above 0.
    closeFontPanel();
    fontPanel_ = ChangeFontView::showInView(
        navigation->view(), std::static_pointer_cast<ChangeFontViewDelegate>(self()),
        /*canEnlarge=*/step < kLargestFontStep, /*canReduce=*/step != 0);
}

std::shared_ptr<ChangeFontView> ArticleViewController::fontPanel() const {
    auto panel = fontPanel_.lock();
    // A panel that is closing or no longer in a view counts as none.
    if (!panel || panel->isClosing() || !panel->superview()) return nullptr;
    return panel;
}

void ArticleViewController::closeFontPanel() {
    if (auto panel = fontPanel()) panel->close();
    fontPanel_.reset();
}

bool ArticleViewController::changeFont(int delta) {
    Settings settings;
    const auto step = settings.fontSize();
    // A stored step outside 0...3 still lands inside it.
    const auto next = ((step + delta) % kFontSteps + kFontSteps) % kFontSteps;
    settings.setFontSize(next);
    if (news_) articleView()->updateWithNews(*news_, /*animated=*/false);
    // True exactly for the steps at which changeFont() would enable both enlarge and reduce.
    return next == 1 || next == 2;
}

bool ArticleViewController::postLoaded() const {
    // Sharing and saving need the text and the title to be present; removing needs only the item.
    return news_ && news_->text() && news_->title();
}

void ArticleViewController::addToFavorite() {
    if (!postLoaded()) return;
    Analytics::trackEvent("SaveToFavorite", "Save");
    // The return value tells whether the store kept the change. In either case the star follows
    // the item's favorite state afterward.
    if (news_->setFavorite(true)) {
        showStatus(kSavedText);
    } else {
        platform::ui::StatusOverlay::currentOverlay()->showFailed(kNotSavedText);
    }
    articleView()->setFavorite(news_->favorite());
}

void ArticleViewController::removeFromFavorite() {
    if (!news_) return;
    Analytics::trackEvent("SaveToFavorite", "Remove");
    if (news_->setFavorite(false)) {
        showStatus(kRemovedText);
    } else {
        platform::ui::StatusOverlay::currentOverlay()->showFailed(kNotRemovedText);
    }
    articleView()->setFavorite(news_->favorite());
}

void ArticleViewController::showStatus(const std::string& text) {
    platform::ui::StatusOverlay::currentOverlay()->showCompleted(text);
}

void ArticleViewController::showHidePanels() {
    auto root = articleView();
    // No toggle while scroll tracking is locked (rotation, a reload in progress, or a toggle under
    // way).
    if (root->disabledScrollingInteraction()) return;
    root->saveScrollPosition();
    // Bar movement is not tracked as reader scrolling, and the place was saved first.
    root->setDisabledScrollingInteraction(true);
    if (auto navigation = appNavigationController()) {
        const bool wasHidden = navigation->isNavigationBarHidden();
        navigation->setNavigationBarHidden(!wasHidden, /*animated=*/true);
        // The bottom bar goes the opposite way from the navigation bar's new state, so both show
        // or hide together.
        root->showBottomPanel(/*show=*/wasHidden, /*animated=*/true);
    }
    root->setDisabledScrollingInteraction(false);
    // The comments panel is told about its position after the bars have moved.
    if (commentsController_) commentsController_->reportScrollPosition();
}

void ArticleViewController::showComment(const std::string& text) {
    articleView()->saveScrollPosition();
    const std::int64_t threadId = news_ ? news_->threadId().value_or(0) : 0;
    platform::ui::ViewControllerPtr root = slider();
    if (!root) root = shared_from_this();
    // Each composer gets a new relay, so a report from an earlier composer on this page goes
    // through the relay it was given.
    composerRelay_ = std::make_shared<ComposerRelay>();
    composerRelay_->setPage(self());
    communityScreens().showCommentComposer(
        context_, root, std::static_pointer_cast<CommentViewControllerDelegate>(composerRelay_),
        threadId, text);
}

void ArticleViewController::openImagesController(const std::string& url) {
    if (!news_) return;
    articleView()->saveScrollPosition();
    std::string text = url;
    // Every "#" and every "image_click" are removed; the last path component left is the image
    // name.
    utils::replaceOccurrencesOfString(text, "#", "");
    utils::replaceOccurrencesOfString(text, kImageClick, "");
    const std::string name = lastPathComponent(text);
    auto images = news_->images();
    int startIndex = -1;
    // The exact name is tried first. Failing that, the first entry with the same last component is
    // used; with neither, the start stays -1.
    const auto exact = std::find(images.begin(), images.end(), name);
    if (exact != images.end()) {
        startIndex = static_cast<int>(exact - images.begin());
    } else {
        // An image that is still a web address is named by its whole address in the list.
        const auto byName = std::find_if(images.begin(), images.end(), [&](const std::string& src) {
            return lastPathComponent(src) == name;
        });
        if (byName != images.end()) startIndex = static_cast<int>(byName - images.begin());
    }
    // A page of thousands of pictures: the gallery holds as many as an article keeps offline,
    // the tapped one among them (in the middle of its neighbours where the page allows).
    const std::size_t bound = AnswerLimits::articleImages();
    // Example with a bound of 100 and 500 images: a tap on 10 gives first = min(10 - 10, 400) = 0,
    // keeping 0 to 99 with start 10. A tap on 480 gives min(430, 400) = 400, keeping 400 to 499
    // with start 80. Without a match, the window starts at 0 and the start stays -1.
    if (images.size() > bound) {
        const std::size_t tapped = startIndex < 0 ? 0 : static_cast<std::size_t>(startIndex);
        const std::size_t first =
            std::min(tapped - std::min(tapped, bound / 2), images.size() - bound);
        // The tail is erased before the head, so the positions computed for the head are still
        // valid.
        images.erase(images.begin() + static_cast<std::ptrdiff_t>(first + bound), images.end());
        images.erase(images.begin(), images.begin() + static_cast<std::ptrdiff_t>(first));
        if (startIndex >= 0) startIndex -= static_cast<int>(first);
    }
    auto gallery = std::make_shared<ImagesViewController>(
        std::move(images), news_->threadId().value_or(0), startIndex);
    // The gallery is shown from the slider when there is one, otherwise from this page.
    platform::ui::ViewControllerPtr root = slider();
    if (!root) root = shared_from_this();
    gallery->showWithRootViewController(root);
}

}  // namespace kalvani
