#include "core/favorite_manager.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/article_fields.h"
#include "core/image.h"
#include "core/local_model.h"
#include "core/news.h"
#include "core/post.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/synchronizer.h"
#include "platform/data/managed_object_context.h"
#include "platform/data/value.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/cloud_key_value_store.h"

namespace kalvani {

namespace {

using platform::data::Value;
using platform::services::CloudKeyValueStore;

// Serialises every read-modify-write of the cloud list in this process: adds and removes of the
// main thread, and the update job's first upload.
std::mutex& icloudLock() {
    static std::mutex lock;
    return lock;
}

void updateIcloudLocked(const std::function<void(std::vector<std::int64_t>& list)>& action);

void eraseAll(std::vector<std::int64_t>& list, std::int64_t id) {
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

bool contains(const std::vector<std::int64_t>& list, std::int64_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The note of a cloud list: its length and a hash of its ids in order (FNV-1a, 64 bits).
std::string fingerprint(const std::vector<std::int64_t>& list) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::int64_t id : list) {
        auto value = static_cast<std::uint64_t>(id);
        for (int byte = 0; byte < 8; ++byte, value >>= 8) {
            hash ^= value & 0xff;
            hash *= 1099511628211ull;
        }
    }
    return std::to_string(list.size()) + ":" + std::to_string(hash);
}

// The store's favourite copies are those of `list` (every id of it that names a thread, once).
void noteMatchedList(const std::vector<std::int64_t>& list) {
    platform::UserDefaults::standard().setString(kFavoritesMatchedListKey, fingerprint(list));
}

void forgetMatchedList() {
    platform::UserDefaults::standard().removeObjectForKey(kFavoritesMatchedListKey);
}

bool matchesNotedList(const std::vector<std::int64_t>& list) {
    const auto noted = platform::UserDefaults::standard().stringForKey(kFavoritesMatchedListKey);
    return noted && *noted == fingerprint(list);
}

// A local add or remove, and the same change to the cloud list (the caller holds icloudLock()):
// when the copies matched the list before, they match the changed list too. Without the cloud,
// only the copies changed.
void changeIcloudWithLocalCopies(const std::function<void(std::vector<std::int64_t>&)>& action) {
    if (!FavoriteManager::isIcloudAvailable()) {
        forgetMatchedList();
        return;
    }
    bool matched = false;
    updateIcloudLocked([&](std::vector<std::int64_t>& list) {
        matched = matchesNotedList(list);
        action(list);
        if (matched) noteMatchedList(list);
    });
    if (!matched) forgetMatchedList();
}

}  // namespace

FavoriteManager::FavoriteManager(std::shared_ptr<Synchronizer> synchronizer)
    : synchronizer_(std::move(synchronizer)) {}

FavoriteManager::~FavoriteManager() = default;

std::shared_ptr<Synchronizer> FavoriteManager::synchronizer() const {
    if (synchronizer_) return synchronizer_;
    if (auto shared = Synchronizer::shared()) return shared;
    // Before the update cycle exists (tools, tests): one standing in for it. Its operations used
    // here only write rows; nothing is downloaded through its extractor.
    return std::make_shared<Synchronizer>();
}

// ---- the local copies (main thread) ---------------------------------------------------------

std::shared_ptr<Post> FavoriteManager::favoritePostForNews(const News& news) {
    const auto threadId = news.threadId();
    if (!threadId) return nullptr;
    const auto model = LocalModel::shared();
    if (!model) return nullptr;
    return model->favoritePostByThreadId(*threadId);
}

bool FavoriteManager::isFavorite(const News& news) {
    return favoritePostForNews(news) != nullptr;
}

bool FavoriteManager::addToFavorites(const News& news) {
    const auto threadId = news.threadId();
    if (!threadId) return false;
    if (isFavorite(news)) return true;
    const auto model = LocalModel::shared();
    if (!model) return false;
    const auto context = model->managedObjectContext();
    if (!context) return false;

    // The copy is saved and its id listed under one hold of the cloud lock: an update job that
    // reconciles in between would otherwise find a saved favourite missing from the list and
    // delete it as removed on another device.
    std::lock_guard cloudLock(icloudLock());
    auto copy = context->insertNewObject<Post>("Post");
    copy->setFavorite(true);

    const auto ordinary = model->postByThreadId(*threadId);
    const auto ordinaryImages =
        ordinary ? ordinary->images() : std::vector<std::shared_ptr<Image>>{};
    if (!ordinaryImages.empty()) {
        // The stored article is complete: its text and preview already name local files, which
        // both rows now share.
        ArticleFields::fromPost(*ordinary).writeListFields(*copy);
        copy->setText(ordinary->text());
        for (const auto& image : ordinaryImages) {
            auto row = context->insertNewObject<Image>("Image");
            row->setName(image->name());
            row->setUrl(image->url());
            row->setPath(image->path());
            row->setPost(copy);
        }
    } else {
        news.fields().writeListFields(*copy);
        copy->setText(news.text());
        // The background job finds the copy by its permanent id, which the save gives it.
        if (!model->saveContextOrRollback()) return false;
        platform::Thread::detach([writer = synchronizer(), objectId = copy->objectId()] {
            FavoriteManager(writer).extractImages(objectId);
        });
    }

    // A copy the store refused is not listed either: another device would fetch a favourite
    // that this one does not keep.
    if (!model->saveContextOrRollback()) return false;
    changeIcloudWithLocalCopies([id = *threadId](std::vector<std::int64_t>& list) {
        if (!contains(list, id)) list.push_back(id);
    });
    return true;
}

bool FavoriteManager::removeFromFavorites(const News& news) {
    const auto copy = favoritePostForNews(news);
    if (!copy) return true;
    const auto model = LocalModel::shared();
    const auto context = model ? model->managedObjectContext() : nullptr;
    if (!context) return false;
    // The copy's image rows go with it; the files stay (the ordinary post may name them too).
    context->deleteObject(copy);
    // A copy the store kept stays listed, so that the next reconciliation does not delete it.
    if (!model->saveContextOrRollback()) return false;
    std::lock_guard lock(icloudLock());
    changeIcloudWithLocalCopies(
        [id = *news.threadId()](std::vector<std::int64_t>& list) { eraseAll(list, id); });
    return true;
}

void FavoriteManager::extractImages(const platform::data::ManagedObjectId& objectId) {
    LocalModel model;
    const auto context = model.managedObjectContext();
    if (!context) return;
    // None when the copy was removed in the meantime.
    const auto post = std::dynamic_pointer_cast<Post>(context->objectWithId(objectId));
    if (!post) return;
    const auto writer = synchronizer();
    writer->extractImagesFromText(post);
    writer->extractPreview(post);
    model.saveContext();
}

// ---- the cloud list -------------------------------------------------------------------------

bool FavoriteManager::isIcloudAvailable() {
    return CloudKeyValueStore::isAvailable();
}

namespace {

// The read-modify-write of the cloud list; the caller holds icloudLock().
void updateIcloudLocked(const std::function<void(std::vector<std::int64_t>& list)>& action) {
    if (!FavoriteManager::isIcloudAvailable()) return;
    const auto store = CloudKeyValueStore::defaultStore();
    if (!store) return;
    store->synchronize();
    // No list yet (or a value that is not a list of numbers): start from an empty one.
    auto list = store->arrayForKey(kFavoritesKey).value_or(CloudKeyValueStore::NumberArray{});
    action(list);
    store->setArray(kFavoritesKey, std::move(list));
    store->synchronize();
}

}  // namespace

void FavoriteManager::updateIcloudWithAction(
    const std::function<void(std::vector<std::int64_t>& list)>& action) {
    std::lock_guard lock(icloudLock());
    updateIcloudLocked(action);
}

void FavoriteManager::insertToIcloud(const News& news) {
    const auto threadId = news.threadId();
    if (!threadId) return;
    updateIcloudWithAction([id = *threadId](std::vector<std::int64_t>& list) {
        if (!contains(list, id)) list.push_back(id);
    });
}

void FavoriteManager::removeFromIcloud(const News& news) {
    const auto threadId = news.threadId();
    if (!threadId) return;
    updateIcloudWithAction(
        [id = *threadId](std::vector<std::int64_t>& list) { eraseAll(list, id); });
}

// ---- reconciliation (the update job's thread) -----------------------------------------------
//
// The store's favourite copies match the cloud list after a reconciliation that fetched every
// missing favourite, and stay matched through this device's adds and removes, which change both
// alike. That is noted (kFavoritesMatchedListKey: the list's length and hash); while the list
// is the noted one, a reconciliation reads nothing from the store. So an update costs what
// changed on other devices, not what is stored: a device may hold many favourites.

void FavoriteManager::refreshFromIcloud() {
    if (!isIcloudAvailable()) return;
    const auto store = CloudKeyValueStore::defaultStore();
    if (!store) return;

    // Only the favourites' ids are read: a device may hold many.
    LocalModel model;
    std::vector<std::int64_t> listed;
    std::vector<std::pair<platform::data::ManagedObjectId, std::int64_t>> favorites;
    {
        std::lock_guard lock(icloudLock());
        store->synchronize();
        const auto list = store->arrayForKey(kFavoritesKey);
        if (list && matchesNotedList(*list)) return;
        favorites = model.favoriteThreadIds();
        if (!list) {
            // The first reconciliation of this user: the local favourites become the list.
            CloudKeyValueStore::NumberArray ids;
            ids.reserve(favorites.size());
            for (const auto& favorite : favorites) ids.push_back(favorite.second);
            store->setArray(kFavoritesKey, ids);
            if (store->synchronize()) noteMatchedList(ids);
            return;
        }
        listed = *list;
    }

    const auto context = model.managedObjectContext();
    if (!context) return;
    // Each listed id keeps the first local copy of its thread; a copy whose id is not listed
    // (any more) was removed on another device.
    std::unordered_set<std::int64_t> unclaimed(listed.begin(), listed.end());
    std::unordered_set<std::int64_t> kept;
    for (const auto& [objectId, threadId] : favorites) {
        if (unclaimed.erase(threadId) > 0) {
            kept.insert(threadId);
        } else if (auto post = context->objectWithId(objectId)) {
            context->deleteObject(post);
        }
    }
    std::vector<std::int64_t> working;
    for (const std::int64_t threadId : listed)
        if (!kept.contains(threadId)) working.push_back(threadId);

    // Favourites of other devices that this one lacks, in list order.
    const auto writer = synchronizer();
    std::set<std::int64_t> fetched;
    bool complete = true;
    for (const std::int64_t threadId : working) {
        // An id that names no thread is never asked for; a repeated one is asked once.
        if (threadId <= 0 || !fetched.insert(threadId).second) continue;
        std::shared_ptr<PostServerEntity> record;
        {
            Server server;
            record = server.loadHeadPost(static_cast<std::uint64_t>(threadId));
        }
        // A failed fetch writes nothing; the id stays in the list for the next update.
        if (!record) complete = false;
        writer->savePost(record, model, /*favorite=*/true);
    }
    model.saveContext();
    if (context->hasChanges()) complete = false;  // the save failed
    // Under the lock, so that an add or a remove in between is not overwritten: it changed the
    // list, which then no longer is the one matched here.
    std::lock_guard lock(icloudLock());
    if (complete && store->arrayForKey(kFavoritesKey) == listed) {
        noteMatchedList(listed);
    } else {
        forgetMatchedList();
    }
}

}  // namespace kalvani
