#include "platform/data/sqlite_database.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/platform/data/store_fixture.h"
#include "tests/support/test_files.h"

namespace {

using namespace storetest;

unsigned modeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Sets the process's umask for one test (the usual 022 leaves new files readable by all).
class Umask {
  public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

  private:
    mode_t previous_;
};

class SqliteDatabaseTest : public StoreTest {};

// The store, and the log and index files beside it, are the owner's only, whatever the umask.
TEST_F(SqliteDatabaseTest, AStoreAndItsLogAreTheOwnersOnly) {
    Umask usual(022);
    auto c = context();
    insertPost(*c, 1, "first");
    ASSERT_TRUE(c->save());
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(fs::exists(path + "-wal"));
    EXPECT_EQ(modeOf(path + "-wal"), 0600u);
    EXPECT_EQ(modeOf(path + "-shm"), 0600u);
}

TEST_F(SqliteDatabaseTest, AnOlderStoreReadableByAllIsNarrowedAndKeepsItsRows) {
    Umask usual(022);
    {
        auto c = context();
        insertPost(*c, 7, "kept");
        ASSERT_TRUE(c->save());
    }
    closeStore();
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    auto c = context();
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(titles(c->executeFetchRequest(FetchRequest("Post"))),
              std::vector<std::string>{"kept"});
}

TEST_F(SqliteDatabaseTest, OpeningWithoutCreateMakesNoFile) {
    StoreError error;
    const std::string missing = dir.path() + "/missing.sqlite";
    EXPECT_FALSE(SqliteDatabase::open(missing, /*create=*/false, 100, &error));
    EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
