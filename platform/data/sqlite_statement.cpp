/*
 * Wraps one prepared SQLite statement. bind() puts values into parameters, step() runs it and
 * raises the shared damage flag on corruption errors, and the column readers turn the current row
 * back into typed values. reset() readies it for the next run. Moves hand the handle over, so only
 * one object finalises it.
 */
#include "platform/data/sqlite_statement.h"

#include <sqlite3.h>

#include <utility>

#include "platform/data/sqlite_database.h"

namespace platform::data {

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

// The source's handle is nulled so its destructor does not finalise it too; the damage flag
// pointer is shared, not owned.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)),
      lastResult_(other.lastResult_),
      damage_(other.damage_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The current handle is finalised before taking the other's, or it would leak.
        if (stmt_) sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        lastResult_ = other.lastResult_;
        damage_ = other.damage_;
    }
    return *this;
}

int SqliteStatement::bind(int index, const Value& value) {
    if (value.isNull()) return sqlite3_bind_null(stmt_, index);
    // Kinds are tried in turn after null; a value matching none of them is read as bytes.
    if (auto s = value.text()) return bindText(index, *s);
    if (auto i = value.int64()) return sqlite3_bind_int64(stmt_, index, *i);
    if (auto d = value.real()) return sqlite3_bind_double(stmt_, index, *d);
    if (auto b = value.flag()) return sqlite3_bind_int64(stmt_, index, *b ? 1 : 0);
    // Dates are bound as seconds in a double, which column() reads back for AttributeType::Date.
    if (auto t = value.date()) return sqlite3_bind_double(stmt_, index, t->secondsSince1970);
    const Bytes& bytes = *value.bytes();
    // An empty vector may have a null data(), and a null pointer binds NULL, so "" gives a
    // zero-length blob. SQLITE_TRANSIENT makes SQLite copy the bytes.
    return sqlite3_bind_blob64(stmt_, index,
                               bytes.empty() ? "" : static_cast<const void*>(bytes.data()),
                               bytes.size(), SQLITE_TRANSIENT);
}

int SqliteStatement::bindInt64(int index, std::int64_t value) {
    return sqlite3_bind_int64(stmt_, index, value);
}

int SqliteStatement::bindText(int index, std::string_view text) {
    return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

SqliteStatement::StepResult SqliteStatement::step() {
    lastResult_ = sqlite3_step(stmt_);
    if (lastResult_ == SQLITE_ROW) return StepResult::Row;
    if (lastResult_ == SQLITE_DONE) return StepResult::Done;
    // The extended code is masked first, so SQLITE_CORRUPT_INDEX counts as SQLITE_CORRUPT and sets
    // the flag.
    if (damage_ && storeErrorCodeForSqlite(lastResult_) == StoreErrorCode::Damaged)
        damage_->store(true);
    return StepResult::Error;
}

bool SqliteStatement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::columnInt64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double SqliteStatement::columnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string SqliteStatement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A null pointer becomes an empty string. The length comes from column_bytes, so embedded zero
    // bytes are kept.
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Value SqliteStatement::column(int column, AttributeType type) const {
    if (columnIsNull(column)) return {};
    switch (type) {
        case AttributeType::Text:
            return Value(columnText(column));
        case AttributeType::Int64:
            return Value(columnInt64(column));
        case AttributeType::Double:
            return Value(columnDouble(column));
        case AttributeType::Bool:
            // Any nonzero integer reads as true, so 2 gives true.
            return Value(columnInt64(column) != 0);
        case AttributeType::Date:
            return Value(platform::Date{columnDouble(column)});
        case AttributeType::Bytes: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
            const int size = sqlite3_column_bytes(stmt_, column);
            return Value(data ? Bytes(data, data + size) : Bytes{});
        }
    }
    return {};
}

void SqliteStatement::reset() {
    if (!stmt_) return;
    // Clearing the bindings keeps the last run's values from carrying into the next one.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

}  // namespace platform::data
