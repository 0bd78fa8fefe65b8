#include "core/favorite_manager.h"

#include "core/post.h"

namespace kalvani {

// PLACEHOLDER bodies: the favourites work replaces them with the real store and cloud logic.

FavoriteManager::FavoriteManager() = default;
FavoriteManager::~FavoriteManager() = default;

std::shared_ptr<Post> FavoriteManager::favoritePostForNews(const News&) { return nullptr; }

bool FavoriteManager::isFavorite(const News&) { return false; }

void FavoriteManager::addToFavorites(const News&) {}

void FavoriteManager::removeFromFavorites(const News&) {}

void FavoriteManager::refreshFromIcloud() {}

}  // namespace kalvani
