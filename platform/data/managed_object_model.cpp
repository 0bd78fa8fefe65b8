/*
 * Builds a ManagedObjectModel from JSON text: a list of numbered versions, each listing entities
 * with attributes, relationships, indexes and fetch request templates. Every check in the loader
 * reports a problem through fail(), which throws ModelError; fromJson catches it once and turns it
 * into an InvalidModel StoreError with a null model. Each version is read in two passes: first its
 * entities, then the resolution of relationship destinations and inverses, index names and each
 * entity's SQL. Versions must be numbered 1, 2, 3 in order, and each one may only add to the one
 * before it. After loading, setObjectFactory registers per-entity factories that makeObject calls,
 * falling back to a plain ManagedObject.
 */
#include "platform/data/managed_object_model.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/data/managed_object.h"
#include "platform/foundation/json.h"

namespace platform::data {

namespace {

using platform::Json;

// Thrown inside the loader only; becomes an InvalidModel error.
struct ModelError {
    // Ready to show to a user; fromJson copies it into the StoreError unchanged.
    std::string message;
};

// Never returns, so callers can use it as the last statement of a function that must return a
// value, as jsonValue does.
[[noreturn]] void fail(std::string message) {
    throw ModelError{std::move(message)};
}

// Names become SQL identifiers, so they are restricted to letters, digits and "_", start with a
// letter, and never collide with the store's own names (which begin with "_").
void checkName(const std::string& name, const std::string& what) {
    // Size is counted in bytes; 64 is the upper bound, so a 65-character name fails.
    if (name.empty() || name.size() > 64)
        fail(what + " name \"" + name + "\" is empty or too long");
    // Only ASCII letters count; any byte outside a-z and A-Z, including UTF-8 bytes, fails the
    // checks below.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Requiring a letter first is what keeps names from starting with "_", as the store's own
    // "_id" column does.
    if (!isLetter(name[0])) fail(what + " name \"" + name + "\" must start with a letter");
    for (char c : name) {
        if (!isLetter(c) && !isDigit(c) && c != '_')
            fail(what + " name \"" + name + "\" has a character other than letters, digits and _");
    }
}

// A missing key and a key whose value is not a string fail the same way.
std::string requireString(const Json& object, const char* key, const std::string& where) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) fail(where + ": \"" + key + "\" must be a text");
    return it->get<std::string>();
}

// The table is built once on first call; the type names are case-sensitive, so "Text" is refused.
AttributeType parseType(const std::string& text, const std::string& where) {
    static const std::map<std::string, AttributeType> types = {
        {"text", AttributeType::Text},     {"int64", AttributeType::Int64},
        {"double", AttributeType::Double}, {"bool", AttributeType::Bool},
        {"date", AttributeType::Date},     {"bytes", AttributeType::Bytes},
    };
    auto it = types.find(text);
    if (it == types.end()) fail(where + ": unknown type \"" + text + "\"");
    return it->second;
}

// A JSON scalar as a value (numbers: integers stay integers).
Value jsonValue(const Json& json, const std::string& where) {
    // null becomes a default-constructed Value.
    if (json.is_null()) return {};
    if (json.is_boolean()) return Value(json.get<bool>());
    if (json.is_number_integer()) {
        // JSON integers above INT64_MAX arrive as unsigned; for example 9223372036854775808 fails
        // here rather than wrapping to a negative number.
        if (json.is_number_unsigned() &&
            json.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            fail(where + ": number out of range");
        }
        return Value(json.get<std::int64_t>());
    }
    // Checked after the integer case, so 3 stays an int64 and only 3.0 or 3.5 become a double.
    if (json.is_number_float()) return Value(json.get<double>());
    if (json.is_string()) return Value(json.get<std::string>());
    fail(where + ": a value must be null, a boolean, a number or a text");
}

// Only the six comparison operators; "isNull", "isNotNull" and "in" are handled by parsePredicate
// before this is reached.
Predicate::Operator parseOperator(const std::string& op, const std::string& where) {
    static const std::map<std::string, Predicate::Operator> ops = {
        {"==", Predicate::Operator::Equal},  {"!=", Predicate::Operator::NotEqual},
        {"<", Predicate::Operator::Less},    {"<=", Predicate::Operator::LessOrEqual},
        {">", Predicate::Operator::Greater}, {">=", Predicate::Operator::GreaterOrEqual},
    };
    auto it = ops.find(op);
    if (it == ops.end()) fail(where + ": unknown operator \"" + op + "\"");
    return it->second;
}

// Recursive descent with a fixed precedence: "and", then "or", then "not", then a leaf comparison.
// Other keys of the object are ignored, and nested parts report errors with the same `where`.
Predicate parsePredicate(const Json& json, const std::string& where) {
    if (!json.is_object()) fail(where + ": a predicate must be an object");
    // The loop returns on the first group key it finds, so an object holding both "and" and "or"
    // is read as "and" alone.
    for (const char* group : {"and", "or"}) {
        if (auto it = json.find(group); it != json.end()) {
            // An empty "and" or "or" list fails, so every group has at least one part.
            if (!it->is_array() || it->empty())
                fail(where + ": \"" + group + "\" needs a list of predicates");
            std::vector<Predicate> parts;
            for (const Json& part : *it) parts.push_back(parsePredicate(part, where));
            return std::string(group) == "and" ? Predicate::andOf(std::move(parts))
                                               : Predicate::orOf(std::move(parts));
        }
    }
    if (auto it = json.find("not"); it != json.end())
        return Predicate::notOf(parsePredicate(*it, where));
    const std::string key = requireString(json, "key", where);
    const std::string op = requireString(json, "op", where);
    // The null tests need only "key" and "op"; any "value" beside them is ignored.
    if (op == "isNull") return Predicate::isNull(key);
    if (op == "isNotNull") return Predicate::isNotNull(key);
    if (op == "in") {
        auto it = json.find("values");
        // "values" may be an empty list, which gives an "in" with no candidates.
        if (it == json.end() || !it->is_array()) fail(where + ": \"in\" needs \"values\"");
        std::vector<Value> values;
        for (const Json& v : *it) values.push_back(jsonValue(v, where));
        return Predicate::in(key, std::move(values));
    }
    const Predicate::Operator parsed = parseOperator(op, where);
    // When both "variable" and "value" are present, the variable wins and the value is never
    // parsed.
    if (auto it = json.find("variable"); it != json.end()) {
        if (!it->is_string()) fail(where + ": \"variable\" must be a text");
        return Predicate::compareWithVariable(key, parsed, it->get<std::string>());
    }
    auto it = json.find("value");
    if (it == json.end()) fail(where + ": a comparison needs a \"value\" or a \"variable\"");
    return Predicate::compare(key, parsed, jsonValue(*it, where));
}

// Reads one attribute; "name" and "type" are required, and any of "optional", "lazy" and "default"
// that is absent keeps AttributeDescription's own default.
AttributeDescription parseAttribute(const Json& a, const std::string& at) {
    AttributeDescription attribute;
    attribute.name = requireString(a, "name", at);
    checkName(attribute.name, "attribute");
    // Error locations from here on end in the attribute name, for example "version 2, entity
    // Post.title".
    const std::string where = at + "." + attribute.name;
    attribute.type = parseType(requireString(a, "type", at), where);
    if (auto opt = a.find("optional"); opt != a.end()) {
        if (!opt->is_boolean()) fail(where + ": \"optional\" must be true or false");
        attribute.optional = opt->get<bool>();
    }
    if (auto lazy = a.find("lazy"); lazy != a.end()) {
        if (!lazy->is_boolean()) fail(where + ": \"lazy\" must be true or false");
        attribute.lazy = lazy->get<bool>();
    }
    if (auto def = a.find("default"); def != a.end()) {
        const Value raw = jsonValue(*def, where);
        // The default is coerced into the attribute's type when the model is read, so a default
        // that coercedTo rejects fails the whole model instead of failing at insert time.
        auto coerced = raw.coercedTo(attribute.type);
        if (!coerced) fail(where + ": default value does not fit the type");
        attribute.defaultValue = *coerced;
    }
    return attribute;
}

// The relationship as written; its destination and inverse are resolved once the version's
// entities are all read.
RelationshipDescription parseRelationship(const Json& r, const std::string& at) {
    RelationshipDescription relationship;
    relationship.name = requireString(r, "name", at);
    checkName(relationship.name, "relationship");
    const std::string where = at + "." + relationship.name;
    // The destination is only checked for being a string here; fromJson checks that it exists and
    // fills destinationEntityIndex and inverseIndex later.
    relationship.destinationEntityName = requireString(r, "destination", where);
    relationship.inverseName = requireString(r, "inverse", where);
    if (auto many = r.find("toMany"); many != r.end()) {
        if (!many->is_boolean()) fail(where + ": \"toMany\" must be true or false");
        relationship.toMany = many->get<bool>();
    }
    if (auto rule = r.find("deleteRule"); rule != r.end()) {
        // A non-string value becomes "" so it falls through to the same failure as an unknown rule
        // name.
        const std::string ruleName = rule->is_string() ? rule->get<std::string>() : "";
        if (ruleName == "cascade")
            relationship.deleteRule = DeleteRule::Cascade;
        else if (ruleName == "nullify")
            relationship.deleteRule = DeleteRule::Nullify;
        else
            fail(where + ": \"deleteRule\" must be \"cascade\" or \"nullify\"");
    }
    return relationship;
}

// Only the shape is checked here: a non-empty list of strings. Whether each name is an attribute
// of the entity is checked in fromJson after all attributes are read.
std::vector<std::string> parseIndex(const Json& list, const std::string& at) {
    if (!list.is_array() || list.empty()) fail(at + ": an index is a list of attribute names");
    std::vector<std::string> names;
    for (const Json& n : list) {
        if (!n.is_string()) fail(at + ": an index is a list of attribute names");
        names.push_back(n.get<std::string>());
    }
    return names;
}

// The last entity of that name (names are unique once a version is read), or null.
const EntityDescription* findEntity(const std::vector<EntityDescription>& entities,
                                    const std::string& name) {
    // Scans the whole list and keeps the last match rather than stopping at the first; for a
    // version already read the names are unique, so the two agree.
    const EntityDescription* found = nullptr;
    for (const auto& candidate : entities) {
        if (candidate.name() == name) found = &candidate;
    }
    return found;
}

// A later version keeps every entity, attribute and relationship of the one before, unchanged.
void checkOnlyAdds(const std::vector<EntityDescription>& before,
                   const std::vector<EntityDescription>& now, const std::string& where) {
    // Only what exists in `before` is checked, so new entities, attributes and relationships are
    // allowed. Attribute optional, lazy and default, and a relationship's inverse and delete rule,
    // may change between versions.
    for (const EntityDescription& old : before) {
        const EntityDescription* kept = findEntity(now, old.name());
        if (!kept) fail(where + ": entity " + old.name() + " was removed");
        for (const auto& a : old.attributes()) {
            const int i = kept->attributeIndex(a.name);
            // An attribute counts as kept when its name and type match.
            if (i < 0 || kept->attributes()[i].type != a.type) {
                fail(where + ": attribute " + old.name() + "." + a.name +
                     " was removed or changed");
            }
        }
        for (const auto& r : old.relationships()) {
            const int i = kept->relationshipIndex(r.name);
            // A relationship counts as kept when its name, its to-many flag and its destination
            // entity name match.
            if (i < 0 || kept->relationships()[i].toMany != r.toMany ||
                kept->relationships()[i].destinationEntityName != r.destinationEntityName) {
                fail(where + ": relationship " + old.name() + "." + r.name +
                     " was removed or changed");
            }
        }
    }
}

}  // namespace

// Linear search by name; -1 when the name is not an attribute.
int EntityDescription::attributeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int EntityDescription::relationshipIndex(std::string_view name) const {
    for (std::size_t i = 0; i < relationships_.size(); ++i) {
        if (relationships_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Precomputes this entity's SQL. Column 0 of a SELECT is always "_id", so attribute columns start
// at 1. Example: title, body (lazy), count and a to-one author give the SELECT "_id", "title",
// "count", "author", selectColumns_ [1, -1, 2], firstToOneColumn_ 3, and an INSERT with five
// columns.
void EntityDescription::buildSql() {
    table_ = "\"" + name_ + "\"";
    std::string columns = "\"_id\"";
    std::string selected = "\"_id\"";
    std::string placeholders = "?";
    int column = 1;
    // The vectors are cleared so that calling buildSql again does not append to old values.
    selectColumns_.clear();
    selectAttributeSqls_.clear();
    hasLazyAttributes_ = false;
    for (const auto& attribute : attributes_) {
        const std::string quotedName = "\"" + attribute.name + "\"";
        columns += ", " + quotedName;
        placeholders += ", ?";
        // One single-column query per attribute, lazy or not, in attribute order, so an attribute
        // index can be used directly as an index into selectAttributeSqls_.
        selectAttributeSqls_.push_back("SELECT " + quotedName + " FROM " + table_ +
                                       " WHERE \"_id\" = ?");
        if (attribute.lazy) {
            // A lazy attribute is written by the INSERT but left out of the SELECT; -1 marks that
            // it has no column in a fetched row.
            selectColumns_.push_back(-1);
            hasLazyAttributes_ = true;
            continue;
        }
        selected += ", " + quotedName;
        selectColumns_.push_back(column++);
    }
    // To-one columns follow the non-lazy attributes in the SELECT in relationship order; the
    // counter is not advanced below because their position is derived from this start.
    firstToOneColumn_ = column;
    for (const auto& relationship : relationships_) {
        // A to-many relationship has no column in this table; its rows are found through the
        // inverse to-one key of the destination table.
        if (relationship.toMany) continue;
        columns += ", \"" + relationship.name + "\"";
        selected += ", \"" + relationship.name + "\"";
        placeholders += ", ?";
    }
    selectSql_ = "SELECT " + selected + " FROM " + table_;
    selectByKeySql_ = selectSql_ + " WHERE \"_id\" = ?";
    insertSql_ = "INSERT INTO " + table_ + " (" + columns + ") VALUES (" + placeholders + ")";
}

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::load(const std::string& path,
                                                             StoreError* error) {
    // The whole file is read as bytes into memory and parsed as one string.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = StoreError{
                StoreErrorCode::InvalidModel, "model resource cannot be read", {{"path", path}}};
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A local error is used so the path can be added to its details before it is handed to the
    // caller, or dropped when `error` is null.
    StoreError local;
    auto model = fromJson(text.str(), &local);
    if (!model) {
        local.details["path"] = path;
        if (error) *error = std::move(local);
    }
    return model;
}

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::fromJson(std::string_view text,
                                                                 StoreError* error) {
    // A single try block covers the whole parse, so the first fail() anywhere ends the load and
    // returns null.
    auto model = std::shared_ptr<ManagedObjectModel>(new ManagedObjectModel());
    try {
        std::optional<Json> parsed = platform::parseJson(text);
        if (!parsed || !parsed->is_object()) fail("the model is not a JSON object");
        const Json& root = *parsed;
        model->name_ = requireString(root, "name", "model");
        auto versions = root.find("versions");
        if (versions == root.end() || !versions->is_array() || versions->empty())
            fail("the model has no versions");

        for (const Json& versionJson : *versions) {
            if (!versionJson.is_object()) fail("a version must be an object");
            auto numberIt = versionJson.find("version");
            if (numberIt == versionJson.end() || !numberIt->is_number_integer())
                fail("a version needs its \"version\" number");
            Version version;
            version.number = numberIt->get<int>();
            // The first version must be 1, and each following version must be one more than the
            // previous, so 1, 3 fails at the second version.
            const int expected = model->versions_.empty() ? 1 : model->versions_.back().number + 1;
            if (version.number != expected) fail("versions must be numbered 1, 2, 3... in order");
            const std::string where = "version " + std::to_string(version.number);

            auto entitiesIt = versionJson.find("entities");
            if (entitiesIt == versionJson.end() || !entitiesIt->is_array())
                fail(where + ": no \"entities\" list");
            // Entity names must be unique within one version.
            std::set<std::string> entityNames;
            for (const Json& entityJson : *entitiesIt) {
                if (!entityJson.is_object()) fail(where + ": an entity must be an object");
                EntityDescription entity;
                entity.name_ = requireString(entityJson, "name", where);
                checkName(entity.name_, "entity");
                if (!entityNames.insert(entity.name_).second)
                    fail(where + ": entity " + entity.name_ + " appears twice");
                // The entity's index is its position in this version's list, and relationships
                // refer to destinations through this index.
                entity.index_ = static_cast<int>(version.entities.size());
                const std::string at = where + ", entity " + entity.name_;
                // A single set for attributes and relationships, so a relationship may not reuse
                // an attribute's name; both become columns of the same table.
                std::set<std::string> keys;

                if (auto attrs = entityJson.find("attributes"); attrs != entityJson.end()) {
                    if (!attrs->is_array()) fail(at + ": \"attributes\" must be a list");
                    for (const Json& a : *attrs) {
                        if (!a.is_object()) fail(at + ": an attribute must be an object");
                        AttributeDescription attribute = parseAttribute(a, at);
                        if (!keys.insert(attribute.name).second)
                            fail(at + ": key " + attribute.name + " appears twice");
                        entity.attributes_.push_back(std::move(attribute));
                    }
                }
                if (auto rels = entityJson.find("relationships"); rels != entityJson.end()) {
                    if (!rels->is_array()) fail(at + ": \"relationships\" must be a list");
                    for (const Json& r : *rels) {
                        if (!r.is_object()) fail(at + ": a relationship must be an object");
                        RelationshipDescription relationship = parseRelationship(r, at);
                        if (!keys.insert(relationship.name).second)
                            fail(at + ": key " + relationship.name + " appears twice");
                        entity.relationships_.push_back(std::move(relationship));
                    }
                }
                if (auto idx = entityJson.find("indexes"); idx != entityJson.end()) {
                    if (!idx->is_array()) fail(at + ": \"indexes\" must be a list");
                    for (const Json& list : *idx) entity.indexes_.push_back(parseIndex(list, at));
                }
                version.entities.push_back(std::move(entity));
            }

            // Relationships: destinations and inverses resolve, one side to-one, the other to-many.
            for (EntityDescription& entity : version.entities) {
                for (RelationshipDescription& r : entity.relationships_) {
                    const std::string at = where + ", " + entity.name_ + "." + r.name;
                    const EntityDescription* destination =
                        findEntity(version.entities, r.destinationEntityName);
                    if (!destination) fail(at + ": unknown destination " + r.destinationEntityName);
                    r.destinationEntityIndex = destination->index_;
                    r.inverseIndex = destination->relationshipIndex(r.inverseName);
                    if (r.inverseIndex < 0) fail(at + ": unknown inverse " + r.inverseName);
                    const RelationshipDescription& inverse =
                        destination->relationships_[r.inverseIndex];
                    // Both sides must name each other: the inverse must point back to this
                    // relationship and to this entity.
                    if (inverse.inverseName != r.name ||
                        inverse.destinationEntityName != entity.name_) {
                        fail(at + ": the inverse does not point back");
                    }
                    // One side to-one and the other to-many, so one-to-one and many-to-many
                    // relationships are refused.
                    if (inverse.toMany == r.toMany)
                        fail(at + ": one side must be to-one and the other to-many");
                }
                for (const auto& names : entity.indexes_) {
                    for (const auto& n : names) {
                        if (entity.attributeIndex(n) < 0)
                            fail(where + ", " + entity.name_ + ": index on unknown attribute " + n);
                    }
                }
                // SQL is built only after the entity's relationships and indexes have passed these
                // checks.
                entity.buildSql();
            }

            // A later version only adds to the one before.
            if (!model->versions_.empty())
                checkOnlyAdds(model->versions_.back().entities, version.entities, where);

            // Templates: only the newest version's are kept.
            model->templates_.clear();
            if (auto templates = versionJson.find("fetchRequestTemplates");
                templates != versionJson.end()) {
                if (!templates->is_array())
                    fail(where + ": \"fetchRequestTemplates\" must be a list");
                for (const Json& t : *templates) {
                    if (!t.is_object()) fail(where + ": a template must be an object");
                    FetchRequest request;
                    const std::string name = requireString(t, "name", where);
                    request.entityName = requireString(t, "entity", where + ", template " + name);
                    // A template's entity is checked against this version, but the keys in its
                    // predicate are not checked against the entity's attributes.
                    if (!findEntity(version.entities, request.entityName))
                        fail(where + ", template " + name + ": unknown entity " +
                             request.entityName);
                    if (auto p = t.find("predicate"); p != t.end()) {
                        request.predicate = parsePredicate(*p, where + ", template " + name);
                    }
                    // A template name that repeats replaces the earlier one.
                    model->templates_[name] = std::move(request);
                }
            }
            model->versions_.push_back(std::move(version));
        }
    } catch (const ModelError& e) {
        if (error) *error = StoreError{StoreErrorCode::InvalidModel, e.message, {}};
        return nullptr;
    }
    // One factory slot per entity, indexed by EntityDescription::index(); all slots start empty.
    model->factories_.resize(model->entities().size());
    return model;
}

// Linear search by name; null when there is no such entity.
const EntityDescription* ManagedObjectModel::entity(std::string_view name) const {
    for (const auto& entity : entities()) {
        if (entity.name() == name) return &entity;
    }
    return nullptr;
}

std::optional<FetchRequest> ManagedObjectModel::fetchRequestFromTemplate(
    const std::string& name, const std::map<std::string, Value>& variables,
    StoreError* error) const {
    auto it = templates_.find(name);
    if (it == templates_.end()) {
        if (error)
            *error = StoreError{
                StoreErrorCode::InvalidRequest, "no fetch request template named " + name, {}};
        return std::nullopt;
    }
    // The stored template is copied, so substituting variables never changes it and it can be used
    // again with other values.
    FetchRequest request = it->second;
    if (request.predicate) {
        auto filled = request.predicate->substitutingVariables(variables, error);
        // On a failed substitution `error` has already been passed to substitutingVariables, and
        // no request is returned.
        if (!filled) return std::nullopt;
        request.predicate = std::move(*filled);
    }
    return request;
}

void ManagedObjectModel::setObjectFactory(const std::string& entityName, ObjectFactory factory) {
    const EntityDescription* e = entity(entityName);
    // An unknown entity name is ignored without an error.
    if (!e) return;
    factories_[e->index()] = std::move(factory);
}

std::shared_ptr<ManagedObject> ManagedObjectModel::makeObject(
    const EntityDescription& entity) const {
    const auto& factory = factories_[entity.index()];
    if (factory) {
        // A factory that returns null falls back to the plain object, just like an entity without
        // a factory.
        if (auto object = factory()) return object;
    }
    return std::make_shared<ManagedObject>();
}

}  // namespace platform::data
