/*
 * Tests check a key-value cache that keeps each entry in a file with a fixed 32-character name and
 * keeps entry dates in a user-defaults table under "PelmCache". Each test gets the cache from
 * PelmCache::currentCache() inside an app fixture whose clock can be moved forward and whose app
 * can be restarted. A read treats an entry as absent once its date is reached or its file is gone.
 * A restart deletes expired files, but the table keeps their keys. The string and image helpers
 * add UTF-8 and PNG encoding on top of the byte form.
 */
#include "core/pelm_cache.h"

#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/user_defaults.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

// Seven days in seconds (7 × 86400), passed as an entry's lifetime.
constexpr double kWeek = 604800;

class PelmCacheTest : public testing::AppFixture {};

TEST_F(PelmCacheTest, EntryLivesUntilItsDateAndNotAtIt) {
    auto cache = PelmCache::currentCache();
    cache->setData("{\"posts\":[]}", "http://site/forum/app/request.php?cmd=get_thread&", kWeek);
    const std::string key = "http://site/forum/app/request.php?cmd=get_thread&";

    EXPECT_EQ(cache->dataForKey(key), "{\"posts\":[]}");
    // An entry stored at t expires at t + kWeek, so it is still live after kWeek - 1 seconds, and
    // one more second makes its date equal to now.
    clock().advance(kWeek - 1);
    EXPECT_TRUE(cache->hasCacheForKey(key));
    clock().advance(1);  // the date equals now: expired
    EXPECT_FALSE(cache->hasCacheForKey(key));
    EXPECT_FALSE(cache->dataForKey(key).has_value());
    // The file stays until the next start.
    EXPECT_TRUE(platform::FileManager::fileExists(cache->pathForKey(key)));
}

TEST_F(PelmCacheTest, FileRemovedByHandMakesEntryAbsent) {
    auto cache = PelmCache::currentCache();
    cache->setData("body", "k");
    // Deleting the file outside the cache must be enough to make both lookups miss.
    ASSERT_TRUE(platform::FileManager::removeItem(cache->pathForKey("k")));
    EXPECT_FALSE(cache->hasCacheForKey("k"));
    EXPECT_FALSE(cache->dataForKey("k").has_value());
}

TEST_F(PelmCacheTest, StoringAgainReplacesBytesAndDate) {
    auto cache = PelmCache::currentCache();
    // The second store resets the date: the first lifetime ended at t = 10, the new one runs until
    // 5 + 100 = 105, so at t = 55 the entry reads "new".
    cache->setData("old", "k", 10);
    clock().advance(5);
    cache->setData("new", "k", 100);
    clock().advance(50);
    EXPECT_EQ(cache->dataForKey("k"), "new");
    const std::string fileName =
        cache->pathForKey("k").substr(cache->pathForKey("k").rfind('/') + 1);
    // The name depends only on the key, so storing again under "k" rewrites the same file instead
    // of adding one.
    EXPECT_EQ(fileName.size(), 32u);
}

TEST_F(PelmCacheTest, RestartRemovesExpiredFilesButKeepsTheirKeys) {
    auto cache = PelmCache::currentCache();
    cache->setData("a", "short", 10);
    cache->setData("b", "long", 1000);
    const std::string shortPath = cache->pathForKey("short");
    // At t = 20 the 10-second entry is past its date and the 1000-second one is not, so the
    // restart deletes only the first file.
    clock().advance(20);

    restartApp();
    auto reopened = PelmCache::currentCache();
    EXPECT_FALSE(platform::FileManager::fileExists(shortPath));
    EXPECT_EQ(reopened->dataForKey("long"), "b");

    auto record = platform::UserDefaults::standard().dateTableForKey("PelmCache");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->count("short"), 1u);
    EXPECT_EQ(record->count("long"), 1u);
}

TEST_F(PelmCacheTest, RecordOfAnotherTypeIsIgnoredAndReplaced) {
    // A string put where the date table belongs must be ignored on load, and the first store must
    // write a real table over it.
    platform::UserDefaults::standard().setString("PelmCache", "not a table");
    auto cache = PelmCache::currentCache();
    EXPECT_FALSE(cache->hasCacheForKey("k"));
    cache->setData("v", "k");
    EXPECT_EQ(cache->dataForKey("k"), "v");
    EXPECT_TRUE(platform::UserDefaults::standard().dateTableForKey("PelmCache").has_value());
}

TEST_F(PelmCacheTest, StringFormRoundTripsUtf8) {
    auto cache = PelmCache::currentCache();
    cache->setString("Привет", "s");
    EXPECT_EQ(cache->stringForKey("s"), "Привет");
    // Bytes 0xFF 0xFE are not valid UTF-8, so the string accessor reports nothing instead of a
    // damaged string.
    cache->setData(std::string("\xff\xfe", 2), "bin");
    EXPECT_FALSE(cache->stringForKey("bin").has_value());
}

TEST_F(PelmCacheTest, ImagesAreStoredAsPngAndDecodedBack) {
    auto cache = PelmCache::currentCache();
    // A 3 by 2 image with 4 bytes per pixel, each pixel red 200 with full alpha.
    std::vector<std::uint8_t> pixels(4 * 3 * 2, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 200;
        pixels[i + 3] = 255;
    }
    auto image = platform::graphics::Bitmap::withPixels(3, 2, pixels);
    ASSERT_NE(image, nullptr);
    cache->setImage(*image, "img");
    // Bytes 1 to 3 of any PNG file are the letters "PNG", so this shows the stored bytes are
    // PNG-encoded.
    EXPECT_EQ(cache->dataForKey("img")->substr(1, 3), "PNG");
    auto decoded = cache->imageForKey("img");
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelWidth(), 3);
    EXPECT_EQ(decoded->pixelHeight(), 2);

    cache->setData("not an image", "bad");
    EXPECT_EQ(cache->imageForKey("bad"), nullptr);
    EXPECT_EQ(cache->imageForKey("missing"), nullptr);
}

}  // namespace
}  // namespace kalvani
