#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform::data {

class EntityDescription;

// The identity of a stored object. An object inserted into a context has a temporary id until
// its first save; the save gives it a permanent id, which any context of the same store can
// use to find the object again (also on another thread). Ids are plain values, safe to pass
// between threads. An id refers to its model's entity, so the model must outlive it.
class ManagedObjectId {
  public:
    ManagedObjectId() = default;
    ManagedObjectId(std::uint64_t storeIdentifier, const EntityDescription* entity,
                    std::int64_t key, bool temporary)
        : store_(storeIdentifier), entity_(entity), key_(key), temporary_(temporary) {}

    bool isNull() const { return entity_ == nullptr; }
    bool isTemporaryId() const { return temporary_; }
    const EntityDescription* entity() const { return entity_; }
    const std::string& entityName() const;
    // The row's key for a permanent id; a number unique in the process for a temporary one.
    std::int64_t key() const { return key_; }
    // The coordinator (store) the id belongs to.
    std::uint64_t storeIdentifier() const { return store_; }

    // "Post/p12" or "Post/t3"
    std::string description() const;

    bool operator==(const ManagedObjectId& other) const = default;

  private:
    std::uint64_t store_ = 0;
    const EntityDescription* entity_ = nullptr;
    std::int64_t key_ = 0;
    bool temporary_ = false;
};

}  // namespace platform::data

template <>
struct std::hash<platform::data::ManagedObjectId> {
    std::size_t operator()(const platform::data::ManagedObjectId& id) const noexcept {
        return std::hash<std::int64_t>()(id.key()) ^ (std::hash<const void*>()(id.entity()) << 1) ^
               (id.isTemporaryId() ? 0x9e3779b97f4a7c15ULL : 0);
    }
};
