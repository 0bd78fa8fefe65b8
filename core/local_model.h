#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/image.h"
#include "core/post.h"
#include "platform/data/managed_object_id.h"
#include "platform/foundation/date.h"

namespace platform {
struct Notification;
}
namespace platform::data {
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStoreCoordinator;
}  // namespace platform::data

namespace kalvani {

// The user defaults key under which the favourites' reconciliation notes the cloud list that
// the store's favourite copies were last found to match (FavoriteManager). A store made afresh
// (a first start, or a damaged file moved aside) holds no copies, so the note goes with it.
inline constexpr const char* kFavoritesMatchedListKey = "FAVORITES_MATCHED_LIST_KEY";

// The handle through which the application reaches the local store ("Kalvani.sqlite" in the
// documents folder): one object context, and the queries the lists need.
//
// Every thread that touches the store has a LocalModel of its own: the main thread the shared
// one (made at launch and set with setShared()), each background job one it makes for itself.
// Its context is made on first use, on the thread that uses it, and stored objects never leave
// that thread; background jobs find rows again by thread id or object id.
//
// The model and the store coordinator exist once per process. A store that cannot be opened is
// logged ("Unresolved error ..."), moved aside (kept beside, never deleted) and replaced by a
// fresh one; if even that fails there is no context and the queries answer empty.
//
// Saves of any context are merged into the shared instance's context on the main thread: the
// merge is queued at the moment of the save, so it runs before anything the saving job queues
// on the main thread afterwards.
class LocalModel {
  public:
    LocalModel();
    ~LocalModel();
    LocalModel(const LocalModel&) = delete;
    LocalModel& operator=(const LocalModel&) = delete;

    // The main thread's instance (none until the start-up code sets it).
    static std::shared_ptr<LocalModel> shared();
    static void setShared(std::shared_ptr<LocalModel> model);

    // The context of this instance, made on first use; none when the store could not be opened.
    std::shared_ptr<platform::data::ManagedObjectContext> managedObjectContext();
    // The process-wide model (resource "Kalvani"), or none when it cannot be loaded.
    static std::shared_ptr<platform::data::ManagedObjectModel> managedObjectModel();
    // The process-wide coordinator of the store in the documents folder, made once (per
    // documents folder), or none.
    static std::shared_ptr<platform::data::PersistentStoreCoordinator> persistentStoreCoordinator();
    static std::string applicationDocumentsDirectory();

    // Saves the context; a failure is logged, and the store stays as after the last good save.
    void saveContext();
    // Saves the context; on a failure (logged) every unsaved change is dropped, so the context
    // shows what the store holds. Answers whether the changes were saved.
    [[nodiscard]] bool saveContextOrRollback();
    // The did-save observer: the shared instance hands the save to its context's merge on the
    // main thread; other instances ignore it.
    void contextDidSave(const platform::Notification& notification);

    // Complete posts (thread id > 0, with title, time and preview), newest first.
    std::vector<std::shared_ptr<Post>> postsFilteredByTop(bool filterByTop, bool top,
                                                          bool favorite);
    std::vector<std::shared_ptr<Post>> topPosts();
    std::vector<std::shared_ptr<Post>> notTopPosts();
    std::vector<std::shared_ptr<Post>> posts();
    std::vector<std::shared_ptr<Post>> favoritePosts();

    // The object ids and thread ids of the rows favoritePosts() answers, in its order, without
    // making objects (the favourites' reconciliation needs no more of possibly many rows).
    std::vector<std::pair<platform::data::ManagedObjectId, std::int64_t>> favoriteThreadIds();

    // Prunes a news source in the store, without loading posts: deletes the complete posts
    // (as the lists count them) that are not favourite copies, belong to `forum`, have the top
    // flag `top` and whose thread id is not in `keep`, with their image rows. The deletion is
    // saved at once and merged into the shared instance like a save. A failure is logged and
    // deletes nothing.
    void deletePosts(std::int32_t forum, bool top, const std::vector<std::int64_t>& keep);

    // The last row of the thread with that favourite flag, or none.
    std::shared_ptr<Post> postByThreadId(std::int64_t threadId, bool favorite);
    std::shared_ptr<Post> postByThreadId(std::int64_t threadId);
    std::shared_ptr<Post> favoritePostByThreadId(std::int64_t threadId);

    // The time of the oldest stored forum-2 news that is not a top news (favourite copies
    // count too), or none.
    std::optional<platform::Date> firstNotTopNewsDate();
    // 2 "iOS", 3 "Mac", 4 "Cydia"; none for any other section.
    std::optional<std::string> prefixBySection(int section) const;

  private:
    std::shared_ptr<platform::data::ManagedObjectContext> contextLocked();
    // A list read of the shared instance found the store damaged, or its context on a store
    // that was found damaged since (main thread): the store is replaced by a fresh one at once,
    // and an update fills it as soon as no job runs (once a run).
    void listFoundStoreReplaced();

    std::mutex lock_;
    std::shared_ptr<platform::data::ManagedObjectContext> context_;
    // This instance's context was on a store found damaged, and no update has been started
    // for the store made in its place yet.
    bool storeReplaced_ = false;
    // The shared instance started that update in this run (main thread).
    bool updatedAfterDamage_ = false;
};

}  // namespace kalvani
