#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data/value.h"

struct sqlite3_stmt;

namespace platform::data {

// A prepared SQLite statement (move-only; finalised on destruction). Values reach the
// statement only through bind(); the SQL text itself never carries a value.
class SqliteStatement {
  public:
    enum class StepResult { Row, Done, Error };

    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt* statement) : stmt_(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* handle() const { return stmt_; }

    // Parameters count from 1. Booleans are stored as 0/1, dates as seconds since 1970.
    // Each returns the SQLite result code (SQLITE_OK on success).
    int bind(int index, const Value& value);
    int bindInt64(int index, std::int64_t value);
    int bindText(int index, std::string_view text);

    // A step that finds the file damaged (SQLITE_CORRUPT, SQLITE_NOTADB) also sets the flag
    // given with reportDamageTo(), when there is one.
    StepResult step();
    // The SQLite result code of the last step (SQLITE_ROW, SQLITE_DONE or an error code).
    int lastResult() const { return lastResult_; }

    bool columnIsNull(int column) const;
    std::int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    // The column read as an attribute of the given type (null stays null).
    Value column(int column, AttributeType type) const;

    // Makes the statement ready to run again and clears its parameters.
    void reset();

    // The flag that a step finding the file damaged sets (it must outlive the statement; the
    // connection that prepares the statement keeps it).
    void reportDamageTo(std::atomic<bool>* flag) { damage_ = flag; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    int lastResult_ = 0;
    std::atomic<bool>* damage_ = nullptr;
};

// Resets a statement when the scope ends, so that no read transaction stays open behind a
// statement that was not stepped to its end.
class StatementResetGuard {
  public:
    explicit StatementResetGuard(SqliteStatement& statement) : statement_(statement) {}
    ~StatementResetGuard() { statement_.reset(); }
    StatementResetGuard(const StatementResetGuard&) = delete;
    StatementResetGuard& operator=(const StatementResetGuard&) = delete;

  private:
    SqliteStatement& statement_;
};

}  // namespace platform::data
