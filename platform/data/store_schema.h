#pragma once

#include "platform/data/store_error.h"

namespace platform::data {

class ManagedObjectModel;
class SqliteDatabase;

// The tables of a store and their upkeep. Each entity has a table named after it (see
// EntityDescription); the store's own tables are "_metadata" (the model's name and version) and
// "_primary_keys" (the last row key given out per entity, so keys are never reused).
class StoreSchema {
  public:
    // Reads without writing: fails (Incompatible) unless the file is empty or a store of this
    // model at its version or an older one.
    [[nodiscard]] static bool check(SqliteDatabase& db, const ManagedObjectModel& model,
                                    StoreError* error);

    // Reads without writing: fails unless the file is a store of this model at its version with
    // the model's columns (Incompatible for another store, CannotOpen for an older version, which
    // would need a migration). For a store that cannot be written.
    [[nodiscard]] static bool checkCurrent(SqliteDatabase& db, const ManagedObjectModel& model,
                                           StoreError* error);

    // In one write transaction: makes the tables of an empty file, or migrates an older
    // version of the model forward by additive steps (new tables, new columns, new indexes),
    // then checks that every table has the model's columns. Fails with Incompatible for a
    // database of another kind, of another model or of a newer version; the file is then left
    // as it was.
    [[nodiscard]] static bool prepare(SqliteDatabase& db, const ManagedObjectModel& model,
                                      StoreError* error);
};

}  // namespace platform::data
