#pragma once

// Grows a store the way a long-used device grows it: favourite copies are never pruned, so
// they are what piles up. Written straight into the file (far quicker than through a context),
// each with a title, a time, a preview and a text of about 1 KB.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace benchstore {

inline bool addStoredFavorites(const std::string& storePath, std::int64_t count,
                               std::int64_t firstThreadId = 5'000'000) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(storePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return false;
    }
    sqlite3_busy_timeout(db, 10'000);
    const char* sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO Post (threadId, postId, forum, prefix, title, username, timestamp, top, "
        "favorite, preview, previewImage, text) "
        "SELECT ?2 + i, 0, CASE WHEN i % 5 = 0 THEN 42 ELSE 2 END, "
        "CASE WHEN i % 5 = 0 THEN 'Cydia' ELSE 'iOS' END, 'Избранная новость ' || i, "
        "'Редакция', 1500000000.0 + i * 60, i % 10 = 0, 1, 'Краткое описание новости ' || i, "
        "'images/' || (?2 + i) || '/preview.jpg', '<p>' || printf('%.*c', 1000, 'x') || '</p>' "
        "FROM n";
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_bind_int64(statement, 1, count) == SQLITE_OK &&
              sqlite3_bind_int64(statement, 2, firstThreadId) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

}  // namespace benchstore
