#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/data/managed_object_id.h"

namespace kalvani {

class News;
class Post;
class Synchronizer;

// The key of the cloud key-value store that holds the favourite thread ids.
inline constexpr const char* kFavoritesKey = "FAVORITES_KEY";

// The user's favourite articles.
//
// A favourite is a Post of its own with `favorite` set, separate from the ordinary post of the
// same thread, with its own Image rows; pruning of the news lists never touches it. At most one
// favourite copy exists per thread on a device. The thread ids of the favourites are mirrored
// in the cloud key-value store under "FAVORITES_KEY" (an array of signed 64-bit numbers, in the
// order they were added, without duplicates added here), so that every device of the user holds
// the same favourites: each add and remove changes the list, and every update job reconciles
// the local copies with it (refreshFromIcloud()).
//
// Adds, removes and the questions run on the main thread with the main LocalModel; the image
// rows of a new copy and the reconciliation run on background threads with LocalModels of their
// own. The read-modify-write of the cloud list is serialised by one process-wide lock.
//
// Without a cloud folder in the app container, adds and removes change only the local store and
// the reconciliation does nothing. Items without a thread id are never favourites.
//
// Any number of instances may exist (every news item owns one, the update job makes one per
// update).
class FavoriteManager {
  public:
    // The update cycle whose post writer and image-row operations make the copies; without one,
    // the process's Synchronizer::shared() at the time of use (or, when there is none yet, a
    // fresh synchronizer standing in for it).
    explicit FavoriteManager(std::shared_ptr<Synchronizer> synchronizer = nullptr);
    ~FavoriteManager();
    FavoriteManager(const FavoriteManager&) = delete;
    FavoriteManager& operator=(const FavoriteManager&) = delete;

    // The main store's favourite copy of the item's thread, or none. Main thread.
    std::shared_ptr<Post> favoritePostForNews(const News& news);
    // Whether the main store holds a favourite copy of the item's thread. Main thread.
    bool isFavorite(const News& news);
    // Makes the favourite copy of the item (nothing when it is a favourite already) and adds its
    // thread id to the cloud list. The copy takes the ordinary stored post's data and image rows
    // when that post has image rows; otherwise the item's own data, and its image rows are made
    // on a background thread (extractImages()). Answers whether the item is a favourite now.
    // When the store cannot be written (a read-only device folder), nothing is kept: the copy
    // is dropped from the main context, the cloud list stays as it was, and the answer is
    // false. Main thread.
    [[nodiscard]] bool addToFavorites(const News& news);
    // Deletes the favourite copy and takes its thread id off the cloud list; nothing when the
    // item is not a favourite. The ordinary post and every image file stay. Answers whether the
    // item is no favourite now; when the store refuses the delete, the copy and the cloud list
    // stay as they were and the answer is false. Main thread.
    [[nodiscard]] bool removeFromFavorites(const News& news);

    // Whether the app container offers a cloud folder (so the cloud list exists). Any thread.
    static bool isIcloudAvailable();
    // Read-modify-write of the cloud list under the lock: synchronises the store, hands the
    // list (empty when there is none) to `action`, stores the result and synchronises again.
    // Nothing without a cloud folder. Any thread.
    static void updateIcloudWithAction(
        const std::function<void(std::vector<std::int64_t>& list)>& action);
    // Appends the item's thread id to the cloud list unless it is there. Any thread.
    void insertToIcloud(const News& news);
    // Removes every occurrence of the item's thread id from the cloud list. Any thread.
    void removeFromIcloud(const News& news);

    // Makes the image rows of a new favourite copy, found by its permanent object id in a
    // LocalModel of this thread: the update cycle's extractImagesFromText() and extractPreview()
    // (the text and preview are pointed at local names; nothing is downloaded), then saves.
    // Runs on the calling thread, which must be a background thread.
    void extractImages(const platform::data::ManagedObjectId& objectId);

    // Two-way reconciliation of the local favourite copies with the cloud list, in a LocalModel
    // of the calling thread (the update job's). With no list in the cloud yet, the ids of the
    // local copies become the list. Otherwise local copies whose ids are missing from the list
    // are deleted, and the threads of the list that this device lacks are fetched (their head
    // posts) and stored as favourite copies; a failed fetch writes nothing and is tried again
    // next time. The list itself is then left as it is. Background thread.
    void refreshFromIcloud();

  private:
    std::shared_ptr<Synchronizer> synchronizer() const;

    const std::shared_ptr<Synchronizer> synchronizer_;
};

}  // namespace kalvani
