#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/article_fields.h"
#include "platform/foundation/date.h"

namespace kalvani {

class FavoriteManager;
class Image;
class NewsDelegate;
class Post;
class PostServerEntity;
class Settings;

// The in-memory news item that list rows, tablet page items, the article page and sharing work
// on. It is made from a stored Post, from a thread id, or filled from a server record; it renders
// the article page as HTML from our own page template and style sheet, loads what is missing (the
// text of a thread that is not stored, the image files of a stored one), tells its delegate when
// the text or the preview picture is ready, and answers and changes its favourite state.
//
// Every data field may be absent. The item is used on the main thread; its background jobs never
// touch its fields: their results are applied on the main thread, right before the delegate is
// told. The delegate is held without owning it and is always called on the main thread.
//
// Items are always held by std::shared_ptr (the factories below make them), so that background
// work and delayed checks can find the item again, or learn that it is gone.
class News : public std::enable_shared_from_this<News> {
  public:
    // An empty item with a new Settings and a new FavoriteManager.
    static std::shared_ptr<News> create();
    // An item with the stored post's data fields. When its preview picture file is missing, the
    // item watches "NotificationImagePreviewGenerated" (see below) until removeObserver() or its
    // destruction.
    static std::shared_ptr<News> createWithPost(const Post& post);
    // createWithPost() of the main store's ordinary (not favourite) post of the thread; when
    // there is none, an empty item that knows only the thread id.
    static std::shared_ptr<News> createWithThreadId(std::int64_t threadId);

    ~News();
    News(const News&) = delete;
    News& operator=(const News&) = delete;

    // A new item with the same twelve data fields and the same Settings object, but with a
    // FavoriteManager of its own, no delegate and no observation.
    std::shared_ptr<News> copy() const;

    // Fills the fields from a server record (nothing changes without a record). The text has its
    // images hidden when images may not load now. postId and lastedit stay as they are.
    void fillFromServerPost(const std::shared_ptr<PostServerEntity>& post);

    // ---- the article page -------------------------------------------------------------------

    // The whole article page, or nothing when there is no text. Title, author and text go into
    // the page as they are (they are HTML already); an absent title or author reads "(null)",
    // as the platform's formatting writes a missing object.
    std::optional<std::string> html() const;
    // The page without its html, head and body elements, or nothing when there is no text.
    std::optional<std::string> bodyHtml() const;
    // The style sheet with its tokens ("$TEXT_SIZE$", "$MAX_WIDTH$", ...) still in place.
    std::string css() const;
    // The page with every token replaced (everywhere, the article text included) and the image
    // click handler inserted. The values follow the device idiom, the status-bar orientation at
    // this moment, the font step and the justify setting.
    std::string prepareHtml(std::string html) const;
    // Makes every image navigate to its own address followed by "#image_click" when tapped.
    static void insertImageOnClick(std::string& html);

    // The date as Russian display text (the application's one display-date rule).
    static std::string stringFromDate(const platform::Date& date);
    // stringFromDate() of the timestamp; nothing without a timestamp.
    std::optional<std::string> date() const;

    // Pixel sizes of the page: title 24 / 16, author and date 13 / 10, text 16 / 12 plus twice
    // the font step (tablet / phone).
    int titleFontSize() const;
    int authorFontSize() const;
    int dateFontSize() const;
    int textFontSize() const;

    // The "src" of every image of html(), in document order; empty without a page.
    std::vector<std::string> images() const;
    // The preview picture's absolute file path; nothing without a preview picture.
    std::optional<std::string> absolutePreviewImage() const;
    // Whether there is a preview picture and its file exists.
    bool previewImageLoaded() const;

    // ---- loading ----------------------------------------------------------------------------

    // Main thread. With a text: tells the delegate at once, then downloads the stored article's
    // missing images on a background thread and tells the delegate again. Without a text:
    // fetches the thread's head post on a background thread, fills the item from it (a failed
    // fetch changes nothing) and tells the delegate.
    void loadFullText();

    // ---- favourite state (main thread) --------------------------------------------------------

    bool favorite() const;
    // Makes the item a favourite or no favourite. Answers whether it now is what was asked;
    // false when the store refused the change, which then left nothing changed.
    [[nodiscard]] bool setFavorite(bool favorite);

    // Stops watching every notification (also done on destruction). Checks already scheduled
    // still run.
    void removeObserver();

    std::optional<std::string> rawText() const { return fields_.text; }
    // "News <thread id> - <title>".
    std::string description() const;
    // The post's Image whose path equals the given path, or none.
    std::shared_ptr<Image> imageInPost(const Post& post, const std::string& path) const;

    // ---- fields -----------------------------------------------------------------------------

    std::shared_ptr<NewsDelegate> delegate() const;
    // Not owned.
    void setDelegate(std::weak_ptr<NewsDelegate> delegate);
    const std::shared_ptr<Settings>& settings() const { return settings_; }
    void setSettings(std::shared_ptr<Settings> settings) { settings_ = std::move(settings); }
    const std::shared_ptr<FavoriteManager>& favoriteManager() const { return favoriteManager_; }
    void setFavoriteManager(std::shared_ptr<FavoriteManager> manager) {
        favoriteManager_ = std::move(manager);
    }

    // The data fields, all together.
    const ArticleFields& fields() const { return fields_; }

    std::optional<std::int64_t> forum() const { return fields_.forum; }
    void setForum(std::optional<std::int64_t> forum) { fields_.forum = forum; }
    std::optional<platform::Date> lastedit() const { return fields_.lastedit; }
    void setLastedit(std::optional<platform::Date> lastedit) { fields_.lastedit = lastedit; }
    std::optional<std::int64_t> postId() const { return fields_.postId; }
    void setPostId(std::optional<std::int64_t> postId) { fields_.postId = postId; }
    const std::optional<std::string>& prefix() const { return fields_.prefix; }
    void setPrefix(std::optional<std::string> prefix) { fields_.prefix = std::move(prefix); }
    const std::optional<std::string>& text() const { return fields_.text; }
    void setText(std::optional<std::string> text) { fields_.text = std::move(text); }
    std::optional<std::int64_t> threadId() const { return fields_.threadId; }
    void setThreadId(std::optional<std::int64_t> threadId) { fields_.threadId = threadId; }
    std::optional<platform::Date> timestamp() const { return fields_.timestamp; }
    void setTimestamp(std::optional<platform::Date> timestamp) { fields_.timestamp = timestamp; }
    const std::optional<std::string>& title() const { return fields_.title; }
    void setTitle(std::optional<std::string> title) { fields_.title = std::move(title); }
    std::optional<bool> top() const { return fields_.top; }
    void setTop(std::optional<bool> top) { fields_.top = top; }
    const std::optional<std::string>& username() const { return fields_.username; }
    void setUsername(std::optional<std::string> username) {
        fields_.username = std::move(username);
    }
    const std::optional<std::string>& preview() const { return fields_.preview; }
    void setPreview(std::optional<std::string> preview) { fields_.preview = std::move(preview); }
    // A path relative to the caches folder for a stored post; the picture's address for an item
    // filled from the server.
    const std::optional<std::string>& previewImage() const { return fields_.previewImage; }
    void setPreviewImage(std::optional<std::string> previewImage) {
        fields_.previewImage = std::move(previewImage);
    }

  private:
    News(std::shared_ptr<Settings> settings, std::shared_ptr<FavoriteManager> favoriteManager);

    void observePreviewGenerated();
    // Tests the preview file off the main thread and reports it on the main thread.
    void checkPreview();
    void previewGenerated();
    void tellDidLoadFullText();
    // Settings to read: the item's own, or a fresh one if it was taken away.
    const Settings& currentSettings() const;

    std::weak_ptr<NewsDelegate> delegate_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<FavoriteManager> favoriteManager_;
    bool observing_ = false;

    ArticleFields fields_;
};

}  // namespace kalvani
