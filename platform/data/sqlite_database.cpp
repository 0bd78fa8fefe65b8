#include "platform/data/sqlite_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace platform::data {

namespace {
constexpr std::size_t kMaxCachedStatements = 256;
// A store holds what its user read and wrote: its file is the owner's only, like the rest of
// the container. SQLite gives the log and index files it makes beside it the file's mode.
constexpr mode_t kStoreFileMode = 0600;

// Makes the store file when it is missing (empty: SQLite makes it a database), with the
// owner's mode, and narrows the mode of the file and its companions where it is wider.
void makeOwnerOnly(const std::string& path) {
    if (path.empty() || path.front() == ':') return;  // a database in memory
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, kStoreFileMode);
    if (descriptor >= 0) ::close(descriptor);  // else SQLite says why it cannot open it
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        struct stat info {};
        if (::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_mode & 07777 & ~kStoreFileMode) != 0) {
            ::chmod(file.c_str(), kStoreFileMode);
        }
    }
}
}  // namespace

StoreErrorCode storeErrorCodeForSqlite(int resultCode) {
    switch (resultCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreErrorCode::Damaged;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            return StoreErrorCode::CannotOpen;
        default:
            return StoreErrorCode::Sqlite;
    }
}

SqliteDatabase::~SqliteDatabase() {
    close();
}

SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      path_(std::move(other.path_)),
      statements_(std::move(other.statements_)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        statements_ = std::move(other.statements_);
    }
    return *this;
}

void SqliteDatabase::close() {
    statements_.reset();  // statements are finalised before their connection closes
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

SqliteDatabase SqliteDatabase::open(const std::string& path, bool create, int busyTimeoutMs,
                                    StoreError* error) {
    SqliteDatabase database;
    database.path_ = path;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
        makeOwnerOnly(path);
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    database.db_ = db;  // closed by the destructor even when opening failed
    if (rc != SQLITE_OK) {
        if (error) *error = database.errorFor(rc, "open");
        return SqliteDatabase();
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    database.statements_ = std::make_unique<std::unordered_map<std::string, SqliteStatement>>();
    return database;
}

bool SqliteDatabase::execute(const std::string& sql, StoreError* error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        if (error) *error = errorFor(rc, sql);
        return false;
    }
    return true;
}

SqliteStatement SqliteDatabase::prepare(const std::string& sql, StoreError* error) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt) sqlite3_finalize(stmt);
        if (error) *error = errorFor(rc, sql);
        return SqliteStatement();
    }
    return SqliteStatement(stmt);
}

SqliteStatement* SqliteDatabase::cached(const std::string& sql, StoreError* error) {
    if (!statements_) {
        if (error)
            *error =
                StoreError{StoreErrorCode::CannotOpen, "connection is closed", {{"path", path_}}};
        return nullptr;
    }
    auto it = statements_->find(sql);
    if (it != statements_->end()) return &it->second;
    // Keep the cache bounded (statements of many shapes, such as IN lists of many lengths):
    // drop the statements that are not running.
    if (statements_->size() >= kMaxCachedStatements) {
        std::erase_if(*statements_,
                      [](const auto& entry) { return !sqlite3_stmt_busy(entry.second.handle()); });
    }
    SqliteStatement statement = prepare(sql, error);
    if (!statement) return nullptr;
    return &statements_->emplace(sql, std::move(statement)).first->second;
}

StoreError SqliteDatabase::errorFor(int resultCode, const std::string& operation) const {
    StoreError error;
    error.code = storeErrorCodeForSqlite(resultCode);
    error.sqliteCode = resultCode;
    // The connection's own message is more precise, when it belongs to this failure.
    if (db_ && (sqlite3_extended_errcode(db_) & 0xff) == (resultCode & 0xff)) {
        error.message = sqlite3_errmsg(db_);
    } else {
        error.message = sqlite3_errstr(resultCode);
    }
    error.details["path"] = path_;
    error.details["operation"] = operation;
    return error;
}

void SqliteDatabase::keepLogOnClose(bool keep) {
    if (db_)
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0,
                          static_cast<int*>(nullptr));
}

bool SqliteDatabase::isIdle() const {
    if (!db_ || sqlite3_get_autocommit(db_) == 0) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s; s = sqlite3_next_stmt(db_, s)) {
        if (sqlite3_stmt_busy(s)) return false;
    }
    return true;
}

int SqliteDatabase::changes() const {
    return db_ ? sqlite3_changes(db_) : 0;
}

}  // namespace platform::data
