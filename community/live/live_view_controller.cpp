/*
 * Runs the Live screen. On each appearance it makes a fresh LiveTranslationManager, asks it in the
 * background whether a broadcast runs, and fades in either the begin button or the message.
 * Tapping begin shows the web page and starts a background refresh. A changed text, a rotation or
 * a timer update fades the page out and reloads it with the manager's content. Outlets arrive by
 * name from the interface file. Disappearing drops the manager and detaches and releases the whole
 * view. Asynchronous callbacks hold the screen weakly and check that it and its page still exist.
 */
#include "community/live/live_view_controller.h"

#include <algorithm>

#include "community/live/live_web_view.h"
#include "core/util/analytics.h"
#include "platform/foundation/ascii_text.h"
#include "platform/foundation/device.h"
#include "platform/foundation/number_text.h"
#include "platform/graphics/color.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/interface_file_registry.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "reader/article/article_view_controller.h"
#include "widgets/ui_utils.h"
#include "widgets/web_view_utils.h"

namespace kalvani {

namespace {

using platform::ui::View;

constexpr const char* kTitle = "Live!";
constexpr const char* kPageViewName = "Live";
// The interface file of the bar's refresh button, loaded with this screen as its owner.
constexpr const char* kRefreshButtonFile = "LiveRefreshButton";
// Fades of the splash, the button, the label and the page.
constexpr double kFadeDuration = 0.3;
// The page's position of its first separator: the header's height, less what the separator
// itself takes.
constexpr const char* kSeparatorScript =
    "var sep = document.getElementById(\"separator\");getPosY(sep);function getPosY(obj) {var "
    "curtop = 0; if (obj.offsetParent) {curtop = obj.offsetTop; while (obj = obj.offsetParent) "
    "{curtop += obj.offsetTop; }}return curtop;}";
// Example: a separator found at 120 gives a header of 122.
constexpr int kSeparatorAllowance = 2;

// The page comes from the network: it may not make the view open a file of the device.
bool isFileAddress(const std::string& url) {
    // Case is ignored, so an upper-case FILE: address is refused too.
    return platform::ascii::startsWithIgnoringCase(url, "file:");
}

}  // namespace

LiveViewController::LiveViewController(ScreenContext context, std::optional<std::string> nibName)
    : CustomViewController(std::move(nibName)), context_(std::move(context)) {}

std::shared_ptr<LiveViewController> LiveViewController::fromNib(const ScreenContext& context) {
    // The interface file is looked up by the name classNameOf gives for this class.
    return std::make_shared<LiveViewController>(context, utils::classNameOf<LiveViewController>());
}

// Names not listed here go to the base class. A true answer means the name was taken. Every later
// use of these members checks them for null first.
bool LiveViewController::setOutlet(const std::string& name,
                                   const platform::ui::InterfaceObject& object) {
    if (name == "webView") {
        webView_ = object.as<LiveWebView>();
    } else if (name == "splashView") {
        splashView_ = object.view();
    } else if (name == "label") {
        label_ = object.as<platform::ui::Label>();
    } else if (name == "beginButton") {
        beginButton_ = object.as<platform::ui::Button>();
    } else if (name == "activityIndicator") {
        activityIndicator_ = object.as<platform::ui::ActivityIndicatorView>();
    } else {
        return CustomViewController::setOutlet(name, object);
    }
    return true;
}

// ---- life cycle --------------------------------------------------------------------------------

void LiveViewController::viewDidLoad() {
    CustomViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    // On a tablet the splash is white instead of grey.
    if (platform::Device::isTabletIdiom() && splashView_)
        splashView_->setBackgroundColor(platform::graphics::Color::white());
    // Uses shared_from_this, so the screen must already be owned by a shared_ptr, as fromNib makes
    // it.
    setRefreshButton();
}

void LiveViewController::viewWillAppear(bool animated) {
    CustomViewController::viewWillAppear(animated);
    Analytics::trackPageView(kPageViewName);
    // Each appearance starts at the splash: a hidden page makes refresh take the broadcast-check
    // path rather than reload.
    if (webView_) webView_->setHidden(true);
    refresh();
}

void LiveViewController::viewWillDisappear(bool animated) {
    CustomViewController::viewWillDisappear(animated);
    // The manager goes first, so its timer stops and its delegate is cleared before the view is
    // dropped.
    dropManager();
    dropView();
}

void LiveViewController::viewDidUnload() {
    releaseOutlets();
    CustomViewController::viewDidUnload();
}

void LiveViewController::didRotateFromInterfaceOrientation(
    platform::ui::InterfaceOrientation fromOrientation) {
    CustomViewController::didRotateFromInterfaceOrientation(fromOrientation);
    // The page is rebuilt and reloaded after every rotation.
    forceReload();
}

// ---- the feed's and the web view's calls --------------------------------------------------------

void LiveViewController::liveTranslationManagerDidUpdateContent() {
    forceReload();
}

bool LiveViewController::shouldStartLoadWithRequest(platform::ui::WebView&,
                                                    const platform::net::URLRequest& request,
                                                    platform::ui::WebViewNavigationType type) {
    // Tapped links never load in the page: they go to ArticleViewController::openUrl, and the web
    // view's own load is refused.
    if (type == platform::ui::WebViewNavigationType::LinkClicked) {
        ArticleViewController::openUrl(request.url(), navigationController(), context_);
        return false;
    }
    // Any other load, such as the content given to loadHTMLString, goes ahead unless it is a file:
    // address.
    return !isFileAddress(request.url());
}

void LiveViewController::webViewDidFinishLoad(platform::ui::WebView& webView) {
    auto* page = dynamic_cast<LiveWebView*>(&webView);
    if (!page) return;
    // An empty or non-numeric answer (no separator) counts as 0.
    page->headerMeasured(
        platform::intValue(page->stringByEvaluatingJavaScriptFromString(kSeparatorScript)) +
        kSeparatorAllowance);
    // Stops the spinner that begin started, then fades the page back in after forceReload's fade
    // out.
    if (activityIndicator_) activityIndicator_->stopAnimating();
    // Weak inside the animation, so a page dropped meanwhile is not kept alive.
    std::weak_ptr<View> weakPage = page->weak_from_this();
    View::animate(kFadeDuration, [weakPage] {
        if (auto view = weakPage.lock()) view->setAlpha(1);
    });
}

// ---- actions -----------------------------------------------------------------------------------

void LiveViewController::refresh() {
    // While the page shows, a refresh only reloads its text. Otherwise the splash returns with the
    // spinner, and a new manager checks the broadcast again.
    if (webView_ && !webView_->isHidden()) {
        load();
        return;
    }
    if (splashView_) splashView_->setAlpha(1);
    if (beginButton_) beginButton_->setAlpha(0);
    if (label_) label_->setAlpha(0);
    if (activityIndicator_) activityIndicator_->startAnimating();
    prepareLiveString();
}

void LiveViewController::begin() {
    if (activityIndicator_) activityIndicator_->startAnimating();
    load();
    // The spinner keeps turning until webViewDidFinishLoad stops it.
    auto splash = splashView_;
    View::animate(kFadeDuration, [splash] {
        if (splash) splash->setAlpha(0);
    });
}

void LiveViewController::load() {
    if (webView_) webView_->setHidden(false);
    // Without a manager (before the check, or after the screen disappeared), the page is shown but
    // nothing is fetched.
    if (!manager_) return;
    // Reloads only on a change. A first fetch that brings text counts as changed, since no text
    // and text hash differently; one that brings nothing does not.
    manager_->refreshInBackground([weak = weakSelf()](bool changed) {
        auto self = weak.lock();
        if (self && changed) self->forceReload();
    });
}

// Fades out first and reads the content at the end of the fade, so the newest text is loaded.
void LiveViewController::forceReload() {
    auto page = webView_;
    if (!page) return;
    std::weak_ptr<LiveViewController> weak = weakSelf();
    View::animate(
        kFadeDuration, [page] { page->setAlpha(0); },
        [weak, page](bool) {
            auto self = weak.lock();
            // The screen's view went meanwhile: that page is no longer shown.
            if (!self || self->webView_ != page) return;
            std::optional<std::string> content =
                self->manager_ ? self->manager_->content() : std::nullopt;
            // With no content, an empty page replaces the old text.
            page->loadHTMLString(content.value_or(""), std::nullopt);
        });
}

void LiveViewController::scrollToTop() {
    if (!webView_) return;
    // Scrolls the page's inner scroll view when utils finds one; otherwise nothing happens.
    if (auto scroll = utils::scrollView(*webView_))
        scroll->setContentOffset(platform::graphics::Point{0, 0}, /*animated=*/true);
}

void LiveViewController::prepareLiveString() {
    // Each check makes a new manager and lets the previous one go, which ends that manager's timer
    // and completions.
    manager_ = std::make_shared<LiveTranslationManager>(context_.synchronizer);
    manager_->setDelegate(std::static_pointer_cast<LiveTranslationManagerDelegate>(
        std::static_pointer_cast<LiveViewController>(shared_from_this())));
    manager_->checkTranslationInBackground(
        [weak = weakSelf()](bool running, const std::string& message) {
            auto self = weak.lock();
            if (!self) return;
            // The spinner stops whatever the answer; then either the button or the label fades in.
            if (self->activityIndicator_) self->activityIndicator_->stopAnimating();
            if (running) {
                self->prepareWithButton();
            } else {
                self->prepareWithLabel(message);
            }
        });
}

void LiveViewController::prepareWithButton() {
    auto button = beginButton_;
    if (!button) return;
    View::animate(kFadeDuration, [button] { button->setAlpha(1); });
}

void LiveViewController::prepareWithLabel(const std::string& text) {
    auto label = label_;
    if (!label) return;
    label->setText(text);
    View::animate(kFadeDuration, [label] { label->setAlpha(1); });
}

void LiveViewController::prepareWithError() {
    prepareWithLabel(LiveTranslationManager::kNoConnectionMessage);
}

// ---- private -----------------------------------------------------------------------------------

void LiveViewController::setRefreshButton() {
    // The file's owner is this screen, so a tap on the button calls refresh. The first top-level
    // object becomes the bar item's view, and no item is set when loading gave no view.
    auto objects = platform::ui::InterfaceFileRegistry::shared().load(
        kRefreshButtonFile, platform::ui::InterfaceObject(shared_from_this()));
    if (objects.empty() || !objects.front().view()) return;
    navigationItem()->setRightBarButtonItem(
        std::make_shared<platform::ui::BarButtonItem>(objects.front().view()));
}

void LiveViewController::dropManager() {
    if (!manager_) return;
    manager_->setDelegate({});
    // Letting the manager go ends it: its timer stops and its pending completions are dropped.
    manager_.reset();
}

void LiveViewController::dropView() {
    // A page still loading tells nobody, and the old view leaves the screen.
    if (webView_) webView_->setDelegate({});
    if (auto old = viewIfLoaded()) {
        setView(nullptr);
        old->removeFromSuperview();
    }
    // The outlets point into the dropped view and go with it.
    releaseOutlets();
}

void LiveViewController::releaseOutlets() {
    webView_.reset();
    splashView_.reset();
    label_.reset();
    beginButton_.reset();
    activityIndicator_.reset();
}

// Needs the screen to be owned by a shared_ptr. Callbacks capture this weak reference rather than
// the screen itself.
std::weak_ptr<LiveViewController> LiveViewController::weakSelf() {
    return std::static_pointer_cast<LiveViewController>(shared_from_this());
}

}  // namespace kalvani
