#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/sqlite_database.h"
#include "platform/data/store_error.h"

namespace platform::data {

class ManagedObjectModel;

// The store behind the contexts: one SQLite file under one model. There is at most one
// coordinator per file in the process: opening a file that is already open gives the same
// coordinator (the check and the creation happen under one lock, so two threads asking at
// once get one coordinator).
//
// Opening prepares the file: the schema is checked, the pages too
// (PRAGMA quick_check) when the previous run did not close the store cleanly (a write-ahead log
// was left beside the file); then write-ahead logging and the schema (made for an empty file,
// migrated forward for an older model version; see StoreSchema). A file that is not a
// database, is damaged, or belongs to another model or a newer version fails with an error
// whose isStoreFileUnusable() holds; the caller may then move it aside with moveStoreAside()
// and open a fresh store at the same path.
//
// Connections (write-ahead log, busy timeout of kBusyTimeoutMs, synchronous=NORMAL: each
// committed save survives a crash of the process; docs/store.md says what a crash of the
// operating system may lose) live as long as the coordinator: a context takes one from the
// coordinator's pool when it first needs it and gives it back when it goes, with the statements
// it prepared, so that jobs neither reopen the file nor prepare their statements again, and
// the log stays between them. The last connection closes with the coordinator, which
// checkpoints the log into the file and removes it: that marks a clean close.
//
// A store file that is there but cannot be written (a read-only disk, a read-only folder or
// file) is opened read-only, so that what it holds can be read: its schema must be the model's
// current version (no migration can run), and saves fail.
//
// Damage found later (SQLite answers SQLITE_CORRUPT or SQLITE_NOTADB to any statement of any of
// its connections, say a page zeroed by a failing disk in a store that was closed cleanly) marks
// the coordinator damaged for good: it opens no more connections, its connections close without
// touching the log (so a later run checks the pages), opening the file again in this process
// fails as Damaged, and moveStoreAside() may move the file aside while this coordinator still
// lives, so that a fresh store can be made at the path.
class PersistentStoreCoordinator {
  public:
    static constexpr int kBusyTimeoutMs = 10'000;

    // The coordinator of the file, or nothing and `error`.
    static std::shared_ptr<PersistentStoreCoordinator> open(
        std::shared_ptr<const ManagedObjectModel> model, const std::string& path,
        StoreError* error = nullptr);

    // Renames the store file, with its "-wal" and "-shm" files, to "<path>.damaged" (or
    // "<path>.damaged-2", "-3"... when taken) and answers the new path of the store file.
    // Nothing is deleted. Fails (nothing and `error`) while the store is open in this process,
    // unless its coordinator found it damaged, or when there is nothing to move.
    [[nodiscard]] static std::optional<std::string> moveStoreAside(const std::string& path,
                                                                   StoreError* error = nullptr);

    ~PersistentStoreCoordinator();
    PersistentStoreCoordinator(const PersistentStoreCoordinator&) = delete;
    PersistentStoreCoordinator& operator=(const PersistentStoreCoordinator&) = delete;

    const std::shared_ptr<const ManagedObjectModel>& managedObjectModel() const { return model_; }
    const ManagedObjectModel& model() const { return *model_; }
    const std::string& path() const { return path_; }
    // Unique among the coordinators of this process; object ids carry it.
    std::uint64_t storeIdentifier() const { return identifier_; }
    // Whether the store was opened read-only (it cannot be written).
    bool isReadOnly() const { return readOnly_; }
    // Whether SQLite found the file damaged through one of this coordinator's connections.
    bool isDamaged() const { return damaged_->load(); }

    // A new connection (used by one thread at a time).
    SqliteDatabase openConnection(StoreError* error) const;
    // A connection for a context: an idle one of the pool, else a new one. Any thread.
    SqliteDatabase takeConnection(StoreError* error);
    // Gives a connection back to the pool (at most kMaxIdleConnections are kept; the others
    // close). It must not be inside a transaction. Any thread.
    void returnConnection(SqliteDatabase db);

    // Idle connections kept: the main thread's, an update job's two and a download's.
    static constexpr std::size_t kMaxIdleConnections = 4;

  private:
    static std::shared_ptr<PersistentStoreCoordinator> openReadOnly(
        std::shared_ptr<const ManagedObjectModel> model, const std::string& path, bool checkPages,
        std::shared_ptr<std::atomic<bool>> damaged, StoreError* error);
    PersistentStoreCoordinator(std::shared_ptr<const ManagedObjectModel> model, std::string path,
                               std::shared_ptr<std::atomic<bool>> damaged);

    std::shared_ptr<const ManagedObjectModel> model_;
    std::string path_;
    std::uint64_t identifier_;
    std::shared_ptr<std::atomic<bool>> damaged_;
    bool readOnly_ = false;
    bool immutable_ = false;
    std::mutex poolMutex_;
    std::vector<SqliteDatabase> idle_;
};

}  // namespace platform::data
