/*
 * Tests FileCredentialStore. It keeps at most one credential (service, account, secret) per
 * service in Library/Keychain/credentials.json inside the current app container, with the folder
 * set to mode 0700 and the file to 0600. The file tests check permissions, refusal of a
 * symbolic-link folder, lookup by service with an optional account filter, and persistence across
 * instances and threads. They also check that damaged files are kept as credentials.json.damaged-*
 * copies. Each fixture creates a temporary container, which the store follows. The last two tests
 * cover the in-memory double and how shared() picks a store.
 */
#include "platform/services/credential_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/temp_container.h"

namespace {

using platform::FileManager;
using platform::services::Credential;
using platform::services::CredentialStore;
using platform::services::FileCredentialStore;
using platform::services::InMemoryCredentialStore;

// Returns the permission bits, including setuid, setgid and sticky, or -1 if the path is missing.
// lstat reports a symbolic link's own mode, not its target's.
int modeOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

class FileCredentialStoreTest : public ::testing::Test {
  protected:
    // Built from the fixture's container, which the first test checks against the store's own
    // filePath().
    std::string folder() const { return container.path() + "/Library/Keychain"; }
    std::string file() const { return folder() + "/credentials.json"; }

    kalvani::testing::TempContainer container;
    // Declared after container, so the temporary container exists when the store is built.
    FileCredentialStore store;
};

TEST_F(FileCredentialStoreTest, KeepsItemsInAnOwnerOnlyFileInAnOwnerOnlyFolder) {
    EXPECT_EQ(store.filePath(), file());
    ASSERT_TRUE(store.save({"forum", "alice", "p4ss"}));
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(file()), 0600);
    // Nothing of it reaches the user defaults.
    platform::UserDefaults::standard().synchronize();
    auto defaults = FileManager::readFile(platform::UserDefaults::standard().filePath());
    // value_or("") treats a missing defaults file as empty, which passes the check.
    EXPECT_EQ(defaults.value_or("").find("p4ss"), std::string::npos);
}

TEST_F(FileCredentialStoreTest, NarrowsAWiderFolderOfOursBeforeWriting) {
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    // The folder is widened to 0755 so the test can check that save() narrows it back.
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    ASSERT_TRUE(store.save({"forum", "alice", "p4ss"}));
    EXPECT_EQ(modeOf(folder()), 0700);
    EXPECT_EQ(modeOf(file()), 0600);
}

TEST_F(FileCredentialStoreTest, RefusesAFolderThatIsASymbolicLink) {
    std::string elsewhere = container.path() + "/elsewhere";
    ASSERT_TRUE(FileManager::createDirectories(elsewhere));
    ASSERT_TRUE(FileManager::createDirectories(container.path() + "/Library"));
    // Library must exist before the link can be made. Keychain then points at elsewhere, and
    // save() must fail without writing through it.
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder().c_str()), 0);

    EXPECT_FALSE(store.save({"forum", "alice", "p4ss"}));
    EXPECT_FALSE(FileManager::fileExists(elsewhere + "/credentials.json"));
}

TEST_F(FileCredentialStoreTest, HoldsOneItemPerServiceAndFindsByAccount) {
    ASSERT_TRUE(store.save({"forum", "alice", "first"}));
    ASSERT_TRUE(store.save({"mail", "alice", "other"}));
    ASSERT_TRUE(store.save({"forum", "bob", "second"}));  // replaces alice's forum item

    // A nullopt account matches any account. A wrong account finds nothing even when the service
    // has an item, and an empty service finds nothing.
    const struct {
        std::string service;
        std::optional<std::string> account;
        std::optional<std::string> secret;
    } cases[] = {
        {"forum", std::nullopt, "second"}, {"forum", "bob", "second"},
        {"forum", "alice", std::nullopt},  {"mail", "alice", "other"},
        {"mail", std::nullopt, "other"},   {"nothing", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = store.find(c.service, c.account);
        ASSERT_EQ(found.has_value(), c.secret.has_value())
            << c.service << "/" << c.account.value_or("*");
        if (found) {
            EXPECT_EQ(found->service, c.service);
            EXPECT_EQ(found->secret, *c.secret);
        }
    }
}

TEST_F(FileCredentialStoreTest, ItemsSurviveReopeningAndAreSharedBetweenInstances) {
    // The non-ASCII account, and the quotes and newline in the secret, check that escaping
    // round-trips through the file.
    const Credential item{"forum", "Пользователь", "пароль \"with\" quotes\n"};
    ASSERT_TRUE(store.save(item));
    FileCredentialStore reopened(file());
    EXPECT_EQ(reopened.find("forum", std::nullopt), item);

    // A removal through the second instance is seen at the first store's next find().
    ASSERT_TRUE(reopened.remove("forum"));
    EXPECT_FALSE(store.find("forum", std::nullopt));
}

TEST_F(FileCredentialStoreTest, RemoveDeletesOnlyThatService) {
    ASSERT_TRUE(store.save({"forum", "alice", "a"}));
    ASSERT_TRUE(store.save({"mail", "alice", "m"}));
    EXPECT_TRUE(store.remove("forum"));
    EXPECT_FALSE(store.find("forum", std::nullopt));
    EXPECT_EQ(store.find("mail", std::nullopt)->secret, "m");
    EXPECT_TRUE(store.remove("forum"));  // nothing left of it: still a success
    // The removed secret is gone from the file itself, not just hidden from find().
    EXPECT_EQ(FileManager::readFile(file()).value_or("").find("\"a\""), std::string::npos);
}

TEST_F(FileCredentialStoreTest, RemoveWithNoFileCreatesNothing) {
    EXPECT_TRUE(store.remove("forum"));
    // Nothing is stored and nothing is created, yet the removal counts as a success.
    EXPECT_FALSE(FileManager::fileExists(folder()));
}

TEST_F(FileCredentialStoreTest, ADamagedFileIsMovedAsideNotLost) {
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    // Cases: not JSON, a top level that is not a table, items that are not an array, an item
    // missing fields, and a field of the wrong type. Each reads as empty.
    const std::vector<std::string> damaged = {
        "not json", "[]", R"({"items": {}})", R"({"items": [{"service": "forum"}]})",
        R"({"items": [{"service": 1, "account": "a", "secret": "s"}]})"};
    for (const auto& bytes : damaged) {
        ASSERT_TRUE(FileManager::writeFileAtomically(file(), bytes));
        EXPECT_FALSE(store.find("forum", std::nullopt)) << bytes;
        ASSERT_TRUE(store.save({"forum", "alice", "new"})) << bytes;
        EXPECT_EQ(store.find("forum", "alice")->secret, "new");

        bool kept = false;
        auto names =
            FileManager::contentsOfDirectory(folder()).value_or(std::vector<std::string>{});
        for (const auto& name : names) {
            if (name.rfind("credentials.json.damaged-", 0) != 0) continue;
            std::string aside = folder() + "/" + name;
            // Copies pile up over the loop, so a match with any of them counts, but the bytes must
            // be identical.
            kept = kept || FileManager::readFile(aside) == bytes;
        }
        EXPECT_TRUE(kept) << bytes;
    }
}

TEST_F(FileCredentialStoreTest, ATextThatIsNotUtf8IsRefusedAndChangesNothing) {
    ASSERT_TRUE(store.save({"forum", "alice", "old"}));
    // The refused save leaves the stored secret as it was.
    EXPECT_FALSE(store.save({"forum", "alice", std::string("\xff\xfe", 2)}));
    EXPECT_EQ(store.find("forum", std::nullopt)->secret, "old");
}

// Eight threads, each with its own instance, write to the one file; every item must land, so no
// save overwrites another.
TEST_F(FileCredentialStoreTest, SavesFromManyThreadsAllLand) {
    std::vector<std::thread> threads;
    const int count = 8;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([this, i] {
            FileCredentialStore own;  // separate instances over the one file
            EXPECT_TRUE(own.save({"service" + std::to_string(i), "a", "s" + std::to_string(i)}));
        });
    }
    for (auto& thread : threads) thread.join();
    for (int i = 0; i < count; ++i) {
        auto found = store.find("service" + std::to_string(i), std::nullopt);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->secret, "s" + std::to_string(i));
    }
}

TEST_F(FileCredentialStoreTest, FollowsTheCurrentAppContainer) {
    ASSERT_TRUE(store.save({"forum", "alice", "p"}));
    {
        // While the second container exists, the store finds nothing; once it is gone, the first
        // container's item is found again.
        kalvani::testing::TempContainer other;
        EXPECT_FALSE(store.find("forum", std::nullopt));
    }
    EXPECT_TRUE(store.find("forum", std::nullopt));
}

// ---- the double and the shared store ------------------------------------------------------

TEST(InMemoryCredentialStoreTest, BehavesAsTheStoreAndCanBeMadeToRefuse) {
    // The double keeps the one-item-per-service rule. With writes refused, saving and removing an
    // existing service fail, while removing an absent service still succeeds.
    InMemoryCredentialStore store;
    ASSERT_TRUE(store.save({"forum", "alice", "a"}));
    ASSERT_TRUE(store.save({"forum", "bob", "b"}));
    EXPECT_EQ(store.count(), 1u);
    EXPECT_FALSE(store.find("forum", "alice"));
    EXPECT_EQ(store.find("forum", "bob")->secret, "b");

    store.setRefusesWrites(true);
    EXPECT_FALSE(store.save({"forum", "carol", "c"}));
    EXPECT_FALSE(store.remove("forum"));
    EXPECT_TRUE(store.remove("absent"));
    EXPECT_EQ(store.find("forum", std::nullopt)->account, "bob");
}

TEST(CredentialStoreTest, SharedIsTheInstalledStoreElseTheFileStore) {
    auto memory = std::make_shared<InMemoryCredentialStore>();
    CredentialStore::install(memory);
    EXPECT_EQ(CredentialStore::shared(), memory);
    // Installing nullptr falls back to a FileCredentialStore.
    CredentialStore::install(nullptr);
    EXPECT_NE(dynamic_cast<FileCredentialStore*>(CredentialStore::shared().get()), nullptr);
}

}  // namespace
