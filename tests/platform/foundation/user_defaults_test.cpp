/*
 * Tests UserDefaults, a store of typed values by key kept in a JSON file in the container's
 * Library/Preferences folder. Entries are written as objects with "t" and "v" fields, as the
 * damaged-entry test shows. Several paths take values to disk: synchronize, destruction, normal
 * process exit, a write the shared standard instance makes soon on its own, and WriteBatch scopes
 * that hold writes back. File identity is checked by inode, since each write renames a new file
 * into place, so an unchanged inode means nothing was written.
 */
#include "platform/foundation/user_defaults.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/support/temp_container.h"

namespace {

using platform::Date;
using platform::FileManager;
using platform::UserDefaults;
using Value = UserDefaults::Value;

// The int64 limits, used to show integers are stored exactly and not squeezed through doubles.
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();

class UserDefaultsTest : public ::testing::Test {
  protected:
    std::string prefsFile() const {
        return container.path() + "/Library/Preferences/defaults.json";
    }
    std::string folder() const { return container.path() + "/Library/Preferences"; }

    // Names in the preferences folder that start with "defaults.json.damaged-".
    std::vector<std::string> damagedFiles() const {
        std::vector<std::string> found;
        for (const auto& name :
             FileManager::contentsOfDirectory(folder()).value_or(std::vector<std::string>{})) {
            // rfind with position 0 finds the prefix only at the start, so this is a starts-with
            // test.
            if (name.rfind("defaults.json.damaged-", 0) == 0) found.push_back(name);
        }
        return found;
    }

    // A fresh container for each test, so each test's preferences file and damaged copies start
    // out absent.
    kalvani::testing::TempContainer container;
};

std::string allBytes() {
    std::string bytes;
    // Bytes 0 to 255 in order, so the Bytes round trip covers NUL and every high byte.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

TEST_F(UserDefaultsTest, EveryTypeReadsBackWithItsTypeAfterReopening) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the case fails if integers pass
    // through doubles. 5e-324 is the smallest subnormal double. The infinities, the non-UTF-8 text
    // and the empty and one-byte Bytes must all come back unchanged.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"bool true", true},
        {"bool false", false},
        {"integer max", kMaxInt},
        {"integer min", kMinInt},
        {"integer above 2^53", std::int64_t{9007199254740993}},
        {"double", 0.1},
        {"double whole", 2.0},
        {"double tiny", 5e-324},
        {"double infinity", std::numeric_limits<double>::infinity()},
        {"double -infinity", -std::numeric_limits<double>::infinity()},
        {"text", std::string("Привет, \"мир\"\n\t\\")},
        {"text empty", std::string()},
        {"text not UTF-8", std::string("a\xff\xfe b\xc3")},
        {"text from a literal", "literal"},
        {"date", Date{1700000000.123456}},
        {"date before 1970", Date{-86400.5}},
        {"bytes all", UserDefaults::Bytes{allBytes()}},
        {"bytes empty", UserDefaults::Bytes{}},
        {"bytes one", UserDefaults::Bytes{"\x01"}},
        {"bytes two", UserDefaults::Bytes{std::string("\x00\x02", 2)}},
        {"numbers", UserDefaults::NumberArray{0, -1, kMaxInt, kMinInt, 9007199254740993}},
        {"numbers empty", UserDefaults::NumberArray{}},
        {"dates",
         UserDefaults::DateTable{
             {"http://a/1?x=1&y=2", Date{1.5}}, {"ключ", Date{1e9}}, {"", Date{}}}},
        {"dates empty", UserDefaults::DateTable{}},
    };
    {
        // The scope ends this instance before the reopen, so the reopened one reads only what
        // reached the file.
        UserDefaults defaults(prefsFile());
        for (const auto& [key, value] : cases) defaults.setObject(key, value);
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(prefsFile());
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        auto read = reopened.objectForKey(key);
        ASSERT_TRUE(read.has_value());
        // index() compares the alternative, so 2.0 must return as a double and not an integer, and
        // Bytes must not return as a string.
        EXPECT_EQ(read->index(), value.index());
        EXPECT_TRUE(*read == value);
    }
    // A literal is text, not a boolean.
    EXPECT_EQ(reopened.stringForKey("text from a literal"), "literal");

    // Not-a-number has no equal; it must still come back as a double.
    {
        UserDefaults defaults(prefsFile());
        // NaN compares unequal to itself, so the == check above could not cover it; the type and
        // isnan are checked instead.
        defaults.setDouble("nan", std::nan(""));
        ASSERT_TRUE(defaults.synchronize());
    }
    auto nan = UserDefaults(prefsFile()).objectForKey("nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
}

TEST_F(UserDefaultsTest, TypedSettersAndGettersMatch) {
    auto& defaults = UserDefaults::standard();
    defaults.setBool("b", true);
    defaults.setInteger("i", -42);
    defaults.setDouble("d", 2.5);
    defaults.setString("s", "text");
    defaults.setDate("t", Date{12.25});
    defaults.setData("data", std::string("\0\1", 2));
    defaults.setArray("a", {1, 2});
    defaults.setDateTable("table", {{"k", Date{3}}});
    ASSERT_TRUE(defaults.synchronize());
    // The values were synchronized before resetStandard, and the reads below, made through the
    // same reference, must still find each one and the same filePath.
    UserDefaults::resetStandard();

    EXPECT_TRUE(defaults.boolForKey("b"));
    EXPECT_EQ(defaults.integerForKey("i"), -42);
    EXPECT_EQ(defaults.doubleForKey("d"), 2.5);
    EXPECT_EQ(defaults.stringForKey("s"), "text");
    EXPECT_EQ(defaults.dateForKey("t"), Date{12.25});
    EXPECT_EQ(defaults.dataForKey("data"), std::string("\0\1", 2));
    EXPECT_EQ(defaults.arrayForKey("a"), (UserDefaults::NumberArray{1, 2}));
    EXPECT_EQ(defaults.dateTableForKey("table"), (UserDefaults::DateTable{{"k", Date{3}}}));
    EXPECT_EQ(defaults.filePath(), prefsFile());
}

TEST_F(UserDefaultsTest, RemovedKeysStayRemovedAfterReopening) {
    {
        UserDefaults defaults(prefsFile());
        defaults.setInteger("keep", 1);
        defaults.setInteger("drop", 2);
        ASSERT_TRUE(defaults.synchronize());
        // The second synchronize must write the key's absence, not just skip a write.
        defaults.removeObjectForKey("drop");
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(prefsFile());
    EXPECT_EQ(reopened.integerForKey("keep"), 1);
    EXPECT_FALSE(reopened.objectForKey("drop").has_value());
}

TEST_F(UserDefaultsTest, WritesWithoutSynchronizeReachTheFileAtNormalExit) {
    // The child writes and exits without synchronize; only its exit handling can put the values in
    // the file that the parent then reads.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        UserDefaults::standard().setInteger("written before exit", 77);
        UserDefaults::standard().setString("text", "kept");
        std::exit(0);  // no synchronize: the exit handler must write
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that crashed or was killed would fail here instead of at the value checks.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    UserDefaults reopened(prefsFile());
    EXPECT_EQ(reopened.integerForKey("written before exit"), 77);
    EXPECT_EQ(reopened.stringForKey("text"), "kept");
}

TEST_F(UserDefaultsTest, TheSharedInstanceWritesItsLatestValuesSoonWithoutBeingAsked) {
    auto& defaults = UserDefaults::standard();
    for (int i = 1; i <= 50; ++i) defaults.setInteger("n", i);
    defaults.setString("last", "kept");
    // Written on a thread of its own, in order: the file ends with the last values.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool written = false;
    // Polls with a new instance each time, so each read comes from the file. The 60 s bound makes
    // a missing write fail the test rather than hang it.
    while (!written && std::chrono::steady_clock::now() < deadline) {
        UserDefaults reopened(prefsFile());
        written = reopened.integerForKey("n") == 50 && reopened.stringForKey("last") == "kept";
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(written);
    // An explicit synchronize must still write a removal after the background write.
    defaults.removeObjectForKey("last");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(UserDefaults(prefsFile()).objectForKey("last").has_value());
}

// A burst of changes inside write batches (nested, from two threads) is one write, made by the
// last batch to close; nothing is written while one is open.
TEST_F(UserDefaultsTest, ABatchOfChangesIsWrittenOnceWhenTheLastBatchCloses) {
    auto& defaults = UserDefaults::standard();
    defaults.setString("before", "written");
    ASSERT_TRUE(defaults.synchronize());
    struct stat before {};
    // The inode before the batch; the check inside the batch compares against it.
    ASSERT_EQ(::stat(prefsFile().c_str(), &before), 0);
    {
        UserDefaults::WriteBatch outer;
        // The inner batch closes on another thread while the outer one is still open, so its close
        // must not write.
        std::thread([&defaults] {
            UserDefaults::WriteBatch inner;
            for (int i = 1; i <= 20; ++i) defaults.setInteger("page", i);
        }).join();
        defaults.setString("last", "kept");
        // Gives any write scheduled by the changes above 50 ms to happen, which it must not.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        struct stat during {};
        ASSERT_EQ(::stat(prefsFile().c_str(), &during), 0);
        EXPECT_EQ(during.st_ino, before.st_ino) << "written while a batch was open";
    }
    UserDefaults reopened(prefsFile());
    EXPECT_EQ(reopened.integerForKey("page"), 20);
    EXPECT_EQ(reopened.stringForKey("last"), "kept");
    // The value synchronized before the batch survives the batch's single write.
    EXPECT_EQ(reopened.stringForKey("before"), "written");
}

// A change just before a batch opens schedules a write of its own; when that write comes after
// the batch has opened, it leaves the batch's changes to the batch.
TEST_F(UserDefaultsTest, AWriteScheduledBeforeABatchOpensDoesNotWriteTheBatchsChanges) {
    auto& defaults = UserDefaults::standard();
    // This change comes before the batch opens, so it schedules a write of its own.
    defaults.setString("before", "scheduled");
    {
        UserDefaults::WriteBatch batch;
        defaults.setInteger("page", 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Reads the file mid-batch: the scheduled write may have landed with "before", but "page"
        // must be missing.
        EXPECT_FALSE(UserDefaults(prefsFile()).objectForKey("page").has_value())
            << "the batch's change was written while the batch was open";
    }
    UserDefaults reopened(prefsFile());
    EXPECT_EQ(reopened.stringForKey("before"), "scheduled");
    EXPECT_EQ(reopened.integerForKey("page"), 3);
}

TEST_F(UserDefaultsTest, SettingTheValuesItHoldsWritesNothing) {
    UserDefaults defaults(prefsFile());
    defaults.setString("token", "abc");
    defaults.setDate("when", Date::fromSeconds(1'700'000'000));
    ASSERT_TRUE(defaults.synchronize());
    struct stat before {};
    ASSERT_EQ(::stat(prefsFile().c_str(), &before), 0);
    // Setting equal values again must leave the file as it was.
    defaults.setString("token", "abc");
    defaults.setDate("when", Date::fromSeconds(1'700'000'000));
    ASSERT_TRUE(defaults.synchronize());
    struct stat after {};
    ASSERT_EQ(::stat(prefsFile().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // every write renames a new file into place
    // A real change does write, which shows the unchanged inode above came from skipping and not
    // from a broken write.
    defaults.setString("token", "abd");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(prefsFile()).stringForKey("token"), "abd");
}

// The temporary is destroyed at the end of its statement, so its pending value is written before
// the next instance opens the file.
TEST_F(UserDefaultsTest, AnInstanceWritesPendingValuesWhenDestroyed) {
    { UserDefaults(prefsFile()).setBool("flag", true); }
    EXPECT_TRUE(UserDefaults(prefsFile()).boolForKey("flag"));
}

TEST_F(UserDefaultsTest, StandardFollowsTheContainerAfterReset) {
    UserDefaults::standard().setString("where", "outer");
    {
        kalvani::testing::TempContainer inner;
        // Inside the inner container, the standard instance starts without the outer container's
        // value.
        EXPECT_FALSE(UserDefaults::standard().objectForKey("where").has_value());
        UserDefaults::standard().setString("where", "inner");
    }
    // The outer value was written when the inner container opened and is read back now.
    EXPECT_EQ(UserDefaults::standard().stringForKey("where"), "outer");
}

TEST_F(UserDefaultsTest, ADamagedFileIsMovedAsideAndKept) {
    // Five kinds of file that are not a JSON object: truncated JSON, an empty file, a top-level
    // array, a top-level string and raw bytes.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"not JSON", "{\"a\": {\"t\": \"int\", \"v\": 1"},
        {"empty", ""},
        {"an array", "[1, 2, 3]"},
        {"a text", "\"defaults\""},
        {"binary", std::string("\x00\xff\x10", 3)},
    };
    for (const auto& [name, contents] : damaged) {
        SCOPED_TRACE(name);
        // Clears the previous round's copies, so exactly one damaged file is counted per case.
        for (const auto& old : damagedFiles()) FileManager::removeItem(folder() + "/" + old);
        ASSERT_TRUE(FileManager::createDirectories(folder()));
        ASSERT_TRUE(FileManager::writeFileAtomically(prefsFile(), contents));

        // Opening moves the damaged file aside under a "damaged-" name with its bytes intact and
        // starts with no keys.
        UserDefaults defaults(prefsFile());
        EXPECT_FALSE(defaults.objectForKey("a").has_value());
        auto moved = damagedFiles();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_EQ(FileManager::readFile(folder() + "/" + moved[0]), contents);

        defaults.setInteger("a", 5);
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(prefsFile()).integerForKey("a"), 5);
        // The new file is written at the usual path, and the moved copy stays untouched.
        EXPECT_EQ(FileManager::readFile(folder() + "/" + moved[0]), contents);
    }
}

TEST_F(UserDefaultsTest, DamagedFilesOfTheSameSecondDoNotReplaceEachOther) {
    // Every damaged file is moved aside while the manual clock stays at the same time, so names
    // built from that time alone would collide; all three copies must survive.
    auto clock = std::make_shared<platform::ManualClock>(1'700'000'000.0);
    platform::Clock::install(clock);
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    for (const char* contents : {"first damage", "second damage", "third damage"}) {
        ASSERT_TRUE(FileManager::writeFileAtomically(prefsFile(), contents));
        // Each instance is opened and destroyed here, and opening is what moves that round's
        // damaged file aside.
        UserDefaults defaults(prefsFile());
    }
    platform::Clock::install(nullptr);

    auto moved = damagedFiles();
    ASSERT_EQ(moved.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& name : moved)
        contents.push_back(*FileManager::readFile(folder() + "/" + name));
    // Sorted because the order of directory entries is not fixed.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents,
              (std::vector<std::string>{"first damage", "second damage", "third damage"}));
}

TEST_F(UserDefaultsTest, ADamagedFileThatCannotBeMovedIsNeverOverwritten) {
    if (geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    ASSERT_TRUE(FileManager::writeFileAtomically(prefsFile(), "damaged"));
    // 0500 takes write permission from the folder, so the damaged file cannot be renamed.
    // Permission is restored before the write, so synchronize failing shows the instance refuses
    // to overwrite a file it could not move aside.
    ASSERT_EQ(chmod(folder().c_str(), 0500), 0);
    {
        UserDefaults defaults(prefsFile());  // cannot move the file aside
        ASSERT_EQ(chmod(folder().c_str(), 0700), 0);
        defaults.setInteger("a", 1);
        EXPECT_FALSE(defaults.synchronize());
    }
    // The damaged file keeps its bytes, and no copy was made.
    EXPECT_EQ(FileManager::readFile(prefsFile()), "damaged");
    EXPECT_TRUE(damagedFiles().empty());
}

TEST_F(UserDefaultsTest, UnknownOrDamagedEntriesAreSkippedAndWrittenBack) {
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    // Holds one good entry and several it must skip: an unknown type, a bare number, a "v" of the
    // wrong type, 2^63 (one past kMaxInt), text that is not base64, and an unknown-type entry that
    // is later replaced.
    ASSERT_TRUE(FileManager::writeFileAtomically(prefsFile(), R"({
        "good": {"t": "int", "v": 5},
        "future": {"t": "colour", "v": [1, 0, 0]},
        "bare": 17,
        "bad int": {"t": "int", "v": "x"},
        "too big": {"t": "int", "v": 9223372036854775808},
        "bad data": {"t": "data", "v": "not base64!"},
        "replaced": {"t": "colour", "v": 1}
    })"));
    {
        UserDefaults defaults(prefsFile());
        EXPECT_EQ(defaults.integerForKey("good"), 5);
        for (const char* key : {"future", "bare", "bad int", "too big", "bad data", "replaced"}) {
            EXPECT_FALSE(defaults.objectForKey(key).has_value()) << key;
        }
        // Skipped entries do not make the file count as damaged.
        EXPECT_TRUE(damagedFiles().empty());
        defaults.setBool("replaced", true);
        defaults.setBool("new", true);
        ASSERT_TRUE(defaults.synchronize());
    }
    auto json = platform::parseJson(*FileManager::readFile(prefsFile()));
    ASSERT_TRUE(json && json->is_object());
    // Entries it could not read are written back exactly as they were, beside the new values.
    EXPECT_EQ((*json)["future"], (platform::Json{{"t", "colour"}, {"v", {1, 0, 0}}}));
    EXPECT_EQ((*json)["bare"], 17);
    EXPECT_EQ((*json)["bad int"]["v"], "x");
    EXPECT_EQ((*json)["too big"]["v"], 9223372036854775808ull);
    EXPECT_EQ((*json)["bad data"]["v"], "not base64!");
    UserDefaults reopened(prefsFile());
    EXPECT_TRUE(reopened.boolForKey("replaced"));
    EXPECT_TRUE(reopened.boolForKey("new"));
}

// A value to store (nothing means the key is removed) and what the bool, integer and double
// getters must return for it.
struct TypedReading {
    std::string name;
    std::optional<Value> stored;
    bool asBool;
    std::int64_t asInteger;
    double asDouble;
};

TEST_F(UserDefaultsTest, ReadsOfAnotherTypeGiveTheDefaults) {
    const double nan = std::nan("");
    // Doubles truncate toward zero (2.9 to 2, -2.9 to -2, 0.4 to 0, yet 0.4 is true as a bool) and
    // clamp to the int64 limits when out of range. Text, dates, bytes and tables read as false and
    // 0; text "1" is not parsed.
    const std::vector<TypedReading> cases = {
        {"absent", std::nullopt, false, 0, 0},
        {"true", true, true, 1, 1},
        {"false", false, false, 0, 0},
        {"integer 0", std::int64_t{0}, false, 0, 0},
        {"integer -3", std::int64_t{-3}, true, -3, -3},
        {"double 2.9", 2.9, true, 2, 2.9},
        {"double -2.9", -2.9, true, -2, -2.9},
        {"double 0.4", 0.4, true, 0, 0.4},
        {"double huge", 1e300, true, kMaxInt, 1e300},
        {"double -huge", -1e300, true, kMinInt, -1e300},
        {"text 1", std::string("1"), false, 0, 0},
        {"date", Date{5}, false, 0, 0},
        {"bytes", UserDefaults::Bytes{"1"}, false, 0, 0},
        {"numbers", UserDefaults::NumberArray{1}, false, 0, 0},
        {"dates", UserDefaults::DateTable{{"a", Date{1}}}, false, 0, 0},
    };
    auto& defaults = UserDefaults::standard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            defaults.setObject("key", *c.stored);
        } else {
            defaults.removeObjectForKey("key");
        }
        EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
        EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
        EXPECT_EQ(defaults.doubleForKey("key"), c.asDouble);
        // True only when the stored value holds tag's type, so each optional getter must return a
        // value for its own type alone.
        auto holds = [&](auto tag) {
            return c.stored && std::holds_alternative<decltype(tag)>(*c.stored);
        };
        EXPECT_EQ(defaults.stringForKey("key").has_value(), holds(std::string()));
        EXPECT_EQ(defaults.dateForKey("key").has_value(), holds(Date()));
        EXPECT_EQ(defaults.dataForKey("key").has_value(), holds(UserDefaults::Bytes()));
        EXPECT_EQ(defaults.arrayForKey("key").has_value(), holds(UserDefaults::NumberArray()));
        EXPECT_EQ(defaults.dateTableForKey("key").has_value(), holds(UserDefaults::DateTable()));
    }
    defaults.setDouble("nan", nan);
    // NaN has no integer value, so the integer getter gives 0.
    EXPECT_EQ(defaults.integerForKey("nan"), 0);
}

TEST_F(UserDefaultsTest, ConcurrentWritersKeepEveryKey) {
    constexpr int kThreads = 8;
    constexpr int kKeysPerThread = 200;
    auto& defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Eight threads set 200 keys each, set a string on every third key, read a key another
        // thread writes, and synchronize every 100 keys, so disk writes race with changes.
        threads.emplace_back([&defaults, t] {
            for (int k = 0; k < kKeysPerThread; ++k) {
                std::string key = "t" + std::to_string(t) + "-" + std::to_string(k);
                defaults.setInteger(key, t * 1000 + k);
                if (k % 3 == 0) defaults.setString(key + "-s", key);
                (void)defaults.integerForKey("t0-0");
                if (k % 100 == 99) defaults.synchronize();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(defaults.synchronize());

    // The reopened file must hold every thread's keys, so no concurrent write dropped another's
    // changes.
    UserDefaults reopened(prefsFile());
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysPerThread; ++k) {
            std::string key = "t" + std::to_string(t) + "-" + std::to_string(k);
            ASSERT_EQ(reopened.integerForKey(key), t * 1000 + k) << key;
            if (k % 3 == 0) {
                ASSERT_EQ(reopened.stringForKey(key + "-s"), key);
            }
        }
    }
}

}  // namespace
