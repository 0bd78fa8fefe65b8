#include "platform/data/persistent_store_coordinator.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/data/store_fixture.h"
#include "tests/support/test_files.h"

namespace {

using kalvani::testing::readFile;
using kalvani::testing::writeFile;

using namespace storetest;
using ::testing::HasSubstr;

class CoordinatorTest : public StoreTest {
  protected:
    // Fills the store with `count` posts (with some bulk, so they span many pages) and closes it.
    void seed(int count) {
        {
            auto c = context();
            for (int i = 1; i <= count; ++i) {
                auto post = insertPost(*c, i, "post " + std::to_string(i));
                post->setValue("data", Bytes(300, static_cast<std::uint8_t>(i)));
            }
            ASSERT_TRUE(c->save());
        }
        closeStore();
    }
};

TEST_F(CoordinatorTest, OneCoordinatorPerFileEvenWhenThreadsAskAtOnce) {
    std::vector<std::shared_ptr<PersistentStoreCoordinator>> opened(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < opened.size(); ++i) {
        threads.emplace_back([&, i] { opened[i] = PersistentStoreCoordinator::open(model, path); });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(opened[0]);
    for (const auto& c : opened) EXPECT_EQ(c, opened[0]);
    // Another spelling of the same path is the same file.
    EXPECT_EQ(PersistentStoreCoordinator::open(model, dir.path() + "/./Test.sqlite"), opened[0]);
    // Another model may not open a file that is open.
    StoreError error;
    EXPECT_FALSE(PersistentStoreCoordinator::open(loadModel(kModelV2), path, &error));
    EXPECT_EQ(error.code, StoreErrorCode::Incompatible);
}

// The pool's first connection is the one that made a new file (written without waiting for the
// disk) or opened an existing one: it ends with the same settings as a new connection.
TEST_F(CoordinatorTest, ConnectionsUseTheWriteAheadLogAndAreDurable) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an existing file" : "a new file");
        if (existing) seed(1);
        auto coordinator = this->coordinator();
        StoreError error;
        std::vector<SqliteDatabase> connections;
        connections.push_back(coordinator->takeConnection(&error));
        connections.push_back(coordinator->openConnection(&error));
        for (SqliteDatabase& db : connections) {
            ASSERT_TRUE(db);
            SqliteStatement mode = db.prepare("PRAGMA journal_mode", &error);
            ASSERT_EQ(mode.step(), SqliteStatement::StepResult::Row);
            EXPECT_EQ(mode.columnText(0), "wal");
            SqliteStatement sync = db.prepare("PRAGMA synchronous", &error);
            ASSERT_EQ(sync.step(), SqliteStatement::StepResult::Row);
            // NORMAL: in WAL mode every committed transaction survives a crash of the process.
            EXPECT_EQ(sync.columnInt64(0), 1);
            SqliteStatement timeout = db.prepare("PRAGMA busy_timeout", &error);
            ASSERT_EQ(timeout.step(), SqliteStatement::StepResult::Row);
            EXPECT_GE(timeout.columnInt64(0), 5000);
        }
        for (SqliteDatabase& db : connections) coordinator->returnConnection(std::move(db));
    }
}

TEST_F(CoordinatorTest, AnOlderStoreIsMigratedForwardByAdditiveSteps) {
    seed(3);
    auto v2 = loadModel(kModelV2);
    StoreError error;
    auto coordinator = PersistentStoreCoordinator::open(v2, path, &error);
    ASSERT_TRUE(coordinator) << error.message;
    auto c = ManagedObjectContext::create(coordinator, &center_);
    auto posts = c->executeFetchRequest(FetchRequest{"Post", std::nullopt, {{"threadId", true}}});
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0]->textValue("title"), "post 1");
    EXPECT_EQ(posts[0]->int64Value("rating"), 5);  // the new attribute's default
    EXPECT_EQ(posts[0]->textValue("subtitle"), std::nullopt);
    // The new entity and its relationship to stored rows work.
    auto note = c->insertNewObject("Note");
    note->setValue("body", "hello");
    note->setToOne("post", posts[0]);
    ASSERT_TRUE(c->save(&error)) << error.message;
    auto rated = c->executeFetchRequest(FetchRequest{"Post", Predicate::equal("rating", 5)});
    EXPECT_EQ(rated.size(), 3u);
    c.reset();
    coordinator.reset();

    RawDb raw(path);
    EXPECT_EQ(raw.scalar("SELECT value FROM _metadata WHERE key = 'version'"), "2");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Post_rating'"), "1");
    // A store of a newer version is not opened by the older model.
    EXPECT_FALSE(PersistentStoreCoordinator::open(model, path, &error));
    EXPECT_EQ(error.code, StoreErrorCode::Incompatible);
    EXPECT_THAT(error.message, HasSubstr("newer"));
}

TEST_F(CoordinatorTest, AMigrationThatFailsChangesNothing) {
    seed(2);
    {
        // A table in the way of the second version's new entity.
        RawDb raw(path);
        ASSERT_EQ(raw.exec("CREATE TABLE Note (x)"), "");
    }
    StoreError error;
    EXPECT_FALSE(PersistentStoreCoordinator::open(loadModel(kModelV2), path, &error));
    RawDb raw(path);
    EXPECT_EQ(raw.scalar("SELECT value FROM _metadata WHERE key = 'version'"), "1");
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM pragma_table_info('Post') WHERE name = 'rating'"),
              "0");
    EXPECT_EQ(raw.count("Post"), 2);
}

TEST_F(CoordinatorTest, AnEmptyFileBecomesAFreshStore) {
    writeFile(path, "");
    StoreError error;
    auto coordinator = PersistentStoreCoordinator::open(model, path, &error);
    ASSERT_TRUE(coordinator) << error.message;
    auto c = ManagedObjectContext::create(coordinator, &center_);
    insertPost(*c, 1, "first");
    EXPECT_TRUE(c->save());
}

TEST_F(CoordinatorTest, AnUnusableFileIsReportedMovedAsideWholeAndReplaced) {
    const struct {
        const char* name;
        std::function<void(const std::string& path)> spoil;
        StoreErrorCode expected;
    } cases[] = {
        {"text file", [](const std::string& p) { writeFile(p, std::string(5000, 'x')); },
         StoreErrorCode::Damaged},
        {"damaged pages",
         [](const std::string& p) {
             std::string bytes = readFile(p);
             ASSERT_GT(bytes.size(), 5u * 4096u);
             std::fill(bytes.begin() + 3 * 4096, bytes.begin() + 4 * 4096, '\xa5');
             writeFile(p, bytes);
         },
         StoreErrorCode::Damaged},
        {"truncated", [](const std::string& p) { std::filesystem::resize_file(p, 3 * 4096 + 100); },
         StoreErrorCode::Damaged},
        {"another kind of database",
         [](const std::string& p) {
             std::filesystem::remove(p);
             RawDb raw(p);
             raw.exec("CREATE TABLE t (a)");
         },
         StoreErrorCode::Incompatible},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::filesystem::remove(path);
        seed(40);
        testCase.spoil(path);
        writeFile(path + "-wal", "left-over log");
        const std::string spoiled = readFile(path);

        StoreError error;
        EXPECT_FALSE(PersistentStoreCoordinator::open(model, path, &error));
        EXPECT_EQ(error.code, testCase.expected) << error.message;
        EXPECT_TRUE(error.isStoreFileUnusable());
        EXPECT_EQ(error.details["path"], path);

        auto moved = PersistentStoreCoordinator::moveStoreAside(path, &error);
        ASSERT_TRUE(moved) << error.message;
        EXPECT_EQ(readFile(*moved), spoiled);
        EXPECT_EQ(readFile(*moved + "-wal"), "left-over log");
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));

        auto fresh = PersistentStoreCoordinator::open(model, path, &error);
        ASSERT_TRUE(fresh) << error.message;
        auto c = ManagedObjectContext::create(fresh, &center_);
        EXPECT_TRUE(c->executeFetchRequest(FetchRequest{"Post"}).empty());
        c.reset();
        fresh.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(*moved + suffix);
    }
}

TEST_F(CoordinatorTest, ThePagesAreCheckedWhenThePreviousRunDidNotCloseTheStore) {
    // A page in the middle of the posts, which opening itself never reads.
    const auto spoilAPage = [this] {
        std::string bytes = readFile(path);
        ASSERT_GT(bytes.size(), 16u * 4096u);
        std::fill(bytes.begin() + 12 * 4096, bytes.begin() + 13 * 4096, '\xa5');
        writeFile(path, bytes);
    };
    const struct {
        const char* name;
        bool logLeftBehind;
        bool truncate;
        bool opens;
    } cases[] = {
        // Closed cleanly: the log was folded into the file and removed, so the file is trusted
        // and the damage shows only when that page is read.
        {"closed cleanly", false, false, true},
        // A log left beside the file: a crash, a kill or a power cut while the store was open.
        {"not closed", true, false, false},
        // A cut-off file is found at every open (its header counts more pages).
        {"closed cleanly but cut off", false, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        seed(200);
        ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
        spoilAPage();
        if (testCase.truncate)
            std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4096);
        if (testCase.logLeftBehind) writeFile(path + "-wal", "");

        StoreError error;
        auto opened = PersistentStoreCoordinator::open(model, path, &error);
        EXPECT_EQ(opened != nullptr, testCase.opens) << error.message;
        if (!testCase.opens) {
            EXPECT_EQ(error.code, StoreErrorCode::Damaged);
        }
    }
}

// A store closed cleanly, then a page in its middle zeroed (a failing disk): opening trusts it,
// and SQLite finds the damage only when a fetch reads that page. From then on the coordinator
// is damaged: the file can be moved aside at once and a fresh store made in its place, and a
// damaged store that is simply closed leaves its log, so the next run checks the pages.
TEST_F(CoordinatorTest, DamageFoundWhileOpenMarksTheStoreForMovingAsideNowOrAtTheNextOpen) {
    const auto zeroAPage = [this] {
        std::string bytes = readFile(path);
        ASSERT_GT(bytes.size(), 16u * 4096u);
        std::fill(bytes.begin() + 12 * 4096, bytes.begin() + 13 * 4096, '\0');
        writeFile(path, bytes);
    };
    for (const bool moveAsideAtOnce : {true, false}) {
        SCOPED_TRACE(moveAsideAtOnce ? "moved aside at once" : "closed");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(path + ".damaged" + suffix);
        seed(200);
        zeroAPage();

        StoreError error;
        auto damaged = PersistentStoreCoordinator::open(model, path, &error);
        ASSERT_TRUE(damaged) << error.message;
        EXPECT_FALSE(damaged->isDamaged());
        auto old = ManagedObjectContext::create(damaged, &center_);
        EXPECT_LT(old->executeFetchRequest(FetchRequest{"Post"}).size(), 200u);
        EXPECT_TRUE(damaged->isDamaged());

        if (moveAsideAtOnce) {
            EXPECT_FALSE(PersistentStoreCoordinator::open(model, path, &error));
            EXPECT_EQ(error.code, StoreErrorCode::Damaged);
            auto moved = PersistentStoreCoordinator::moveStoreAside(path, &error);
            ASSERT_TRUE(moved) << error.message;
            auto fresh = PersistentStoreCoordinator::open(model, path, &error);
            ASSERT_TRUE(fresh) << error.message;
            EXPECT_NE(fresh, damaged);
            // The damaged store's last connections go while the fresh one is in use: they must
            // not touch the files now at the path.
            auto c = ManagedObjectContext::create(fresh, &center_);
            insertPost(*c, 1, "fresh");
            ASSERT_TRUE(c->save());
            old.reset();
            damaged.reset();
            EXPECT_EQ(c->executeFetchRequest(FetchRequest{"Post"}).size(), 1u);
            EXPECT_TRUE(std::filesystem::exists(*moved + "-wal"));
        } else {
            old.reset();
            damaged.reset();
            // The log stays beside the file, so the next open reads every page.
            EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
            EXPECT_FALSE(PersistentStoreCoordinator::open(model, path, &error));
            EXPECT_EQ(error.code, StoreErrorCode::Damaged) << error.message;
        }
    }
}

// A store whose folder and file cannot be written (as on a read-only disk) opens read-only and
// shows what it holds; a save fails and changes nothing. Root writes whatever the permissions
// say, so the store is read by a child process that runs as another user then.
TEST_F(CoordinatorTest, AStoreThatCannotBeWrittenOpensReadOnlyAndShowsWhatItHolds) {
    seed(47);
    ASSERT_FALSE(std::filesystem::exists(path + "-wal"));
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string before = readFile(path);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(101);
        StoreError error;
        auto store = PersistentStoreCoordinator::open(model, path, &error);
        if (!store) _exit(102);
        if (!store->isReadOnly()) _exit(103);
        auto c = ManagedObjectContext::create(store, &center_);
        const auto posts = c->executeFetchRequest(FetchRequest{"Post"});
        insertPost(*c, 1000, "new");
        if (c->save(&error)) _exit(104);
        // Another context reads through a connection of its own.
        auto other = ManagedObjectContext::create(store, &center_);
        if (other->executeFetchRequest(FetchRequest{"Post"}).size() != posts.size()) _exit(105);
        _exit(static_cast<int>(posts.size()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(folder.c_str(), 0755);
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 47);
    EXPECT_EQ(readFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST_F(CoordinatorTest, ConnectionsServeOneContextAfterAnotherAndTheLogStaysUntilTheClose) {
    {
        auto c = context();
        insertPost(*c, 1, "first");
        ASSERT_TRUE(c->save());
    }
    // The job's connection went back to the pool: the log was not folded in and removed.
    EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    for (int i = 2; i <= 3; ++i) {
        auto c = context();
        insertPost(*c, i, "next");
        ASSERT_TRUE(c->save());
        EXPECT_EQ(c->executeFetchRequest(FetchRequest{"Post"}).size(), static_cast<std::size_t>(i));
    }
    // Contexts alive at once each have a connection.
    auto a = context(), b = context();
    EXPECT_EQ(a->executeFetchRequest(FetchRequest{"Post"}).size(), 3u);
    insertPost(*b, 4, "meanwhile");
    ASSERT_TRUE(b->save());
    EXPECT_EQ(a->executeFetchRequest(FetchRequest{"Post"}).size(), 4u);
    a.reset();
    b.reset();
    // Closing the store folds the log into the file and removes it: a clean close.
    closeStore();
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_EQ(RawDb(path).count("Post"), 4);
}

TEST_F(CoordinatorTest, MovingAsideKeepsEarlierDamagedStoresAndRefusesAnOpenStore) {
    writeFile(path, "first");
    auto first = PersistentStoreCoordinator::moveStoreAside(path);
    writeFile(path, "second");
    auto second = PersistentStoreCoordinator::moveStoreAside(path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, path + ".damaged");
    EXPECT_EQ(*second, path + ".damaged-2");
    EXPECT_EQ(readFile(*first), "first");
    EXPECT_EQ(readFile(*second), "second");

    StoreError error;
    EXPECT_FALSE(PersistentStoreCoordinator::moveStoreAside(path, &error));  // nothing there now
    auto open = coordinator();
    EXPECT_FALSE(PersistentStoreCoordinator::moveStoreAside(path, &error));
    EXPECT_EQ(error.code, StoreErrorCode::MoveFailed);
    EXPECT_TRUE(std::filesystem::exists(path));
}

// The child process: fills a store with a finished save, then starts a large save and stops in
// the middle of it (inside the transaction, a trigger calls a function that signals the parent
// and waits to be killed).
int pauseFd = -1;

void pauseHere(sqlite3_context* context, int, sqlite3_value**) {
    char byte = 'p';
    if (write(pauseFd, &byte, 1) != 1) _exit(3);
    for (;;) pause();
    sqlite3_result_null(context);
}

int registerPause(sqlite3* db, char**, const sqlite3_api_routines*) {
    return sqlite3_create_function(db, "test_pause", 0, SQLITE_UTF8, nullptr, pauseHere, nullptr,
                                   nullptr);
}

TEST_F(CoordinatorTest, AProcessKilledInTheMiddleOfALargeSaveLeavesTheLastFinishedSave) {
    constexpr int kFinished = 20;
    constexpr int kLarge = 1200;
    seed(kFinished);
    {
        RawDb raw(path);
        ASSERT_EQ(
            raw.exec("CREATE TRIGGER pause_midway AFTER INSERT ON Post WHEN NEW.threadId = 1000 "
                     "BEGIN SELECT test_pause(); END"),
            "");
    }
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        pauseFd = pipeFds[1];
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerPause));
        auto coordinator = PersistentStoreCoordinator::open(model, path);
        if (!coordinator) _exit(2);
        platform::NotificationCenter center;
        auto c = ManagedObjectContext::create(coordinator, &center);
        for (int i = 1; i <= kLarge; ++i) {
            auto post = c->insertNewObject("Post");
            post->setValue("threadId", static_cast<std::int64_t>(i));
            post->setValue("data", Bytes(4000, 0x5a));
        }
        (void)c->save();  // never returns: the child is killed inside it
        _exit(1);         // never reached while the trigger pauses
    }
    close(pipeFds[1]);
    char byte = 0;
    const ssize_t got = read(pipeFds[0], &byte, 1);
    close(pipeFds[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the child did not reach the middle of its save";
    ASSERT_TRUE(WIFSIGNALED(status));
    // The interrupted transaction had spilled pages into the log.
    EXPECT_GT(std::filesystem::file_size(path + "-wal"), 1'000'000u);

    StoreError error;
    auto coordinator = PersistentStoreCoordinator::open(model, path, &error);
    ASSERT_TRUE(coordinator) << error.message;
    auto c = ManagedObjectContext::create(coordinator, &center_);
    auto posts = c->executeFetchRequest(FetchRequest{"Post"});
    EXPECT_EQ(posts.size(), static_cast<std::size_t>(kFinished));
    // And the store takes new saves (without the test's trigger, whose function exists only
    // in the child).
    ASSERT_EQ(RawDb(path).exec("DROP TRIGGER pause_midway"), "");
    insertPost(*c, 99999, "after");
    EXPECT_TRUE(c->save(&error)) << error.message;
}

}  // namespace
