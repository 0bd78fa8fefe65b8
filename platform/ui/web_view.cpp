#include "platform/ui/web_view.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "platform/foundation/ascii_text.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/regex.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_context.h"
#include "platform/net/url_loader.h"
#include "platform/text/html_document.h"
#include "platform/text/html_layout.h"
#include "platform/text/html_utils.h"
#include "platform/ui/movie_player_view.h"

namespace platform::ui {

namespace {

// Extra width a text fragment is drawn in (see drawRect).
constexpr float kTextRoom = 1;
// An underline (a link's): a line this thick, this far below the baseline.
constexpr float kUnderlineGap = 1;
constexpr float kUnderlineThickness = 1;
// Pictures that only the network gives load when they come this many view heights near the
// visible part (above or below it), at most this many at a time (as a browser keeps a few
// connections to a host).
constexpr float kNearbyViewHeights = 1;
constexpr std::size_t kNetworkImagesAtOnce = 6;

// --- Relative addresses (RFC 3986, section 5) ---

struct UrlParts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool isSchemeStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSchemeChar(char c) {
    return isSchemeStart(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

UrlParts splitUrl(std::string_view text) {
    UrlParts parts;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0 && isSchemeStart(text[0]) &&
        std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                    isSchemeChar)) {
        parts.scheme = std::string(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        const std::size_t slash = text.find('/');
        parts.authority = std::string(text.substr(0, slash));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = std::string(text);
    return parts;
}

std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    const bool absolute = !path.empty() && path[0] == '/';
    if (absolute) start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const bool last = slash == std::string::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = last;
        } else {
            segments.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result += '/';
        result += segments[i];
    }
    if (trailingSlash && !segments.empty()) result += '/';
    return result;
}

std::string joinUrl(const UrlParts& parts) {
    std::string result;
    if (parts.scheme) result += *parts.scheme + ":";
    if (parts.authority) result += "//" + *parts.authority;
    result += parts.path;
    if (parts.query) result += "?" + *parts.query;
    if (parts.fragment) result += "#" + *parts.fragment;
    return result;
}

// Characters a browser escapes when it reads an address from a page.
std::string escapeForAddress(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`') {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 0xF];
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

// `reference` made absolute against `base`; nothing when neither gives a scheme, or when the
// base cannot serve as one.
std::optional<std::string> resolveUrl(const std::string& base, std::string_view reference) {
    UrlParts ref = splitUrl(escapeForAddress(ascii::trim(reference)));
    UrlParts result;
    if (ref.scheme) {
        result = std::move(ref);
        result.path = removeDotSegments(result.path);
        return joinUrl(result);
    }
    UrlParts b = splitUrl(base);
    if (!b.scheme) return std::nullopt;
    // An address such as "about:blank" is no base for anything but a fragment.
    const bool opaqueBase = !b.authority && (b.path.empty() || b.path[0] != '/');
    if (opaqueBase && (ref.authority || !ref.path.empty() || ref.query || !ref.fragment))
        return std::nullopt;
    result.scheme = b.scheme;
    if (ref.authority) {
        result.authority = ref.authority;
        result.path = removeDotSegments(ref.path);
        result.query = ref.query;
    } else {
        result.authority = b.authority;
        if (ref.path.empty()) {
            result.path = b.path;
            result.query = ref.query ? ref.query : b.query;
        } else {
            if (ref.path[0] == '/') {
                result.path = removeDotSegments(ref.path);
            } else {
                std::string merged;
                if (b.authority && b.path.empty()) {
                    merged = "/" + ref.path;
                } else {
                    const std::size_t slash = b.path.rfind('/');
                    merged =
                        (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) +
                        ref.path;
                }
                result.path = removeDotSegments(merged);
            }
            result.query = ref.query;
        }
    }
    result.fragment = ref.fragment;
    return joinUrl(result);
}

std::string collapseWhiteSpace(std::string_view text) {
    std::string result;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = true;
            continue;
        }
        if (space && !result.empty()) result += ' ';
        space = false;
        result += c;
    }
    return result;
}

// The text a click handler "window.location = this.src + '<text>';" appends, or nothing when
// the handler is anything else.
std::optional<std::string> imageClickSuffix(const std::string& handler) {
    static const Regex pattern(
        R"re(^\s*(?:window\.)?location(?:\.href)?\s*=\s*this\.src\s*\+\s*(?:'([^']*)'|"([^"]*)")\s*;?\s*$)re");
    auto match = pattern.firstMatch(handler);
    if (!match) return std::nullopt;
    if (match->groups.size() > 1 && match->groups[1]) return match->groups[1];
    if (match->groups.size() > 2 && match->groups[2]) return match->groups[2];
    return std::string();
}

// Whether the address has this scheme (any case).
bool hasScheme(std::string_view url, std::string_view scheme) {
    return url.size() > scheme.size() && url[scheme.size()] == ':' &&
           ascii::startsWithIgnoringCase(url, scheme);
}

// The element and every element below it, in document order.
std::vector<text::HtmlNode> elementsInOrder(const text::HtmlNode& root) {
    std::vector<text::HtmlNode> result;
    std::vector<text::HtmlNode> stack{root};
    while (!stack.empty()) {
        text::HtmlNode node = stack.back();
        stack.pop_back();
        result.push_back(node);
        std::vector<text::HtmlNode> children = node.childElements();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return result;
}

const std::string kBlankPage = "about:blank";

// Whether a resource's load gave a body worth reading: an answer below 400 (0 for local ones).
bool answered(const net::URLLoadResult& result) {
    return result.succeeded() && result.response &&
           (result.response->statusCode() == 0 || result.response->statusCode() < 400);
}

}  // namespace

// An image of the page: its address as written (the layout asks sizes by it), made absolute,
// its click handler and the link around it.
struct PageImage {
    std::string source;
    std::optional<std::string> absolute;
    std::optional<std::string> onClick;
    std::optional<std::string> linkHref;
};

// What a page knows once it is read.
struct WebView::Page {
    std::vector<PageImage> images;
    // The embedded videos: their address as written, and made absolute.
    std::vector<std::pair<std::string, std::optional<std::string>>> videos;
    std::vector<Link> links;
    text::HtmlLayout layout;
    // The images' bytes by their src as written; each is decoded the first time it is asked
    // for (drawn, read out), as a browser decodes at paint time: the layout needs only the
    // sizes, which the headers give.
    std::map<std::string, std::string> encoded;
    std::map<std::string, graphics::BitmapPtr> bitmaps;
    // The images' natural sizes by src as written (the layout's size provider reads them).
    std::shared_ptr<std::map<std::string, graphics::Size>> sizes;

    // Pictures that only the network gives: by src as written, their absolute address; by
    // address, the srcs that name it. They load when they come near the view
    // (loadImagesNearView), each address once.
    std::map<std::string, std::string> remoteBySource;
    std::map<std::string, std::vector<std::string>> remoteSources;
    std::set<std::string> requested;
    std::vector<std::shared_ptr<net::URLLoadTask>> tasks;
    std::size_t inFlight = 0;
    bool relayoutScheduled = false;
    // The load that showed the page, while it waits for the pictures near the view.
    std::optional<std::uint64_t> finishingGeneration;
};

// A load in progress.
struct WebView::Load {
    std::uint64_t generation = 0;
    net::URLRequest request{kBlankPage};
    std::string url;
    std::string html;
    std::shared_ptr<Page> page;
    std::vector<std::string> resources;
    // Images on http or https (and not also a script): asked of the URL cache alone, the
    // network is left for later.
    std::set<std::string> pictures;
    // Of those, the ones the cache could not give.
    std::set<std::string> remote;
    // Bodies of the resources that loaded, by absolute address.
    std::map<std::string, std::string> bodies;
    std::vector<std::shared_ptr<net::URLLoadTask>> tasks;
    std::size_t pending = 0;
};

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : View(frame) {
    scrollView_ = std::make_shared<ScrollView>(Rect(Point{}, frame.size));
    scrollView_->setContentSize(frame.size);
    // A page bounces vertically even when it fits its view, as on the platform.
    scrollView_->setAlwaysBounceVertical(true);
}

WebView::~WebView() {
    if (load_)
        for (const auto& task : load_->tasks) task->cancel();
    if (page_) cancelImageLoads(*page_);
}

const ScrollViewPtr& WebView::scrollView() {
    ensureScrollView();
    return scrollView_;
}

void WebView::ensureScrollView() {
    if (scrollView_->superview()) return;
    auto self = std::static_pointer_cast<WebView>(weak_from_this().lock());
    if (!self) return;  // still being made
    insertSubview(scrollView_, 0);
    std::shared_ptr<ScrollViewDelegate> asDelegate = self;
    scrollView_->setDelegate(asDelegate);
    fitToBounds();
}

void WebView::loadRequest(const net::URLRequest& request) {
    startLoad(request, WebViewNavigationType::Other, std::nullopt);
}

void WebView::loadHTMLString(std::string html, std::optional<std::string> baseURL) {
    startLoad(net::URLRequest(baseURL.value_or(kBlankPage)), WebViewNavigationType::Other,
              std::move(html));
}

bool WebView::startLoad(const net::URLRequest& request, WebViewNavigationType type,
                        std::optional<std::string> html) {
    ensureScrollView();
    auto self = weak_from_this().lock();
    if (!self) return false;
    if (auto delegate = this->delegate())
        if (!delegate->shouldStartLoadWithRequest(*this, request, type)) return false;

    cancelLoad();
    const std::uint64_t generation = ++generation_;
    auto load = std::make_shared<Load>();
    load->generation = generation;
    load->request = request;
    load_ = load;
    request_ = request;
    loading_ = true;
    if (auto delegate = this->delegate()) delegate->webViewDidStartLoad(*this);
    if (generation_ != generation) return true;  // the delegate started another load

    std::weak_ptr<View> weak = weak_from_this();
    if (html) {
        MainExecutor::shared().performNextTurn(
            [weak, generation, html = std::move(*html), url = request.url()] {
                auto view = std::static_pointer_cast<WebView>(weak.lock());
                if (view) view->documentArrived(generation, html, url);
            });
        return true;
    }
    load->tasks.push_back(
        net::URLLoader::loadAsync(request, [weak, generation](net::URLLoadResult result) {
            auto view = std::static_pointer_cast<WebView>(weak.lock());
            if (!view || view->generation_ != generation) return;
            if (!result.succeeded()) {
                view->load_.reset();
                view->loading_ = false;
                view->request_ = view->pageRequest_;
                if (auto delegate = view->delegate())
                    delegate->didFailLoadWithError(*view, *result.error);
                return;
            }
            const std::string url = view->load_->request.url();
            view->documentArrived(generation, std::move(result.data), url);
        }));
    return true;
}

void WebView::cancelLoad() {
    if (load_)
        for (const auto& task : load_->tasks) task->cancel();
    load_.reset();
    loading_ = false;
    ++generation_;
}

void WebView::documentArrived(std::uint64_t generation, std::string html, std::string url) {
    if (generation != generation_ || !load_) return;
    Load& load = *load_;
    load.html = std::move(html);
    load.url = std::move(url);
    load.page = std::make_shared<Page>();

    // As in a browser, only a local page may name local files: a page from the network (or an
    // HTML text) never makes the view read the disk.
    const bool localPage = hasScheme(load.url, "file");
    std::set<std::string> seen;
    std::set<std::string> imageAddresses;
    std::set<std::string> scriptAddresses;
    const auto addResource = [&](const std::optional<std::string>& absolute) {
        if (!absolute || (!localPage && hasScheme(*absolute, "file"))) return;
        if (seen.insert(*absolute).second) load.resources.push_back(*absolute);
    };
    if (auto document = text::HtmlDocument::parse(load.html)) {
        if (const text::HtmlNode root = document->root()) {
            for (const text::HtmlNode& element : elementsInOrder(root)) {
                const std::string_view tag = element.tagName();
                if (tag == "img") {
                    PageImage image;
                    image.source = element.attribute("src").value_or("");
                    if (!ascii::trim(image.source).empty())
                        image.absolute = resolveUrl(load.url, image.source);
                    image.onClick = element.attribute("onclick");
                    for (text::HtmlNode up = element.parent(); up; up = up.parent()) {
                        if (up.tagName() == "a" && up.attribute("href")) {
                            image.linkHref = up.attribute("href");
                            break;
                        }
                    }
                    addResource(image.absolute);
                    if (image.absolute) imageAddresses.insert(*image.absolute);
                    load.page->images.push_back(std::move(image));
                } else if (tag == "iframe" || tag == "video" || tag == "embed" || tag == "object") {
                    const auto source = element.attribute(tag == "object" ? "data" : "src");
                    const std::string written = source.value_or("");
                    std::optional<std::string> absolute;
                    if (!ascii::trim(written).empty()) absolute = resolveUrl(load.url, written);
                    load.page->videos.emplace_back(written, std::move(absolute));
                } else if (tag == "script") {
                    if (auto source = element.attribute("src");
                        source && !ascii::trim(*source).empty()) {
                        const auto absolute = resolveUrl(load.url, *source);
                        addResource(absolute);
                        if (absolute) scriptAddresses.insert(*absolute);
                    }
                } else if (tag == "a") {
                    if (auto href = element.attribute("href")) {
                        Link link;
                        link.url =
                            resolveUrl(load.url, *href).value_or(std::string(ascii::trim(*href)));
                        link.text = collapseWhiteSpace(element.textContent());
                        load.page->links.push_back(std::move(link));
                    }
                }
            }
        }
    }

    // A picture on the network is asked of the URL cache alone for now (the article page's
    // pictures are files answered by it): the page shows without waiting for the network, and
    // the pictures the cache cannot give load once the page is shown, as they come near the
    // view. A page that may not use the network, or that skips the cache, asks no cache here.
    const net::URLRequestCachePolicy policy = load.request.cachePolicy();
    if (policy != net::URLRequestCachePolicy::ReturnCacheDataDontLoad) {
        for (const std::string& address : imageAddresses)
            if (!scriptAddresses.count(address) &&
                (hasScheme(address, "http") || hasScheme(address, "https")))
                load.pictures.insert(address);
    }
    // The others load each on its own; the pictures are asked of the cache together.
    std::vector<std::string> others;
    std::vector<std::string> pictures;
    for (const std::string& address : load.resources) {
        if (!load.pictures.count(address))
            others.push_back(address);
        else if (policy == net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData)
            load.remote.insert(address);
        else
            pictures.push_back(address);
    }
    load.pending = others.size() + (pictures.empty() ? 0 : 1);
    if (load.pending == 0) {
        completeLoad();
        return;
    }
    std::weak_ptr<View> weak = weak_from_this();
    if (!pictures.empty()) {
        std::vector<net::URLRequest> requests;
        requests.reserve(pictures.size());
        for (const std::string& address : pictures)
            requests.emplace_back(address, net::URLRequestCachePolicy::ReturnCacheDataDontLoad);
        load.tasks.push_back(net::URLLoader::loadAllAsync(
            std::move(requests), [weak, generation, pictures = std::move(pictures)](
                                     std::vector<net::URLLoadResult> results) {
                auto view = std::static_pointer_cast<WebView>(weak.lock());
                if (!view || view->generation_ != generation || !view->load_) return;
                for (std::size_t i = 0; i < results.size() && i < pictures.size(); ++i) {
                    net::URLLoadResult& result = results[i];
                    if (!result.succeeded() &&
                        result.error->code == net::URLErrorCode::CannotLoadFromNetwork)
                        view->load_->remote.insert(pictures[i]);
                    else if (answered(result))
                        view->load_->bodies[pictures[i]] = std::move(result.data);
                }
                view->resourceArrived(generation);
            }));
    }
    for (const std::string& address : others) {
        auto task = net::URLLoader::loadAsync(
            net::URLRequest(address, policy),
            [weak, generation, address](net::URLLoadResult result) {
                auto view = std::static_pointer_cast<WebView>(weak.lock());
                if (!view || view->generation_ != generation || !view->load_) return;
                if (answered(result)) view->load_->bodies[address] = std::move(result.data);
                view->resourceArrived(generation);
            });
        if (generation_ != generation || !load_) return;
        load_->tasks.push_back(std::move(task));
    }
}

void WebView::resourceArrived(std::uint64_t generation) {
    if (generation != generation_ || !load_) return;
    if (load_->pending > 0) --load_->pending;
    if (load_->pending == 0) completeLoad();
}

namespace {

// The layout's size provider over a page's sizes.
text::HtmlLayoutOptions layoutOptions(
    std::shared_ptr<std::map<std::string, graphics::Size>> sizes) {
    text::HtmlLayoutOptions options;
    options.imageSize =
        [sizes = std::move(sizes)](const std::string& source) -> std::optional<graphics::Size> {
        auto found = sizes->find(source);
        if (found == sizes->end()) return std::nullopt;
        return found->second;
    };
    return options;
}

}  // namespace

void WebView::completeLoad() {
    std::shared_ptr<Load> load = std::exchange(load_, nullptr);
    const std::uint64_t generation = load->generation;
    Page& page = *load->page;

    // Image sizes by the address as written, from the images' headers.
    page.sizes = std::make_shared<std::map<std::string, graphics::Size>>();
    for (const PageImage& image : page.images) {
        if (!image.absolute) continue;
        if (load->remote.count(*image.absolute)) {
            if (page.remoteBySource.emplace(image.source, *image.absolute).second)
                page.remoteSources[*image.absolute].push_back(image.source);
            continue;
        }
        if (page.sizes->count(image.source)) continue;
        auto body = load->bodies.find(*image.absolute);
        if (body == load->bodies.end()) continue;
        if (auto size = graphics::Bitmap::sizeOfImageData(body->second)) {
            (*page.sizes)[image.source] = *size;
            page.encoded[image.source] = body->second;
        }
    }
    page.layout = text::HtmlLayout(load->html, layoutOptions(page.sizes));

    if (page_) cancelImageLoads(*page_);
    page_ = load->page;
    pageRequest_ = load->request;
    pageURL_ = load->url;
    html_ = std::move(load->html);
    resourceURLs_ = std::move(load->resources);
    laidOutWidth_ = -1;
    fitToBounds();
    // The new page keeps the offset the scroll view had (its owner may hold it somewhere, with
    // an inset), moved only as far as the new page's limits ask.
    const Point kept = scrollView_->contentOffset();
    const Point minimum = scrollView_->minimumContentOffset();
    const Point maximum = scrollView_->maximumContentOffset();
    scrollView_->setContentOffset(
        Point{std::clamp(kept.x, minimum.x, maximum.x), std::clamp(kept.y, minimum.y, maximum.y)});
    loadImagesNearView();
    // The load ends once the pictures near the view are in too (the page shows meanwhile), as
    // a browser's load waits for the lazy images in view.
    if (page_->inFlight == 0)
        finishLoad(generation);
    else
        page_->finishingGeneration = generation;
}

void WebView::finishLoad(std::uint64_t generation) {
    std::weak_ptr<View> weak = weak_from_this();
    MainExecutor::shared().performNextTurn([weak, generation] {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        if (!view || view->generation_ != generation) return;
        // Pictures that arrived last are laid out before the owner hears of the end.
        if (view->page_ && view->page_->relayoutScheduled) {
            view->page_->relayoutScheduled = false;
            view->relayoutPage();
        }
        view->loading_ = false;
        if (auto delegate = view->delegate()) delegate->webViewDidFinishLoad(*view);
    });
}

void WebView::loadImagesNearView() {
    if (!page_ || !scrollView_) return;
    Page& page = *page_;
    if (page.requested.size() >= page.remoteSources.size() ||
        page.requested.size() >= maximumNetworkImages_ || page.inFlight >= kNetworkImagesAtOnce)
        return;

    // The waiting pictures that lie in view or near it, those in view first, then by their
    // distance from it; each address once.
    const float height = bounds().size.height;
    const float top = scrollView_->contentOffset().y;
    const float bottom = top + height;
    const float margin = height * kNearbyViewHeights;
    std::vector<std::pair<float, const std::string*>> nearby;
    for (const auto& piece : page.layout.pieces()) {
        if (piece.kind != text::HtmlLayout::Piece::Kind::Image || piece.embedded) continue;
        if (piece.frame.maxY() < top - margin || piece.frame.minY() > bottom + margin) continue;
        auto remote = page.remoteBySource.find(piece.source);
        if (remote == page.remoteBySource.end() || page.requested.count(remote->second)) continue;
        const float distance =
            std::max({0.0f, piece.frame.minY() - bottom, top - piece.frame.maxY()});
        nearby.emplace_back(distance, &remote->second);
    }
    std::stable_sort(nearby.begin(), nearby.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::weak_ptr<View> weak = weak_from_this();
    std::weak_ptr<Page> weakPage = page_;
    const net::URLRequestCachePolicy policy =
        pageRequest_ ? pageRequest_->cachePolicy() : net::URLRequestCachePolicy{};
    for (const auto& [distance, address] : nearby) {
        if (page.inFlight >= kNetworkImagesAtOnce || page.requested.size() >= maximumNetworkImages_)
            break;
        if (!page.requested.insert(*address).second) continue;
        ++page.inFlight;
        page.tasks.push_back(net::URLLoader::loadAsync(
            net::URLRequest(*address, policy),
            [weak, weakPage, address = *address](net::URLLoadResult result) {
                auto view = std::static_pointer_cast<WebView>(weak.lock());
                auto shown = weakPage.lock();
                if (!view || !shown || view->page_ != shown) return;
                view->networkImageArrived(address, std::move(result));
            }));
    }
}

void WebView::networkImageArrived(const std::string& address, net::URLLoadResult result) {
    Page& page = *page_;
    if (page.inFlight > 0) --page.inFlight;
    if (answered(result)) {
        if (auto size = graphics::Bitmap::sizeOfImageData(result.data)) {
            for (const std::string& source : page.remoteSources[address]) {
                (*page.sizes)[source] = *size;
                page.encoded[source] = result.data;
            }
            scheduleRelayout();
        }
    }
    loadImagesNearView();
    if (page.finishingGeneration && page.inFlight == 0)
        finishLoad(*std::exchange(page.finishingGeneration, std::nullopt));
}

void WebView::scheduleRelayout() {
    if (page_->relayoutScheduled) return;
    page_->relayoutScheduled = true;
    // Pictures that arrive together take one layout.
    std::weak_ptr<View> weak = weak_from_this();
    std::weak_ptr<Page> weakPage = page_;
    MainExecutor::shared().performNextTurn([weak, weakPage] {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        auto shown = weakPage.lock();
        if (!view || !shown || view->page_ != shown) return;
        shown->relayoutScheduled = false;
        view->relayoutPage();
    });
}

void WebView::relayoutPage() {
    page_->layout = text::HtmlLayout(html_, layoutOptions(page_->sizes));
    laidOutWidth_ = -1;
    fitToBounds();
    // The offset stays where the reader left it, within the page's new limits.
    const Point kept = scrollView_->contentOffset();
    const Point minimum = scrollView_->minimumContentOffset();
    const Point maximum = scrollView_->maximumContentOffset();
    const Point moved{std::clamp(kept.x, minimum.x, maximum.x),
                      std::clamp(kept.y, minimum.y, maximum.y)};
    if (moved != kept) scrollView_->setContentOffset(moved);
    loadImagesNearView();
}

void WebView::cancelImageLoads(Page& page) {
    for (const auto& task : page.tasks) task->cancel();
    page.tasks.clear();
    page.inFlight = 0;
}

void WebView::scrollViewDidScroll(ScrollView&) {
    loadImagesNearView();
}

void WebView::fitToBounds() {
    const Size size = bounds().size;
    scrollView_->setFrame(Rect(bounds().origin, size));
    float height = 0;
    if (page_) {
        if (size.width != laidOutWidth_) {
            page_->layout.layout(size.width);
            laidOutWidth_ = size.width;
        }
        height = page_->layout.contentHeight();
    }
    scrollView_->setContentSize(Size{size.width, std::max(height, size.height)});
}

void WebView::drawRect(const Rect&) {
    auto context = graphics::GraphicsContext::current();
    if (!context || !page_) return;
    const Point offset = scrollView()->contentOffset();
    const Rect visible = bounds();
    context->saveGState();
    context->clipToRect(visible);
    // A page lies on a white canvas, as in a browser.
    context->setFillColor(Color::white());
    context->fillRect(visible);
    for (const auto& piece : page_->layout.pieces()) {
        const Rect frame = piece.frame.offsetBy(-offset.x, -offset.y);
        if (frame.intersection(visible).isEmpty()) continue;
        switch (piece.kind) {
            case text::HtmlLayout::Piece::Kind::Text: {
                std::string name = piece.fontFamily.empty() ? "Times" : piece.fontFamily;
                if (piece.bold || piece.italic)
                    name += std::string("-") + (piece.bold ? "Bold" : "") +
                            (piece.italic ? "Italic" : "");
                context->setFillColor(Color::fromBytes(piece.color.red, piece.color.green,
                                                       piece.color.blue, piece.color.alpha));
                // A fragment is one line, its width stored in single precision: drawn in
                // exactly that width, the text measured again could come out a hair wider and
                // wrap its last word onto a line the rectangle hides.
                const Rect room(frame.origin,
                                graphics::Size{frame.width() + kTextRoom, frame.height()});
                context->drawText(piece.text, room,
                                  graphics::Font::fontWithName(name, piece.fontSize),
                                  graphics::LineBreakMode::Clip);
                if (piece.underline) {
                    context->fillRect(Rect(frame.minX(), piece.baseline - offset.y + kUnderlineGap,
                                           frame.width(), kUnderlineThickness));
                }
                break;
            }
            case text::HtmlLayout::Piece::Kind::Image:
                if (piece.embedded) {
                    drawVideoFrame(*context, frame);
                } else if (auto image = pageImage(piece.source)) {
                    context->drawImage(frame, image);
                } else {
                    context->setFillColor(Color::fromWhite(0.9f));
                    context->fillRect(frame);
                }
                break;
            case text::HtmlLayout::Piece::Kind::Rule:
                context->setFillColor(Color::fromWhite(0.8f));
                context->fillRect(frame);
                break;
        }
    }
    context->restoreGState();
}

void WebView::drawVideoFrame(graphics::GraphicsContext& context, const Rect& frame) {
    context.setFillColor(Color::fromWhite(0.15f));
    context.fillRect(frame);
    const float side = std::min(frame.size.width, frame.size.height) * 0.3f;
    const Point centre{frame.midX(), frame.midY()};
    context.setFillColor(Color::white().withAlpha(0.85f));
    context.beginPath();
    context.moveToPoint(centre.x - side * 0.4f, centre.y - side / 2);
    context.addLineToPoint(centre.x + side * 0.5f, centre.y);
    context.addLineToPoint(centre.x - side * 0.4f, centre.y + side / 2);
    context.closePath();
    context.fillPath();
}

const text::HtmlLayout* WebView::pageLayout() const {
    return page_ ? &page_->layout : nullptr;
}

std::vector<WebView::PageImageInfo> WebView::pageImages() const {
    std::vector<PageImageInfo> images;
    if (!page_) return images;
    for (const PageImage& image : page_->images)
        images.push_back({image.source, image.onClick.has_value() || image.linkHref.has_value()});
    return images;
}

std::vector<std::string> WebView::pageVideos() const {
    std::vector<std::string> videos;
    if (!page_) return videos;
    for (const auto& [written, absolute] : page_->videos) videos.push_back(written);
    return videos;
}

bool WebView::playVideo(int index) {
    if (!page_ || index < 0 || index >= static_cast<int>(page_->videos.size())) return false;
    const auto& absolute = page_->videos[static_cast<std::size_t>(index)].second;
    if (!absolute) return false;
    MoviePlayerView::playFullscreen(*absolute);
    return true;
}

graphics::BitmapPtr WebView::pageImage(const std::string& source) const {
    if (!page_) return nullptr;
    if (auto found = page_->bitmaps.find(source); found != page_->bitmaps.end())
        return found->second;
    auto encoded = page_->encoded.find(source);
    if (encoded == page_->encoded.end()) return nullptr;
    // Decoded once; bytes that do not decode keep the size of their header and stay a box.
    auto bitmap = graphics::Bitmap::imageWithData(encoded->second);
    page_->bitmaps[source] = bitmap;
    page_->encoded.erase(encoded);
    return bitmap;
}

std::string WebView::plainText() const {
    return text::htmlToPlainText(html_);
}

float WebView::documentHeight() const {
    return page_ ? page_->layout.contentHeight() : 0;
}

std::vector<WebView::Link> WebView::links() const {
    return page_ ? page_->links : std::vector<Link>{};
}

int WebView::numberOfImages() const {
    return page_ ? static_cast<int>(page_->images.size()) : 0;
}

bool WebView::tapLink(const std::string& url) {
    const std::string absolute = resolveUrl(pageURL_, url).value_or(std::string(ascii::trim(url)));
    return startLoad(net::URLRequest(absolute), WebViewNavigationType::LinkClicked, std::nullopt);
}

bool WebView::tapImage(int index) {
    if (!page_ || index < 0 || index >= numberOfImages()) return false;
    const PageImage image = page_->images[static_cast<std::size_t>(index)];
    if (image.onClick) {
        if (auto suffix = imageClickSuffix(*image.onClick)) {
            // this.src is the absolute address ("" for an image without one).
            const std::string target = image.absolute.value_or("") + *suffix;
            return startLoad(net::URLRequest(target), WebViewNavigationType::Other, std::nullopt);
        }
    }
    if (image.linkHref) return tapLink(*image.linkHref);
    return false;
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    if (!page_) return "";
    static const Regex byId(
        R"re(document\s*\.\s*getElementById\s*\(\s*(?:"([^"]*)"|'([^']*)')\s*\))re");
    if (script.find("offsetTop") == std::string::npos) return "";
    auto match = byId.firstMatch(script);
    if (!match) return "";
    std::string id;
    if (match->groups.size() > 1 && match->groups[1])
        id = *match->groups[1];
    else if (match->groups.size() > 2 && match->groups[2])
        id = *match->groups[2];
    const auto top = page_->layout.offsetTopOfElement(id);
    if (!top) return "";
    return std::to_string(std::lround(*top));
}

void WebView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    if (scrollView_) {
        ensureScrollView();
        fitToBounds();
        loadImagesNearView();
    }
}

void WebView::setBounds(const Rect& bounds) {
    View::setBounds(bounds);
    if (scrollView_) {
        ensureScrollView();
        fitToBounds();
        loadImagesNearView();
    }
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    ensureScrollView();
}

void WebView::didMoveToSuperview() {
    View::didMoveToSuperview();
    ensureScrollView();
}

std::string WebView::description() const {
    std::string extra = "url = " + (request_ ? request_->url() : std::string());
    if (loading_) extra += "; loading";
    return describe(extra);
}

}  // namespace platform::ui
