#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/data/fetch_request.h"
#include "platform/data/managed_object.h"
#include "platform/data/managed_object_id.h"
#include "platform/data/sqlite_database.h"
#include "platform/data/store_error.h"

namespace platform {
struct Notification;
class NotificationCenter;
}  // namespace platform

namespace platform::data {

class ManagedObjectModel;
class PersistentStoreCoordinator;

// Posted by a context on its own thread after each save that wrote something; the object is
// the context, the user info holds std::vector<ManagedObjectId> under "inserted", "updated" and
// "deleted" (inserted objects with their new permanent ids).
inline constexpr const char* NSManagedObjectContextDidSaveNotification =
    "NSManagedObjectContextDidSaveNotification";
inline constexpr const char* InsertedObjectsKey = "inserted";
inline constexpr const char* UpdatedObjectsKey = "updated";
inline constexpr const char* DeletedObjectsKey = "deleted";

// A scratch pad of stored objects for one thread: the thread that creates the context is the
// only one that may use it or its objects (any other use throws platform::Exception). It has
// a connection of its own while it lives, taken from the coordinator's pool on first use.
//
// A context keeps every object it fetched or inserted (one object per row), so an object found
// twice is the same object. Fetches read the store and then apply the context's own unsaved
// work: inserted objects that match are included, changed objects are judged by their values
// in memory, deleted objects are left out. save() writes all changes in one transaction: all
// or nothing.
class ManagedObjectContext : public std::enable_shared_from_this<ManagedObjectContext> {
  public:
    // `center` receives the did-save notifications (the default centre when null).
    static std::shared_ptr<ManagedObjectContext> create(
        std::shared_ptr<PersistentStoreCoordinator> coordinator,
        platform::NotificationCenter* center = nullptr);
    ~ManagedObjectContext();
    ManagedObjectContext(const ManagedObjectContext&) = delete;
    ManagedObjectContext& operator=(const ManagedObjectContext&) = delete;

    const std::shared_ptr<PersistentStoreCoordinator>& persistentStoreCoordinator() const {
        return coordinator_;
    }
    const ManagedObjectModel& model() const;

    // A new object of the entity, with the attributes' default values and a temporary id.
    // Throws platform::Exception for an unknown entity.
    std::shared_ptr<ManagedObject> insertNewObject(std::string_view entityName);
    template <typename T>
    std::shared_ptr<T> insertNewObject(std::string_view entityName) {
        return std::dynamic_pointer_cast<T>(insertNewObject(entityName));
    }

    // The objects of the request; empty and `error` when it fails.
    std::vector<std::shared_ptr<ManagedObject>> executeFetchRequest(const FetchRequest& request,
                                                                    StoreError* error = nullptr);
    template <typename T>
    std::vector<std::shared_ptr<T>> fetch(const FetchRequest& request,
                                          StoreError* error = nullptr) {
        std::vector<std::shared_ptr<T>> typed;
        for (auto& object : executeFetchRequest(request, error)) {
            if (auto t = std::dynamic_pointer_cast<T>(object)) typed.push_back(std::move(t));
        }
        return typed;
    }

    // The ids and the values of one attribute of the stored rows the request selects, in its
    // order, without making objects (a job that needs one column of many rows). Read from the
    // store alone: this context's unsaved changes are not applied. Empty and `error` when it
    // fails.
    std::vector<std::pair<ManagedObjectId, Value>> fetchAttributeValues(
        const FetchRequest& request, std::string_view key, StoreError* error = nullptr);

    // The object with this id: registered in this context, or read from the store. Nothing
    // when the row does not exist (any more), for another store's id, or for a temporary id of
    // another context.
    std::shared_ptr<ManagedObject> objectWithId(const ManagedObjectId& id,
                                                StoreError* error = nullptr);

    // Marks the object deleted and applies the delete rules of its relationships at once
    // (cascade deletes the destinations, nullify removes the object from their inverse).
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    // Deletes in the store, in one transaction and without loading any object, every row of the
    // request's entity that its predicate selects (all rows when none; sort and limit are
    // ignored). The delete rules apply in the store as deleteObject() applies them in memory:
    // a cascade deletes the destination rows, a nullify clears their keys. Objects of this
    // context that stood for deleted rows leave it (their unsaved changes are dropped). Then the
    // did-save notification is posted with the deleted ids, and as updated the ids of the rows
    // whose relationships changed. Answers the number of rows of the request's entity deleted;
    // nothing and `error` on failure, when nothing was deleted.
    std::optional<std::size_t> executeBatchDelete(const FetchRequest& request,
                                                  StoreError* error = nullptr);

    bool hasChanges() const;

    // Writes the inserted, updated and deleted objects in one transaction. On success the
    // inserted objects have permanent ids and the did-save notification has been posted on
    // this thread. On failure nothing was written, the context keeps its changes, and `error`
    // tells why.
    [[nodiscard]] bool save(StoreError* error = nullptr);

    // Drops every unsaved change, so the context shows what the store holds: inserted objects
    // leave the context (as deleted), deleted and changed objects take the store's values again
    // (their relationships are read again when asked for). What to do after a save that failed
    // when the changes must not stay pending.
    void rollback();

    // Applies another context's save (its did-save notification) to this context: objects
    // loaded here that were updated are read again (keeping this context's own unsaved changes
    // to them), deleted ones are removed from the context. Saved inserts need nothing: fetches
    // read the store. Runs on this context's thread; the context's own saves are ignored.
    void mergeChangesFromContextDidSaveNotification(const platform::Notification& notification);

    // Queues mergeChangesFromContextDidSaveNotification() on the main executor (for a context
    // of the main thread). May be called from any thread; called from a did-save observer, the
    // merge is queued at the moment of the save, before anything the saving thread queues on
    // the main executor afterwards. Nothing happens if the context is gone by then.
    void mergeChangesOnMainThread(const platform::Notification& notification);

  private:
    friend class ManagedObject;
    using ObjectPtr = std::shared_ptr<ManagedObject>;

    ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                         platform::NotificationCenter& center);

    void checkThread() const;
    SqliteDatabase* connection(StoreError* error);
    ObjectPtr materialize(const EntityDescription& entity, const SqliteStatement& row);
    ObjectPtr registeredObject(int entityIndex, std::int64_t key) const;
    ObjectPtr fetchByKey(const EntityDescription& entity, std::int64_t key, StoreError* error);
    bool hasPendingChanges(int entityIndex) const;
    void markUpdated(ManagedObject& object);
    void detach(ManagedObject& object);

    // Hooks of ManagedObject.
    void objectWillChange(ManagedObject& object);
    void loadAttribute(ManagedObject& object, int attribute);
    ObjectPtr resolveToOne(ManagedObject& object, int relationship);
    void loadToMany(ManagedObject& object, int relationship);
    void setToOne(ManagedObject& object, int relationship, const ObjectPtr& destination);

    // Save steps.
    [[nodiscard]] bool validate(StoreError* error) const;
    [[nodiscard]] bool writeChanges(SqliteDatabase& db, StoreError* error);
    std::optional<std::int64_t> rowKeyOf(const ManagedObject::Slot& slot) const;

    // Whether a to-one slot points at `owner` (resolved, or by row key).
    static bool pointsTo(const ManagedObject::Slot& slot, const ManagedObject& owner);
    static void removeMember(ManagedObject::Slot& slot, const ManagedObject* member);
    static bool hasMember(const ManagedObject::Slot& slot, const ManagedObject* member);

    // Batch delete steps.
    struct RowSelection;
    [[nodiscard]] bool batchDeleteRows(SqliteDatabase& db, const RowSelection& rows, int depth,
                                       std::vector<RowSelection>& deletions,
                                       std::vector<ManagedObjectId>& deletedIds,
                                       std::vector<ManagedObjectId>& updatedIds, StoreError* error);

    // Merge steps.
    void refreshObject(const ObjectPtr& object);
    void forgetDeletedObject(const ObjectPtr& object);

    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    platform::NotificationCenter& center_;
    std::thread::id owner_;
    SqliteDatabase db_;
    // Stored objects by entity and row key; inserted (unsaved) objects by temporary key.
    std::vector<std::unordered_map<std::int64_t, ObjectPtr>> registered_;
    std::unordered_map<std::int64_t, ObjectPtr> temporary_;
    std::vector<ObjectPtr> inserted_;
    std::vector<ObjectPtr> updated_;
    std::vector<ObjectPtr> deleted_;
};

}  // namespace platform::data
