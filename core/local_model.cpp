#include "core/local_model.h"

#include <filesystem>

#include "core/app.h"
#include "core/news_section.h"
#include "core/synchronizer.h"
#include "platform/data/managed_object_context.h"
#include "platform/data/managed_object_model.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kalvani {

namespace {

using platform::data::FetchRequest;
using platform::data::ManagedObjectContext;
using platform::data::ManagedObjectModel;
using platform::data::PersistentStoreCoordinator;
using platform::data::Predicate;
using platform::data::StoreError;
using platform::data::Value;

constexpr const char* kStoreFileName = "Kalvani.sqlite";
constexpr std::int64_t kNewsForum = 2;

void logUnresolved(const StoreError& error) {
    platform::logLine("Unresolved error " + error.description() + ", " +
                      error.detailsDescription());
}

// Opens the store; a file that cannot be used is moved aside and a fresh store is made.
std::shared_ptr<PersistentStoreCoordinator> openStore(
    const std::shared_ptr<ManagedObjectModel>& model, const std::string& path) {
    StoreError error;
    // A fresh store holds no favourites; one left with its log (a crash) may have lost its last
    // saves to the operating system: either way the favourites are compared with the cloud list
    // afresh at the next update.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored) || std::filesystem::exists(path + "-wal", ignored))
        platform::UserDefaults::standard().removeObjectForKey(kFavoritesMatchedListKey);
    if (auto coordinator = PersistentStoreCoordinator::open(model, path, &error))
        return coordinator;
    logUnresolved(error);
    if (!error.isStoreFileUnusable()) return nullptr;
    platform::UserDefaults::standard().removeObjectForKey(kFavoritesMatchedListKey);
    StoreError moveError;
    if (!PersistentStoreCoordinator::moveStoreAside(path, &moveError)) {
        logUnresolved(moveError);
        return nullptr;
    }
    // The news went with the file: the store made in its place is due for an update.
    Synchronizer::forgetStoredNews();
    if (auto coordinator = PersistentStoreCoordinator::open(model, path, &error))
        return coordinator;
    logUnresolved(error);
    return nullptr;
}

}  // namespace

LocalModel::LocalModel() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::data::NSManagedObjectContextDidSaveNotification,
        [this](const platform::Notification& notification) { contextDidSave(notification); });
}

LocalModel::~LocalModel() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<LocalModel> LocalModel::shared() {
    return App::current()->localModel();
}

void LocalModel::setShared(std::shared_ptr<LocalModel> model) {
    App::current()->setLocalModel(std::move(model));
}

std::shared_ptr<ManagedObjectModel> LocalModel::managedObjectModel() {
    static std::once_flag once;
    static std::shared_ptr<ManagedObjectModel> model;
    std::call_once(once, [] {
        StoreError error;
        auto path = platform::Bundle::main().pathForResource("Kalvani", "model.json");
        if (!path) {
            error = StoreError{platform::data::StoreErrorCode::InvalidModel,
                               "the model resource is missing",
                               {{"resource", "Kalvani.model.json"}}};
        } else if (auto loaded = ManagedObjectModel::load(*path, &error)) {
            loaded->registerClass<Post>("Post");
            loaded->registerClass<Image>("Image");
            model = std::move(loaded);
            return;
        }
        logUnresolved(error);
    });
    return model;
}

std::shared_ptr<PersistentStoreCoordinator> LocalModel::persistentStoreCoordinator() {
    // One per application; the store follows the documents folder, which changes only when a
    // test or the simulator picks another container.
    const std::string path =
        (std::filesystem::path(applicationDocumentsDirectory()) / kStoreFileName).string();
    return App::current()->storeCoordinator(path,
                                            [&]() -> std::shared_ptr<PersistentStoreCoordinator> {
                                                auto model = managedObjectModel();
                                                return model ? openStore(model, path) : nullptr;
                                            });
}

std::string LocalModel::applicationDocumentsDirectory() {
    return platform::AppContainer::documentsPath();
}

std::shared_ptr<ManagedObjectContext> LocalModel::contextLocked() {
    // A store found damaged since this context was made is replaced (persistentStoreCoordinator()
    // moves it aside and makes a fresh one); the context follows it, so the lists fill again at
    // the next update instead of reading the damaged file.
    if (context_ && context_->persistentStoreCoordinator()->isDamaged()) {
        context_.reset();
        storeReplaced_ = true;
    }
    if (!context_) context_ = ManagedObjectContext::create(persistentStoreCoordinator());
    return context_;
}

std::shared_ptr<ManagedObjectContext> LocalModel::managedObjectContext() {
    std::lock_guard lock(lock_);
    return contextLocked();
}

void LocalModel::saveContext() {
    auto context = managedObjectContext();
    if (!context || !context->hasChanges()) return;
    StoreError error;
    if (!context->save(&error)) logUnresolved(error);
}

bool LocalModel::saveContextOrRollback() {
    auto context = managedObjectContext();
    if (!context) return false;
    if (!context->hasChanges()) return true;
    StoreError error;
    if (context->save(&error)) return true;
    logUnresolved(error);
    context->rollback();
    return false;
}

void LocalModel::contextDidSave(const platform::Notification& notification) {
    // Held for the whole call: should the shared instance be let go meanwhile, it must not go
    // away under this call.
    const std::shared_ptr<LocalModel> sharedModel = shared();
    if (sharedModel.get() != this) return;
    std::lock_guard lock(lock_);
    // A context not made yet has nothing loaded to refresh: its first fetch reads the store.
    if (context_) context_->mergeChangesOnMainThread(notification);
}

namespace {

// The rows the lists show: complete posts (thread id, title, time and preview).
Predicate completePosts() {
    return Predicate::greater("threadId", 0) && Predicate::isNotNull("title") &&
           Predicate::isNotNull("timestamp") && Predicate::isNotNull("preview");
}

// The request of a list: complete posts newest first. The store's indexes (favorite, top,
// timestamp) and (favorite, timestamp) answer its filter and order, so a list costs what it
// returns; the texts stay in the store until a post is asked for its text.
FetchRequest listRequest(bool filterByTop, bool top, bool favorite) {
    Predicate predicate = filterByTop ? Predicate::equal("favorite", favorite) &&
                                            Predicate::equal("top", top) && completePosts()
                                      : Predicate::equal("favorite", favorite) && completePosts();
    return FetchRequest("Post", std::move(predicate), {{"timestamp", false}});
}

}  // namespace

std::vector<std::shared_ptr<Post>> LocalModel::postsFilteredByTop(bool filterByTop, bool top,
                                                                  bool favorite) {
    const FetchRequest request = listRequest(filterByTop, top, favorite);
    std::vector<std::shared_ptr<Post>> posts;
    {
        std::lock_guard lock(lock_);
        auto context = contextLocked();
        if (!context) return {};
        posts = context->fetch<Post>(request);
        if (context->persistentStoreCoordinator()->isDamaged()) storeReplaced_ = true;
        if (!storeReplaced_) return posts;
    }
    listFoundStoreReplaced();
    return posts;
}

void LocalModel::listFoundStoreReplaced() {
    // Only the lists of the main thread's instance act; a job that finds the damage carries on
    // into the fresh store at its next use.
    if (shared().get() != this) return;
    // The fresh store is made now, not at the next use, and an update fills it; the lists reload
    // when it finishes. Both happen before the list that asked shows anything, so that its
    // loading row cannot start a load-more first (which would refuse the update).
    if (!persistentStoreCoordinator()) return;
    const auto synchronizer = App::current()->synchronizer();
    // A job that runs now writes on into the fresh store; its end reloads the lists, which
    // come back here.
    if (!synchronizer || synchronizer->updating()) return;
    {
        std::lock_guard lock(lock_);
        storeReplaced_ = false;
    }
    // Once a run: a disk that damages every store it is given must not start update after update.
    if (updatedAfterDamage_) return;
    updatedAfterDamage_ = true;
    synchronizer->update();
}

std::vector<std::shared_ptr<Post>> LocalModel::topPosts() {
    return postsFilteredByTop(/*filterByTop=*/true, /*top=*/true, /*favorite=*/false);
}
std::vector<std::shared_ptr<Post>> LocalModel::notTopPosts() {
    return postsFilteredByTop(/*filterByTop=*/true, /*top=*/false, /*favorite=*/false);
}
std::vector<std::shared_ptr<Post>> LocalModel::posts() {
    return postsFilteredByTop(/*filterByTop=*/false, /*top=*/false, /*favorite=*/false);
}
std::vector<std::shared_ptr<Post>> LocalModel::favoritePosts() {
    return postsFilteredByTop(/*filterByTop=*/false, /*top=*/false, /*favorite=*/true);
}

std::vector<std::pair<platform::data::ManagedObjectId, std::int64_t>>
LocalModel::favoriteThreadIds() {
    const FetchRequest request =
        listRequest(/*filterByTop=*/false, /*top=*/false, /*favorite=*/true);
    std::lock_guard lock(lock_);
    auto context = contextLocked();
    if (!context) return {};
    std::vector<std::pair<platform::data::ManagedObjectId, std::int64_t>> rows;
    for (auto& [id, value] : context->fetchAttributeValues(request, "threadId"))
        rows.emplace_back(id, value.int64() ? *value.int64() : 0);
    return rows;
}

void LocalModel::deletePosts(std::int32_t forum, bool top, const std::vector<std::int64_t>& keep) {
    std::vector<Value> kept(keep.begin(), keep.end());
    FetchRequest request("Post", Predicate::equal("favorite", false) &&
                                     Predicate::equal("forum", static_cast<std::int64_t>(forum)) &&
                                     Predicate::equal("top", top) && completePosts() &&
                                     !Predicate::in("threadId", std::move(kept)));
    std::lock_guard lock(lock_);
    auto context = contextLocked();
    if (!context) return;
    StoreError error;
    if (!context->executeBatchDelete(request, &error)) logUnresolved(error);
}

std::shared_ptr<Post> LocalModel::postByThreadId(std::int64_t threadId, bool favorite) {
    auto model = managedObjectModel();
    if (!model) return nullptr;
    auto request = model->fetchRequestFromTemplate(
        "postByThreadId", {{"THREAD_ID", Value(threadId)}, {"FAVORITE", Value(favorite)}});
    if (!request) return nullptr;
    std::lock_guard lock(lock_);
    auto context = contextLocked();
    if (!context) return nullptr;
    auto rows = context->fetch<Post>(*request);
    return rows.empty() ? nullptr : rows.back();
}

std::shared_ptr<Post> LocalModel::postByThreadId(std::int64_t threadId) {
    return postByThreadId(threadId, /*favorite=*/false);
}

std::shared_ptr<Post> LocalModel::favoritePostByThreadId(std::int64_t threadId) {
    return postByThreadId(threadId, /*favorite=*/true);
}

std::optional<platform::Date> LocalModel::firstNotTopNewsDate() {
    FetchRequest request("Post",
                         Predicate::notEqual("top", true) && Predicate::isNotNull("timestamp") &&
                             Predicate::equal("forum", kNewsForum),
                         {{"timestamp", true}}, 1);
    std::lock_guard lock(lock_);
    auto context = contextLocked();
    if (!context) return std::nullopt;
    auto rows = context->fetch<Post>(request);
    if (rows.empty()) return std::nullopt;
    return rows.front()->timestamp();
}

std::optional<std::string> LocalModel::prefixBySection(int section) const {
    switch (section) {
        case NewsSectionIos:
            return "iOS";
        case NewsSectionMac:
            return "Mac";
        case NewsSectionCydia:
            return "Cydia";
        default:
            return std::nullopt;
    }
}

}  // namespace kalvani
