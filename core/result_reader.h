#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/json.h"

namespace kalvani {

class ServerEntity;

// Turns decoded JSON objects into records: every member of an object sets the record field
// named by tagNameToPropertyName().
class ResultReader {
  public:
    using Factory = std::function<std::shared_ptr<ServerEntity>()>;

    // thread_id -> threadId, show_on_index -> showOnIndex; names that would begin with "new" or
    // "init" get an "a" in front (new_count -> aNewcount).
    static std::string tagNameToPropertyName(const std::string& tagName);

    // One record from one JSON object. A text member is stored as it is, a number as its
    // decimal text, true/false as "1"/"0"; null, objects and lists leave the field empty.
    std::shared_ptr<ServerEntity> readDictionary(const platform::Json& object,
                                                 const Factory& makeRecord) const;

    // The records of the list `listName` of an answer (of its member "data" when it has one).
    // Always a list: empty when the answer is missing or has no such list.
    std::vector<std::shared_ptr<ServerEntity>> readEntitiesArray(
        const std::string& listName, const Factory& makeRecord, const platform::Json* answer) const;

    // The same, typed.
    template <class Record>
    std::vector<std::shared_ptr<Record>> readEntities(const std::string& listName,
                                                      const platform::Json* answer) const {
        std::vector<std::shared_ptr<Record>> records;
        for (auto& entity : readEntitiesArray(
                 listName, [] { return std::make_shared<Record>(); }, answer)) {
            records.push_back(std::static_pointer_cast<Record>(entity));
        }
        return records;
    }
};

}  // namespace kalvani
