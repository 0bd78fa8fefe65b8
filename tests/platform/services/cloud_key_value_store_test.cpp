/*
 * Tests CloudKeyValueStore. Values set on a store are held locally until synchronize() merges them
 * with a shared kvstore.json in a cloud folder. The store writes its own changed keys, takes the
 * file's values for the others, and the last store to synchronize a changed key wins. Several
 * instances over one folder stand in for devices. The fixture gives each test a temporary
 * container and resets the process-wide default store afterwards. Further tests check damaged
 * files, which are kept as kvstore.json.damaged-* copies, and entries of unknown type, which read
 * as absent yet survive a rewrite.
 */
#include "platform/services/cloud_key_value_store.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/foundation/app_container.h"
#include "tests/support/temp_container.h"
#include "tests/support/test_files.h"

namespace platform::services {
namespace {

using kalvani::testing::readFile;
using kalvani::testing::writeFile;

namespace fs = std::filesystem;
using Numbers = CloudKeyValueStore::NumberArray;

constexpr const char* kFavorites = "FAVORITES_KEY";

// Counts the copies whose names start with kvstore.json.damaged-; the rest of the name is not
// checked.
std::vector<std::string> damagedCopies(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("kvstore.json.damaged-", 0) == 0) names.push_back(name);
    }
    return names;
}

class CloudKeyValueStoreTest : public ::testing::Test {
  protected:
    // cloud_ sits inside the temporary container. Tests either pass it to stores directly or set
    // it as the app's cloud folder.
    CloudKeyValueStoreTest() : cloud_(fs::path(container_.path()) / "cloud") {}
    // Resets the default store so that one created by a test does not carry into the next.
    ~CloudKeyValueStoreTest() override { CloudKeyValueStore::resetDefaultStore(); }

    kalvani::testing::TempContainer container_;
    fs::path cloud_;
};

TEST_F(CloudKeyValueStoreTest, TwoDevicesSeeEachOthersValuesAfterSynchronizing) {
    CloudKeyValueStore phone(cloud_.string());
    CloudKeyValueStore tablet(cloud_.string());

    phone.setArray(kFavorites, {7, -3, 9'007'199'254'740'993});  // beyond a double's precision
    // A store sees its own change at once, before any synchronize().
    EXPECT_EQ(phone.arrayForKey(kFavorites), (Numbers{7, -3, 9'007'199'254'740'993}));
    EXPECT_FALSE(tablet.arrayForKey(kFavorites).has_value());
    ASSERT_TRUE(phone.synchronize());
    EXPECT_FALSE(tablet.arrayForKey(kFavorites).has_value());  // not before its synchronize()
    ASSERT_TRUE(tablet.synchronize());
    EXPECT_EQ(tablet.arrayForKey(kFavorites), (Numbers{7, -3, 9'007'199'254'740'993}));

    // A change on each device, to different keys: neither loses the other's.
    tablet.setArray(kFavorites, {7});
    phone.setString("NOTE", "from the phone");
    // The tablet writes first. The phone's synchronize then writes NOTE and takes kFavorites from
    // the file, so the tablet needs one more round to see NOTE.
    ASSERT_TRUE(tablet.synchronize());
    ASSERT_TRUE(phone.synchronize());
    EXPECT_EQ(phone.arrayForKey(kFavorites), Numbers{7});
    EXPECT_EQ(phone.stringForKey("NOTE"), "from the phone");
    ASSERT_TRUE(tablet.synchronize());
    EXPECT_EQ(tablet.stringForKey("NOTE"), "from the phone");

    // Removals travel too.
    phone.removeObjectForKey("NOTE");
    ASSERT_TRUE(phone.synchronize());
    ASSERT_TRUE(tablet.synchronize());
    EXPECT_FALSE(tablet.stringForKey("NOTE").has_value());
}

TEST_F(CloudKeyValueStoreTest, TheLastDeviceToSynchronizeAChangedKeyWins) {
    CloudKeyValueStore phone(cloud_.string());
    CloudKeyValueStore tablet(cloud_.string());
    phone.setArray(kFavorites, {1});
    tablet.setArray(kFavorites, {2});
    // Both stores changed the same key. The tablet synchronizes second, so the file ends up
    // holding 2.
    ASSERT_TRUE(phone.synchronize());
    ASSERT_TRUE(tablet.synchronize());
    EXPECT_EQ(tablet.arrayForKey(kFavorites), Numbers{2});
    // The phone's change is written; it now takes the file's value, its own being older.
    ASSERT_TRUE(phone.synchronize());
    EXPECT_EQ(phone.arrayForKey(kFavorites), Numbers{2});
    // A fresh device reads the result from the file.
    CloudKeyValueStore laptop(cloud_.string());
    ASSERT_TRUE(laptop.synchronize());
    EXPECT_EQ(laptop.arrayForKey(kFavorites), Numbers{2});
}

TEST_F(CloudKeyValueStoreTest, ConcurrentSynchronizationsLoseNoChange) {
    // Without the file lock, one store's read-merge-write would overwrite the other's change.
    constexpr int kRounds = 25;
    // Each thread has its own store and its own key. ASSERT inside the lambda only returns from
    // the lambda.
    const auto device = [&](const std::string& key) {
        CloudKeyValueStore store(cloud_.string());
        for (int round = 1; round <= kRounds; ++round) {
            store.setArray(key, {round});
            ASSERT_TRUE(store.synchronize());
        }
    };
    std::thread phone(device, "PHONE");
    std::thread tablet(device, "TABLET");
    phone.join();
    tablet.join();
    CloudKeyValueStore reader(cloud_.string());
    ASSERT_TRUE(reader.synchronize());
    // Each key holds the value from its last round, so no write was lost to the other thread.
    EXPECT_EQ(reader.arrayForKey("PHONE"), Numbers{kRounds});
    EXPECT_EQ(reader.arrayForKey("TABLET"), Numbers{kRounds});
}

TEST_F(CloudKeyValueStoreTest, TheDefaultStoreNeedsACloudFolder) {
    // The fresh container has no cloud folder, so there is no default store.
    EXPECT_FALSE(CloudKeyValueStore::isAvailable());
    EXPECT_EQ(CloudKeyValueStore::defaultStore(), nullptr);

    AppContainer::setCloudFolder(cloud_.string());
    ASSERT_TRUE(CloudKeyValueStore::isAvailable());
    const auto store = CloudKeyValueStore::defaultStore();
    ASSERT_NE(store, nullptr);
    // The same pointer comes back: the default store is kept until it is reset.
    EXPECT_EQ(CloudKeyValueStore::defaultStore(), store);
    EXPECT_EQ(store->cloudFolder(), cloud_.string());

    // A reset writes what was pending; the next default store reads it back.
    store->setArray(kFavorites, {42});
    CloudKeyValueStore::resetDefaultStore();
    const auto again = CloudKeyValueStore::defaultStore();
    ASSERT_NE(again, store);
    ASSERT_TRUE(again->synchronize());
    EXPECT_EQ(again->arrayForKey(kFavorites), Numbers{42});

    // Clearing the cloud folder makes the default store unavailable again.
    AppContainer::setCloudFolder(std::nullopt);
    EXPECT_FALSE(CloudKeyValueStore::isAvailable());
    EXPECT_EQ(CloudKeyValueStore::defaultStore(), nullptr);
}

TEST_F(CloudKeyValueStoreTest, ADamagedFileIsMovedAsideAndNeverDeleted) {
    const struct {
        const char* label;
        std::string content;
    } cases[] = {
        {"not JSON", "{\"FAVORITES_KEY\": [1, 2"},
        {"not a table", "[1, 2, 3]"},
        {"binary", std::string("\xff\xfe\x00\x01", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder is cleared between cases so that only this case's damaged copy is counted.
        fs::remove_all(cloud_);
        fs::create_directories(cloud_);
        writeFile(cloud_ / "kvstore.json", c.content);

        CloudKeyValueStore store(cloud_.string());
        store.setArray(kFavorites, {5});
        ASSERT_TRUE(store.synchronize());
        // The local change survives, and nothing merges in from the unreadable file.
        EXPECT_EQ(store.arrayForKey(kFavorites), Numbers{5});
        const auto copies = damagedCopies(cloud_);
        ASSERT_EQ(copies.size(), 1u);
        // The copy holds the exact original bytes, so nothing of the damaged file is lost.
        EXPECT_EQ(readFile(cloud_ / copies[0]), c.content);

        // A new store reads the value back, so synchronize() replaced the damaged file with a
        // readable one.
        CloudKeyValueStore other(cloud_.string());
        ASSERT_TRUE(other.synchronize());
        EXPECT_EQ(other.arrayForKey(kFavorites), Numbers{5});
    }
}

TEST_F(CloudKeyValueStoreTest, ValuesOfAnotherTypeReadAsAbsentAndAreKept) {
    fs::create_directories(cloud_);
    // Each entry is a table with a type tag "t" and a value "v". The entries here mix a wrong
    // element type, a tag with no reader, and a bare number.
    writeFile(cloud_ / "kvstore.json",
              R"({"FAVORITES_KEY": {"t": "integers", "v": [1, 2.5]},
                  "HUGE": {"t": "integers", "v": [18446744073709551615]},
                  "NOTE": {"t": "string", "v": "text"},
                  "FUTURE": {"t": "colour", "v": "#fff"},
                  "ODD": 17})");
    CloudKeyValueStore store(cloud_.string());
    ASSERT_TRUE(store.synchronize());
    // A single 2.5 makes the whole array read as absent rather than truncated.
    EXPECT_FALSE(store.arrayForKey(kFavorites).has_value());
    EXPECT_FALSE(store.arrayForKey("HUGE").has_value());
    // The type is checked per getter: NOTE is absent as an array but present as a string.
    EXPECT_FALSE(store.arrayForKey("NOTE").has_value());
    EXPECT_EQ(store.stringForKey("NOTE"), "text");
    EXPECT_FALSE(store.stringForKey("FUTURE").has_value());
    EXPECT_FALSE(store.stringForKey("ODD").has_value());

    // Writing another key keeps the entries this store cannot read.
    store.setArray("NEW", {1});
    ASSERT_TRUE(store.synchronize());
    const std::string written = readFile(cloud_ / "kvstore.json");
    // The rewritten file is compact JSON with no spaces, which these searches rely on; unreadable
    // entries are written back unchanged.
    EXPECT_NE(written.find(R"("FUTURE":{"t":"colour","v":"#fff"})"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("ODD":17)"), std::string::npos) << written;
    // Entries it cannot read do not make the file damaged, so no copy is made.
    EXPECT_TRUE(damagedCopies(cloud_).empty());
}

}  // namespace
}  // namespace platform::services
