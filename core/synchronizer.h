#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/thread_source.h"
#include "core/update_notifications.h"
#include "platform/foundation/date.h"

namespace kalvani {

class LocalModel;
class Post;
class PostImageExtractor;
class PostPollExtractor;
class PostServerEntity;
class Settings;

// The update cycle: the data side's main loop. It refreshes the first pages of the news
// sources into the local store, loads further pages on request, removes stored posts that left
// a refreshed first page, turns the posts' images and poll scripts into offline copies,
// prefetches the image files and registers the device's push token with the site. Screens
// start update() or loadMore(), watch the update notifications and re-read the store when
// "NotificationUpdateFinished" arrives.
//
// One instance lives for the whole process (made at start-up, reached through shared()); it
// must be owned by a std::shared_ptr. update() and loadMore() are called on the main thread;
// each accepted call runs one job on a background thread of its own, and the atomic updating()
// flag keeps jobs from overlapping. Every job that touches the store makes its own LocalModel.
// A running job keeps the synchronizer alive until it ends.
//
// Persistent records in the user defaults: the index of the last requested page of each source
// (ThreadSource::loadedPageKey()), "LAST_UPDATE_KEY" (the date of the last refresh that
// returned threads) and "PUSH_IDENTIFIER_KEY" (the push token as 64 hex digits).
class Synchronizer : public std::enable_shared_from_this<Synchronizer> {
  public:
    // The process's instance (none until the start-up code sets it). Any thread.
    static std::shared_ptr<Synchronizer> shared();
    static void setShared(std::shared_ptr<Synchronizer> synchronizer);

    // Makes the image extractor, the poll extractor and the settings. Main thread.
    Synchronizer();
    virtual ~Synchronizer();
    Synchronizer(const Synchronizer&) = delete;
    Synchronizer& operator=(const Synchronizer&) = delete;

    // Starts a refresh of the first pages of the top, news and Cydia sources, unless an update
    // or load-more runs (the "Update" event is reported either way). Main thread.
    void update();
    // Starts loading the source's next page (for all news: the next pages of Cydia and news),
    // unless an update or load-more runs or the source may not load more (the "LoadMore" event
    // is reported either way). Main thread.
    void loadMore(const std::optional<ThreadSource>& source);
    // Whether the source may load another page: its stored page index is below 5 (all news
    // follows the news source); none gives NO. Any thread.
    bool canLoadMore(const std::optional<ThreadSource>& source) const;

    // YES from the moment an update or load-more is accepted until its job ends. Any thread.
    bool updating() const { return updating_.load(); }
    // The date of the last refresh that returned threads, or none. Any thread.
    std::optional<platform::Date> lastUpdate() const;
    // Forgets the last update and the sources' page indexes. They describe the news of one
    // store; a store made afresh in place of a damaged one holds none of it, so it counts as
    // never updated (the next activation updates it) and its sources page from the start. Any
    // thread.
    static void forgetStoredNews();

    // Registers the push settings with the site on a background thread of its own. A token of
    // at least 32 bytes becomes the key (its first 32 bytes as 64 lower-case hex digits) and is
    // stored; otherwise the stored key is sent, or none. Any thread.
    void sendPushKey(const std::optional<std::string>& deviceToken);

    // Writes one server record into a Post of the model (found by thread id among ordinary or
    // favourite posts as `favorite` says, else inserted), fetching its poll scripts (within the
    // poll-script time limit) and making its Image rows. Not saved. A null record writes
    // nothing. On the model's thread.
    void savePost(const std::shared_ptr<PostServerEntity>& record, LocalModel& model,
                  bool favorite);

    // Whether a record can be stored: its thread id reads as a positive number. Records of
    // null members or members of the wrong JSON type cannot; they are neither stored nor used
    // to prune, and a page of only such records counts as a failed fetch.
    static bool isUsableRecord(const std::shared_ptr<PostServerEntity>& record);
    // Makes the post's Image rows for the images of its text and points the text at their file
    // names. Downloads nothing. On the post's thread.
    void extractImagesFromText(const std::shared_ptr<Post>& post);
    // Makes the Image row of the post's preview image and stores its relative path as the
    // post's previewImage. Downloads nothing. On the post's thread.
    void extractPreview(const std::shared_ptr<Post>& post);

    // The owned collaborators. Any thread.
    std::shared_ptr<PostImageExtractor> extractor() const;
    std::shared_ptr<PostPollExtractor> pollExtractor() const;
    std::shared_ptr<Settings> settings() const;
    void setSettings(std::shared_ptr<Settings> settings);

  protected:
    // The favourites step of the update job: reconciles the local favourite copies with the
    // cloud list (FavoriteManager::refreshFromIcloud() with this synchronizer as the writer). It
    // runs on the job's thread after the three sources were stored and before the updating flag
    // is cleared.
    virtual void refreshFavorites();

  private:
    // Main thread: posts "NotificationUpdateStarted" and shows the activity indicator.
    void updateStarted();
    // Main thread, after every job: posts "NotificationUpdateFinished", then starts the
    // prefetch when images may load now, else hides the activity indicator.
    void updateFinished();
    static void updateStartedNotification();
    static void updateFinishedNotification();

    // When the poll-script fetches of a job must have ended: a time of platform::Clock.
    using Deadline = double;

    // The jobs, on their own threads. The poll scripts of one job share one deadline.
    void updateCore();
    void loadMoreCore(const ThreadSource& source);
    void loadThreadsWithRefresh(bool refresh, const ThreadSource& source, Deadline pollDeadline);
    // The two halves of loadThreadsWithRefresh: the source's page asked for (its stored index
    // moved first) with the records that can be stored, then those records stored.
    std::vector<std::shared_ptr<PostServerEntity>> requestPage(bool refresh,
                                                               const ThreadSource& source);
    void storePage(bool refresh, const ThreadSource& source,
                   std::vector<std::shared_ptr<PostServerEntity>> posts, Deadline pollDeadline);
    void writePost(const std::shared_ptr<PostServerEntity>& record, LocalModel& model,
                   bool favorite, Deadline pollDeadline);
    void clearLocalModel(const ThreadSource& source,
                         const std::vector<std::shared_ptr<PostServerEntity>>& posts);
    static std::int64_t loadedNewsPage(const ThreadSource& source);
    static void setLoadedNewsPage(std::int64_t page, const ThreadSource& source);

    // Makes the post's Image rows for the addresses, replaces each row's address in the text by
    // its file name and stores the text in the post.
    static void pointTextAtImages(const std::shared_ptr<Post>& post, std::string text,
                                  const std::vector<std::string>& addresses,
                                  const PostImageExtractor& imageExtractor);

    // The prefetch, on a thread of its own; imagesLoaded() on the main thread at its end.
    void loadImages();
    static void imagesLoaded();

    static void sendPushKeyCore(const std::optional<std::string>& deviceToken);
    static std::string pushKeyToString(const std::string& token);

    std::atomic<bool> updating_{false};
    mutable std::mutex collaboratorsMutex_;
    std::shared_ptr<PostImageExtractor> extractor_;
    std::shared_ptr<PostPollExtractor> pollExtractor_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace kalvani
