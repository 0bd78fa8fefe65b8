#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/data/sqlite_statement.h"
#include "platform/data/store_error.h"

struct sqlite3;

namespace platform::data {

// One SQLite connection (move-only; closed on destruction), with a cache of prepared
// statements keyed by their SQL text. A connection is used by one thread at a time.
class SqliteDatabase {
  public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (and with `create` makes) the file. The connection waits up to `busyTimeoutMs`
    // for another connection's write lock. An invalid connection and `error` on failure.
    static SqliteDatabase open(const std::string& path, bool create, int busyTimeoutMs,
                               StoreError* error);

    // Opens the file for reading only. `immutable`: the file is also taken as one that nothing
    // changes (no locks, no log; what a store on a read-only disk needs when its log and
    // shared-memory files are not there and cannot be made).
    static SqliteDatabase openReadOnly(const std::string& path, bool immutable, int busyTimeoutMs,
                                       StoreError* error);

    explicit operator bool() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }

    // Runs SQL that takes no values (transaction control, fixed pragmas, schema text built from
    // model names). False and `error` on failure.
    [[nodiscard]] bool execute(const std::string& sql, StoreError* error);

    // A new statement, or an invalid one and `error`.
    SqliteStatement prepare(const std::string& sql, StoreError* error);
    // The cached statement for this SQL (prepared on first use), or nullptr and `error`. The
    // statement stays owned by the connection; reset it after use (StatementResetGuard).
    SqliteStatement* cached(const std::string& sql, StoreError* error);

    // An error from the connection's last failure, with `resultCode` (an SQLite result code)
    // deciding the store error's code.
    StoreError errorFor(int resultCode, const std::string& operation) const;

    // With true, closing leaves the write-ahead log as it is (no checkpoint, no removal).
    void keepLogOnClose(bool keep = true);

    // The flag that this connection sets when SQLite finds the file damaged (SQLITE_CORRUPT or
    // SQLITE_NOTADB from any statement, prepared or run, of this connection).
    void reportDamageTo(std::shared_ptr<std::atomic<bool>> flag) { damage_ = std::move(flag); }

    // Outside any transaction and with no statement running.
    bool isIdle() const;

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

  private:
    // Opens `name` (a path, or a "file:" URI with SQLITE_OPEN_URI) as the connection of `path`.
    static SqliteDatabase openWith(const std::string& path, const std::string& name, int flags,
                                   int busyTimeoutMs, StoreError* error);
    void close();

    sqlite3* db_ = nullptr;
    std::string path_;
    std::unique_ptr<std::unordered_map<std::string, SqliteStatement>> statements_;
    std::shared_ptr<std::atomic<bool>> damage_;
};

// The store error code that an SQLite result code stands for.
StoreErrorCode storeErrorCodeForSqlite(int resultCode);

}  // namespace platform::data
