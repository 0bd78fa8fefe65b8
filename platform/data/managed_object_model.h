#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/fetch_request.h"
#include "platform/data/store_error.h"
#include "platform/data/value.h"

namespace platform::data {

class ManagedObject;
class ManagedObjectModel;

struct AttributeDescription {
    std::string name;
    AttributeType type = AttributeType::Text;
    // A required attribute must have a value when its object is saved.
    bool optional = true;
    // The value of a new object (and of the rows that a migration adds the attribute to).
    Value defaultValue;
    // Read from the store only when the value is asked for, not with the object's other values
    // (a bulky text that lists never show). Changes nothing in the store's layout.
    bool lazy = false;
};

enum class DeleteRule {
    // Deleting the source removes it from the destinations' inverse.
    Nullify,
    // Deleting the source deletes the destinations too.
    Cascade,
};

// One side of a relationship. Every relationship has an inverse; one side is to-one and the
// other to-many (the store keeps the destination's key in the to-one side's row).
struct RelationshipDescription {
    std::string name;
    std::string destinationEntityName;
    std::string inverseName;
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Filled when the model is loaded.
    int destinationEntityIndex = -1;
    int inverseIndex = -1;
};

// An entity of one model version: its attributes and relationships, and how it is stored: a
// table named after the entity with the primary key "_id", one column per attribute and one
// key column per to-one relationship (named after them).
class EntityDescription {
  public:
    const std::string& name() const { return name_; }
    // Position of the entity in its model.
    int index() const { return index_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }
    // Lists of attribute names to index (beyond the automatic index of each to-one key).
    const std::vector<std::vector<std::string>>& indexes() const { return indexes_; }

    // -1 when there is none of that name.
    int attributeIndex(std::string_view name) const;
    int relationshipIndex(std::string_view name) const;

    // Stored statements, built from model names only.
    // "SELECT "_id", <attribute columns but the lazy ones>, <to-one columns> FROM "<entity>""
    const std::string& selectSql() const { return selectSql_; }
    // The column of an attribute in a row read by selectSql(); -1 for a lazy attribute.
    int selectColumn(int attribute) const { return selectColumns_[attribute]; }
    // "SELECT "<attribute>" FROM "<entity>" WHERE "_id" = ?"
    const std::string& selectAttributeSql(int attribute) const {
        return selectAttributeSqls_[attribute];
    }
    // The column of the first to-one key in a row read by selectSql().
    int firstToOneColumn() const { return firstToOneColumn_; }
    bool hasLazyAttributes() const { return hasLazyAttributes_; }
    // The same for one row: "... WHERE "_id" = ?"
    const std::string& selectByKeySql() const { return selectByKeySql_; }
    // "INSERT INTO "<entity>" ("_id", <columns>) VALUES (?, ...)"
    const std::string& insertSql() const { return insertSql_; }
    // The quoted table name.
    const std::string& table() const { return table_; }

  private:
    friend class ManagedObjectModel;
    void buildSql();

    std::string name_;
    int index_ = 0;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::vector<std::vector<std::string>> indexes_;
    std::string table_, selectSql_, selectByKeySql_, insertSql_;
    std::vector<int> selectColumns_;
    std::vector<std::string> selectAttributeSqls_;
    int firstToOneColumn_ = 1;
    bool hasLazyAttributes_ = false;
};

// The schema of the store: named, with numbered versions, each later one adding entities,
// attributes and relationships to the one before (never removing or changing them). The
// newest version is the model in use; the older ones tell a migration what to add.
//
// The resource is JSON:
//   {"name": "Kalvani", "versions": [{"version": 1, "entities": [
//      {"name": "Post", "attributes": [{"name": "title", "type": "text"},
//                                      {"name": "top", "type": "bool", "default": false}],
//       "relationships": [{"name": "images", "destination": "Image", "inverse": "post",
//                          "toMany": true, "deleteRule": "cascade"}],
//       "indexes": [["threadId", "favorite"]]}],
//     "fetchRequestTemplates": [{"name": "byId", "entity": "Post",
//        "predicate": {"key": "threadId", "op": "==", "variable": "THREAD_ID"}}]}]}
// Types: text, int64, double, bool, date, bytes. "optional" is true unless given false;
// "lazy": true reads the attribute only when it is asked for.
// Predicates: {"and"|"or": [...]}, {"not": {...}}, {"key", "op": == != < <= > >=, "value" or
// "variable"}, {"key", "op": "isNull"|"isNotNull"}, {"key", "op": "in", "values": [...]}.
//
// A loaded model is immutable apart from the entity classes, which are registered before the
// model is shared between threads.
class ManagedObjectModel {
  public:
    struct Version {
        int number = 0;
        std::vector<EntityDescription> entities;
    };
    using ObjectFactory = std::function<std::shared_ptr<ManagedObject>()>;

    // Nothing and `error` (code InvalidModel) when the text is not a valid model.
    static std::shared_ptr<ManagedObjectModel> fromJson(std::string_view json,
                                                        StoreError* error = nullptr);
    static std::shared_ptr<ManagedObjectModel> load(const std::string& path,
                                                    StoreError* error = nullptr);

    const std::string& name() const { return name_; }
    // The newest version's number.
    int version() const { return versions_.back().number; }
    const std::vector<Version>& versions() const { return versions_; }

    // The entities of the newest version.
    const std::vector<EntityDescription>& entities() const { return versions_.back().entities; }
    const EntityDescription* entity(std::string_view name) const;

    // A fetch request from a template of the model with its variables filled in; nothing and
    // `error` when there is no such template or a variable is missing.
    std::optional<FetchRequest> fetchRequestFromTemplate(
        const std::string& name, const std::map<std::string, Value>& variables,
        StoreError* error = nullptr) const;

    // The class of an entity's objects (the plain ManagedObject when none is registered).
    void setObjectFactory(const std::string& entityName, ObjectFactory factory);
    template <typename T>
    void registerClass(const std::string& entityName) {
        setObjectFactory(entityName, [] { return std::make_shared<T>(); });
    }
    std::shared_ptr<ManagedObject> makeObject(const EntityDescription& entity) const;

  private:
    std::string name_;
    std::vector<Version> versions_;
    std::map<std::string, FetchRequest> templates_;
    std::vector<ObjectFactory> factories_;
};

}  // namespace platform::data
