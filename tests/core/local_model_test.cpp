/*
 * Exercises LocalModel against the real SQLite store file in the application's documents folder.
 * Most tests write rows through a short-lived writer model (store) and read them through a
 * separate model, so the results come from the saved file rather than from one context's memory. A
 * log sink installed in SetUp collects every logged line, which the failure tests use to check how
 * often an error is reported. The merge tests register an instance with setShared and then run the
 * main executor with pump or drain, because a background save reaches that instance only through
 * the main thread.
 */
#include "core/local_model.h"

#include "core/app.h"

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data/managed_object_context.h"
#include "platform/data/persistent_store_coordinator.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_executor.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace {

using kalvani::LocalModel;
using kalvani::Post;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// One post to store, written positionally as {threadId, title, time, preview, top, favorite,
// forum}; an empty title, time or preview makes the row incomplete, and the defaults give a
// non-top, non-favourite forum-2 row.
struct Row {
    std::int64_t threadId;
    std::optional<std::string> title;
    std::optional<double> time;
    std::optional<std::string> preview = "preview";
    bool top = false;
    bool favorite = false;
    std::int32_t forum = 2;
};

class LocalModelTest : public kalvani::testing::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // Lines are appended under logMutex because the sink may run on a test's job thread while
        // the main thread reads them through logged().
        platform::setLogSink([this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
    }

    // Tests put raw bytes, or a folder, at this path to give LocalModel a store it cannot use.
    std::string storePath() const {
        return LocalModel::applicationDocumentsDirectory() + "/Kalvani.sqlite";
    }

    // Inserts into the model's own context without saving; the timestamp is set only when time is
    // present, so a row without time keeps none.
    static std::shared_ptr<Post> insert(LocalModel& model, const Row& row) {
        auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
        post->setThreadId(row.threadId);
        post->setTitle(row.title);
        if (row.time) post->setTimestamp(platform::Date{*row.time});
        post->setPreview(row.preview);
        post->setTop(row.top);
        post->setFavorite(row.favorite);
        post->setForum(row.forum);
        return post;
    }
    // The writer is its own model that saves and is destroyed here, so readers see these rows only
    // through the store file.
    void store(const std::vector<Row>& rows) {
        LocalModel writer;
        for (const Row& row : rows) insert(writer, row);
        writer.saveContext();
    }
    static std::vector<std::string> titles(const std::vector<std::shared_ptr<Post>>& posts) {
        std::vector<std::string> result;
        // An untitled post reads "<nil>", so it would stand out if a list ever returned one.
        for (const auto& p : posts) result.push_back(p->title().value_or("<nil>"));
        return result;
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    std::mutex logMutex;
    std::vector<std::string> logLines;
};

// Only complete rows (nonzero thread id, title, time and preview) reach the lists, newest first;
// favourite rows form their own list and are left out of the others.
TEST_F(LocalModelTest, ListQueriesSelectCompleteRowsNewestFirst) {
    store({
        {1, "top", 500, "p", true},
        {2, "news", 400},
        {3, "favourite top", 300, "p", true, true},
        {4, "favourite news", 200, "p", false, true},
        {5, std::nullopt, 350},
        {6, "no time", std::nullopt},
        {7, "no preview", 450, std::nullopt},
        {0, "thread zero", 600},
        {8, "old top", 100, "p", true},
        {9, "news of another forum", 420, "p", false, false, 42},
    });
    LocalModel model;
    // Top, non-favourite rows: "top" at 500 precedes "old top" at 100; "favourite top" at 300
    // appears only in the favourite list.
    EXPECT_THAT(titles(model.topPosts()), ElementsAre("top", "old top"));
    // The not-top list is not limited to forum 2: the forum-42 row at 420 precedes "news" at 400.
    EXPECT_THAT(titles(model.notTopPosts()), ElementsAre("news of another forum", "news"));
    // The plain list orders top and not-top rows by time alone (500, 420, 400, 100); "thread zero"
    // at 600 and "no preview" at 450 are absent as incomplete.
    EXPECT_THAT(titles(model.posts()),
                ElementsAre("top", "news of another forum", "news", "old top"));
    EXPECT_THAT(titles(model.favoritePosts()), ElementsAre("favourite top", "favourite news"));
    // Incomplete rows are in no list but are still found by thread id.
    for (std::int64_t id : {5, 6, 7, 0}) EXPECT_TRUE(model.postByThreadId(id)) << id;
}

// Queries include the context's pending changes: an unsaved insert and an unsaved change of the
// top flag both already move rows between lists.
TEST_F(LocalModelTest, ListsIncludeUnsavedRowsOfTheirOwnContext) {
    store({{1, "saved", 100}});
    LocalModel model;
    insert(model, {2, "unsaved", 200});
    model.postByThreadId(1)->setTop(true);
    EXPECT_THAT(titles(model.notTopPosts()), ElementsAre("unsaved"));
    EXPECT_THAT(titles(model.topPosts()), ElementsAre("saved"));
}

TEST_F(LocalModelTest, PostByThreadIdAnswersTheLastRow) {
    store(
        {{7, "first copy", 100}, {7, "second copy", 200}, {7, "favourite", 300, "p", false, true}});
    LocalModel model;
    // Both non-favourite copies match; the one inserted later is answered, and the favourite row
    // is reached only through favoritePostByThreadId.
    EXPECT_EQ(model.postByThreadId(7)->title(), "second copy");
    EXPECT_EQ(model.postByThreadId(7, false)->title(), "second copy");
    EXPECT_EQ(model.favoritePostByThreadId(7)->title(), "favourite");
    EXPECT_EQ(model.postByThreadId(8), nullptr);
    EXPECT_EQ(model.favoritePostByThreadId(8), nullptr);
    // An unsaved row comes after the stored ones.
    insert(model, {7, "unsaved copy", 50});
    EXPECT_EQ(model.postByThreadId(7)->title(), "unsaved copy");
}

// The date is the earliest timestamp among timed, non-top forum-2 rows, favourites included; the
// model made before the saves sees each later one, so the value is computed on every call.
TEST_F(LocalModelTest, FirstNotTopNewsDate) {
    LocalModel model;
    EXPECT_EQ(model.firstNotTopNewsDate(), std::nullopt);
    store({{1, "top", 100, "p", true}});
    EXPECT_EQ(model.firstNotTopNewsDate(), std::nullopt);  // only top news
    store(
        {{2, "news", 300}, {3, "cydia", 50, "p", false, false, 42}, {4, "untimed", std::nullopt}});
    // Only "news" at 300 qualifies here: the forum-42 row at 50 and the untimed row do not count.
    EXPECT_EQ(model.firstNotTopNewsDate(), platform::Date{300});
    // A favourite copy of an old forum-2 news lowers the date; a favourite top news does not.
    store({{5, "old favourite", 80, "p", false, true}, {6, "top favourite", 10, "p", true, true}});
    EXPECT_EQ(model.firstNotTopNewsDate(), platform::Date{80});
}

TEST_F(LocalModelTest, PrefixBySection) {
    LocalModel model;
    // Only sections 2, 3 and 4 have a prefix; every other section, zero included, reads none.
    const std::pair<int, std::optional<std::string>> cases[] = {
        {2, "iOS"},        {3, "Mac"},        {4, "Cydia"},      {0, std::nullopt},
        {1, std::nullopt}, {5, std::nullopt}, {6, std::nullopt},
    };
    for (const auto& [section, prefix] : cases)
        EXPECT_EQ(model.prefixBySection(section), prefix) << section;
}

TEST_F(LocalModelTest, ImagesFollowTheirPostAndGoWithIt) {
    LocalModel model;
    auto post = insert(model, {1, "with images", 100});
    auto image = model.managedObjectContext()->insertNewObject<kalvani::Image>("Image");
    image->setUrl("http://example.com/a.png");
    image->setPost(post);
    // Setting the image's post already fills the post's image list in memory.
    ASSERT_EQ(post->images().size(), 1u);  // before any save
    model.saveContext();

    LocalModel other;
    auto stored = other.postByThreadId(1);
    ASSERT_EQ(stored->images().size(), 1u);
    EXPECT_EQ(stored->images()[0]->url(), "http://example.com/a.png");
    // Within one context the image's post is the very object the lookup returned, not just an
    // equal one.
    EXPECT_EQ(stored->images()[0]->post(), stored);
    other.managedObjectContext()->deleteObject(stored);
    other.saveContext();
    LocalModel third;
    platform::data::FetchRequest allImages("Image");
    // A third model reads the file: deleting the post in another model also removed its image
    // rows.
    EXPECT_THAT(third.managedObjectContext()->executeFetchRequest(allImages), IsEmpty());
}

// Mirrors a background update job: its save must be merged into the shared model on the main
// thread before any block the job queues afterwards runs there.
TEST_F(LocalModelTest, ABackgroundSaveReachesTheSharedInstanceBeforeTheJobsNextBlock) {
    store({{1, "old title", 100}});
    auto shared = std::make_shared<LocalModel>();
    LocalModel::setShared(shared);
    ASSERT_THAT(titles(shared->posts()), ElementsAre("old title"));

    std::vector<std::string> seenByBlock;
    std::atomic<bool> blockRan{false};
    std::thread job([&] {
        LocalModel background;
        background.postByThreadId(1)->setTitle("new title");
        insert(background, {2, "new post", 200});
        background.saveContext();
        // The job's end-of-update announcement, queued after its save.
        platform::MainExecutor::shared().post([&] {
            seenByBlock = titles(shared->posts());
            blockRan = true;
        });
    });
    job.join();
    // An empty log means the background save succeeded.
    EXPECT_TRUE(logged().empty());
    // Until the main thread has run the merge, the loaded row keeps its old title.
    EXPECT_EQ(shared->postByThreadId(1)->title(), "old title");
    ASSERT_TRUE(kalvani::testing::pump([&] { return blockRan.load(); }));
    // Both changes are merged by then and listed newest first: "new post" at 200 before "new
    // title" at 100.
    EXPECT_THAT(seenByBlock, ElementsAre("new post", "new title"));
}

// A model never passed to setShared gets no merge, even after drain has run all queued main-thread
// work.
TEST_F(LocalModelTest, OnlyTheSharedInstanceMerges) {
    store({{1, "old title", 100}});
    LocalModel notShared;
    ASSERT_THAT(titles(notShared.posts()), ElementsAre("old title"));
    std::thread job([] {
        LocalModel background;
        background.postByThreadId(1)->setTitle("new title");
        background.saveContext();
    });
    job.join();
    kalvani::testing::drain();
    EXPECT_EQ(notShared.postByThreadId(1)->title(), "old title");
}

TEST_F(LocalModelTest, ADamagedStoreIsLoggedMovedAsideAndReplaced) {
    // Plain text with no database header, so opening it as a store fails.
    const std::string damaged = "this was never a database" + std::string(4096, '!');
    { std::ofstream(storePath(), std::ios::binary) << damaged; }
    LocalModel model;
    // The unreadable file is replaced before the first query, which therefore sees an empty store.
    EXPECT_THAT(model.posts(), IsEmpty());
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("Unresolved error Error Domain="));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("Kalvani.sqlite"));
    // The user's file is kept beside the new store.
    std::ifstream moved(storePath() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), damaged);
    // The replacement store is fully usable: a save from the same model is read back by a new one.
    insert(model, {1, "fresh", 100});
    model.saveContext();
    EXPECT_THAT(titles(LocalModel().posts()), ElementsAre("fresh"));
}

// A store that was closed cleanly and then lost a page in its middle (a failing disk) opens
// without a check; SQLite reports the damage when a list reads that page. The next use of the
// store moves it aside and makes a fresh one, and the reader's lists follow it.
TEST_F(LocalModelTest, DamageFoundInAnOpenStoreMovesItAsideAndTheListsFollowTheFreshStore) {
    {
        // Built through the coordinator directly and closed when this scope ends; 300 posts with
        // 300-byte previews make the file span well over 20 pages.
        platform::data::StoreError error;
        auto coordinator = platform::data::PersistentStoreCoordinator::open(
            LocalModel::managedObjectModel(), storePath(), &error);
        ASSERT_TRUE(coordinator) << error.message;
        auto context = platform::data::ManagedObjectContext::create(coordinator);
        for (int i = 1; i <= 300; ++i) {
            auto post = context->insertNewObject<Post>("Post");
            post->setThreadId(i);
            post->setTitle("old " + std::to_string(i));
            post->setTimestamp(platform::Date{100.0 + i});
            post->setPreview(std::string(300, 'p'));
        }
        ASSERT_TRUE(context->save(&error)) << error.message;
    }
    // No write-ahead log is left, so every row is in the main file damaged below.
    ASSERT_FALSE(std::filesystem::exists(storePath() + "-wal"));  // closed cleanly
    {
        std::fstream file(storePath(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekg(0, std::ios::end);
        // The file must reach past 20 pages of 4096 bytes (SQLite's default page size) so that the
        // zeroed page at offset 12 × 4096 lies in its middle.
        ASSERT_GT(file.tellg(), 20 * 4096);
        file.seekp(12 * 4096);
        const std::string zeros(4096, '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }

    LocalModel reader;
    // The reader lists fewer than 300 posts and logs nothing: this read does not report the
    // damage.
    EXPECT_LT(reader.posts().size(), 300u);
    EXPECT_THAT(logged(), IsEmpty());

    // A later writer meets the damage, logs it once, moves the file to ".damaged" and saves into a
    // fresh store.
    store({{1, "fresh", 1000}});  // the next job
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_THAT(logged()[0], StartsWith("Unresolved error "));
    EXPECT_THAT(logged()[0], ::testing::HasSubstr("damaged"));
    EXPECT_TRUE(std::filesystem::exists(storePath() + ".damaged"));
    // The reader made before the swap now lists the fresh store's single row.
    EXPECT_THAT(titles(reader.posts()), ElementsAre("fresh"));
    EXPECT_THAT(titles(LocalModel().posts()), ElementsAre("fresh"));
}

// The lists of the main thread's instance that find the store damaged have it replaced at once,
// without waiting for another use of the store.
TEST_F(LocalModelTest, TheSharedListsThatFindTheStoreDamagedHaveItReplacedAtOnce) {
    {
        LocalModel writer;
        for (int i = 1; i <= 300; ++i)
            insert(writer, {i, "old " + std::to_string(i), 100.0 + i, std::string(300, 'p')});
        writer.saveContext();
    }
    ASSERT_TRUE(LocalModel::persistentStoreCoordinator());
    kalvani::App::current()->storeCoordinator("", [] { return nullptr; });  // lets the store go
    ASSERT_FALSE(std::filesystem::exists(storePath() + "-wal"));            // closed cleanly
    {
        std::fstream file(storePath(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(12 * 4096);
        const std::string zeros(4096, '\0');
        file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }

    auto shared = std::make_shared<LocalModel>();
    LocalModel::setShared(shared);
    // Here the shared instance's own read meets the damage; drain then runs the main-thread work
    // that logs it, moves the file aside and leaves the shared lists on an empty fresh store.
    EXPECT_LT(shared->posts().size(), 300u);
    kalvani::testing::drain();
    ASSERT_EQ(logged().size(), 1u);
    EXPECT_THAT(logged()[0], ::testing::HasSubstr("damaged"));
    EXPECT_TRUE(std::filesystem::exists(storePath() + ".damaged"));
    EXPECT_THAT(shared->posts(), IsEmpty());
}

// A folder at the store path can be neither opened nor moved aside, so the model has no context
// and each query answers empty or null.
TEST_F(LocalModelTest, AStoreThatCannotBeOpenedLeavesQueriesEmpty) {
    std::filesystem::create_directories(storePath());  // a folder where the file should be
    LocalModel model;
    EXPECT_EQ(model.managedObjectContext(), nullptr);
    EXPECT_THAT(model.posts(), IsEmpty());
    EXPECT_THAT(model.favoritePosts(), IsEmpty());
    EXPECT_EQ(model.postByThreadId(1), nullptr);
    EXPECT_EQ(model.firstNotTopNewsDate(), std::nullopt);
    // Saving without a context only logs.
    model.saveContext();
    ASSERT_FALSE(logged().empty());
    EXPECT_THAT(logged()[0], StartsWith("Unresolved error "));
    EXPECT_TRUE(std::filesystem::is_directory(storePath()));  // nothing was moved or removed
}

// A trigger added with plain SQLite makes inserting an Image row with url "refused" abort, so the
// save fails partway through its writes.
TEST_F(LocalModelTest, AFailedSaveIsLoggedAndWritesNothing) {
    store({{1, "kept", 100}});
    {
        sqlite3* db = nullptr;
        sqlite3_open(storePath().c_str(), &db);
        // Waits up to 5000 ms for a lock instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db, 5000);
        ASSERT_EQ(
            sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON Image WHEN NEW.url = 'refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    LocalModel model;
    model.postByThreadId(1)->setTitle("changed");
    auto post = insert(model, {2, "added", 200});
    auto image = model.managedObjectContext()->insertNewObject<kalvani::Image>("Image");
    image->setUrl("refused");
    image->setPost(post);
    // The save carries a title change, a new post and the refused image; the log line carries the
    // trigger's message.
    model.saveContext();
    const auto lines = logged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("Unresolved error "));
    EXPECT_THAT(lines[0], ::testing::HasSubstr("refused"));
    // Nothing of the failed save reaches the file: the title is still "kept" and the new post is
    // absent.
    EXPECT_THAT(titles(LocalModel().posts()), ElementsAre("kept"));
}

}  // namespace
