#pragma once

#include <memory>

namespace kalvani {

class News;
class Post;

// The user's favourite articles: separate favourite copies of their threads in the local store,
// mirrored to the cloud key-value store. Any number of instances may exist; every news item owns
// one.
//
// PLACEHOLDER: this is only the interface that the news item and the update job call. Until the
// favourites work fills it in, no item is a favourite, adding and removing change nothing and the
// reconciliation with the cloud list does nothing.
class FavoriteManager {
  public:
    FavoriteManager();
    ~FavoriteManager();
    FavoriteManager(const FavoriteManager&) = delete;
    FavoriteManager& operator=(const FavoriteManager&) = delete;

    // The main store's favourite copy of the item's thread, or none. Main thread.
    std::shared_ptr<Post> favoritePostForNews(const News& news);
    // Whether the main store holds a favourite copy of the item's thread. Main thread.
    bool isFavorite(const News& news);
    // Makes the favourite copy of the item and adds its thread to the cloud list. Main thread.
    void addToFavorites(const News& news);
    // Deletes the favourite copy and takes its thread off the cloud list. Main thread.
    void removeFromFavorites(const News& news);
    // Two-way reconciliation of the local copies with the cloud list (the update job's thread).
    void refreshFromIcloud();
};

}  // namespace kalvani
