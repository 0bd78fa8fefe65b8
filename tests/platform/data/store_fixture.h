/*
 * Gives the object store tests their shared setup: a temporary folder per fixture, the version 1
 * model parsed from JSON, a coordinator on Test.sqlite in that folder that opens on first use, and
 * contexts that all share it. The helpers insert posts and images and read back titles. RawDb
 * opens a second SQLite connection to the same file to inspect or change tables behind the store.
 * StoreFixture relies on member order: dir must exist before path is built, and path and model
 * before coordinator() runs. StoreTest joins the fixture to gtest.
 */
#pragma once

// Shared pieces of the object store tests: a small two-version model, a temporary folder and
// direct SQLite access for looking under the store.

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/data/managed_object_context.h"
#include "platform/data/managed_object_model.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/notification_center.h"

namespace storetest {

namespace fs = std::filesystem;
using namespace platform::data;

// Version 1: posts (whose bulky "data" is read when asked for) with images. Version 2 adds two
// attributes to Post and a new entity Note related to Post.
inline const char* const kModelV1 = R"({
  "name": "Test",
  "versions": [
    {"version": 1, "entities": [
      {"name": "Post", "attributes": [
         {"name": "threadId", "type": "int64", "default": 0},
         {"name": "title", "type": "text"},
         {"name": "score", "type": "double"},
         {"name": "top", "type": "bool", "default": false},
         {"name": "timestamp", "type": "date"},
         {"name": "data", "type": "bytes", "lazy": true}],
       "relationships": [
         {"name": "images", "destination": "Image", "inverse": "post", "toMany": true, "deleteRule": "cascade"}],
       "indexes": [["threadId"]]},
      {"name": "Image", "attributes": [
         {"name": "url", "type": "text"},
         {"name": "label", "type": "text", "optional": false, "default": "-"}],
       "relationships": [
         {"name": "post", "destination": "Post", "inverse": "images", "deleteRule": "nullify"}]}],
     "fetchRequestTemplates": [
      {"name": "byThread", "entity": "Post",
       "predicate": {"and": [{"key": "threadId", "op": "==", "variable": "ID"},
                             {"key": "top", "op": "==", "variable": "TOP"}]}}]}
  ]})";

// Version 1 here repeats kModelV1's entities, except that "data" is not lazy and there are no
// fetch request templates. Version 2 adds rating (default 5) and subtitle to Post, a rating index,
// and the Note entity with its notes/post relationship pair.
inline const char* const kModelV2 = R"({
  "name": "Test",
  "versions": [
    {"version": 1, "entities": [
      {"name": "Post", "attributes": [
         {"name": "threadId", "type": "int64", "default": 0},
         {"name": "title", "type": "text"},
         {"name": "score", "type": "double"},
         {"name": "top", "type": "bool", "default": false},
         {"name": "timestamp", "type": "date"},
         {"name": "data", "type": "bytes"}],
       "relationships": [
         {"name": "images", "destination": "Image", "inverse": "post", "toMany": true, "deleteRule": "cascade"}],
       "indexes": [["threadId"]]},
      {"name": "Image", "attributes": [
         {"name": "url", "type": "text"},
         {"name": "label", "type": "text", "optional": false, "default": "-"}],
       "relationships": [
         {"name": "post", "destination": "Post", "inverse": "images", "deleteRule": "nullify"}]}]},
    {"version": 2, "entities": [
      {"name": "Post", "attributes": [
         {"name": "threadId", "type": "int64", "default": 0},
         {"name": "title", "type": "text"},
         {"name": "score", "type": "double"},
         {"name": "top", "type": "bool", "default": false},
         {"name": "timestamp", "type": "date"},
         {"name": "data", "type": "bytes"},
         {"name": "rating", "type": "int64", "default": 5},
         {"name": "subtitle", "type": "text"}],
       "relationships": [
         {"name": "images", "destination": "Image", "inverse": "post", "toMany": true, "deleteRule": "cascade"},
         {"name": "notes", "destination": "Note", "inverse": "post", "toMany": true, "deleteRule": "cascade"}],
       "indexes": [["threadId"], ["rating"]]},
      {"name": "Image", "attributes": [
         {"name": "url", "type": "text"},
         {"name": "label", "type": "text", "optional": false, "default": "-"}],
       "relationships": [
         {"name": "post", "destination": "Post", "inverse": "images", "deleteRule": "nullify"}]},
      {"name": "Note", "attributes": [{"name": "body", "type": "text"}],
       "relationships": [
         {"name": "post", "destination": "Post", "inverse": "notes", "deleteRule": "nullify"}]}]}
  ]})";

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value. On a parse
// failure it returns an empty pointer and the test goes on.
inline std::shared_ptr<ManagedObjectModel> loadModel(const char* json) {
    StoreError error;
    auto model = ManagedObjectModel::fromJson(json, &error);
    EXPECT_TRUE(model) << error.message;
    return model;
}

// A folder of its own, removed afterwards.
class TempDir {
  public:
    TempDir() {
        // mkdtemp replaces the trailing XXXXXX of the writable string buffer in place. The
        // constructor throws on failure because it cannot ASSERT.
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing. A failed removal is ignored.
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Direct access to the file, beside the store (its own connection).
class RawDb {
  public:
    explicit RawDb(const std::string& path) {
        // The open result is not checked. The busy timeout makes statements wait up to 5000 ms
        // while the store's own connection holds the file's lock.
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~RawDb() { sqlite3_close_v2(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs fixed test SQL; answers the error message or "".
    std::string exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        // sqlite3_free is a no-op on null, so it can run after both success and failure.
        std::string text = rc == SQLITE_OK ? "" : (message ? message : "error");
        sqlite3_free(message);
        return text;
    }
    // The first column of the first row as text ("" for none or null).
    std::string scalar(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string result;
        // A failed prepare, no row, or a null first column all leave result as "".
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            if (auto text = sqlite3_column_text(stmt, 0))
                result = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(stmt);
        return result;
    }
    long long count(const std::string& table) {
        // The table name is wrapped in double quotes. std::stoll throws if scalar returned "", for
        // example because the table does not exist.
        return std::stoll(scalar("SELECT count(*) FROM \"" + table + "\""));
    }

  private:
    sqlite3* db_ = nullptr;
};

// The store pieces of a test: a folder, the v1 model, one coordinator and contexts of it.
class StoreFixture {
  protected:
    TempDir dir;
    // Members initialize in declaration order, so dir is already made when this path is built.
    std::string path = (fs::path(dir.path()) / "Test.sqlite").string();
    std::shared_ptr<ManagedObjectModel> model = loadModel(kModelV1);

    // Opens on the first call and caches the result, so every context shares one coordinator. A
    // failed open leaves coordinator_ empty, so the next call tries again.
    std::shared_ptr<PersistentStoreCoordinator> coordinator() {
        if (!coordinator_) {
            StoreError error;
            coordinator_ = PersistentStoreCoordinator::open(model, path, &error);
            EXPECT_TRUE(coordinator_) << error.description() << " " << error.detailsDescription();
        }
        return coordinator_;
    }
    std::shared_ptr<ManagedObjectContext> context(platform::NotificationCenter* center = nullptr) {
        // Without an explicit center, contexts use the fixture's own center_.
        return ManagedObjectContext::create(coordinator(), center ? center : &center_);
    }
    // Drops this test's coordinator (contexts made from it must be gone too).
    void closeStore() { coordinator_.reset(); }

    static std::shared_ptr<ManagedObject> insertPost(ManagedObjectContext& context,
                                                     std::int64_t threadId,
                                                     std::optional<std::string> title,
                                                     bool top = false,
                                                     std::optional<double> time = std::nullopt) {
        auto post = context.insertNewObject("Post");
        post->setValue("threadId", threadId);
        post->setValue("title", title);
        post->setValue("top", top);
        // timestamp is set only when a time is given and is otherwise left unset.
        if (time) post->setValue("timestamp", platform::Date{*time});
        return post;
    }
    static std::shared_ptr<ManagedObject> insertImage(ManagedObjectContext& context,
                                                      const std::string& url,
                                                      const std::shared_ptr<ManagedObject>& post) {
        auto image = context.insertNewObject("Image");
        image->setValue("url", url);
        // Sets the post relationship, whose inverse in the model is the post's images.
        image->setToOne("post", post);
        return image;
    }
    static std::vector<std::string> titles(
        const std::vector<std::shared_ptr<ManagedObject>>& objects) {
        std::vector<std::string> result;
        // An object with no title shows as "<nil>".
        for (const auto& o : objects) result.push_back(o->textValue("title").value_or("<nil>"));
        return result;
    }

    // A centre of the test's own, so observers never leak between tests.
    platform::NotificationCenter center_;

  private:
    // Cleared by closeStore, so the next coordinator() call opens the file again.
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
};

// gtest's Test comes first among the bases, and StoreFixture's members give the test body its dir,
// path, model and helpers.
class StoreTest : public ::testing::Test, public StoreFixture {};

}  // namespace storetest
