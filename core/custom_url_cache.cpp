/*
 * Answers the web view's requests for the locally rendered article page and its files, from one
 * immutable Page snapshot. cachedResponseForRequest keeps only addresses under the bundle's base.
 * It sends those ending in "#" to currentHtmlResponseWithUrl and all others to imageResponse.
 * imageResponse strips the base, checks the name with relativeFileName, reads the file from the
 * snapshot's folder and picks a MIME type from the extension. Setters build a new Page and swap
 * the pointer under the mutex. Readers copy the pointer and then use the Page unlocked.
 */
#include "core/custom_url_cache.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/util/utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/url_escape.h"

namespace kalvani {

namespace {

using platform::net::CachedURLResponse;
using platform::net::URLCacheStoragePolicy;
using platform::net::URLResponse;

// The bundle info key whose value is the application host prefix that this cache claims.
constexpr std::string_view kAppBaseUrlKey = "appBaseUrl";

// Extension -> MIME type, searched in this order; the first exact match wins.
constexpr std::pair<std::string_view, std::string_view> kMimeTypes[] = {
    {"pdf", "application/pdf"},
    {"rtf", "text/rtf"},
    {"txt", "text/plain"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlsm", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlsb", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odg", "application/vnd.oasis.opendocument.graphics"},
    {"pages", "application/x-iwork-pages-sffpages"},
    {"keynote", "application/x-iwork-keynote-sffkeynote"},
    {"numbers", "application/x-iwork-numbers-sffnumbers"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"shtml", "text/html"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"php", "application/x-php"},
    {"xml", "text/xml"},
    {"rss", "text/xml"},
    {"swf", "application/x-shockwave-flash"},
    {"png", "image/png"},
    {"bmp", "image/bmp"},
    {"gif", "image/gif"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ico", "image/vnd.microsoft.icon"},
    {"svg", "image/svg+xml"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"mp3", "audio/mpeg"},
    {"m4a", "audio/mp4"},
    {"ogg", "audio/vorbis"},
    {"oga", "audio/vorbis"},
    {"spx", "audio/vorbis"},
    {"flac", "audio/x-flac"},
    {"wma", "audio/x-ms-wma"},
    {"wav", "audio/vnd.wave"},
    {"aif", "audio/x-aiff"},
    {"aifc", "audio/x-aiff"},
    {"aiff", "audio/x-aiff"},
    {"ra", "audio/x-pn-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"webm", "video/webm"},
    {"ogv", "video/ogg"},
    {"mov", "video/quicktime"},
    {"qt", "video/quicktime"},
    {"mp2", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
    {"avi", "video/x-msvideo"},
    {"divx", "video/x-divx"},
    {"zip", "application/zip"},
    {"gz", "application/x-gzip"},
    {"tar", "application/x-tar"},
    {"sit", "application/x-stuffit"},
    {"sitx", "application/x-stuffit"},
    {"sif", "application/x-stuffit"},
    {"rar", "application/x-rar-compressed"},
    {"dmg", "application/x-apple-diskimage"},
};

// This is read on every request. An empty value counts as absent, because startsWith with an empty
// prefix would match every address and keep all traffic off the network.
std::optional<std::string> appBaseUrl() {
    auto value = platform::Bundle::main().infoValue(std::string(kAppBaseUrlKey));
    if (!value || value->empty()) return std::nullopt;
    return value;
}

// The part after the last "." of the last path component (trailing slashes ignored); "" when
// the component has no ".".
std::string pathExtension(std::string_view name) {
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    // The trailing-slash trim runs first, so "a/b.png/" yields component "b.png" and extension
    // "png". "dir.d/file" yields "" because only the last component is searched, and "x.tar.gz"
    // yields "gz".
    const size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return std::string(name.substr(dot + 1));
}

// Splits on every "/" and keeps empty segments. The loop runs while start <= size, so the segment
// after the last slash is checked too, even when empty. "a/../b" is true; "a..b" and "a/..b" are
// false.
bool hasParentSegment(std::string_view name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The path inside the folder that `name` stands for; nothing when the name is empty or could
// lead out of the folder: an absolute name, a ".." segment (as written or percent-encoded), a
// percent-encoded "/", or a NUL byte. The name itself is used as written (not decoded), as the
// article's file names are.
std::optional<std::string> relativeFileName(const std::string& name) {
    // An empty or absolute name would address the folder itself or something outside it once
    // appended.
    if (name.empty() || name.front() == '/') return std::nullopt;
    if (name.find('\0') != std::string::npos) return std::nullopt;
    // The decoded form is used only for the checks below; the name returned stays encoded.
    const std::string decoded = platform::unescapeUrl(name);
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    // Decoding that adds slashes means an encoded "/" was present. For example, "a%2Fb" has 0
    // slashes but decodes to "a/b" with 1, so it is refused.
    if (std::count(decoded.begin(), decoded.end(), '/') !=
        std::count(name.begin(), name.end(), '/')) {
        return std::nullopt;
    }
    // Checking the decoded form catches "%2E%2E/x", whose raw segment is not "..".
    if (hasParentSegment(name) || hasParentSegment(decoded)) return std::nullopt;

    // Appended as a path component: repeated and trailing slashes do not count.
    std::string relative;
    relative.reserve(name.size());
    for (const char c : name) {
        // Skips a slash at the start or after another slash, so "a//b/" becomes "a/b" once the
        // trailing slash is dropped.
        if (c == '/' && (relative.empty() || relative.back() == '/')) continue;
        relative.push_back(c);
    }
    while (!relative.empty() && relative.back() == '/') relative.pop_back();
    if (relative.empty()) return std::nullopt;
    return relative;
}

}  // namespace

// Starts with no HTML and an empty folder, so until a folder is set every file request gets an
// empty body.
CustomURLCache::CustomURLCache() : page_(std::make_shared<const Page>()) {}

std::shared_ptr<CustomURLCache> CustomURLCache::shared() {
    // Gives nullptr when the installed shared cache is some other URLCache type.
    return std::dynamic_pointer_cast<CustomURLCache>(URLCache::sharedURLCache());
}

std::shared_ptr<const CustomURLCache::Page> CustomURLCache::snapshot() const {
    // The lock covers only copying the pointer. The Page is const, so the caller may read it
    // afterwards while a setter swaps in a new one.
    std::lock_guard lock(mutex_);
    return page_;
}

void CustomURLCache::replace(std::shared_ptr<const Page> page) {
    std::shared_ptr<const Page> old;
    {
        std::lock_guard lock(mutex_);
        // The previous page moves into `old` and is released when `old` goes out of scope.
        old = std::exchange(page_, std::move(page));
    }
    // `old` (possibly the last reference to a large page) is released outside the lock.
}

std::optional<std::string> CustomURLCache::currentHtml() const {
    return snapshot()->html;
}

void CustomURLCache::setCurrentHtml(std::optional<std::string> html) {
    // Copies the folder of the latest snapshot under the lock, so that a concurrent
    // setBasePath() is not lost.
    std::shared_ptr<const Page> old;
    {
        std::lock_guard lock(mutex_);
        // Both parts are read from page_ while the lock is held, so a setBasePath racing this call
        // either lands before it and is kept, or lands after it.
        auto page = std::make_shared<const Page>(Page{std::move(html), page_->basePath});
        old = std::exchange(page_, std::move(page));
    }
}

std::string CustomURLCache::basePath() const {
    return snapshot()->basePath;
}

void CustomURLCache::setBasePath(std::string path) {
    std::shared_ptr<const Page> old;
    {
        std::lock_guard lock(mutex_);
        // This copies the whole HTML string into the new Page while the lock is held.
        auto page = std::make_shared<const Page>(Page{page_->html, std::move(path)});
        old = std::exchange(page_, std::move(page));
    }
}

void CustomURLCache::setPage(std::optional<std::string> html, std::string basePath) {
    replace(std::make_shared<const Page>(Page{std::move(html), std::move(basePath)}));
}

// Returns a copy taken from one snapshot, so html and basePath always belong together.
CustomURLCache::Page CustomURLCache::page() const {
    return *snapshot();
}

std::optional<CachedURLResponse> CustomURLCache::cachedResponseForRequest(
    const platform::net::URLRequest& request) {
    // Without a configured base, nothing is answered here and every request goes to the network.
    const auto base = appBaseUrl();
    if (!base) return std::nullopt;
    const std::string& address = request.url();
    if (!utils::startsWith(address, *base)) return std::nullopt;
    // Only a "#" as the very last character selects the page. For an address base + "12#" the page
    // HTML is served; base + "12#x" goes to imageResponse instead.
    if (utils::endsWith(address, "#")) return currentHtmlResponseWithUrl(address);
    // The full address serves both as the name source and as the response URL.
    return imageResponse(address, address);
}

CachedURLResponse CustomURLCache::currentHtmlResponseWithUrl(const std::string& url) const {
    // Absent HTML produces an answer with an empty text/html body, not a network load.
    std::string data = snapshot()->html.value_or(std::string());
    URLResponse response(url, "text/html", static_cast<std::int64_t>(data.size()),
                         std::string("utf-8"));
    return CachedURLResponse(std::move(response), std::move(data));
}

CachedURLResponse CustomURLCache::imageResponse(const std::string& address,
                                                const std::string& url) const {
    std::string name = address;
    // Every occurrence of the base is removed, not only the leading one.
    if (const auto base = appBaseUrl()) utils::replaceOccurrencesOfString(name, *base, "");

    const auto page = snapshot();
    std::string data;
    // Only a real file inside the folder is served: never one reached through a symbolic link.
    if (const auto relative = relativeFileName(name); relative && !page->basePath.empty()) {
        // A missing file still yields an answer of length 0 rather than nullopt, so the request
        // never falls through to the network.
        data = platform::FileManager::readFileInFolder(page->basePath, *relative)
                   .value_or(std::string());
    }
    // The type comes from the name's extension even when no file was read.
    URLResponse response(url, mimeTypeFromExtension(pathExtension(name)),
                         static_cast<std::int64_t>(data.size()), std::nullopt);
    // NotAllowed keeps this answer out of any cache store, so a later page or folder change is
    // served fresh.
    return CachedURLResponse(std::move(response), std::move(data), {},
                             URLCacheStoragePolicy::NotAllowed);
}

// A linear scan over the table: the first exact, case-sensitive match wins, so "PNG" gives
// "text/plain".
std::string CustomURLCache::mimeTypeFromExtension(const std::string& extension) {
    if (!extension.empty()) {
        for (const auto& [ext, type] : kMimeTypes) {
            if (ext == extension) return std::string(type);
        }
    }
    return "text/plain";
}

}  // namespace kalvani
