/*
 * Creates, checks and migrates the SQLite tables behind a managed object model. storedVersion
 * reads sqlite_master and the "_metadata" rows to classify the file as empty (0) or as a store of
 * this model at some version, and fails on anything else. prepare acts on that inside one write
 * transaction: it creates the tables of an empty file, or runs migrateStep once per version up to
 * the model's and then verifyColumns. check and checkCurrent call only the reading parts. SQL text
 * is built from model names and table names, while stored values always go in as bound parameters.
 */
#include "platform/data/store_schema.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/data/managed_object_model.h"
#include "platform/data/sqlite_database.h"
#include "platform/data/sqlite_transaction.h"

namespace platform::data {

namespace {

// Names come from the model only, which admits letters, digits and "_" (never a quote).
std::string quotedIdentifier(const std::string& name) {
    return "\"" + name + "\"";
}

// Booleans share INTEGER with Int64, and dates share REAL with Double.
const char* columnType(AttributeType type) {
    switch (type) {
        case AttributeType::Text:
            return "TEXT";
        case AttributeType::Int64:
        case AttributeType::Bool:
            return "INTEGER";
        case AttributeType::Double:
        case AttributeType::Date:
            return "REAL";
        case AttributeType::Bytes:
            return "BLOB";
    }
    // Reached only for a value outside the enumerators; such a value falls back to BLOB.
    return "BLOB";
}

// Each table begins with "_id" INTEGER PRIMARY KEY, then one column per attribute and one INTEGER
// key column per to-one relationship; to-many relationships get no column. E.g. attribute title
// (Text) and to-one author give ("_id" INTEGER PRIMARY KEY, "title" TEXT, "author" INTEGER).
std::string createTableSql(const EntityDescription& entity) {
    std::string sql = "CREATE TABLE " + entity.table() + " (\"_id\" INTEGER PRIMARY KEY";
    for (const auto& attribute : entity.attributes()) {
        sql += ", " + quotedIdentifier(attribute.name) + " " + columnType(attribute.type);
    }
    for (const auto& relationship : entity.relationships()) {
        if (!relationship.toMany) sql += ", " + quotedIdentifier(relationship.name) + " INTEGER";
    }
    return sql + ")";
}

// The index of each to-one key column and the model's own indexes.
std::vector<std::string> indexSqls(const EntityDescription& entity) {
    std::vector<std::string> sqls;
    for (const auto& relationship : entity.relationships()) {
        if (relationship.toMany) continue;
        // IF NOT EXISTS lets migrateStep run these again for every entity on every step without
        // failing on indexes made earlier.
        sqls.push_back("CREATE INDEX IF NOT EXISTS " +
                       quotedIdentifier(entity.name() + "_" + relationship.name) + " ON " +
                       entity.table() + " (" + quotedIdentifier(relationship.name) + ")");
    }
    // An index over names a and b of entity E is named "E_a_b" and covers ("a", "b") in that
    // order.
    for (const auto& names : entity.indexes()) {
        std::string indexName = entity.name();
        std::string columns;
        for (const auto& n : names) {
            indexName += "_" + n;
            columns += (columns.empty() ? "" : ", ") + quotedIdentifier(n);
        }
        sqls.push_back("CREATE INDEX IF NOT EXISTS " + quotedIdentifier(indexName) + " ON " +
                       entity.table() + " (" + columns + ")");
    }
    return sqls;
}

// Every Incompatible error carries the file's path in its details.
StoreError incompatible(const std::string& message, const SqliteDatabase& db) {
    return StoreError{StoreErrorCode::Incompatible, message, {{"path", db.path()}}};
}

// Runs a query with text parameters and calls `row` for each result row.
template <typename RowFn>
bool query(SqliteDatabase& db, const std::string& sql, const std::vector<Value>& params,
           StoreError* error, RowFn row) {
    // Uses a freshly prepared statement for each call rather than a cached one, so nested or
    // repeated queries do not share state.
    SqliteStatement statement = db.prepare(sql, error);
    if (!statement) return false;
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, params[i]);
    while (true) {
        // Rows are handed to `row` until Done; a failed step turns into the database's error for
        // this SQL and ends the loop.
        switch (statement.step()) {
            case SqliteStatement::StepResult::Row:
                row(statement);
                break;
            case SqliteStatement::StepResult::Done:
                return true;
            case SqliteStatement::StepResult::Error:
                return failWith(error, db.errorFor(statement.lastResult(), sql));
        }
    }
}

bool run(SqliteDatabase& db, const std::string& sql, const std::vector<Value>& params,
         StoreError* error) {
    // For statements whose rows, if any, are not wanted: the callback ignores them.
    return query(db, sql, params, error, [](SqliteStatement&) {});
}

bool createFresh(SqliteDatabase& db, const ManagedObjectModel& model, StoreError* error) {
    // The "value" column has no declared type, so it holds the model name as text and the version
    // as an integer.
    if (!db.execute("CREATE TABLE \"_metadata\" (\"key\" TEXT PRIMARY KEY, \"value\")", error))
        return false;
    if (!db.execute("CREATE TABLE \"_primary_keys\" (\"entity\" TEXT PRIMARY KEY, \"last\" INTEGER "
                    "NOT NULL)",
                    error)) {
        return false;
    }
    // Tables and indexes come before the two metadata rows; any failure returns at once, and the
    // caller's transaction undoes what was written.
    for (const auto& entity : model.entities()) {
        if (!db.execute(createTableSql(entity), error)) return false;
        for (const auto& sql : indexSqls(entity)) {
            if (!db.execute(sql, error)) return false;
        }
    }
    const std::string insert = "INSERT INTO \"_metadata\" (\"key\", \"value\") VALUES (?, ?)";
    return run(db, insert, {Value("model"), Value(model.name())}, error) &&
           run(db, insert, {Value("version"), Value(static_cast<std::int64_t>(model.version()))},
               error);
}

// One step: from the version before `next` to `next`.
bool migrateStep(SqliteDatabase& db, const ManagedObjectModel::Version& old,
                 const ManagedObjectModel::Version& next, StoreError* error) {
    // Entities that exist only in `old` are left alone: a step never drops a table or a column.
    for (const auto& entity : next.entities) {
        const EntityDescription* before = nullptr;
        for (const auto& candidate : old.entities) {
            // The loop goes on after a match, so with duplicate names the last one wins.
            if (candidate.name() == entity.name()) before = &candidate;
        }
        if (!before) {
            // An entity new in this version gets its full table, whose indexes are made below.
            if (!db.execute(createTableSql(entity), error)) return false;
        } else {
            for (const auto& attribute : entity.attributes()) {
                // Only attributes the old version lacked get a column; an attribute that keeps its
                // name but changes type is left as it was.
                if (before->attributeIndex(attribute.name) >= 0) continue;
                if (!db.execute("ALTER TABLE " + entity.table() + " ADD COLUMN " +
                                    quotedIdentifier(attribute.name) + " " +
                                    columnType(attribute.type),
                                error)) {
                    return false;
                }
                // Rows stored before this version take the attribute's default.
                if (!attribute.defaultValue.isNull() &&
                    !run(db,
                         "UPDATE " + entity.table() + " SET " + quotedIdentifier(attribute.name) +
                             " = ?",
                         {attribute.defaultValue}, error)) {
                    return false;
                }
            }
            for (const auto& relationship : entity.relationships()) {
                // Only new to-one relationships need a key column; to-many ones have none.
                if (relationship.toMany || before->relationshipIndex(relationship.name) >= 0)
                    continue;
                if (!db.execute("ALTER TABLE " + entity.table() + " ADD COLUMN " +
                                    quotedIdentifier(relationship.name) + " INTEGER",
                                error)) {
                    return false;
                }
            }
        }
        // Runs for every entity of `next`, old or new, so indexes new in this version are added to
        // existing tables too.
        for (const auto& sql : indexSqls(entity)) {
            if (!db.execute(sql, error)) return false;
        }
    }
    return true;
}

// Checks only that each expected column exists; a table may hold extra columns. A missing table
// gives an empty column set and so fails on "_id".
bool verifyColumns(SqliteDatabase& db, const ManagedObjectModel& model, StoreError* error) {
    for (const auto& entity : model.entities()) {
        std::set<std::string> columns;
        if (!query(db, "SELECT \"name\" FROM pragma_table_info(?)", {Value(entity.name())}, error,
                   [&](SqliteStatement& s) { columns.insert(s.columnText(0)); })) {
            return false;
        }
        std::vector<std::string> expected = {"_id"};
        for (const auto& a : entity.attributes()) expected.push_back(a.name);
        for (const auto& r : entity.relationships()) {
            if (!r.toMany) expected.push_back(r.name);
        }
        for (const auto& name : expected) {
            if (!columns.count(name)) {
                return failWith(error, incompatible("the store's table " + entity.name() +
                                                        " lacks the column " + name,
                                                    db));
            }
        }
    }
    return true;
}

// What the file holds: nothing yet (0), or a store of this model at the given version.
// Fails for a database of another kind, of another model or of a newer version.
std::optional<std::int64_t> storedVersion(SqliteDatabase& db, const ManagedObjectModel& model,
                                          StoreError* error) {
    std::int64_t objects = 0;
    bool hasMetadata = false;
    // Any schema object counts, so a database that holds only tables of its own is not taken as
    // empty.
    if (!query(db, "SELECT \"name\" FROM sqlite_master", {}, error, [&](SqliteStatement& s) {
            ++objects;
            if (s.columnText(0) == "_metadata") hasMetadata = true;
        })) {
        return std::nullopt;
    }
    // No objects means a new file; 0 tells prepare to create everything.
    if (objects == 0) return 0;
    if (!hasMetadata) {
        failWith(error, incompatible("the database is not an object store", db));
        return std::nullopt;
    }
    std::optional<std::string> name;
    std::optional<std::int64_t> version;
    const std::string select = "SELECT \"value\" FROM \"_metadata\" WHERE \"key\" = ?";
    // A missing row leaves the optional empty; "key" is the primary key, so each query yields at
    // most one row.
    if (!query(db, select, {Value("model")}, error,
               [&](SqliteStatement& s) { name = s.columnText(0); }) ||
        !query(db, select, {Value("version")}, error,
               [&](SqliteStatement& s) { version = s.columnInt64(0); })) {
        return std::nullopt;
    }
    if (!name || *name != model.name()) {
        failWith(
            error,
            incompatible("the store belongs to another model (" + name.value_or("none") + ")", db));
        return std::nullopt;
    }
    // Versions are counted from 1 (prepare reads version v at versions[v - 1]), so 0 or a negative
    // value cannot be a real version.
    if (!version || *version < 1) {
        failWith(error, incompatible("the store has no model version", db));
        return std::nullopt;
    }
    if (*version > model.version()) {
        failWith(error, incompatible("the store was made by a newer model version (" +
                                         std::to_string(*version) + ")",
                                     db));
        return std::nullopt;
    }
    return version;
}

bool prepareInTransaction(SqliteDatabase& db, const ManagedObjectModel& model, StoreError* error) {
    const std::optional<std::int64_t> version = storedVersion(db, model, error);
    if (!version) return false;
    // A fresh store returns here without verifyColumns; existing and migrated stores are checked
    // below.
    if (*version == 0) return createFresh(db, model, error);
    if (*version < model.version()) {
        const auto& versions = model.versions();
        // Version v sits at versions[v - 1]; e.g. stored 2 and model 4 run the steps (versions[1],
        // versions[2]) and then (versions[2], versions[3]).
        for (std::int64_t v = *version + 1; v <= model.version(); ++v) {
            if (!migrateStep(db, versions[v - 2], versions[v - 1], error)) return false;
        }
        // The version row is written once, after every step, within the same transaction, so a
        // failed step leaves the stored version unchanged.
        if (!run(db, "UPDATE \"_metadata\" SET \"value\" = ? WHERE \"key\" = ?",
                 {Value(static_cast<std::int64_t>(model.version())), Value("version")}, error)) {
            return false;
        }
    }
    return verifyColumns(db, model, error);
}

}  // namespace

bool StoreSchema::check(SqliteDatabase& db, const ManagedObjectModel& model, StoreError* error) {
    // Only classifies the file; it neither migrates nor checks columns.
    return storedVersion(db, model, error).has_value();
}

bool StoreSchema::checkCurrent(SqliteDatabase& db, const ManagedObjectModel& model,
                               StoreError* error) {
    const std::optional<std::int64_t> version = storedVersion(db, model, error);
    if (!version) return false;
    // A newer version has already failed in storedVersion, so only an older version or an empty
    // file (0) gets here; both are reported as CannotOpen, since either one needs writing.
    if (*version != model.version()) {
        if (error) {
            *error = StoreError{StoreErrorCode::CannotOpen,
                                "the store needs a migration but cannot be written",
                                {{"path", db.path()}, {"version", std::to_string(*version)}}};
        }
        return false;
    }
    return verifyColumns(db, model, error);
}

bool StoreSchema::prepare(SqliteDatabase& db, const ManagedObjectModel& model, StoreError* error) {
    // The && chain stops at the first failure and keeps that step's error; the transaction's
    // destructor then rolls back whatever was written.
    WriteTransaction transaction(db);
    return transaction.begin(error) && prepareInTransaction(db, model, error) &&
           transaction.commit(error);
}

}  // namespace platform::data
