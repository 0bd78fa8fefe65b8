/*
 * Turns keys into attribute or relationship indexes through the entity description and throws when
 * a key is unknown or names the wrong kind of relationship. Typed reads coerce the stored Value,
 * and writes are coerced to the attribute's type before they are stored. While the object has a
 * context, lazy reads, change marks, to-one faults and to-many loading are handed to that context.
 * Without one, the object reads and writes only its own slots. To-many relationships are never
 * written here: addToMany and removeFromMany set the member's inverse to-one instead.
 */
#include "platform/data/managed_object.h"

#include "platform/data/managed_object_context.h"
#include "platform/data/managed_object_model.h"
#include "platform/foundation/exception.h"

namespace platform::data {

ManagedObject::ManagedObject() = default;
ManagedObject::~ManagedObject() = default;

std::shared_ptr<ManagedObjectContext> ManagedObject::managedObjectContext() const {
    // The raw pointer is cleared by the context's destructor and by detach, so a non-null pointer
    // names a context that a shared_ptr still owns, as shared_from_this requires.
    if (!context_) return nullptr;
    return context_->shared_from_this();
}

int ManagedObject::requireAttribute(std::string_view key) const {
    // A negative index means the entity has no such attribute. Callers index values_ with the
    // result, so throwing here keeps every later index in range.
    const int i = entity_->attributeIndex(key);
    if (i < 0) {
        throw platform::Exception(
            "NSUnknownKeyException",
            "the entity " + entity_->name() + " has no attribute \"" + std::string(key) + "\"");
    }
    return i;
}

int ManagedObject::requireRelationship(std::string_view key, bool toMany) const {
    const int i = entity_->relationshipIndex(key);
    // A key that names a relationship of the other kind, such as a to-many asked for as a to-one,
    // is rejected like an unknown key.
    if (i < 0 || entity_->relationships()[i].toMany != toMany) {
        throw platform::Exception("NSUnknownKeyException",
                                  "the entity " + entity_->name() + " has no " +
                                      (toMany ? "to-many" : "to-one") + " relationship \"" +
                                      std::string(key) + "\"");
    }
    return i;
}

const Value& ManagedObject::attributeValue(int attribute) const {
    // The vector is empty for entities without lazy attributes, so it is indexed only when it was
    // sized. Without a context, a lazy value that was never read comes back as the empty Value it
    // was sized with.
    if (!unloadedAttributes_.empty() && unloadedAttributes_[attribute] && context_)
        context_->loadAttribute(const_cast<ManagedObject&>(*this), attribute);
    return values_[attribute];
}

Value ManagedObject::value(std::string_view key) const {
    return attributeValue(requireAttribute(key));
}

void ManagedObject::setValue(std::string_view key, Value value) {
    const int i = requireAttribute(key);
    const AttributeDescription& attribute = entity_->attributes()[i];
    // coercedTo gives nothing when the value cannot become the attribute's type. This counts as a
    // programming error, not as a soft failure.
    std::optional<Value> coerced = value.coercedTo(attribute.type);
    if (!coerced) {
        throw platform::Exception("NSInvalidArgumentException",
                                  "unacceptable type of value for attribute: property = \"" +
                                      attribute.name +
                                      "\"; desired type = " + attributeTypeName(attribute.type) +
                                      "; given value = " + value.description());
    }
    // A lazy value not read yet is not read just to compare it: the new value counts as a
    // change.
    const bool unloaded = !unloadedAttributes_.empty() && unloadedAttributes_[i];
    // An equal value changes nothing: there is no change mark and no entry in the context's
    // updated list.
    if (!unloaded && values_[i] == *coerced) return;
    // The context is told before the value changes, so it can list the object as updated.
    if (context_) context_->objectWillChange(*this);
    values_[i] = std::move(*coerced);
    // The per-attribute mark decides which columns the save writes. Refresh also skips marked
    // attributes, so unsaved edits survive a merge.
    changedAttributes_[i] = 1;
    // The value in memory is now the newest, so a later lazy read must not overwrite it.
    if (unloaded) unloadedAttributes_[i] = 0;
}

std::optional<std::string> ManagedObject::textValue(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto s = v.text()) return *s;
    return std::nullopt;
}

std::optional<std::int64_t> ManagedObject::int64Value(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto i = v.int64()) return *i;
    // A flag reads as 1 or 0, so a Boolean attribute can also be read as an integer.
    if (auto b = v.flag()) return *b ? 1 : 0;
    return std::nullopt;
}

std::optional<double> ManagedObject::doubleValue(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto d = v.real()) return *d;
    if (auto i = v.int64()) return static_cast<double>(*i);
    // A date reads as its seconds since 1970, and an integer widens, e.g. 3 gives 3.0.
    if (auto t = v.date()) return t->secondsSince1970;
    return std::nullopt;
}

std::optional<bool> ManagedObject::boolValue(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto b = v.flag()) return *b;
    // Any nonzero integer reads as true, e.g. 2 gives true and 0 gives false.
    if (auto i = v.int64()) return *i != 0;
    return std::nullopt;
}

std::optional<platform::Date> ManagedObject::dateValue(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto t = v.date()) return *t;
    return std::nullopt;
}

std::optional<Bytes> ManagedObject::bytesValue(std::string_view key) const {
    const Value& v = attributeValue(requireAttribute(key));
    if (auto b = v.bytes()) return *b;
    return std::nullopt;
}

std::shared_ptr<ManagedObject> ManagedObject::toOne(std::string_view key) const {
    const int i = requireRelationship(key, false);
    // With a context, a fault (a stored row key) is resolved by fetching the destination, which is
    // then cached weakly in the slot.
    if (context_) return context_->resolveToOne(const_cast<ManagedObject&>(*this), i);
    auto target = slots_[i].target.lock();
    // Without a context, only an already resolved destination can come back. One that has expired
    // or was removed from its context reads as none.
    return target && !target->detached_ ? target : nullptr;
}

void ManagedObject::setToOne(std::string_view key,
                             const std::shared_ptr<ManagedObject>& destination) {
    const int i = requireRelationship(key, false);
    if (context_) {
        // The context updates the inverse to-many of both the old and the new destination and
        // marks all three objects updated.
        context_->setToOne(*this, i, destination);
        return;
    }
    // A contextless object only records the pointer: it keeps no inverse and marks no change.
    slots_[i].target = destination;
    slots_[i].targetKey.reset();
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObject::toMany(std::string_view key) const {
    const int i = requireRelationship(key, true);
    // Members are read from the store once per slot. Later calls reuse the slot's list until a
    // refresh clears it.
    if (context_) context_->loadToMany(const_cast<ManagedObject&>(*this), i);
    std::vector<std::shared_ptr<ManagedObject>> members;
    members.reserve(slots_[i].members.size());
    for (const auto& weak : slots_[i].members) {
        auto member = weak.lock();
        // Expired, deleted or removed members are left out of the result but are not pruned from
        // the slot.
        if (member && !member->deleted_ && !member->detached_) members.push_back(std::move(member));
    }
    return members;
}

void ManagedObject::addToMany(std::string_view key, const std::shared_ptr<ManagedObject>& member) {
    const int i = requireRelationship(key, true);
    // The key is checked before the null test, so an unknown key throws even when the member is
    // null.
    if (!member) return;
    const RelationshipDescription& r = entity_->relationships()[i];
    member->setToOne(r.inverseName, shared_from_this());
}

void ManagedObject::removeFromMany(std::string_view key,
                                   const std::shared_ptr<ManagedObject>& member) {
    const int i = requireRelationship(key, true);
    if (!member) return;
    const RelationshipDescription& r = entity_->relationships()[i];
    // The inverse is cleared only while it still points here, so removing an object that belongs
    // elsewhere leaves it untouched.
    if (member->toOne(r.inverseName).get() == this) member->setToOne(r.inverseName, nullptr);
}

}  // namespace platform::data
