/*
 * Scoped wrappers for SQLite transactions: a write transaction issues BEGIN IMMEDIATE in begin(),
 * COMMIT in commit() and ROLLBACK from its destructor while still open, and a read transaction
 * begins in its constructor and commits in its destructor.
 */
#include "platform/data/sqlite_transaction.h"

#include "platform/data/sqlite_statement.h"

namespace platform::data {

WriteTransaction::~WriteTransaction() {
    if (open_) (void)db_.execute("ROLLBACK", nullptr);
}

bool WriteTransaction::begin(StoreError* error) {
    open_ = db_.execute("BEGIN IMMEDIATE", error);
    return open_;
}

bool WriteTransaction::commit(StoreError* error) {
    if (!open_ || !db_.execute("COMMIT", error)) return false;
    open_ = false;
    return true;
}

ReadTransaction::ReadTransaction(SqliteDatabase& db) : db_(db) {
    // open_ records whether BEGIN finished, so a failed BEGIN never leads to an unmatched COMMIT.
    open_ = run("BEGIN");
}

ReadTransaction::~ReadTransaction() {
    if (open_) run("COMMIT");
}

bool ReadTransaction::run(const char* sql) {
    SqliteStatement* statement = db_.cached(sql, nullptr);
    if (!statement) return false;
    StatementResetGuard guard(*statement);
    return statement->step() == SqliteStatement::StepResult::Done;
}

}  // namespace platform::data
