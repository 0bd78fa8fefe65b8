#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/net/url_request.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

namespace platform::net {
struct URLError;
struct URLLoadResult;
}  // namespace platform::net
namespace platform::text {
class HtmlLayout;
}  // namespace platform::text
namespace platform::graphics {
class GraphicsContext;
}  // namespace platform::graphics

namespace platform::ui {

class WebView;

// Why a page is about to load (the platform's numbers).
enum class WebViewNavigationType {
    // The user tapped a link.
    LinkClicked = 0,
    // Anything else: the web view's own loads (loadRequest, loadHTMLString) and navigations
    // started by the page's script (an image's click handler).
    Other = 5,
};

// All optional; the defaults allow every load and do nothing.
class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;

    // Asked before every page load (not before the loads of a page's images and scripts).
    // Answering false drops the load; the page shown stays.
    virtual bool shouldStartLoadWithRequest(WebView&, const net::URLRequest&,
                                            WebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView&) {}
    // The page, everything it names but its pictures from the network, and those of its
    // pictures from the network that lay near the view when it showed are in and laid out;
    // always on a later turn of the main executor than the call that started the load. Other
    // pictures from the network come as the page scrolls.
    virtual void webViewDidFinishLoad(WebView&) {}
    // The page itself could not be loaded (its images may fail without this); the page shown
    // before stays.
    virtual void didFailLoadWithError(WebView&, const net::URLError&) {}
};

// A headless web view: it loads a page through the URL loading system and lays it out with the
// HTML block layout of platform/text/html_layout.h. There is no script engine; the few scripts
// the application evaluates are answered by a matcher (stringByEvaluatingJavaScriptFromString).
//
// Loading (loadRequest, loadHTMLString, a tapped link, an image's click handler):
//   1. The delegate's shouldStartLoadWithRequest (type Other, or LinkClicked for a link); a
//      refusal ends here. A load in progress is dropped; isLoading() is true from here on and
//      webViewDidStartLoad follows at once.
//   2. The page is loaded with net::URLLoader::loadAsync, so the process's shared URL cache
//      answers first and the network (or the disk, for file://) otherwise. A failure is
//      reported with didFailLoadWithError and ends the load.
//   3. Every <img src> and <script src> of the page, resolved against the page's address, is
//      loaded the same way (each address once, the page's cache policy, at the same time),
//      except that an image on http or https is only asked of the shared URL cache here. A
//      resource that fails only leaves its image without a size. Scripts are not run. As in a
//      browser, file:// resources are loaded only for a page that is itself a file:// page.
//   4. When all are in, the page is laid out at the view's width (images at the size of their
//      decoded data) and replaces the page shown (it shows from here); the view keeps its
//      offset.
//   5. The images the cache could not give load from the network in the background, only those
//      in view or within one view height of it (the visible ones first, a few at a time, each
//      address once, at most maximumNetworkImages() per page), and again as the page scrolls
//      or the view grows; a page that may not use the network (ReturnCacheDataDontLoad) has
//      none. Each one that arrives with a size lays the page out again (those that arrive
//      together once), keeping the offset within the page's limits. A new page stops the
//      loads of the page it replaces.
//   6. Once no picture of the page is loading from the network (at once when none was near
//      the view), on the next turn of the main executor isLoading() turns false and the
//      delegate hears webViewDidFinishLoad.
//
// Scroll view: the view's first subview (it joins the subviews on first use, as a view cannot
// take subviews while it is being made). It fills the web view; its content is as wide as the
// view and as high as the laid-out page, but never lower than the view (a page fills its
// window, as in a browser); it always bounces vertically, so a drag can pull a short page. A
// width change lays the page out again. The web view is its scroll view's delegate, so
// subclasses hear the scroll events by overriding the ScrollViewDelegate members (which do
// nothing here, but scrollViewDidScroll, which loads the images that came near the view: an
// override calls it).
//
// Taps: tapLink(url) is a tapped link; tapImage(index) taps the page's index-th image, which
// runs its click handler when the handler is "window.location = this.src + '<text>';" (a
// navigation of type Other to the image's absolute address followed by <text>), or follows the
// link around the image. links() lists the page's links for the simulator. playVideo(index)
// plays an embedded video full screen.
//
// Main thread only. The delegate is weak.
class WebView : public View, public ScrollViewDelegate {
  public:
    struct Link {
        std::string url;   // absolute
        std::string text;  // the link's text, white space collapsed
    };

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const ScrollViewPtr& scrollView();

    // --- Loading ---
    void loadRequest(const net::URLRequest& request);
    // The page's address is `baseURL` ("about:blank" without one, where relative addresses of
    // images resolve to nothing and are not loaded).
    void loadHTMLString(std::string html, std::optional<std::string> baseURL);
    bool isLoading() const { return loading_; }
    // The request of the page being loaded, else of the page shown (nothing before any).
    const std::optional<net::URLRequest>& request() const { return request_; }
    // How many of a page's images may load from the network (loading, step 5); 500 unless set.
    std::size_t maximumNetworkImages() const { return maximumNetworkImages_; }
    void setMaximumNetworkImages(std::size_t count) { maximumNetworkImages_ = count; }

    // --- The page shown ---
    // Its address (the base of its relative addresses); empty before the first page.
    const std::string& pageURL() const { return pageURL_; }
    // Its HTML as loaded; empty before the first page.
    const std::string& html() const { return html_; }
    // The text a reader sees, as one paragraph (platform::text::htmlToPlainText).
    std::string plainText() const;
    // The laid-out height of the page (0 before the first page).
    float documentHeight() const;
    // The absolute addresses of its images and scripts, in document order, each once.
    const std::vector<std::string>& resourceURLs() const { return resourceURLs_; }
    std::vector<Link> links() const;
    int numberOfImages() const;
    // The page's layout at the view's width (nullptr before the first page), and its images
    // decoded, by src as written (nullptr for one that did not load): what the simulator
    // reads out and draws. The layout takes the images' sizes from their headers; an image is
    // decoded the first time pageImage() asks for it.
    const text::HtmlLayout* pageLayout() const;
    // The page's images in document order (as tapImage numbers them): src as written, and
    // whether a tap does something (a click handler or a link around it).
    struct PageImageInfo {
        std::string source;
        bool tappable = false;
    };
    std::vector<PageImageInfo> pageImages() const;
    graphics::BitmapPtr pageImage(const std::string& source) const;
    // The page's embedded videos and frames (iframe, video and embed by src, object by data)
    // in document order (as playVideo numbers them): the address as written.
    std::vector<std::string> pageVideos() const;

    // --- Taps ---
    // A tap on a link to `url` (resolved against the page's address). Answers whether a load
    // started (the delegate allowed it).
    bool tapLink(const std::string& url);
    // A tap on the page's image number `index` (document order). Answers whether a load
    // started; false when the image has neither a click handler nor a link, or the index is
    // outside the images.
    bool tapImage(int index);
    // A tap on the page's embedded video number `index`: it plays full screen in the movie
    // player (movie_player_view.h), which posts the full-screen notifications. Answers false
    // for an index outside the videos or one without an address.
    bool playVideo(int index);

    // --- Script ---
    // The matcher understands one kind of script: one that reads the offsetTop of the element
    // found by document.getElementById("<id>") (summed over its offset parents or not, as in
    //   var sep = document.getElementById("separator");getPosY(sep);function getPosY(obj) {...}
    // ). It answers the element's top from the top of the document, in whole points ("0" for
    // an element that is not shown), and "" when no element has the id, like a script that
    // fails on the missing element. Any other script, and any script while no page is shown,
    // answers "".
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    // --- View ---
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void didMoveToSuperview() override;
    // Draws the part of the page in view: its texts, its images (a grey box for one that did
    // not load) and rules, on white.
    void drawRect(const Rect& rect) override;

    // Loads the images from the network that came near the view.
    void scrollViewDidScroll(ScrollView& scrollView) override;

    std::string className() const override { return "UIWebView"; }
    // Adds "url = <address>" and "; loading" while loading.
    std::string description() const override;

    static constexpr std::size_t kDefaultMaximumNetworkImages = 500;

  private:
    struct Page;
    struct Load;

    void ensureScrollView();
    // An embedded video: a dark box with a play sign.
    static void drawVideoFrame(graphics::GraphicsContext& context, const Rect& frame);
    bool startLoad(const net::URLRequest& request, WebViewNavigationType type,
                   std::optional<std::string> html);
    void cancelLoad();
    void documentArrived(std::uint64_t generation, std::string html, std::string url);
    void resourceArrived(std::uint64_t generation);
    void completeLoad();
    // isLoading() false and webViewDidFinishLoad on the next turn, unless another load started.
    void finishLoad(std::uint64_t generation);
    // The shown page's images from the network that lie near the view and wait, started as far
    // as the limits allow.
    void loadImagesNearView();
    void networkImageArrived(const std::string& address, net::URLLoadResult result);
    void scheduleRelayout();
    void relayoutPage();
    static void cancelImageLoads(Page& page);
    // Fits the scroll view to the bounds and the page to the width.
    void fitToBounds();

    std::weak_ptr<WebViewDelegate> delegate_;
    ScrollViewPtr scrollView_;
    bool loading_ = false;
    std::optional<net::URLRequest> request_;
    // Counts loads; callbacks of a dropped load carry an old count and are ignored.
    std::uint64_t generation_ = 0;
    std::shared_ptr<Load> load_;

    std::shared_ptr<Page> page_;
    std::optional<net::URLRequest> pageRequest_;
    std::string pageURL_;
    std::string html_;
    std::vector<std::string> resourceURLs_;
    float laidOutWidth_ = -1;
    std::size_t maximumNetworkImages_ = kDefaultMaximumNetworkImages;
};

using WebViewPtr = std::shared_ptr<WebView>;

}  // namespace platform::ui
