/*
 * Tests the user record store. UserInfo archives a login and password into a "KVA1" byte layout
 * kept under one key in the standard defaults. The password itself goes to the credential store,
 * under UserInfo::kCredentialService and the account named by the login. Each test saves or plants
 * records through the app fixture and then checks three views: the record as read from the
 * defaults file, the raw bytes of that file, and the credential item. A record that still carries
 * a password inline is moved over on load, but only when the credential store accepts the write.
 */
#include "core/user_info.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/credential_store.h"
#include "tests/support/core/app_fixture.h"

namespace {

using kalvani::UserInfo;
using platform::FileManager;
using platform::UserDefaults;
using platform::services::CredentialStore;
using platform::services::InMemoryCredentialStore;

// The defaults key the record lives under. The helpers read it directly, so it has to be the key
// UserInfo writes, or storedRecord() finds nothing.
const char* const kKey = "USER_INFO_KEY";
// A password with non-ASCII characters, so the searches of the file bytes and the log lines look
// for multi-byte text.
const std::string kPassword = "s3cret-Пароль";

// The archive as the documented byte layout, written out by hand.
std::string archive(const std::string& login, const std::string& password) {
    // Writes the text's byte count as four bytes, most significant first: a 5-byte login gives 00
    // 00 00 05. Any bits above the low 32 are dropped by the shifts and the mask.
    auto length = [](const std::string& text) {
        std::string out;
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((text.size() >> shift) & 0xFF);
        }
        return out;
    };
    // Magic, then each text after its length. archive("ab", "c") is 4 + 4 + 2 + 4 + 1 = 15 bytes,
    // the same as the literal in the layout test.
    return "KVA1" + length(login) + login + length(password) + password;
}

class UserInfoTest : public kalvani::testing::AppFixture {
  protected:
    // What another process would find in the defaults file now.
    std::string defaultsFileBytes() const {
        // Reads the whole defaults file from disk. An absent or unreadable file reads as empty
        // text, so a find() for the password then gives npos.
        return FileManager::readFile(UserDefaults::standard().filePath()).value_or("");
    }
    std::optional<std::string> storedRecord() const {
        // A second UserDefaults over the same path reads what the file holds, not the standard
        // instance's state. This is how the tests check that a save reached the disk.
        UserDefaults file(UserDefaults::standard().filePath());
        return file.dataForKey(kKey);
    }
    std::optional<std::string> storedPassword(const std::string& account) const {
        // Looks the item up by service and the exact account. A missing item gives nullopt.
        auto item = CredentialStore::shared()->find(UserInfo::kCredentialService, account);
        if (!item) return std::nullopt;
        return item->secret;
    }
};

// Making a record in memory touches neither store: nothing loads, and no item exists for the
// service, since a nullopt account matches an item of any account.
TEST_F(UserInfoTest, AMadeRecordStoresNothing) {
    auto info = UserInfo::userWithLogin("alice", kPassword);
    EXPECT_EQ(info->login(), "alice");
    EXPECT_EQ(info->password(), kPassword);
    EXPECT_EQ(UserInfo::loadUserInfo(), nullptr);
    EXPECT_FALSE(CredentialStore::shared()->find(UserInfo::kCredentialService, std::nullopt));
}

TEST_F(UserInfoTest, SaveKeepsThePasswordOutOfTheDefaultsAndLoadBringsItBack) {
    std::vector<std::string> logLines;
    // Captures every log line written during save and load, so the closing loop can check that
    // none contains the password.
    platform::setLogSink([&](const std::string& line) { logLines.push_back(line); });

    ASSERT_TRUE(UserInfo::userWithLogin("alice", kPassword)->save());

    // Flushed at once, with an empty password slot.
    EXPECT_EQ(storedRecord(), archive("alice", ""));
    // The raw file bytes must not hold the password anywhere, not only under the key.
    EXPECT_EQ(defaultsFileBytes().find(kPassword), std::string::npos);
    EXPECT_EQ(storedPassword("alice"), kPassword);

    // Load joins the record's login with the secret stored for that account.
    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->login(), "alice");
    EXPECT_EQ(loaded->password(), kPassword);

    // The sink is detached before the checks, because the lambda refers to logLines, which goes
    // out of scope at the end of the test.
    platform::setLogSink(nullptr);
    for (const auto& line : logLines) EXPECT_EQ(line.find(kPassword), std::string::npos);
}

TEST_F(UserInfoTest, ANewSaveReplacesTheEarlierLogin) {
    ASSERT_TRUE(UserInfo::userWithLogin("alice", "first")->save());
    ASSERT_TRUE(UserInfo::userWithLogin("bob", "second")->save());

    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->login(), "bob");
    EXPECT_EQ(loaded->password(), "second");
    // After bob's save, the item found for the service under any account belongs to bob, not
    // alice.
    auto item = CredentialStore::shared()->find(UserInfo::kCredentialService, std::nullopt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->account, "bob");
}

TEST_F(UserInfoTest, AnOldRecordGivesItsPasswordAndMovesItToTheSecureStore) {
    // Plants a record whose password slot is filled and flushes it to the file.
    UserDefaults::standard().setData(kKey, archive("alice", kPassword));
    UserDefaults::standard().synchronize();

    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->login(), "alice");
    EXPECT_EQ(loaded->password(), kPassword);

    // The load moved the password: the record is rewritten with an empty slot, and the secret is
    // now in the credential store.
    EXPECT_EQ(storedRecord(), archive("alice", ""));
    EXPECT_EQ(defaultsFileBytes().find(kPassword), std::string::npos);
    EXPECT_EQ(storedPassword("alice"), kPassword);

    // A second load reads the password from the credential store, since the record no longer
    // carries it.
    auto again = UserInfo::loadUserInfo();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->password(), kPassword);
}

TEST_F(UserInfoTest, AnOldRecordKeepsItsPasswordWhileTheSecureStoreRefuses) {
    // A store that refuses writes, installed in place of the shared one, makes the credential
    // write of the move fail.
    auto store = std::make_shared<InMemoryCredentialStore>();
    store->setRefusesWrites(true);
    CredentialStore::install(store);
    UserDefaults::standard().setData(kKey, archive("alice", kPassword));

    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->password(), kPassword);
    // With the write refused, the record keeps its inline password, so nothing is lost, and the
    // load still returns the password.
    EXPECT_EQ(UserDefaults::standard().dataForKey(kKey), archive("alice", kPassword));

    // Once writes are accepted, the next load completes the move.
    store->setRefusesWrites(false);
    ASSERT_NE(UserInfo::loadUserInfo(), nullptr);
    EXPECT_EQ(UserDefaults::standard().dataForKey(kKey), archive("alice", ""));
    EXPECT_EQ(storedPassword("alice"), kPassword);
}

TEST_F(UserInfoTest, ASaveTheSecureStoreRefusesStoresNothingAndKeepsTheEarlierLogin) {
    auto store = std::make_shared<InMemoryCredentialStore>();
    // A store of the test's own is installed first, so refusal can be switched on after the first
    // save succeeds.
    CredentialStore::install(store);
    ASSERT_TRUE(UserInfo::userWithLogin("alice", "first")->save());
    store->setRefusesWrites(true);

    // The refused save returns false and leaves the file and the earlier record alone; alice's
    // password "first" is still readable.
    EXPECT_FALSE(UserInfo::userWithLogin("bob", kPassword)->save());
    EXPECT_EQ(defaultsFileBytes().find(kPassword), std::string::npos);
    EXPECT_EQ(storedRecord(), archive("alice", ""));
    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->login(), "alice");
    EXPECT_EQ(loaded->password(), "first");
}

TEST_F(UserInfoTest, APasswordMissingFromTheSecureStoreReadsAsEmpty) {
    ASSERT_TRUE(UserInfo::userWithLogin("alice", kPassword)->save());
    // An item of another account is not alice's password.
    ASSERT_TRUE(CredentialStore::shared()->save({UserInfo::kCredentialService, "bob", "bob's"}));
    // The found item's account is bob, not the record's login, so bob's secret is not taken. The
    // password reads as empty, and the load does not fail.
    auto loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->login(), "alice");
    EXPECT_EQ(loaded->password(), "");

    // With no item for the service at all, the load still returns the record, with an empty
    // password.
    ASSERT_TRUE(CredentialStore::shared()->remove(UserInfo::kCredentialService));
    loaded = UserInfo::loadUserInfo();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->password(), "");
}

TEST_F(UserInfoTest, ClearForgetsTheRecordAndThePassword) {
    ASSERT_TRUE(UserInfo::userWithLogin("alice", kPassword)->save());
    // clear removes both the defaults record and the credential item.
    UserInfo::clear();
    EXPECT_EQ(UserInfo::loadUserInfo(), nullptr);
    EXPECT_FALSE(storedRecord());
    EXPECT_FALSE(CredentialStore::shared()->find(UserInfo::kCredentialService, std::nullopt));

    UserInfo::clear();  // nothing to clear: still fine
    EXPECT_EQ(UserInfo::loadUserInfo(), nullptr);
}

TEST_F(UserInfoTest, ARecordThatCannotBeUnarchivedGivesNothing) {
    const std::string good = archive("alice", "");
    // good is 4 + 4 + 5 + 4 = 17 bytes. The 9-byte cut keeps the magic, the first length and one
    // login byte. The last entry's length field claims far more than the five bytes that follow.
    const std::vector<std::string> damaged = {
        "",
        "KVA1",
        "KVA2" + good.substr(4),
        good.substr(0, good.size() - 1),          // second length cut short
        good + "x",                               // bytes left over
        archive("alice", "").substr(0, 9),        // first text cut short
        archive(std::string("\xc3\x28", 2), ""),  // not UTF-8
        "KVA1" + std::string("\xff\xff\xff\xff", 4) + "alice",
    };
    for (const auto& bytes : damaged) {
        UserDefaults::standard().setData(kKey, bytes);
        // Printing the bytes on failure shows which damaged form was accepted.
        EXPECT_EQ(UserInfo::loadUserInfo(), nullptr) << ::testing::PrintToString(bytes);
    }
    // A value of another kind under the key is no record either.
    UserDefaults::standard().setString(kKey, good);
    // The same bytes stored as a string value, not data, must also give null.
    EXPECT_EQ(UserInfo::loadUserInfo(), nullptr);
}

TEST_F(UserInfoTest, TheArchiveHasTheDocumentedLayoutAndReadsBack) {
    // Lengths count bytes, not characters, just as archive() uses size(), so the non-ASCII login
    // checks multi-byte lengths.
    UserInfo info("Пользователь", "pass word");
    EXPECT_EQ(info.archivedData(), archive("Пользователь", "pass word"));
    // The expected text is built with an explicit length of 15 because it holds zero bytes; built
    // from a char pointer alone, it would end at the first of them.
    EXPECT_EQ(UserInfo("ab", "c").archivedData(), std::string("KVA1\0\0\0\2ab\0\0\0\1c", 15));

    for (const auto& [login, password] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"alice", ""}, {"Пользователь", "pass word"}}) {
        // Round trips include an empty login and password, whose length fields are zero.
        auto back = UserInfo::unarchive(UserInfo(login, password).archivedData());
        ASSERT_NE(back, nullptr) << login;
        EXPECT_EQ(back->login(), login);
        EXPECT_EQ(back->password(), password);
    }
}

TEST_F(UserInfoTest, ALoginThatIsNotUtf8IsNotSaved) {
    // A login that is not UTF-8 fails the save, and neither the record nor a credential item is
    // written.
    EXPECT_FALSE(UserInfo::userWithLogin(std::string("\xff", 1), kPassword)->save());
    EXPECT_FALSE(storedRecord());
    EXPECT_FALSE(CredentialStore::shared()->find(UserInfo::kCredentialService, std::nullopt));
}

}  // namespace
