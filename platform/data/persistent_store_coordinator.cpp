#include "platform/data/persistent_store_coordinator.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/data/managed_object_model.h"
#include "platform/data/store_schema.h"

namespace platform::data {

namespace {

namespace fs = std::filesystem;

std::atomic<std::uint64_t> nextIdentifier{1};

// The open coordinators of the process, by absolute file path, and the files that a coordinator
// found damaged and that were not moved aside yet.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<PersistentStoreCoordinator>> open;
    std::set<std::string> damaged;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::string registryKey(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return path;
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return (ec ? absolute.lexically_normal() : canonical).string();
}

// Whether the last process that had the file open left without closing it: closing the last
// connection checkpoints the write-ahead log into the file and deletes it, so a log beside the
// file means a crash, a kill or power loss while the store was open (or another process that
// has it open now).
bool closedUncleanly(const std::string& path) {
    std::error_code ec;
    return fs::exists(path + "-wal", ec);
}

// Whether the store file is there but cannot be written: the file or its folder (where the log
// and the shared-memory file go) is read-only, or the disk is.
bool cannotBeWritten(const std::string& path) {
    const auto refused = [](const std::string& name) {
        return ::access(name.c_str(), W_OK) != 0 &&
               (errno == EACCES || errno == EROFS || errno == EPERM);
    };
    if (::access(path.c_str(), F_OK) != 0) return false;
    const fs::path folder = fs::path(path).parent_path();
    return refused(path) || refused(folder.empty() ? "." : folder.string());
}

// Looks at the file before anything is written to it, and leaves a file that fails exactly as
// it was. The schema is always read (a file that is not a database, or one shorter than the
// pages its header counts, shows itself there). The pages are checked (PRAGMA quick_check, which
// reads the whole file) only when the previous run did not close the store cleanly: that is when a
// half-written file is to be feared, and a store that was closed properly was whole when it was
// closed.
bool checkFile(SqliteDatabase& db, const ManagedObjectModel& model, bool checkPages,
               StoreError* error) {
    if (!StoreSchema::check(db, model, error)) return false;
    if (!checkPages) return true;
    const std::string checkSql = "PRAGMA quick_check";
    SqliteStatement check = db.prepare(checkSql, error);
    if (!check) return false;
    if (check.step() != SqliteStatement::StepResult::Row)
        return failWith(error, db.errorFor(check.lastResult(), checkSql));
    const std::string result = check.columnText(0);
    check.reset();
    if (result != "ok") {
        return failWith(error, StoreError{StoreErrorCode::Damaged,
                                          "the store file is damaged",
                                          {{"path", db.path()}, {"check", result}}});
    }
    return true;
}

// The write-ahead log is a property of the file, set once.
bool useWriteAheadLog(SqliteDatabase& db, StoreError* error) {
    const std::string walSql = "PRAGMA journal_mode=WAL";
    SqliteStatement wal = db.prepare(walSql, error);
    if (!wal) return false;
    if (wal.step() != SqliteStatement::StepResult::Row)
        return failWith(error, db.errorFor(wal.lastResult(), walSql));
    const std::string mode = wal.columnText(0);
    if (mode != "wal") {
        return failWith(error, StoreError{StoreErrorCode::CannotOpen,
                                          "the store cannot use write-ahead logging",
                                          {{"path", db.path()}, {"journal_mode", mode}}});
    }
    return true;
}

// In WAL mode NORMAL syncs the log only when it is folded into the file (a checkpoint), not at
// every commit: a committed save survives a crash of the process (the log is in the operating
// system's hands), while a crash of the operating system or a power cut may lose the saves
// since the last checkpoint, never the file's consistency (docs/store.md).
bool configureConnection(SqliteDatabase& db, StoreError* error) {
    return db.execute("PRAGMA synchronous=NORMAL", error);
}

// A file with nothing in it yet (missing or empty, and no log beside it).
bool isNewFile(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path + "-wal", ec)) return false;
    const auto size = fs::file_size(path, ec);
    return ec || size == 0;
}

}  // namespace

PersistentStoreCoordinator::PersistentStoreCoordinator(
    std::shared_ptr<const ManagedObjectModel> model, std::string path,
    std::shared_ptr<std::atomic<bool>> damaged)
    : model_(std::move(model)),
      path_(std::move(path)),
      identifier_(nextIdentifier.fetch_add(1)),
      damaged_(std::move(damaged)) {}

PersistentStoreCoordinator::~PersistentStoreCoordinator() {
    // The idle connections close here, the last one checkpointing and removing the log (unless
    // the file was found damaged: then the log stays, and the next run checks the pages).
    std::lock_guard lock(poolMutex_);
    if (isDamaged())
        for (auto& db : idle_) db.keepLogOnClose();
    idle_.clear();
}

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::open(
    std::shared_ptr<const ManagedObjectModel> model, const std::string& path, StoreError* error) {
    if (!model) {
        failWith(error, StoreError{StoreErrorCode::InvalidModel, "no model", {{"path", path}}});
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::string key = registryKey(path);
    std::erase_if(r.open, [](const auto& entry) { return entry.second.expired(); });
    if (r.damaged.contains(key)) {
        // Found damaged by a coordinator of this process: the file is not read again.
        failWith(error, StoreError{StoreErrorCode::Damaged,
                                   "the store file is damaged",
                                   {{"path", path}, {"found", "while open"}}});
        return nullptr;
    }
    if (auto existing = r.open[key].lock(); existing && existing->isDamaged()) {
        r.damaged.insert(key);
        failWith(error, StoreError{StoreErrorCode::Damaged,
                                   "the store file is damaged",
                                   {{"path", path}, {"found", "while open"}}});
        return nullptr;
    } else if (existing) {
        if (existing->model_ == model || (existing->model_->name() == model->name() &&
                                          existing->model_->version() == model->version())) {
            return existing;
        }
        failWith(error, StoreError{StoreErrorCode::Incompatible,
                                   "the store is open with another model",
                                   {{"path", path}}});
        return nullptr;
    }

    const bool checkPages = closedUncleanly(path);
    const bool newFile = isNewFile(path);
    auto damaged = std::make_shared<std::atomic<bool>>(false);
    if (cannotBeWritten(path)) {
        auto coordinator = openReadOnly(model, path, checkPages, damaged, error);
        if (coordinator) r.open[key] = coordinator;
        return coordinator;
    }
    SqliteDatabase db = SqliteDatabase::open(path, true, kBusyTimeoutMs, error);
    if (!db) return nullptr;
    db.reportDamageTo(damaged);
    // Closing this connection must not touch the log: it may hold the last saves of a file
    // found unusable, which is moved aside as it is.
    db.keepLogOnClose();
    if (newFile) {
        // A new file holds nothing to lose yet: its header and empty tables are written without
        // waiting for the disk (a crash of the system before the first checkpoint leaves a file
        // that the next open finds unusable, moves aside and makes again). The first checkpoint
        // flushes the log, and with it the tables, as for any save.
        if (!db.execute("PRAGMA synchronous=OFF", error) || !useWriteAheadLog(db, error) ||
            !StoreSchema::prepare(db, *model, error) || !configureConnection(db, error)) {
            return nullptr;
        }
    } else if (!checkFile(db, *model, checkPages, error) || !useWriteAheadLog(db, error) ||
               !configureConnection(db, error) || !StoreSchema::prepare(db, *model, error)) {
        return nullptr;
    }
    // The file is good: this connection becomes the first of the pool, and the last connection
    // to close (when the coordinator goes) checkpoints and removes the log.
    db.keepLogOnClose(false);
    auto coordinator = std::shared_ptr<PersistentStoreCoordinator>(
        new PersistentStoreCoordinator(std::move(model), path, std::move(damaged)));
    coordinator->returnConnection(std::move(db));
    r.open[key] = coordinator;
    return coordinator;
}

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::openReadOnly(
    std::shared_ptr<const ManagedObjectModel> model, const std::string& path, bool checkPages,
    std::shared_ptr<std::atomic<bool>> damaged, StoreError* error) {
    // Read-only with the usual locks and log first; on a read-only disk where the store's
    // shared-memory file is not there (a store closed cleanly) and cannot be made, as a file
    // that nothing changes.
    for (const bool immutable : {false, true}) {
        SqliteDatabase db = SqliteDatabase::openReadOnly(path, immutable, kBusyTimeoutMs, error);
        if (!db) continue;
        db.reportDamageTo(damaged);
        if (!checkFile(db, *model, checkPages, error)) {
            if (error && error->isStoreFileUnusable()) return nullptr;
            continue;
        }
        if (!configureConnection(db, error) || !StoreSchema::checkCurrent(db, *model, error))
            return nullptr;
        auto coordinator = std::shared_ptr<PersistentStoreCoordinator>(
            new PersistentStoreCoordinator(std::move(model), path, std::move(damaged)));
        coordinator->readOnly_ = true;
        coordinator->immutable_ = immutable;
        coordinator->returnConnection(std::move(db));
        return coordinator;
    }
    return nullptr;
}

std::optional<std::string> PersistentStoreCoordinator::moveStoreAside(const std::string& path,
                                                                      StoreError* error) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::string key = registryKey(path);
    if (auto it = r.open.find(key); it != r.open.end()) {
        // A damaged store may go while its coordinator still lives: that coordinator opens no
        // more connections, and those it has keep the files they opened, under the new name.
        if (auto open = it->second.lock(); open && !open->isDamaged()) {
            failWith(error,
                     StoreError{StoreErrorCode::MoveFailed, "the store is open", {{"path", path}}});
            return std::nullopt;
        }
    }
    static const char* const kSuffixes[] = {"", "-wal", "-shm"};
    std::error_code ec;
    bool anything = false;
    for (const char* suffix : kSuffixes) anything = anything || fs::exists(path + suffix, ec);
    if (!anything) {
        failWith(error, StoreError{StoreErrorCode::MoveFailed,
                                   "there is no store file to move",
                                   {{"path", path}}});
        return std::nullopt;
    }
    // The first name not taken by an earlier damaged store (none of its three files exists).
    std::string target;
    for (int n = 1;; ++n) {
        target = path + ".damaged";
        if (n > 1) target += '-' + std::to_string(n);
        bool taken = false;
        for (const char* suffix : kSuffixes) taken = taken || fs::exists(target + suffix, ec);
        if (!taken) break;
    }
    for (const char* suffix : kSuffixes) {
        const std::string from = path + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target + suffix, ec);
        if (ec) {
            failWith(error, StoreError{StoreErrorCode::MoveFailed,
                                       ec.message(),
                                       {{"path", from}, {"to", target + suffix}}});
            return std::nullopt;
        }
    }
    r.open.erase(key);
    r.damaged.erase(key);
    return target;
}

SqliteDatabase PersistentStoreCoordinator::openConnection(StoreError* error) const {
    if (isDamaged()) {
        // The file at the path may already be another store.
        failWith(error, StoreError{StoreErrorCode::Damaged,
                                   "the store file is damaged",
                                   {{"path", path_}, {"found", "while open"}}});
        return SqliteDatabase();
    }
    SqliteDatabase db = readOnly_
                            ? SqliteDatabase::openReadOnly(path_, immutable_, kBusyTimeoutMs, error)
                            : SqliteDatabase::open(path_, false, kBusyTimeoutMs, error);
    if (!db) return db;
    db.reportDamageTo(damaged_);
    if (!configureConnection(db, error)) return SqliteDatabase();
    return db;
}

SqliteDatabase PersistentStoreCoordinator::takeConnection(StoreError* error) {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            SqliteDatabase db = std::move(idle_.back());
            idle_.pop_back();
            return db;
        }
    }
    return openConnection(error);
}

void PersistentStoreCoordinator::returnConnection(SqliteDatabase db) {
    if (!db) return;
    if (isDamaged()) {
        db.keepLogOnClose();  // closes here, leaving the log for the next run's check
        return;
    }
    // A connection left inside a transaction (it never is, but a reused one must not carry one
    // over to its next context) is closed instead; closing rolls the transaction back.
    if (!db.isIdle()) return;
    std::lock_guard lock(poolMutex_);
    if (idle_.size() < kMaxIdleConnections) idle_.push_back(std::move(db));
}

}  // namespace platform::data
