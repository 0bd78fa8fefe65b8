/*
 * Adds SQLite triggers to the application's store file so every write to its Post and Image tables
 * aborts, then removes them. The constructor builds one CREATE TRIGGER per table and operation,
 * six in all. The destructor drops the same six names. Each batch runs on a connection opened only
 * for it.
 */
#include "tests/support/core/store_write_refusal.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/local_model.h"

namespace kalvani::testing {

namespace {

constexpr const char* kTables[] = {"Post", "Image"};
constexpr const char* kOperations[] = {"INSERT", "UPDATE", "DELETE"};

// Example: table Post and operation DELETE give refuse_DELETE_Post, the name both the constructor
// and the destructor use.
std::string triggerName(const char* table, const char* operation) {
    return std::string("refuse_") + operation + "_" + table;
}

void run(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing store file fails here instead of becoming an empty
    // database. The ASSERT then returns from run() without executing the SQL.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK)
        << path;
    // Waits up to ten seconds for a lock held by another connection to the file, instead of
    // failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10'000);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

}  // namespace

StoreWriteRefusal::StoreWriteRefusal()
    : path_((std::filesystem::path(LocalModel::applicationDocumentsDirectory()) / "Kalvani.sqlite")
                .string()) {
    std::string sql;
    for (const char* table : kTables) {
        for (const char* operation : kOperations) {
            sql += "CREATE TRIGGER " + triggerName(table, operation) + " BEFORE " + operation +
                   " ON " + table + " BEGIN SELECT RAISE(ABORT, 'the store refuses writes'); END;";
        }
    }
    run(path_, sql);
}

StoreWriteRefusal::~StoreWriteRefusal() {
    std::string sql;
    for (const char* table : kTables) {
        for (const char* operation : kOperations)
            sql += "DROP TRIGGER IF EXISTS " + triggerName(table, operation) + ";";
    }
    run(path_, sql);
}

}  // namespace kalvani::testing
