/*
 * Turns image addresses into stable file names and cache-relative paths, makes the Image rows of
 * posts, and downloads missing image files into the caches folder. extractImagesFromHtml collects
 * the "src" values, saveImage finds or inserts an Image whose path is
 * "images/<thread>/<digest.ext>", and loadImageFromUrl resolves that path with absolutePath, skips
 * a non-empty file, borrows a pooled HttpClient for the transfer, returns it, then bumps the
 * atomic counter and may post the preview notification. The settings pointer and the counter are
 * atomics, so downloading threads can read them while another thread replaces them. The client
 * pool is guarded by a mutex. The static helpers build folder paths, measure sizes and format the
 * folder summary.
 */
#include "core/post_image_extractor.h"

#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include "core/file_downloader.h"
#include "core/image.h"
#include "core/post.h"
#include "core/settings.h"
#include "core/update_notifications.h"
#include "core/util/string_utils.h"
#include "core/util/utils.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/http_client.h"
#include "platform/text/html_document.h"

namespace kalvani {

namespace {

// Relative to the caches folder; deleteImagesFolder and imagesFolderInfo join it to cachesPath().
constexpr const char* kImagesFolder = "images";
// absolutePath drops everything up to and including the last occurrence of this marker.
constexpr std::string_view kCachesMarker = "Library/Caches/";
// On a tablet only every this many attempted downloads is announced; on a phone every one.
constexpr std::int32_t kTabletNotificationDivisor = 40;

// The part after the last "." of the last path component; empty when there is none.
std::string_view imagePathExtension(std::string_view text) {
    const std::string_view component = utils::lastPathComponent(text);
    if (component == "/") return {};
    // The last dot is used, so "a.tar.gz" gives "gz". A name ending in "." gives an empty
    // extension, and ".png" gives "png".
    const size_t dot = component.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : component.substr(dot + 1);
}

// The byte count of the entry (not following symbolic links) plus, for a folder, everything
// below it. Entries that cannot be read add nothing.
std::uint64_t entrySize(const std::string& path, bool addSelf) {
    struct stat info {};
    // lstat counts a symbolic link by its own size and never descends through it, so a linked
    // folder adds nothing below it.
    if (::lstat(path.c_str(), &info) != 0) return 0;
    // folderSize passes false, so the root folder's own entry size is left out and only what lies
    // below it is counted.
    std::uint64_t total = addSelf ? static_cast<std::uint64_t>(info.st_size) : 0;
    if (S_ISDIR(info.st_mode)) {
        // A folder whose listing fails adds only its own entry size.
        if (auto names = platform::FileManager::contentsOfDirectory(path))
            for (const std::string& name : *names)
                total += entrySize(path + "/" + name, /*addSelf=*/true);
    }
    return total;
}

}  // namespace

// With this default settings() is non-null until someone calls setSettings(nullptr);
// loadImageFromUrl checks for null anyway.
PostImageExtractor::PostImageExtractor() : settings_(std::make_shared<Settings>()) {}

PostImageExtractor::~PostImageExtractor() = default;

std::shared_ptr<Settings> PostImageExtractor::settings() const {
    // The load hands back a strong reference, so the Settings stays alive for the caller even if
    // setSettings replaces it at the same time.
    return settings_.load();
}

void PostImageExtractor::setSettings(std::shared_ptr<Settings> settings) {
    settings_.store(std::move(settings));
}

std::int32_t PostImageExtractor::previewGeneratedNotificationCounter() const {
    return previewGeneratedNotificationCounter_.load();
}

void PostImageExtractor::setPreviewGeneratedNotificationCounter(std::int32_t value) {
    // The stored value is the base of the modulus test in loadImageFromUrl, so resetting it
    // changes when the next notification fires.
    previewGeneratedNotificationCounter_.store(value);
}

std::optional<std::vector<std::string>> PostImageExtractor::extractImagesFromHtml(
    const std::string& html) const {
    auto document = platform::text::HtmlDocument::parse(html);
    // A parse failure yields nothing, which is distinct from a parsed text that has no images (an
    // empty list).
    if (!document) return std::nullopt;
    return extractImagesFromDocument(*document);
}

std::vector<std::string> PostImageExtractor::extractImagesFromDocument(
    const platform::text::HtmlDocument& document) const {
    std::vector<std::string> addresses;
    for (const auto& element : document.bodyElementsByTagName("img"))
        if (auto src = element.attribute("src")) addresses.push_back(std::move(*src));
    return addresses;
}

std::shared_ptr<Image> PostImageExtractor::saveImage(const std::string& url,
                                                     const std::shared_ptr<Post>& post) const {
    // A null post yields null, and nothing is inserted.
    if (!post) return nullptr;
    const std::string name = imageNameForUrl(url);
    // An existing image is matched by file name, so the same address never gets a second row; null
    // entries are skipped.
    for (const auto& image : post->images())
        if (image && image->name() == name) return image;

    auto context = post->managedObjectContext();
    // Without a context no row is created.
    if (!context) return nullptr;
    auto image = context->insertNewObject<Image>("Image");
    image->setUrl(url);
    image->setName(name);
    image->setPost(post);
    // For thread 93456 this gives "images/93456/<name>", kept relative so that the absolute caches
    // folder is added only at use.
    image->setPath(
        utils::stringByTrimming(imageDirectoryForThreadId(post->threadId()) + "/" + name));
    return image;
}

void PostImageExtractor::loadImageFromUrl(const std::string& url, const std::string& path) {
    // The local copy fixes the settings for this whole call, even if another thread swaps them.
    auto settings = this->settings();
    if (!settings || !settings->loadImagesNow()) return;

    const auto absolute = absolutePath(path);
    if (!absolute) return;  // names no file below the caches folder
    // Image files are written without a sync of their own: after a power cut a file may be
    // left empty, and an empty file is fetched again rather than kept.
    if (platform::FileManager::fileSize(*absolute).value_or(0) > 0) return;

    auto client = takeClient();
    FileDownloader downloader(client.get());
    (void)downloader.downloadFile(url, *absolute);  // a failure is fetched again next time
    returnClient(std::move(client));

    // fetch_add returns the earlier value, so adding 1 gives this attempt's ordinal. On a tablet,
    // attempts 40, 80 and so on notify.
    const std::int32_t count = previewGeneratedNotificationCounter_.fetch_add(1) + 1;
    const std::int32_t divisor = platform::Device::isTabletIdiom() ? kTabletNotificationDivisor : 1;
    if (count % divisor == 0)
        platform::MainExecutor::shared().postAndWait([this] { previewGeneratedNotification(); });
}

std::unique_ptr<platform::net::HttpClient> PostImageExtractor::takeClient() {
    {
        // The lock covers only the pool; a new client is created after it is released.
        std::lock_guard lock(clientsMutex_);
        if (!idleClients_.empty()) {
            auto client = std::move(idleClients_.back());
            idleClients_.pop_back();
            return client;
        }
    }
    auto client = std::make_unique<platform::net::HttpClient>();
    // Turns off the per-file sync, as the header's note on cache files says.
    client->setSyncsDownloads(false);
    return client;
}

void PostImageExtractor::returnClient(std::unique_ptr<platform::net::HttpClient> client) {
    std::lock_guard lock(clientsMutex_);
    // Every client is pushed back, so the pool grows to the largest number of downloads that ran
    // at once; nothing here shrinks it.
    idleClients_.push_back(std::move(client));
}

void PostImageExtractor::previewGeneratedNotification() const {
    platform::NotificationCenter::defaultCenter().post(kNotificationImagePreviewGenerated);
}

std::string PostImageExtractor::htmlWithoutImages(const std::string& html) const {
    std::string result = html;
    utils::replaceOccurrencesOfString(result, "<img ", "<img style=\"display:none\" ");
    // Runs after the first replacement and drops the two breaks that follow a linked image.
    utils::replaceOccurrencesOfString(result, "/></a><br/><br/>", "/></a>");
    return result;
}

std::string PostImageExtractor::cachesPath() {
    return platform::AppContainer::cachesPath();
}

std::string PostImageExtractor::imagesPath() {
    return kImagesFolder;
}

std::string PostImageExtractor::imageDirectoryForThreadId(std::int64_t threadId) {
    return imagesPath() + "/" + std::to_string(threadId);
}

std::optional<std::string> PostImageExtractor::absolutePath(const std::string& path) {
    std::string_view relative = path;
    // rfind picks the last marker: "/old/Library/Caches/images/1/a.jpg" keeps "images/1/a.jpg". An
    // absolute path without the marker is treated as relative.
    const size_t marker = relative.rfind(kCachesMarker);
    if (marker != std::string_view::npos) relative.remove_prefix(marker + kCachesMarker.size());
    if (relative.find('\0') != std::string_view::npos) return std::nullopt;

    // Appended as a path component: empty and "." segments vanish; ".." would climb out of the
    // caches folder, so such a path names nothing.
    std::string result = cachesPath();
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view segment = relative.substr(0, slash);
        relative =
            slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        // A single ".." rejects the whole path rather than just that segment.
        if (segment == "..") return std::nullopt;
        result += '/';
        result += segment;
    }
    return result;
}

std::string PostImageExtractor::imageNameForUrl(const std::string& url) {
    // For an address ending in "pic.JPG" the name is its 32-character digest, then ".JPG"; the
    // extension's case is kept.
    std::string name = platform::md5Hex(url);
    const std::string_view extension = imagePathExtension(url);
    if (!extension.empty()) {
        name += '.';
        name += extension;
    }
    return utils::stringByTrimming(name);
}

void PostImageExtractor::deleteImagesFolder() {
    (void)platform::FileManager::removeItem(cachesPath() + "/" + imagesPath());
}

std::uint64_t PostImageExtractor::folderSize(const std::string& path) {
    // addSelf is false, so a missing path or a plain file gives 0.
    return entrySize(path, false);
}

std::string PostImageExtractor::imagesFolderInfo() {
    const std::string folder = cachesPath() + "/" + imagesPath();
    const std::uint64_t size = folderSize(folder);

    std::int32_t count = 0;
    // Only subfolders, one per thread, are counted; loose files add to the size but not to the
    // count.
    if (auto names = platform::FileManager::contentsOfDirectory(folder))
        for (const std::string& name : *names)
            if (platform::FileManager::isDirectory(folder + "/" + name)) ++count;

    // Picks the noun form that agrees with the count, for example 1, 2 or 5.
    const std::string noun = StringUtils::getCase(count, "статья", "статьи", "статей");
    return std::to_string(count) + " " + noun + ", " +
           StringUtils::sizeToString(static_cast<std::int64_t>(size));
}

}  // namespace kalvani
