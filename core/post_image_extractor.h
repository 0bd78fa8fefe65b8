#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {
class HttpClient;
}
namespace platform::text {
class HtmlDocument;
}

namespace kalvani {

class Image;
class Post;
class Settings;

// The offline pictures of stored posts.
//
// Every image a post's HTML refers to (and its preview image) becomes an Image row of the store
// with a stable file name: the MD5 of the address in lower-case hex, ".", and the address's path
// extension. The files live in one folder per thread below the caches folder:
//     <caches>/images/<thread id>/<name>
// Stored paths (Image.path, Post.previewImage) are relative to the caches folder
// ("images/93456/<name>") and are made absolute only when a file is read or written, by
// absolutePath(), which never leaves the caches folder.
//
// One extractor lives for the whole process inside the update cycle; all image downloads go
// through it, from several threads at once. Its download counter is atomic. Image files are
// cache data: each appears whole under its name (written beside it, then renamed) but is not
// flushed to the disk one by one; a file lost to a power cut is fetched again. Other users make an
// extractor of their own where they need one.
class PostImageExtractor {
  public:
    // An extractor with a Settings object of its own and its counter at 0.
    PostImageExtractor();
    ~PostImageExtractor();
    PostImageExtractor(const PostImageExtractor&) = delete;
    PostImageExtractor& operator=(const PostImageExtractor&) = delete;

    // Asked loadImagesNow() before every download.
    std::shared_ptr<Settings> settings() const;
    void setSettings(std::shared_ptr<Settings> settings);

    // The number of downloads this extractor has attempted (failed ones included).
    std::int32_t previewGeneratedNotificationCounter() const;
    void setPreviewGeneratedNotificationCounter(std::int32_t value);

    // The "src" of every <img> below the body, at any depth, in document order, duplicates kept
    // (an <img> without "src" is skipped). Nothing when the text cannot be parsed (an empty
    // text); callers treat that as an empty list. Any thread.
    std::optional<std::vector<std::string>> extractImagesFromHtml(const std::string& html) const;
    // The same for a text already parsed.
    std::vector<std::string> extractImagesFromDocument(
        const platform::text::HtmlDocument& document) const;

    // The post's Image for the address: the post's own image of the same name when there is one,
    // else a new row inserted into the post's object context (url, name, path, post), not saved.
    // Downloads nothing. Runs on the thread that owns the post's context.
    std::shared_ptr<Image> saveImage(const std::string& url,
                                     const std::shared_ptr<Post>& post) const;

    // Downloads the image at `url` into `path` (stored relative path, or absolute) when images
    // may load now and no file is there yet; then counts the attempt and, on a phone after each
    // attempt and on a tablet after every 40th, posts the preview notification on the main
    // thread and waits until its observers have run. Blocks for the whole transfer: background
    // threads only. A path that would leave the caches folder is treated as missing: nothing
    // is fetched and nothing is counted.
    void loadImageFromUrl(const std::string& url, const std::string& path);

    // Posts "NotificationImagePreviewGenerated" (no object) on the calling thread.
    void previewGeneratedNotification() const;

    // The text with every image hidden: "<img " becomes "<img style=\"display:none\" ", then
    // "/></a><br/><br/>" becomes "/></a>" (plain, case-sensitive, every occurrence).
    std::string htmlWithoutImages(const std::string& html) const;

    // ---- class operations: no state, any thread ----

    // The absolute caches folder.
    static std::string cachesPath();
    // "images": the offline folder, relative to the caches folder.
    static std::string imagesPath();
    // "images/<thread id>": a thread's offline folder, relative to the caches folder.
    static std::string imageDirectoryForThreadId(std::int64_t threadId);
    // The absolute form of a stored path: only what follows the last "Library/Caches/" is kept
    // (a path under an older container resolves to the current one), then it is appended to
    // cachesPath(). Nothing for a path that would leave the caches folder (a ".." segment) or
    // that holds a NUL byte: such a path names no file.
    static std::optional<std::string> absolutePath(const std::string& path);
    // The file name of an address's image: MD5 hex of the address, ".", its path extension
    // (after the last "." of the last path component, case kept), trimmed. An address without
    // an extension gives the digest alone.
    static std::string imageNameForUrl(const std::string& url);
    // Removes the images folder with everything in it; errors ignored. Image rows stay.
    static void deleteImagesFolder();
    // The byte count of everything below an absolute folder path; 0 for a missing folder.
    static std::uint64_t folderSize(const std::string& path);
    // "<count> <noun>, <size>": the number of thread folders inside the images folder with
    // "статья" / "статьи" / "статей" and the size text of the whole folder.
    static std::string imagesFolderInfo();

  private:
    // Download clients kept between downloads, so that the images of one host come over a few
    // kept connections instead of a new connection each. One client serves one download at a
    // time; a download takes an idle one or makes one, and gives it back.
    std::unique_ptr<platform::net::HttpClient> takeClient();
    void returnClient(std::unique_ptr<platform::net::HttpClient> client);

    std::mutex clientsMutex_;
    std::vector<std::unique_ptr<platform::net::HttpClient>> idleClients_;
    // Read by downloading threads while another thread may replace it.
    std::atomic<std::shared_ptr<Settings>> settings_;
    std::atomic<std::int32_t> previewGeneratedNotificationCounter_{0};
};

}  // namespace kalvani
