/*
 * Keeps a working set of objects over one borrowed store connection, bound to the thread that
 * created it. Stored objects are registered by entity and row key, new ones by a process-wide
 * temporary key. The inserted, updated and deleted lists hold the unsaved work. Fetches read
 * sorted row keys from the store, make the missing objects, then merge in unsaved objects by
 * judging the predicate in memory and sorting again. setToOne keeps loaded inverse to-many slots
 * in step. save validates, writes everything in one write transaction, gives inserted objects
 * permanent ids and posts a did-save notification. Other contexts merge that notification by
 * forgetting deleted objects and refreshing updated ones.
 */
#include "platform/data/managed_object_context.h"

#include <algorithm>
#include <any>
#include <atomic>
#include <map>
#include <unordered_set>

#include "platform/data/managed_object_model.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/data/sqlite_transaction.h"
#include "platform/foundation/exception.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/notification_center.h"

namespace platform::data {

namespace {

// Above this many rows to make, a fetch reads them in one pass rather than one by one.
constexpr std::size_t kBulkLoadThreshold = 32;

// Temporary ids are unique in the process, so an id of one context never names an object of
// another by accident.
std::atomic<std::int64_t> nextTemporaryKey{1};

// The error for requests that name something the model lacks, with no extra details.
StoreError invalidRequest(std::string message) {
    return StoreError{StoreErrorCode::InvalidRequest, std::move(message), {}};
}

// A missing key, or a value of another type, gives an empty list rather than throwing, so a
// partial notification merges as no change.
std::vector<ManagedObjectId> idsUnder(const platform::Notification& notification, const char* key) {
    auto it = notification.userInfo.find(key);
    if (it == notification.userInfo.end()) return {};
    if (auto ids = std::any_cast<std::vector<ManagedObjectId>>(&it->second)) return *ids;
    return {};
}

}  // namespace

// Whether an object's to-one slot points at `owner` (resolved, or by row key).
bool ManagedObjectContext::pointsTo(const ManagedObject::Slot& slot, const ManagedObject& owner) {
    // A resolved target is compared by address. A row key matches only a permanent owner, because
    // a temporary key can equal an unrelated row key as a number.
    if (auto target = slot.target.lock()) return target.get() == &owner;
    return slot.targetKey && !owner.objectId().isTemporaryId() &&
           *slot.targetKey == owner.objectId().key();
}

void ManagedObjectContext::removeMember(ManagedObject::Slot& slot, const ManagedObject* member) {
    // Expired entries are dropped in the same pass, so the list ends with only live members other
    // than `member`.
    std::erase_if(slot.members, [&](const std::weak_ptr<ManagedObject>& weak) {
        auto locked = weak.lock();
        return !locked || locked.get() == member;
    });
}

bool ManagedObjectContext::hasMember(const ManagedObject::Slot& slot, const ManagedObject* member) {
    for (const auto& weak : slot.members) {
        if (weak.lock().get() == member) return true;
    }
    return false;
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::create(
    std::shared_ptr<PersistentStoreCoordinator> coordinator, platform::NotificationCenter* center) {
    // Without a coordinator no context is made. A null center falls back to the default
    // notification center.
    if (!coordinator) return nullptr;
    auto& c = center ? *center : platform::NotificationCenter::defaultCenter();
    return std::shared_ptr<ManagedObjectContext>(
        new ManagedObjectContext(std::move(coordinator), c));
}

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                           platform::NotificationCenter& center)
    : coordinator_(std::move(coordinator)), center_(center), owner_(std::this_thread::get_id()) {
    // One key-to-object map per entity, indexed by the entity's index in the model.
    registered_.resize(coordinator_->model().entities().size());
}

ManagedObjectContext::~ManagedObjectContext() {
    // Objects that outlive the context keep their values but lose their context.
    for (auto& byKey : registered_) {
        // Clearing context_ makes surviving objects take the contextless paths, instead of calling
        // into a destroyed context.
        for (auto& [key, object] : byKey) object->context_ = nullptr;
    }
    for (auto& [key, object] : temporary_) object->context_ = nullptr;
    for (auto& object : deleted_) object->context_ = nullptr;
    // The connection, with the statements it prepared, serves the next context.
    if (db_) coordinator_->returnConnection(std::move(db_));
}

const ManagedObjectModel& ManagedObjectContext::model() const {
    return coordinator_->model();
}

void ManagedObjectContext::checkThread() const {
    // Objects, lists and the connection belong to one thread, so a call from any other thread
    // throws instead of sharing them.
    if (std::this_thread::get_id() != owner_) {
        throw platform::Exception(
            "NSInternalInconsistencyException",
            "an object context was used on a thread other than the one that made it");
    }
}

SqliteDatabase* ManagedObjectContext::connection(StoreError* error) {
    // The connection is borrowed on first use and kept until the destructor returns it. If
    // borrowing fails, error is filled and the next call tries again.
    if (!db_) db_ = coordinator_->takeConnection(error);
    return db_ ? &db_ : nullptr;
}

ManagedObjectContext::ObjectPtr ManagedObjectContext::registeredObject(int entityIndex,
                                                                       std::int64_t key) const {
    // entityIndex must be an index of this model's entities.
    const auto& byKey = registered_[entityIndex];
    auto it = byKey.find(key);
    return it == byKey.end() ? nullptr : it->second;
}

ManagedObjectContext::ObjectPtr ManagedObjectContext::materialize(const EntityDescription& entity,
                                                                  const SqliteStatement& row) {
    // Column 0 of every row select used here is the row key. Attribute columns come from
    // selectColumn, and to-one keys start at firstToOneColumn.
    const std::int64_t key = row.columnInt64(0);
    ObjectPtr object = model().makeObject(entity);
    object->entity_ = &entity;
    object->context_ = this;
    // A stored row gets a permanent id made of the store, the entity and the row key.
    object->id_ = ManagedObjectId(coordinator_->storeIdentifier(), &entity, key, false);
    const auto& attributes = entity.attributes();
    object->values_.resize(attributes.size());
    object->changedAttributes_.assign(attributes.size(), 0);
    // Only entities with lazy attributes get marks. For the others the vector stays empty, which
    // attributeValue reads as nothing unloaded.
    if (entity.hasLazyAttributes()) object->unloadedAttributes_.assign(attributes.size(), 0);
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const int column = entity.selectColumn(static_cast<int>(i));
        // A negative column means this select leaves the attribute out, so the attribute is marked
        // for a later loadAttribute.
        if (column < 0) {
            object->unloadedAttributes_[i] = 1;  // read when asked for
            continue;
        }
        object->values_[i] = row.column(column, attributes[i].type);
    }
    // To-one keys sit in consecutive columns in relationship order, with to-many relationships
    // skipped. E.g. relationships to-one, to-many, to-one with a first column of 5 read columns 5
    // and 6. A null column leaves the slot with neither target nor key.
    int column = entity.firstToOneColumn();
    object->slots_.resize(entity.relationships().size());
    for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
        if (entity.relationships()[i].toMany) continue;
        if (!row.columnIsNull(column)) object->slots_[i].targetKey = row.columnInt64(column);
        ++column;
    }
    // Registering replaces any existing entry, so every caller checks registeredObject first to
    // keep one object per row.
    registered_[entity.index()][key] = object;
    return object;
}

ManagedObjectContext::ObjectPtr ManagedObjectContext::fetchByKey(const EntityDescription& entity,
                                                                 std::int64_t key,
                                                                 StoreError* error) {
    // A registered object is returned with its in-memory, possibly unsaved, values, and the store
    // is not read.
    if (auto object = registeredObject(entity.index(), key)) return object;
    SqliteDatabase* db = connection(error);
    if (!db) return nullptr;
    const std::string& sql = entity.selectByKeySql();
    SqliteStatement* statement = db->cached(sql, error);
    if (!statement) return nullptr;
    // The guard resets the cached statement on every return, so the next user of the same SQL
    // starts clean.
    StatementResetGuard guard(*statement);
    statement->bindInt64(1, key);
    switch (statement->step()) {
        case SqliteStatement::StepResult::Row:
            return materialize(entity, *statement);
        case SqliteStatement::StepResult::Done:
            // No such row: the result is nullptr and error is left untouched, unlike the failure
            // case below.
            return nullptr;
        case SqliteStatement::StepResult::Error:
            failWith(error, db->errorFor(statement->lastResult(), sql));
            return nullptr;
    }
    return nullptr;
}

bool ManagedObjectContext::hasPendingChanges(int entityIndex) const {
    // Scans all three lists. The answer decides whether a fetch must merge unsaved objects in
    // memory.
    for (const auto* list : {&inserted_, &updated_, &deleted_}) {
        for (const auto& object : *list) {
            if (object->entity_->index() == entityIndex) return true;
        }
    }
    return false;
}

std::shared_ptr<ManagedObject> ManagedObjectContext::insertNewObject(std::string_view entityName) {
    checkThread();
    const EntityDescription* entity = model().entity(entityName);
    if (!entity) {
        throw platform::Exception(
            "NSInternalInconsistencyException",
            "the model has no entity named \"" + std::string(entityName) + "\"");
    }
    ObjectPtr object = model().makeObject(*entity);
    // Taken from the process-wide counter, so no two contexts hand out the same temporary key.
    const std::int64_t key = nextTemporaryKey.fetch_add(1);
    object->entity_ = entity;
    object->context_ = this;
    object->id_ = ManagedObjectId(coordinator_->storeIdentifier(), entity, key, true);
    const auto& attributes = entity->attributes();
    object->values_.resize(attributes.size());
    // Every attribute starts out marked, so the insert writes them all and a refresh never
    // overwrites them.
    object->changedAttributes_.assign(attributes.size(), 1);
    for (std::size_t i = 0; i < attributes.size(); ++i)
        object->values_[i] = attributes[i].defaultValue;
    object->slots_.resize(entity->relationships().size());
    for (auto& slot : object->slots_) slot.loaded = true;  // a new object has no members yet
    object->inserted_ = true;
    // temporary_ holds the strong reference that objectWithId finds, until save moves the object
    // into the registry.
    temporary_[key] = object;
    inserted_.push_back(object);
    return object;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::executeFetchRequest(
    const FetchRequest& request, StoreError* error) {
    checkThread();
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) {
        failWith(error,
                 invalidRequest("the model has no entity named \"" + request.entityName + "\""));
        return {};
    }
    std::optional<Predicate> predicate;
    if (request.predicate) {
        // Resolving turns attribute names into indexes for this entity. On failure error is
        // already filled.
        predicate = request.predicate->resolved(*entity, error);
        if (!predicate) return {};
    }
    std::vector<std::pair<int, bool>> sortKeys;  // attribute index, ascending
    for (const auto& sort : request.sortDescriptors) {
        const int i = entity->attributeIndex(sort.key);
        if (i < 0) {
            failWith(error, invalidRequest("cannot sort " + entity->name() +
                                           " by unknown attribute \"" + sort.key + "\""));
            return {};
        }
        sortKeys.emplace_back(i, sort.ascending);
    }
    // Checked before the SQL is built. Stored objects with unsaved edits are dropped and judged
    // again in memory, so a LIMIT in the store query could leave out rows that belong in the
    // result.
    const bool pending = hasPendingChanges(entity->index());

    // First the keys, in order (cheap to sort); then the rows not loaded yet, one by one. Lists
    // re-read by the interface find their objects loaded and never read the bulky columns.
    std::string sql = "SELECT \"_id\" FROM " + entity->table();
    std::vector<Value> parameters;
    // whereStart and whereEnd bracket the WHERE clause, so the bulk scan can reuse it word for
    // word with the same parameters.
    const std::size_t whereStart = sql.size();
    if (predicate) {
        sql += " WHERE ";
        predicate->appendSql(sql, parameters);
    }
    const std::size_t whereEnd = sql.size();
    // Parameters from this count on belong to LIMIT; the bulk scan binds only the ones before it.
    const std::size_t predicateParameters = parameters.size();
    sql += " ORDER BY ";
    for (const auto& [index, ascending] : sortKeys) {
        sql += "\"" + entity->attributes()[index].name + (ascending ? "\" ASC, " : "\" DESC, ");
    }
    // The row key ends every ordering, so it is total: two rows with equal sort values come back
    // by ascending _id.
    sql += "\"_id\"";
    // With unsaved work of this entity the limit is applied after merging it in.
    if (request.fetchLimit > 0 && !pending) {
        sql += " LIMIT ?";
        parameters.push_back(Value(static_cast<std::int64_t>(request.fetchLimit)));
    }

    SqliteDatabase* db = connection(error);
    if (!db) return {};
    SqliteStatement* statement = db->cached(sql, error);
    if (!statement) return {};
    std::vector<ObjectPtr> results;
    // One read transaction spans the key query and every row read, so keys and rows come from the
    // same state of the store.
    ReadTransaction snapshot(*db);  // keys and rows from one state of the store
    std::vector<std::int64_t> keys;
    {
        StatementResetGuard guard(*statement);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int rc = statement->bind(static_cast<int>(i) + 1, parameters[i]);
            if (rc != 0) {
                failWith(error, db->errorFor(rc, sql));
                return {};
            }
        }
        while (true) {
            const auto step = statement->step();
            if (step == SqliteStatement::StepResult::Done) break;
            if (step == SqliteStatement::StepResult::Error) {
                failWith(error, db->errorFor(statement->lastResult(), sql));
                return {};
            }
            keys.push_back(statement->columnInt64(0));
        }
    }
    // Many rows not loaded yet (a first read): make them in one pass over the matching rows
    // rather than one lookup each.
    std::unordered_set<std::int64_t> missing;
    // Only rows without a registered object count. Registered ones keep their in-memory state.
    for (const std::int64_t key : keys) {
        if (!registeredObject(entity->index(), key)) missing.insert(key);
    }
    // More than kBulkLoadThreshold missing rows, e.g. 33, are made in one scan of the matching
    // rows. At 32 or fewer, fetchByKey reads each one in the loop below.
    if (missing.size() > kBulkLoadThreshold) {
        std::string rowsSql = entity->selectSql();
        // Without a predicate the scan reads the whole table, as the key query did.
        if (predicate) rowsSql += sql.substr(whereStart, whereEnd - whereStart);
        SqliteStatement* rows = db->cached(rowsSql, error);
        if (!rows) return {};
        StatementResetGuard guard(*rows);
        for (std::size_t i = 0; i < predicateParameters; ++i)
            rows->bind(static_cast<int>(i) + 1, parameters[i]);
        while (true) {
            const auto step = rows->step();
            if (step == SqliteStatement::StepResult::Done) break;
            if (step == SqliteStatement::StepResult::Error) {
                failWith(error, db->errorFor(rows->lastResult(), rowsSql));
                return {};
            }
            // Registered rows are skipped so materialize never replaces an object that someone
            // holds. The scan needs no ORDER BY, because the result follows the key order.
            if (missing.count(rows->columnInt64(0)) &&
                !registeredObject(entity->index(), rows->columnInt64(0))) {
                materialize(*entity, *rows);
            }
        }
    }
    results.reserve(keys.size());
    // Results follow the sorted keys. Any row the bulk scan did not make is read here by key.
    for (const std::int64_t key : keys) {
        if (ObjectPtr object = registeredObject(entity->index(), key)) {
            // Changed and deleted objects are judged below, by their values in memory.
            if (object->deleted_ || object->updated_) continue;
            results.push_back(std::move(object));
            continue;
        }
        // A missing row is skipped. Only a failure carrying an SQLite code fails the whole fetch.
        StoreError rowError;
        if (ObjectPtr object = fetchByKey(*entity, key, &rowError)) {
            results.push_back(std::move(object));
        } else if (rowError.sqliteCode != 0) {
            failWith(error, rowError);
            return {};
        }
    }
    // Without pending work, the SQL order and limit are already final.
    if (!pending) return results;

    for (const auto* list : {&inserted_, &updated_}) {
        for (const auto& object : *list) {
            // Each object is in at most one of the two lists, because markUpdated skips inserted
            // objects. Updated objects were dropped above, so none is added twice.
            if (object->entity_ != entity || object->deleted_) continue;
            if (!predicate) {
                results.push_back(object);
                continue;
            }
            // Lazy values the predicate looks at are read first.
            for (std::size_t i = 0; i < object->unloadedAttributes_.size(); ++i) {
                if (object->unloadedAttributes_[i] && predicate->usesAttribute(static_cast<int>(i)))
                    object->attributeValue(static_cast<int>(i));
            }
            if (predicate->evaluate(object->values_)) results.push_back(object);
        }
    }
    // The store's order: the sort keys, then row keys, with unsaved objects after stored ones.
    std::stable_sort(results.begin(), results.end(), [&](const ObjectPtr& a, const ObjectPtr& b) {
        for (const auto& [index, ascending] : sortKeys) {
            const int c = compareValues(a->attributeValue(index), b->attributeValue(index));
            if (c != 0) return ascending ? c < 0 : c > 0;
        }
        const bool ta = a->id_.isTemporaryId(), tb = b->id_.isTemporaryId();
        // When exactly one of the two is temporary, a comes first only if b is the temporary one.
        if (ta != tb) return tb;
        return a->id_.key() < b->id_.key();
    });
    // The limit held back from the SQL is applied here, after the merge and the new sort.
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit)
        results.resize(request.fetchLimit);
    return results;
}

std::vector<std::pair<ManagedObjectId, Value>> ManagedObjectContext::fetchAttributeValues(
    const FetchRequest& request, std::string_view key, StoreError* error) {
    // Reads row keys and one attribute's values straight from the store without making objects, so
    // this context's unsaved changes do not show.
    checkThread();
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) {
        failWith(error,
                 invalidRequest("the model has no entity named \"" + request.entityName + "\""));
        return {};
    }
    const int attribute = entity->attributeIndex(key);
    if (attribute < 0) {
        failWith(error, invalidRequest("the entity " + entity->name() + " has no attribute \"" +
                                       std::string(key) + "\""));
        return {};
    }
    std::string sql =
        "SELECT \"_id\", \"" + entity->attributes()[attribute].name + "\" FROM " + entity->table();
    std::vector<Value> parameters;
    if (request.predicate) {
        auto predicate = request.predicate->resolved(*entity, error);
        if (!predicate) return {};
        sql += " WHERE ";
        predicate->appendSql(sql, parameters);
    }
    sql += " ORDER BY ";
    for (const auto& sort : request.sortDescriptors) {
        if (entity->attributeIndex(sort.key) < 0) {
            failWith(error, invalidRequest("cannot sort " + entity->name() +
                                           " by unknown attribute \"" + sort.key + "\""));
            return {};
        }
        // Each sort key was checked against the entity first, so only model names reach the SQL
        // text.
        sql += "\"" + sort.key + (sort.ascending ? "\" ASC, " : "\" DESC, ");
    }
    sql += "\"_id\"";
    if (request.fetchLimit > 0) {
        sql += " LIMIT ?";
        parameters.push_back(Value(static_cast<std::int64_t>(request.fetchLimit)));
    }
    SqliteDatabase* db = connection(error);
    if (!db) return {};
    SqliteStatement* statement = db->cached(sql, error);
    if (!statement) return {};
    StatementResetGuard guard(*statement);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement->bind(static_cast<int>(i) + 1, parameters[i]);
    std::vector<std::pair<ManagedObjectId, Value>> rows;
    const AttributeType type = entity->attributes()[attribute].type;
    while (true) {
        switch (statement->step()) {
            case SqliteStatement::StepResult::Row:
                // Every row gets a permanent id from its key, whether or not an object is
                // registered for it.
                rows.emplace_back(ManagedObjectId(coordinator_->storeIdentifier(), entity,
                                                  statement->columnInt64(0), false),
                                  statement->column(1, type));
                break;
            case SqliteStatement::StepResult::Done:
                return rows;
            case SqliteStatement::StepResult::Error:
                failWith(error, db->errorFor(statement->lastResult(), sql));
                return {};
        }
    }
}

std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithId(const ManagedObjectId& id,
                                                                  StoreError* error) {
    checkThread();
    // A null id, or one of another store, is reported as an invalid request.
    if (id.isNull() || id.storeIdentifier() != coordinator_->storeIdentifier()) {
        failWith(error, invalidRequest("the object id belongs to no object of this store"));
        return nullptr;
    }
    // Temporary ids are looked up only in temporary_. Once the object is saved, its old temporary
    // id finds nothing.
    if (id.isTemporaryId()) {
        auto it = temporary_.find(id.key());
        return it == temporary_.end() ? nullptr : it->second;
    }
    // Permanent ids go to the registry first, then to the store.
    return fetchByKey(*id.entity(), id.key(), error);
}

void ManagedObjectContext::markUpdated(ManagedObject& object) {
    // Inserted objects are written whole anyway, deleted ones are going away, and an updated one
    // is already listed. So each stored object appears at most once in updated_.
    if (object.inserted_ || object.deleted_ || object.detached_ || object.updated_) return;
    object.updated_ = true;
    updated_.push_back(object.shared_from_this());
}

void ManagedObjectContext::loadAttribute(ManagedObject& object, int attribute) {
    checkThread();
    // The mark is cleared first, so a temporary object, which holds every value, is never read
    // from the store.
    object.unloadedAttributes_[attribute] = 0;
    if (object.id_.isTemporaryId()) return;  // inserted objects hold every value
    const EntityDescription& entity = *object.entity_;
    SqliteDatabase* db = connection(nullptr);
    SqliteStatement* statement =
        db ? db->cached(entity.selectAttributeSql(attribute), nullptr) : nullptr;
    if (!statement) {
        // With no connection or statement the mark is restored, so the next read tries again.
        object.unloadedAttributes_[attribute] = 1;  // tried again next time
        return;
    }
    StatementResetGuard guard(*statement);
    statement->bindInt64(1, object.id_.key());
    const auto step = statement->step();
    if (step == SqliteStatement::StepResult::Row) {
        object.values_[attribute] = statement->column(0, entity.attributes()[attribute].type);
    } else if (step == SqliteStatement::StepResult::Error) {
        object.unloadedAttributes_[attribute] = 1;
    }
    // Done: the row is gone from the store (deleted elsewhere); the value reads as null until a
    // merge removes the object.
}

void ManagedObjectContext::objectWillChange(ManagedObject& object) {
    checkThread();
    markUpdated(object);
}

ManagedObjectContext::ObjectPtr ManagedObjectContext::resolveToOne(ManagedObject& object,
                                                                   int relationship) {
    checkThread();
    ManagedObject::Slot& slot = object.slots_[relationship];
    // A resolved target wins over targetKey. A removed target reads as none.
    if (auto target = slot.target.lock()) return target->detached_ ? nullptr : target;
    // Neither target nor key: the relationship is empty.
    if (!slot.targetKey) return nullptr;
    const RelationshipDescription& r = object.entity_->relationships()[relationship];
    const EntityDescription& destination = model().entities()[r.destinationEntityIndex];
    // A failed or missing fetch leaves the slot a fault to try again. A found target is cached
    // weakly beside its key.
    ObjectPtr target = fetchByKey(destination, *slot.targetKey, nullptr);
    if (target) slot.target = target;
    return target && !target->detached_ ? target : nullptr;
}

void ManagedObjectContext::loadToMany(ManagedObject& owner, int relationship) {
    checkThread();
    ManagedObject::Slot& slot = owner.slots_[relationship];
    // Members are loaded once. refreshObject clears loaded to force a new read.
    if (slot.loaded) return;
    const RelationshipDescription& r = owner.entity_->relationships()[relationship];
    const EntityDescription& destination = model().entities()[r.destinationEntityIndex];
    const int inverse = r.inverseIndex;
    std::vector<std::weak_ptr<ManagedObject>> members;

    // A temporary owner has no stored members, only unsaved ones.
    if (!owner.id_.isTemporaryId()) {
        SqliteDatabase* db = connection(nullptr);
        // With no connection or statement the slot stays unloaded, and the caller sees its current
        // members.
        if (!db) return;
        const std::string sql =
            destination.selectSql() + " WHERE \"" + r.inverseName + "\" = ? ORDER BY \"_id\"";
        SqliteStatement* statement = db->cached(sql, nullptr);
        if (!statement) return;
        StatementResetGuard guard(*statement);
        statement->bindInt64(1, owner.id_.key());
        while (true) {
            const auto step = statement->step();
            if (step == SqliteStatement::StepResult::Error)
                return;  // stays unloaded; tried again next time
            if (step == SqliteStatement::StepResult::Done) break;
            ObjectPtr member = registeredObject(destination.index(), statement->columnInt64(0));
            if (!member) member = materialize(destination, *statement);
            // Members deleted here stay out even though their row still names the owner until the
            // save.
            if (member->deleted_ || member->detached_) continue;
            // A member moved elsewhere in this context (not saved yet) is no longer ours.
            if (!pointsTo(member->slots_[inverse], owner)) continue;
            members.push_back(member);
        }
    }
    // Unsaved objects of this context that point here.
    for (const auto* list : {&inserted_, &updated_}) {
        for (const auto& candidate : *list) {
            if (candidate->entity_ != &destination || candidate->deleted_) continue;
            // Unsaved objects that point here join after the stored ones. The known check skips a
            // stored member that was already found above.
            if (!pointsTo(candidate->slots_[inverse], owner)) continue;
            bool known = false;
            for (const auto& m : members) known = known || m.lock() == candidate;
            if (!known) members.push_back(candidate);
        }
    }
    slot.members = std::move(members);
    slot.loaded = true;
}

void ManagedObjectContext::setToOne(ManagedObject& object, int relationship,
                                    const ObjectPtr& destination) {
    checkThread();
    const RelationshipDescription& r = object.entity_->relationships()[relationship];
    if (destination) {
        // A destination must belong to this context, have the relationship's destination entity
        // and not be removed.
        if (destination->context_ != this) {
            throw platform::Exception(
                "NSInvalidArgumentException",
                "illegal attempt to relate objects of different contexts (" + r.name + ")");
        }
        if (destination->entity_->index() != r.destinationEntityIndex || destination->detached_) {
            throw platform::Exception(
                "NSInvalidArgumentException",
                "unacceptable destination for the relationship \"" + r.name + "\"");
        }
    }
    // The current destination is resolved first, loading a fault if needed, so its inverse can
    // drop this object.
    ObjectPtr old = resolveToOne(object, relationship);
    // Setting the same destination is a no-op and marks nothing.
    if (old == destination) return;
    const int inverse = r.inverseIndex;
    if (old) {
        ManagedObject::Slot& oldSlot = old->slots_[inverse];
        // An unloaded inverse needs no edit, because loadToMany will find that this object no
        // longer points there.
        if (oldSlot.loaded) removeMember(oldSlot, &object);
        // A changed slot keeps its in-memory members through refreshObject. markUpdated lists the
        // end, so rollback reads it again.
        oldSlot.changed = true;
        markUpdated(*old);
    }
    ManagedObject::Slot& slot = object.slots_[relationship];
    slot.target = destination;
    // The weak target is now the only record. rowKeyOf turns it into a row key at save.
    slot.targetKey.reset();
    slot.changed = true;
    markUpdated(object);
    if (destination) {
        ManagedObject::Slot& newSlot = destination->slots_[inverse];
        // Appended at the end, which matches toMany's order of joining.
        if (newSlot.loaded && !hasMember(newSlot, &object))
            newSlot.members.push_back(object.shared_from_this());
        newSlot.changed = true;
        markUpdated(*destination);
    }
}

void ManagedObjectContext::detach(ManagedObject& object) {
    // The object keeps its values but loses its context, so its accessors take the contextless
    // paths.
    object.detached_ = true;
    object.context_ = nullptr;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object) {
    checkThread();
    // Null, already deleted or removed objects are ignored, which also stops cascades that come
    // back around.
    if (!object || object->deleted_ || object->detached_) return;
    if (object->context_ != this) {
        throw platform::Exception("NSInvalidArgumentException",
                                  "an object can only be deleted by its own context");
    }
    object->deleted_ = true;
    const bool wasInserted = object->inserted_;
    // An unsaved insert simply leaves inserted_ and is never written. A stored object goes on
    // deleted_ for the save, and its pending edits are dropped.
    if (wasInserted) {
        object->inserted_ = false;
        std::erase(inserted_, object);
    } else {
        if (object->updated_) {
            object->updated_ = false;
            std::erase(updated_, object);
        }
        deleted_.push_back(object);
    }

    const EntityDescription& entity = *object->entity_;
    for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription& r = entity.relationships()[i];
        std::vector<ObjectPtr> destinations;
        if (r.toMany) {
            // To-many members are loaded first, so cascade and nullify reach stored members too.
            loadToMany(*object, static_cast<int>(i));
            for (const auto& weak : object->slots_[i].members) {
                if (auto member = weak.lock()) destinations.push_back(std::move(member));
            }
        } else if (auto target = resolveToOne(*object, static_cast<int>(i))) {
            destinations.push_back(std::move(target));
        }
        for (const ObjectPtr& destination : destinations) {
            if (destination->deleted_ || destination->detached_) continue;
            // Cascade deletes the destination the same way, recursively. Other rules nullify the
            // inverse.
            if (r.deleteRule == DeleteRule::Cascade) {
                deleteObject(destination);
                continue;
            }
            ManagedObject::Slot& inverse = destination->slots_[r.inverseIndex];
            // Nullify: a member of the deleted owner loses its to-one. The destination of a
            // deleted to-one loses this object from its loaded members.
            if (r.toMany) {
                inverse.target.reset();
                inverse.targetKey.reset();
            } else if (inverse.loaded) {
                removeMember(inverse, object.get());
            }
            inverse.changed = true;
            // Listing the destination as updated writes its cleared to-one column at save, and
            // lets rollback restore it.
            markUpdated(*destination);
        }
    }
    // An inserted object is dropped entirely now, because nothing in the store refers to it.
    if (wasInserted) {
        temporary_.erase(object->id_.key());
        detach(*object);
    }
}

// Rows of one entity chosen by an SQL condition (names from the model only) and its parameters.
struct ManagedObjectContext::RowSelection {
    const EntityDescription* entity = nullptr;
    std::string condition;
    std::vector<Value> parameters;

    // The condition is pasted into the SQL text, so it may hold only model names and ?
    // placeholders, with the values in parameters.
    std::string keysSql() const {
        return "SELECT \"_id\" FROM " + entity->table() + " WHERE " + condition;
    }
};

namespace {

// Deeper cascades than this are a model fault (a cycle of cascades); the delete fails.
constexpr int kMaxCascadeDepth = 8;

// Runs a query whose rows start with an integer and collects it.
bool collectKeys(SqliteDatabase& db, const std::string& sql, const std::vector<Value>& parameters,
                 std::vector<std::int64_t>& keys, StoreError* error) {
    SqliteStatement* statement = db.cached(sql, error);
    if (!statement) return false;
    StatementResetGuard guard(*statement);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement->bind(static_cast<int>(i) + 1, parameters[i]);
    while (true) {
        switch (statement->step()) {
            case SqliteStatement::StepResult::Row:
                keys.push_back(statement->columnInt64(0));
                break;
            case SqliteStatement::StepResult::Done:
                return true;
            case SqliteStatement::StepResult::Error:
                return failWith(error, db.errorFor(statement->lastResult(), sql));
        }
    }
}

bool runWithParameters(SqliteDatabase& db, const std::string& sql,
                       const std::vector<Value>& parameters, StoreError* error) {
    SqliteStatement* statement = db.cached(sql, error);
    if (!statement) return false;
    StatementResetGuard guard(*statement);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        statement->bind(static_cast<int>(i) + 1, parameters[i]);
    if (statement->step() == SqliteStatement::StepResult::Done) return true;
    return failWith(error, db.errorFor(statement->lastResult(), sql));
}

}  // namespace

bool ManagedObjectContext::batchDeleteRows(SqliteDatabase& db, const RowSelection& rows, int depth,
                                           std::vector<RowSelection>& deletions,
                                           std::vector<ManagedObjectId>& deletedIds,
                                           std::vector<ManagedObjectId>& updatedIds,
                                           StoreError* error) {
    // Each cascade level adds one. A cycle of cascade rules, e.g. A cascades to B and B back to A,
    // fails once it passes kMaxCascadeDepth.
    if (depth > kMaxCascadeDepth)
        return failWith(error, invalidRequest("the delete rules of the model cascade in a cycle"));
    std::vector<std::int64_t> keys;
    // Keys are collected before anything is deleted, while the nested conditions, which select
    // these rows again, still match.
    if (!collectKeys(db, rows.keysSql(), rows.parameters, keys, error)) return false;
    // Nothing matched: no ids and no deletion for this level or below.
    if (keys.empty()) return true;
    const std::uint64_t store = coordinator_->storeIdentifier();
    for (const std::int64_t key : keys) deletedIds.emplace_back(store, rows.entity, key, false);

    const auto& entities = model().entities();
    for (const RelationshipDescription& r : rows.entity->relationships()) {
        const EntityDescription& destination = entities[r.destinationEntityIndex];
        // The nested selection reuses the parent's parameters because its condition contains the
        // parent's condition, with the same placeholders in the same order.
        RowSelection related{&destination, {}, rows.parameters};
        if (r.toMany) {
            // The destination rows whose key points at a deleted row.
            related.condition = "\"" + r.inverseName + "\" IN (" + rows.keysSql() + ")";
        } else {
            // For a to-one, the destination rows are the ones whose key the deleted rows hold in
            // the relationship column.
            related.condition = "\"_id\" IN (SELECT \"" + r.name + "\" FROM " +
                                rows.entity->table() + " WHERE " + rows.condition + ")";
        }
        if (r.deleteRule == DeleteRule::Cascade) {
            if (!batchDeleteRows(db, related, depth + 1, deletions, deletedIds, updatedIds, error))
                return false;
            continue;
        }
        // Rows the nullify rule touches are reported as updated, so contexts holding them refresh
        // them.
        std::vector<std::int64_t> changed;
        if (!collectKeys(db, related.keysSql(), related.parameters, changed, error)) return false;
        for (const std::int64_t key : changed)
            updatedIds.emplace_back(store, &destination, key, false);
        // Nullify: a to-many's members lose their key now, while the condition still finds them
        // (the rows they point at are deleted after); a to-one's destination keeps its row and
        // only loses a member.
        if (r.toMany && !changed.empty() &&
            !runWithParameters(db,
                               "UPDATE " + destination.table() + " SET \"" + r.inverseName +
                                   "\" = NULL WHERE " + related.condition,
                               related.parameters, error)) {
            return false;
        }
    }
    deletions.push_back(rows);  // after the rows that depend on it
    return true;
}

std::optional<std::size_t> ManagedObjectContext::executeBatchDelete(const FetchRequest& request,
                                                                    StoreError* error) {
    checkThread();
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) {
        failWith(error,
                 invalidRequest("the model has no entity named \"" + request.entityName + "\""));
        return std::nullopt;
    }
    // The condition "1" selects every row when there is no predicate.
    RowSelection rows{entity, "1", {}};
    if (request.predicate) {
        auto predicate = request.predicate->resolved(*entity, error);
        if (!predicate) return std::nullopt;
        rows.condition.clear();
        predicate->appendSql(rows.condition, rows.parameters);
    }
    SqliteDatabase* db = connection(error);
    if (!db) return std::nullopt;

    std::vector<RowSelection> deletions;
    std::vector<ManagedObjectId> deletedIds, updatedIds;
    {
        // Every nullify and delete runs in one write transaction. Any failure returns before
        // commit.
        WriteTransaction transaction(*db);
        if (!transaction.begin(error) ||
            !batchDeleteRows(*db, rows, 0, deletions, deletedIds, updatedIds, error)) {
            return std::nullopt;
        }
        // deletions lists dependent rows before their parents, so the conditions that select
        // parents again still find them.
        for (const RowSelection& deletion : deletions) {
            if (!runWithParameters(
                    *db, "DELETE FROM " + deletion.entity->table() + " WHERE " + deletion.condition,
                    deletion.parameters, error)) {
                return std::nullopt;
            }
        }
        if (!transaction.commit(error)) return std::nullopt;
    }
    std::size_t count = 0;
    // Only rows of the requested entity count, cascaded ones of that entity included. Rows of
    // other entities are only reported.
    for (const auto& id : deletedIds) count += id.entity() == entity ? 1 : 0;
    // Nothing deleted: no notification.
    if (deletedIds.empty()) return count;

    // A row both deleted and changed is deleted.
    const std::unordered_set<ManagedObjectId> deletedSet(deletedIds.begin(), deletedIds.end());
    // E.g. a row nullified through one relationship and deleted by a cascade through another is
    // reported only as deleted.
    std::erase_if(updatedIds, [&](const ManagedObjectId& id) { return deletedSet.count(id) > 0; });
    platform::Notification notification;
    notification.name = NSManagedObjectContextDidSaveNotification;
    notification.object = this;
    notification.userInfo[InsertedObjectsKey] = std::vector<ManagedObjectId>{};
    notification.userInfo[UpdatedObjectsKey] = updatedIds;
    notification.userInfo[DeletedObjectsKey] = deletedIds;
    // This context learns the change as any other would, then tells the others.
    platform::Notification own = notification;
    // With object cleared, the merge does not take this for its own save and skip it.
    own.object = nullptr;
    mergeChangesFromContextDidSaveNotification(own);
    center_.post(notification);
    return count;
}

bool ManagedObjectContext::hasChanges() const {
    return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

// Only non-optional attributes of inserted and updated objects are checked. An unread lazy value
// counts as present.
bool ManagedObjectContext::validate(StoreError* error) const {
    for (const auto* list : {&inserted_, &updated_}) {
        for (const auto& object : *list) {
            const auto& attributes = object->entity_->attributes();
            for (std::size_t i = 0; i < attributes.size(); ++i) {
                const bool unloaded =
                    !object->unloadedAttributes_.empty() && object->unloadedAttributes_[i];
                if (!attributes[i].optional && !unloaded && object->values_[i].isNull()) {
                    return failWith(error, StoreError{StoreErrorCode::Validation,
                                                      "the required attribute \"" +
                                                          attributes[i].name + "\" has no value",
                                                      {{"entity", object->entity_->name()},
                                                       {"key", attributes[i].name}}});
                }
            }
        }
    }
    return true;
}

std::optional<std::int64_t> ManagedObjectContext::rowKeyOf(const ManagedObject::Slot& slot) const {
    if (auto target = slot.target.lock()) {
        // A deleted or removed destination writes NULL. An inserted one writes the key this save
        // gave it, or NULL before keys are given.
        if (target->deleted_ || target->detached_) return std::nullopt;
        if (target->id_.isTemporaryId()) {
            if (target->savingKey_ == 0) return std::nullopt;
            return target->savingKey_;
        }
        return target->id_.key();
    }
    // An unresolved fault writes the key read from the store, or NULL when there is none.
    return slot.targetKey;
}

bool ManagedObjectContext::writeChanges(SqliteDatabase& db, StoreError* error) {
    const auto& entities = model().entities();

    // Row keys for the inserted objects, from the last key given out (never reused).
    std::vector<std::int64_t> counts(entities.size(), 0);
    // Inserted objects per entity, so each entity reserves one block of keys.
    for (const auto& object : inserted_) ++counts[object->entity_->index()];
    std::vector<std::int64_t> nextKey(entities.size(), 0);
    for (std::size_t e = 0; e < entities.size(); ++e) {
        if (counts[e] == 0) continue;
        // The next key lies above both the last key given (kept in _primary_keys) and the table's
        // largest _id, so keys of deleted rows are not reused. E.g. last 10, largest _id 12 and
        // three inserts give keys 13, 14 and 15, and last becomes 15.
        const std::string lastSql =
            "SELECT max(coalesce((SELECT \"last\" FROM \"_primary_keys\" WHERE \"entity\" = ?), "
            "0), "
            "coalesce((SELECT max(\"_id\") FROM " +
            entities[e].table() + "), 0))";
        SqliteStatement* last = db.cached(lastSql, error);
        if (!last) return false;
        std::int64_t lastKey = 0;
        {
            StatementResetGuard guard(*last);
            last->bindText(1, entities[e].name());
            if (last->step() != SqliteStatement::StepResult::Row)
                return failWith(error, db.errorFor(last->lastResult(), lastSql));
            lastKey = last->columnInt64(0);
        }
        const std::string storeSql =
            "INSERT INTO \"_primary_keys\" (\"entity\", \"last\") VALUES (?, ?) "
            "ON CONFLICT(\"entity\") DO UPDATE SET \"last\" = excluded.\"last\"";
        SqliteStatement* store = db.cached(storeSql, error);
        if (!store) return false;
        StatementResetGuard guard(*store);
        store->bindText(1, entities[e].name());
        // The whole block is reserved before any row is written.
        store->bindInt64(2, lastKey + counts[e]);
        if (store->step() != SqliteStatement::StepResult::Done)
            return failWith(error, db.errorFor(store->lastResult(), storeSql));
        nextKey[e] = lastKey + 1;
    }
    // Every key is assigned before the first insert, so to-ones between new objects can bind each
    // other's keys in any order.
    for (const auto& object : inserted_) object->savingKey_ = nextKey[object->entity_->index()]++;

    const auto runStatement = [&](SqliteStatement& statement, const std::string& sql) {
        if (statement.step() == SqliteStatement::StepResult::Done) return true;
        return failWith(error, db.errorFor(statement.lastResult(), sql));
    };

    for (const auto& object : inserted_) {
        const EntityDescription& entity = *object->entity_;
        SqliteStatement* insert = db.cached(entity.insertSql(), error);
        if (!insert) return false;
        StatementResetGuard guard(*insert);
        int parameter = 1;
        // Binds the key, then every attribute in model order, then each to-one key.
        insert->bindInt64(parameter++, object->savingKey_);
        for (const Value& value : object->values_) insert->bind(parameter++, value);
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            if (entity.relationships()[i].toMany) continue;
            insert->bind(parameter++, Value(rowKeyOf(object->slots_[i])));
        }
        if (!runStatement(*insert, entity.insertSql())) return false;
    }

    for (const auto& object : updated_) {
        const EntityDescription& entity = *object->entity_;
        std::string sql;
        std::vector<Value> values;
        // Only marked columns are written, e.g. one attribute and one to-one give SET "a" = ?, "r"
        // = ? WHERE "_id" = ?.
        for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
            if (!object->changedAttributes_[i]) continue;
            sql += (sql.empty() ? "" : ", ") + std::string("\"") + entity.attributes()[i].name +
                   "\" = ?";
            values.push_back(object->values_[i]);
        }
        for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
            const RelationshipDescription& r = entity.relationships()[i];
            // A changed to-many writes nothing in this row, because its members' to-one columns
            // carry the change.
            if (r.toMany || !object->slots_[i].changed) continue;
            sql += (sql.empty() ? "" : ", ") + std::string("\"") + r.name + "\" = ?";
            values.push_back(Value(rowKeyOf(object->slots_[i])));
        }
        if (sql.empty()) continue;  // only to-many members changed: nothing in this row
        sql = "UPDATE " + entity.table() + " SET " + sql + " WHERE \"_id\" = ?";
        values.push_back(Value(object->id_.key()));
        SqliteStatement* update = db.cached(sql, error);
        if (!update) return false;
        StatementResetGuard guard(*update);
        for (std::size_t i = 0; i < values.size(); ++i)
            update->bind(static_cast<int>(i) + 1, values[i]);
        if (!runStatement(*update, sql)) return false;
    }

    for (const auto& object : deleted_) {
        const std::string sql = "DELETE FROM " + object->entity_->table() + " WHERE \"_id\" = ?";
        SqliteStatement* remove = db.cached(sql, error);
        if (!remove) return false;
        StatementResetGuard guard(*remove);
        remove->bindInt64(1, object->id_.key());
        if (!runStatement(*remove, sql)) return false;
    }
    return true;
}

bool ManagedObjectContext::save(StoreError* error) {
    checkThread();
    // No changes: nothing is written and nothing is posted.
    if (!hasChanges()) return true;
    // Validation runs before any write, so a missing required value leaves the store untouched.
    if (!validate(error)) return false;
    SqliteDatabase* db = connection(error);
    if (!db) return false;
    WriteTransaction transaction(*db);
    if (!transaction.begin(error)) return false;
    if (!writeChanges(*db, error) || !transaction.commit(error)) {
        // On failure the reserved keys are cleared and the unsaved work stays listed for another
        // try.
        for (const auto& object : inserted_) object->savingKey_ = 0;
        return false;
    }

    // Written: inserted objects take their permanent ids, changes become the saved state.
    std::vector<ManagedObjectId> insertedIds, updatedIds, deletedIds;
    // Clears every attribute mark and slot mark, so the saved values count as unchanged from now
    // on.
    const auto settle = [](ManagedObject& object) {
        std::fill(object.changedAttributes_.begin(), object.changedAttributes_.end(), 0);
        for (auto& slot : object.slots_) slot.changed = false;
    };
    for (const auto& object : inserted_) {
        temporary_.erase(object->id_.key());
        object->id_ = ManagedObjectId(coordinator_->storeIdentifier(), object->entity_,
                                      object->savingKey_, false);
        object->savingKey_ = 0;
        object->inserted_ = false;
        settle(*object);
        // The saved insert moves from temporary_ to the registry under its new key, and its
        // temporary id now finds nothing.
        registered_[object->entity_->index()][object->id_.key()] = object;
        insertedIds.push_back(object->id_);
    }
    for (const auto& object : updated_) {
        object->updated_ = false;
        settle(*object);
        updatedIds.push_back(object->id_);
    }
    for (const auto& object : deleted_) {
        // Deleted objects leave the registry and their context. They stay marked deleted.
        registered_[object->entity_->index()].erase(object->id_.key());
        detach(*object);
        deletedIds.push_back(object->id_);
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();

    platform::Notification notification;
    notification.name = NSManagedObjectContextDidSaveNotification;
    notification.object = this;
    notification.userInfo[InsertedObjectsKey] = std::move(insertedIds);
    notification.userInfo[UpdatedObjectsKey] = std::move(updatedIds);
    notification.userInfo[DeletedObjectsKey] = std::move(deletedIds);
    // Posted after the lists are cleared, so a handler that looks at this context sees no pending
    // changes.
    center_.post(notification);
    return true;
}

void ManagedObjectContext::rollback() {
    checkThread();
    // Unsaved inserts are discarded: they are marked deleted and lose their context.
    for (const auto& object : inserted_) {
        temporary_.erase(object->id_.key());
        object->inserted_ = false;
        object->deleted_ = true;
        detach(*object);
    }
    // Stored objects the unsaved work touched, the ends of changed relationships among them
    // (each change marks both ends): read again as the store has them.
    std::vector<ObjectPtr> touched = std::move(updated_);
    touched.insert(touched.end(), deleted_.begin(), deleted_.end());
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    // Marks are cleared before refreshObject, so it takes every value and to-one key from the
    // store.
    for (const auto& object : touched) {
        object->updated_ = false;
        object->deleted_ = false;
        std::fill(object->changedAttributes_.begin(), object->changedAttributes_.end(), 0);
        for (auto& slot : object->slots_) slot.changed = false;
        refreshObject(object);
    }
}

// Reads the row again. A read error leaves the object as it is.
void ManagedObjectContext::refreshObject(const ObjectPtr& object) {
    const EntityDescription& entity = *object->entity_;
    SqliteDatabase* db = connection(nullptr);
    if (!db) return;
    SqliteStatement* statement = db->cached(entity.selectByKeySql(), nullptr);
    if (!statement) return;
    StatementResetGuard guard(*statement);
    statement->bindInt64(1, object->id_.key());
    const auto step = statement->step();
    if (step == SqliteStatement::StepResult::Error) return;
    if (step == SqliteStatement::StepResult::Done) {
        // Gone from the store since: deleted by a later save.
        statement->reset();
        forgetDeletedObject(object);
        return;
    }
    // The store's values, except where this context has unsaved changes of its own; lazy
    // values are read again when asked for.
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        if (object->changedAttributes_[i]) continue;
        const int column = entity.selectColumn(static_cast<int>(i));
        if (column < 0) {
            // An object inserted here holds every value and has no marks yet.
            object->unloadedAttributes_.resize(entity.attributes().size(), 0);
            object->values_[i] = Value();
            object->unloadedAttributes_[i] = 1;
            continue;
        }
        object->values_[i] = statement->column(column, entity.attributes()[i].type);
    }
    int column = entity.firstToOneColumn();
    for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription& r = entity.relationships()[i];
        ManagedObject::Slot& slot = object->slots_[i];
        if (r.toMany) {
            // A changed to-many keeps its in-memory members. An unchanged one is dropped so it is
            // read again.
            if (!slot.changed) {
                slot.loaded = false;  // read again when asked
                slot.members.clear();
            }
            continue;
        }
        std::optional<std::int64_t> key;
        if (!statement->columnIsNull(column)) key = statement->columnInt64(column);
        ++column;
        // A changed to-one keeps its unsaved destination. An unchanged key keeps the resolved
        // target.
        if (slot.changed || rowKeyOf(slot) == key) continue;
        // Moved to another destination: the loaded inverses of both ends are read again.
        const EntityDescription& destination = model().entities()[r.destinationEntityIndex];
        // The old and the new destination may both hold loaded members. Unchanged ones are read
        // again, and changed ones just drop this object.
        for (const auto& end :
             {slot.target.lock(), key ? registeredObject(destination.index(), *key) : nullptr}) {
            if (!end) continue;
            ManagedObject::Slot& inverse = end->slots_[r.inverseIndex];
            if (!inverse.changed) {
                inverse.loaded = false;
                inverse.members.clear();
            } else {
                removeMember(inverse, object.get());
            }
        }
        // The slot becomes a fault on the store's key and is resolved on next access.
        slot.target.reset();
        slot.targetKey = key;
    }
}

// Removes an object that is gone from the store from every loaded inverse, then from the registry
// and the lists, and marks it deleted so holders can tell.
void ManagedObjectContext::forgetDeletedObject(const ObjectPtr& object) {
    const EntityDescription& entity = *object->entity_;
    for (std::size_t i = 0; i < entity.relationships().size(); ++i) {
        const RelationshipDescription& r = entity.relationships()[i];
        ManagedObject::Slot& slot = object->slots_[i];
        if (r.toMany) {
            for (const auto& weak : slot.members) {
                auto member = weak.lock();
                if (!member) continue;
                ManagedObject::Slot& inverse = member->slots_[r.inverseIndex];
                // Only members that still point here are cleared. One moved elsewhere keeps its
                // new destination.
                if (pointsTo(inverse, *object)) {
                    inverse.target.reset();
                    inverse.targetKey.reset();
                }
            }
        } else {
            ObjectPtr target = slot.target.lock();
            if (!target && slot.targetKey) {
                // A fault is looked up only among registered objects. An unloaded destination has
                // nothing to edit.
                target = registeredObject(r.destinationEntityIndex, *slot.targetKey);
            }
            if (target && target->slots_[r.inverseIndex].loaded)
                removeMember(target->slots_[r.inverseIndex], object.get());
        }
    }
    registered_[entity.index()].erase(object->id_.key());
    std::erase(updated_, object);
    std::erase(deleted_, object);
    object->updated_ = false;
    object->deleted_ = true;
    detach(*object);
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(
    const platform::Notification& notification) {
    checkThread();
    // Own saves are skipped. executeBatchDelete sends itself a copy with object cleared so it
    // still merges.
    if (notification.object == this) return;  // our own save: nothing to learn
    const std::uint64_t store = coordinator_->storeIdentifier();
    // Deletions are handled first, so a row both deleted and updated is forgotten and not
    // refreshed.
    for (const auto& id : idsUnder(notification, DeletedObjectsKey)) {
        // Other stores' ids and temporary ids name nothing registered here.
        if (id.storeIdentifier() != store || id.isTemporaryId()) continue;
        if (ObjectPtr object = registeredObject(id.entity()->index(), id.key()))
            forgetDeletedObject(object);
    }
    for (const auto& id : idsUnder(notification, UpdatedObjectsKey)) {
        if (id.storeIdentifier() != store || id.isTemporaryId()) continue;
        ObjectPtr object = registeredObject(id.entity()->index(), id.key());
        // Refresh keeps this context's own unsaved edits and takes everything else from the store.
        if (object && !object->deleted_) refreshObject(object);
    }
    // Inserted objects that point at objects loaded here change those objects' to-many
    // relationships; the saving context reports such destinations as updated, so they were
    // refreshed above. Nothing else is kept for inserts: fetches read the store.
}

void ManagedObjectContext::mergeChangesOnMainThread(const platform::Notification& notification) {
    // The context is held weakly, so one destroyed before the task runs is skipped. The merge then
    // runs on the main thread, which must be the context's own thread or checkThread throws.
    std::weak_ptr<ManagedObjectContext> weak = weak_from_this();
    platform::MainExecutor::shared().post([weak, notification] {
        if (auto context = weak.lock())
            context->mergeChangesFromContextDidSaveNotification(notification);
    });
}

}  // namespace platform::data
