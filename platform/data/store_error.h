#pragma once

#include <map>
#include <string>
#include <utility>

namespace platform::data {

enum class StoreErrorCode {
    // The file is not a database, or its pages are damaged.
    Damaged = 1,
    // A database, but not one this model can use: another schema, or a newer model version.
    Incompatible,
    // The file or its folder cannot be opened or written (permissions, missing folder, full disk).
    CannotOpen,
    // The model resource is missing or malformed.
    InvalidModel,
    // A fetch request names an unknown entity or key, compares a key with a value of another
    // kind, or leaves a template variable unset.
    InvalidRequest,
    // A save found a required attribute without a value.
    Validation,
    // The database refused a statement (constraint, busy for too long, I/O error...).
    Sqlite,
    // A file could not be moved aside.
    MoveFailed,
};

// An error of the object store: a code, a message, and details (path, SQLite result code...).
struct StoreError {
    StoreErrorCode code = StoreErrorCode::Sqlite;
    std::string message;
    std::map<std::string, std::string> details;
    // The SQLite result code behind the error, or 0.
    int sqliteCode = 0;

    // Whether the store file itself is at fault (damaged or unusable), so that moving it aside
    // and starting afresh can help.
    bool isStoreFileUnusable() const {
        return code == StoreErrorCode::Damaged || code == StoreErrorCode::Incompatible;
    }

    // "Error Domain=StoreErrorDomain Code=1 \"file is not a database\""
    std::string description() const;
    // "{path = /x/Kalvani.sqlite; sqlite = 26}" (the details, with the SQLite code).
    std::string detailsDescription() const;
};

// Hands `e` to the caller's `error` (when it asked for one) and answers false: the way the
// store's calls report a failure.
inline bool failWith(StoreError* error, StoreError e) {
    if (error) *error = std::move(e);
    return false;
}

}  // namespace platform::data
