#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/predicate.h"

namespace platform::data {

// Order of fetched objects by one attribute. Nulls come first in ascending order.
struct SortDescriptor {
    std::string key;
    bool ascending = true;
};

// What to fetch: the objects of one entity that satisfy the predicate (all when none), in the
// order of the sort descriptors (then in store order, unsaved objects last), at most
// `fetchLimit` of them (0: no limit).
struct FetchRequest {
    FetchRequest() = default;
    explicit FetchRequest(std::string entity, std::optional<Predicate> condition = std::nullopt,
                          std::vector<SortDescriptor> sort = {}, std::size_t limit = 0)
        : entityName(std::move(entity)),
          predicate(std::move(condition)),
          sortDescriptors(std::move(sort)),
          fetchLimit(limit) {}

    std::string entityName;
    std::optional<Predicate> predicate;
    std::vector<SortDescriptor> sortDescriptors;
    std::size_t fetchLimit = 0;
};

}  // namespace platform::data
