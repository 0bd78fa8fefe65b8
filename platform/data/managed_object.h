#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/managed_object_id.h"
#include "platform/data/value.h"

namespace platform::data {

class EntityDescription;
class ManagedObjectContext;

// An object of the store, living in one context (and so on that context's thread). Entity
// classes derive from it and offer typed accessors over the keys of their entity; objects of
// entities without a class of their own are plain ManagedObjects.
//
// Attribute values are kept in memory; a change marks the object updated until the context is
// saved. Lazy attributes (a bulky text) are read from the store when first asked for. Relationships
// keep their inverse at once: setting an object's to-one relationship adds it to the destination's
// to-many relationship (and removes it from the previous destination's), before any save.
//
// Asking for an unknown key, or setting a value of the wrong kind, is a programming error and
// throws platform::Exception.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
  public:
    ManagedObject();
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    const ManagedObjectId& objectId() const { return id_; }
    // The context the object lives in; nothing once it was removed from it (deleted and saved,
    // deleted by a merge) or the context is gone.
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const;

    // Inserted and not yet saved.
    bool isInserted() const { return inserted_; }
    // Changed since it was fetched or last saved.
    bool isUpdated() const { return updated_; }
    // Deleted from its context (saved or not), or found deleted by a merge.
    bool isDeleted() const { return deleted_; }
    bool hasChanges() const { return inserted_ || updated_ || (deleted_ && !detached_); }

    // Attributes.
    Value value(std::string_view key) const;
    void setValue(std::string_view key, Value value);

    std::optional<std::string> textValue(std::string_view key) const;
    std::optional<std::int64_t> int64Value(std::string_view key) const;
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<platform::Date> dateValue(std::string_view key) const;
    std::optional<Bytes> bytesValue(std::string_view key) const;

    // Relationships. A to-one relationship is set here; a to-many relationship changes through
    // its members' to-one side (addToMany / removeFromMany do exactly that).
    std::shared_ptr<ManagedObject> toOne(std::string_view key) const;
    void setToOne(std::string_view key, const std::shared_ptr<ManagedObject>& destination);
    // The members in the order they joined (stored members in store order first).
    std::vector<std::shared_ptr<ManagedObject>> toMany(std::string_view key) const;
    void addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& member);
    void removeFromMany(std::string_view key, const std::shared_ptr<ManagedObject>& member);

  private:
    friend class ManagedObjectContext;

    // One relationship's state.
    struct Slot {
        // To-one: the destination once resolved, else its row key (a fault); neither: none.
        std::weak_ptr<ManagedObject> target;
        std::optional<std::int64_t> targetKey;
        // To-many: the members, once loaded.
        bool loaded = false;
        std::vector<std::weak_ptr<ManagedObject>> members;
        // Changed since the last save.
        bool changed = false;
    };

    int requireAttribute(std::string_view key) const;
    int requireRelationship(std::string_view key, bool toMany) const;
    // The attribute's value, read from the store first when it is lazy and not read yet.
    const Value& attributeValue(int attribute) const;

    const EntityDescription* entity_ = nullptr;
    ManagedObjectContext* context_ = nullptr;
    ManagedObjectId id_;
    mutable std::vector<Value> values_;
    std::vector<char> changedAttributes_;
    // Lazy attributes whose value has not been read from the store yet (empty: none).
    mutable std::vector<char> unloadedAttributes_;
    mutable std::vector<Slot> slots_;
    bool inserted_ = false;
    bool updated_ = false;
    bool deleted_ = false;
    // Removed from its context.
    bool detached_ = false;
    // The row key a save in progress gives an inserted object.
    std::int64_t savingKey_ = 0;
};

}  // namespace platform::data
