#pragma once

#include "platform/data/sqlite_database.h"
#include "platform/data/store_error.h"

namespace platform::data {

// A write transaction for a scope. begin() takes the write lock at once (BEGIN IMMEDIATE);
// commit() ends it; a transaction that began and was not committed is rolled back when the
// scope ends, so that no early return leaves it open.
class WriteTransaction {
  public:
    explicit WriteTransaction(SqliteDatabase& db) : db_(db) {}
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False and `error` when the transaction could not begin.
    [[nodiscard]] bool begin(StoreError* error);
    // False and `error` when the commit failed; the transaction is then rolled back at the end
    // of the scope.
    [[nodiscard]] bool commit(StoreError* error);

  private:
    SqliteDatabase& db_;
    bool open_ = false;
};

// A read transaction for a scope, so that several statements see one state of the store.
// Without it (BEGIN failed) each statement reads on its own, which is still consistent per row.
class ReadTransaction {
  public:
    explicit ReadTransaction(SqliteDatabase& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

  private:
    bool run(const char* sql);

    SqliteDatabase& db_;
    bool open_ = false;
};

}  // namespace platform::data
