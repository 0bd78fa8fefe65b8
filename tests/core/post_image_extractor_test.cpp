/*
 * Tests run PostImageExtractor against a local demo site started by the fixture. They cover four
 * jobs: reading image addresses out of post HTML, turning an address into a stored image row with
 * an MD5-based name and a per-thread path under the caches folder, downloading one image to that
 * path, and hiding images in HTML. Downloads run on a background thread while the test thread
 * serves the main executor, because the extractor delivers its preview notification on the main
 * thread and waits for it. The fixture counts every notification, and separately those delivered
 * off the main thread. Settings, network kind and device kind change per case to show when a
 * download is skipped and how often a notification follows.
 */
#include "core/post_image_extractor.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/image.h"
#include "core/local_model.h"
#include "core/post.h"
#include "core/post_server_entity.h"
#include "core/server.h"
#include "core/settings.h"
#include "core/util/string_utils.h"
#include "core/util/utils.h"
#include "demo_site/demo_site.h"
#include "platform/data/managed_object_context.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/network_status.h"
#include "tests/support/core/app_fixture.h"
#include "tests/support/main_pump.h"

namespace kalvani {
namespace {

namespace fs = std::filesystem;
using platform::FileManager;
using platform::services::NetworkKind;
using platform::services::NetworkStatus;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Name under which the extractor posts its preview notification; the fixture and some tests
// observe it.
constexpr const char* kExtractorPreviewNotification = "NotificationImagePreviewGenerated";
// Site path of an image that the demo site serves from its fixture files.
constexpr const char* kExtractorImage = "/forum/images/2026/12/mac-studio.jpg";

// Reads the fixture bytes the demo site serves for a path, so downloads can be compared byte for
// byte. A missing fixture gives placeholder text that no download matches, so the comparison fails
// instead of dereferencing an empty value.
std::string extractorFixtureBytes(const std::string& sitePath) {
    return FileManager::readFile((demo::DemoSite::defaultDataDir() / "files").string() + sitePath)
        .value_or("<missing fixture>");
}

// Every entry below a folder whose name marks a download's temporary file.
std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that does not exist has no leftovers; the error code stops the iterator from
    // throwing if the folder cannot be read.
    if (!fs::exists(folder, ec)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

class PostImageExtractorTest : public testing::SiteAppFixture {
  protected:
    void SetUp() override {
        SiteAppFixture::SetUp();
        // The observer lives for the whole test and checks that every notification has no object.
        // Counting off-main deliveries on their own lets tests prove the extractor moved to the
        // main thread.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, kExtractorPreviewNotification, [this](const platform::Notification& n) {
                EXPECT_EQ(n.object, nullptr);
                if (!platform::MainExecutor::shared().isMainThread()) offMainPosts_.fetch_add(1);
                posts_.fetch_add(1);
            });
    }
    void TearDown() override {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        SiteAppFixture::TearDown();
    }

    std::string url(const std::string& sitePath) const { return site_.baseUrl() + sitePath; }
    static std::string caches() { return platform::AppContainer::cachesPath(); }

    // Runs `work` on a background thread while the test thread serves the main executor.
    static void inBackground(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            work();
            done = true;
        });
        // pump runs main-executor work until the predicate holds, which is what lets a download
        // that waits on a main-thread notification finish. The thread is joined before the assert,
        // so it never outlives the locals it captured, even when pumping gave up.
        const bool finished = testing::pump([&] { return done.load(); });
        thread.join();
        ASSERT_TRUE(finished);
    }

    // An address where nothing listens: an attempt fails at once, without a file.
    static std::string deadUrl() {
        // Worked out once per run: a server starts only to learn an address and then stops, and
        // the static keeps that address for later calls.
        static const std::string address = [] {
            demo::DemoSite dead;
            dead.start();
            std::string base = dead.baseUrl();
            dead.stop();
            return base + "/x.png";
        }();
        return address;
    }

    std::shared_ptr<Post> insertPost(LocalModel& model, std::int64_t threadId) {
        // The row is inserted but not saved; a test saves the context only when it needs the row
        // to persist.
        auto post = model.managedObjectContext()->insertNewObject<Post>("Post");
        post->setThreadId(threadId);
        return post;
    }

    std::atomic<int> posts_{0};
    std::atomic<int> offMainPosts_{0};
};

// ---- image addresses of an HTML text -----------------------------------------------------

TEST_F(PostImageExtractorTest, ImageAddressesInDocumentOrderFromWellFormedAndBrokenHtml) {
    struct Case {
        const char* html;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"<p>no pictures here</p>", {}},
        {"<img src=\"a.png\"><div><p><span><img src='b.png'></span></p></div><img alt=\"x\">"
         "<img src=\"a.png\">",
         {"a.png", "b.png", "a.png"}},  // nested, no src skipped, duplicates kept
        {"<div><p><img src=\"1.png\"><span><img src=\"2.png\"", {"1.png", "2.png"}},  // unclosed
        {"</b></div><IMG SRC=\"upper.png\"><img src=\"\">", {"upper.png", ""}},       // case, empty
        {"<a href=x><img src=\"p.php?a=1&amp;b=2\" /></a>", {"p.php?a=1&b=2"}},       // references
        {"<script>var s='<img src=\"no.png\">';</script><img src=\"yes.png\">", {"yes.png"}},
        {"<html><head><title>t</title></head><body><table><tr><td><img src=\"t.gif\">"
         "</td></tr></table></body></html>",
         {"t.gif"}},
    };
    // One extractor parses every case, so results must not depend on earlier calls.
    PostImageExtractor extractor;
    for (const Case& c : cases) {
        const auto addresses = extractor.extractImagesFromHtml(c.html);
        ASSERT_TRUE(addresses.has_value()) << c.html;
        EXPECT_EQ(*addresses, c.expected) << c.html;
    }
    // Empty input and input made only of NUL bytes give no list at all, unlike HTML that simply
    // has no images and gives an empty list.
    EXPECT_EQ(extractor.extractImagesFromHtml(""), std::nullopt);
    EXPECT_EQ(extractor.extractImagesFromHtml(std::string(3, '\0')), std::nullopt);
}

TEST_F(PostImageExtractorTest, ImageAddressesOfAFixtureArticle) {
    // The head post of thread 318528 comes from the demo site's data; its three absolute image
    // addresses must come back in document order.
    auto head = Server().loadHeadPost(318528);
    ASSERT_TRUE(head && head->text());
    const auto addresses = PostImageExtractor().extractImagesFromHtml(*head->text());
    ASSERT_TRUE(addresses.has_value());
    EXPECT_THAT(*addresses, ElementsAre(url("/forum/images/2026/12/ios-27-beta.png"),
                                        url("/forum/images/2026/12/ios-27-beta-2.png"),
                                        url("/forum/images/2026/12/screen.v2.JPG")));
}

// ---- names, rows and paths ---------------------------------------------------------------

TEST_F(PostImageExtractorTest, ImageNamesAreTheDigestAndTheLastExtension) {
    struct Case {
        std::string url;
        std::string suffix;  // after the digest
    };
    const Case cases[] = {
        {"http://h/pic.png", ".png"},
        {"http://h/a.b.JPG", ".JPG"},  // last dot, case kept
        {"http://h/dir.v2/file", ""},  // the dot is not in the last component
        {"http://h/noext", ""},        // no extension: the digest alone
        {"http://h/a.png/", ".png"},   // a trailing slash is no component
        {"http://h/pic.jpeg?w=100", ".jpeg?w=100"},
        {"http://h/a.png\n", ".png"},  // the line break is trimmed away
    };
    for (const Case& c : cases) {
        const std::string name = PostImageExtractor::imageNameForUrl(c.url);
        EXPECT_EQ(name, platform::md5Hex(c.url) + c.suffix) << c.url;
        EXPECT_EQ(name.find('/'), std::string::npos) << c.url;
    }
}

TEST_F(PostImageExtractorTest, SaveImageFindsOrInsertsOneRowPerNameWithoutSaving) {
    LocalModel model;
    auto post = insertPost(model, 93456);
    PostImageExtractor extractor;

    const std::string address = "http://h/images/a.b.JPG";
    // The path is relative to the caches folder: images/<thread id>/<name>, here
    // images/93456/<md5>.JPG.
    auto first = extractor.saveImage(address, post);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->url(), address);
    EXPECT_EQ(first->name(), platform::md5Hex(address) + ".JPG");
    EXPECT_EQ(first->path(), "images/93456/" + platform::md5Hex(address) + ".JPG");
    EXPECT_EQ(first->post(), post);
    // isInserted means the row is new in the context and not yet saved, so saveImage never saves
    // by itself.
    EXPECT_TRUE(first->isInserted());  // nothing saved

    // The same address for the same post returns the existing row instead of a second one.
    auto again = extractor.saveImage(address, post);
    EXPECT_EQ(again, first);
    auto other = extractor.saveImage("http://h/images/b.png", post);
    EXPECT_NE(other, first);
    EXPECT_EQ(post->images().size(), 2u);

    // The favourite copy of the thread gets its own row with the same name and path.
    auto favourite = insertPost(model, 93456);
    favourite->setFavorite(true);
    auto copy = extractor.saveImage(address, favourite);
    EXPECT_NE(copy, first);
    EXPECT_EQ(copy->path(), first->path());
    EXPECT_EQ(post->images().size(), 2u);
    EXPECT_EQ(favourite->images().size(), 1u);

    // A row found after a save is the stored one.
    model.saveContext();
    LocalModel other_model;
    auto stored = other_model.postByThreadId(93456);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->images().size(), 2u);
    auto found = extractor.saveImage(address, stored);
    EXPECT_FALSE(found->isInserted());
    EXPECT_EQ(found->url(), address);
}

TEST_F(PostImageExtractorTest, FixtureTextPointsAtBareNamesAndKeepsOneRowPerAddress) {
    auto head = Server().loadHeadPost(318528);
    ASSERT_TRUE(head && head->text());
    LocalModel model;
    auto post = insertPost(model, 318528);
    // Adding one of the article's addresses again gives four addresses but only three distinct
    // images.
    std::string text = *head->text() + "<img src=\"" + url("/forum/images/2026/12/screen.v2.JPG") +
                       "\">";  // the same picture once more
    PostImageExtractor extractor;
    const auto addresses = extractor.extractImagesFromHtml(text);
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 4u);
    for (const auto& address : *addresses) {
        auto image = extractor.saveImage(address, post);
        // Each absolute address in the text is replaced by its bare file name, so the text points
        // at the downloaded copy.
        utils::replaceOccurrencesOfString(text, *image->url(), *image->name());
    }
    EXPECT_EQ(post->images().size(), 3u);
    EXPECT_EQ(text.find(site_.baseUrl() + "/forum/images/"), std::string::npos);
    for (const auto& image : post->images()) {
        EXPECT_NE(text.find("src=\"" + *image->name() + "\""), std::string::npos);
        EXPECT_EQ(image->path(), "images/318528/" + *image->name());
    }
    // The upper-case extension survives the rewrite, so the text still names the .JPG file.
    EXPECT_NE(text.find(".JPG"), std::string::npos);
}

TEST_F(PostImageExtractorTest, FolderNames) {
    // Folder names use the thread id in plain decimal, including 0, negative ids and the largest
    // int64.
    EXPECT_EQ(PostImageExtractor::imagesPath(), "images");
    EXPECT_EQ(PostImageExtractor::cachesPath(), caches());
    EXPECT_EQ(PostImageExtractor::imageDirectoryForThreadId(93456), "images/93456");
    EXPECT_EQ(PostImageExtractor::imageDirectoryForThreadId(0), "images/0");
    EXPECT_EQ(PostImageExtractor::imageDirectoryForThreadId(INT64_MAX),
              "images/9223372036854775807");
    EXPECT_EQ(PostImageExtractor::imageDirectoryForThreadId(-5), "images/-5");
}

TEST_F(PostImageExtractorTest, AbsolutePathsStayInsideTheCachesFolder) {
    struct Case {
        std::string stored;
        std::optional<std::string> expected;  // below the caches folder; nothing: missing
    };
    const Case cases[] = {
        {"images/7/a.png", "/images/7/a.png"},
        {"/var/mobile/Applications/OLD/Library/Caches/images/7/a.png", "/images/7/a.png"},
        {"/x/Library/Caches/old/Library/Caches/images/1/b.png", "/images/1/b.png"},  // the last
        {"images//7/./a.png", "/images/7/a.png"},
        {"/etc/passwd", "/etc/passwd"},  // absolute elsewhere: still below the caches folder
        {"images/7/a..png", "/images/7/a..png"},
        {"", ""},
        {"images/../../etc/passwd", std::nullopt},
        {"../Preferences/x.plist", std::nullopt},
        {"/old/Library/Caches/../../x", std::nullopt},
        {"images/7/..", std::nullopt},
        {std::string("images/7/a\0b.png", 16), std::nullopt},
    };
    // A stored path is cut to the part after its last "Library/Caches/" if it has one, then tidied
    // and placed below the current caches folder. For example,
    // "/x/Library/Caches/old/Library/Caches/images/1/b.png" becomes <caches>/images/1/b.png. Every
    // path with a ".." component or a NUL byte gives nothing, while "a..png" is just a name.
    for (const Case& c : cases) {
        const auto absolute = PostImageExtractor::absolutePath(c.stored);
        if (c.expected)
            EXPECT_EQ(absolute, caches() + *c.expected) << c.stored;
        else
            EXPECT_EQ(absolute, std::nullopt) << c.stored;
    }
}

// ---- downloads ---------------------------------------------------------------------------

TEST_F(PostImageExtractorTest, DownloadStoresTheFileAndAnnouncesItOnTheMainThreadWhileWaiting) {
    PostImageExtractor extractor;
    const std::string stored =
        "images/318501/" + PostImageExtractor::imageNameForUrl(url(kExtractorImage));
    const std::string absolute = caches() + "/" + stored;

    // A second observer records whether the file already exists when the notification arrives.
    bool fileSeenByObserver = false;
    platform::NotificationCenter::defaultCenter().addObserver(
        &fileSeenByObserver, kExtractorPreviewNotification, [&](const platform::Notification&) {
            fileSeenByObserver = FileManager::fileExists(absolute);
        });
    int postsWhenReturned = -1;
    // The download runs in the background because its notification goes to the main thread, which
    // only the pumping test thread serves.
    inBackground([&] {
        extractor.loadImageFromUrl(url(kExtractorImage), stored);
        postsWhenReturned = posts_.load();  // the downloader waited for the observers
    });
    platform::NotificationCenter::defaultCenter().removeObserver(&fileSeenByObserver);

    EXPECT_EQ(FileManager::readFile(absolute), extractorFixtureBytes(kExtractorImage));
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 1);
    EXPECT_EQ(postsWhenReturned, 1);
    EXPECT_EQ(offMainPosts_.load(), 0);
    EXPECT_TRUE(fileSeenByObserver);

    // An existing file is never fetched again, and nothing is counted.
    inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), absolute); });
    // The absolute form of the same path reaches the same file, so the site still saw only one
    // request.
    EXPECT_EQ(site_.requestCount(kExtractorImage), 1u);
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 1);
    EXPECT_EQ(posts_.load(), 1);

    // An empty file (what an unsynced write can leave after a power cut) is fetched again.
    ASSERT_TRUE(FileManager::writeFileAtomically(absolute, ""));
    inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), stored); });
    // The zero-length file counted as absent, so a second request was made and the real bytes were
    // written back.
    EXPECT_EQ(site_.requestCount(kExtractorImage), 2u);
    EXPECT_EQ(FileManager::readFile(absolute), extractorFixtureBytes(kExtractorImage));
}

TEST_F(PostImageExtractorTest, PathFromAnEarlierContainerResolvesToTheCurrentCaches) {
    PostImageExtractor extractor;
    inBackground([&] {
        // A path from an earlier app container ending in Library/Caches/... is stored below the
        // current caches folder, the same mapping absolutePath applies.
        extractor.loadImageFromUrl(url(kExtractorImage),
                                   "/old/device/Library/Caches/images/7/a.jpg");
    });
    EXPECT_EQ(FileManager::readFile(caches() + "/images/7/a.jpg"),
              extractorFixtureBytes(kExtractorImage));
}

TEST_F(PostImageExtractorTest, NothingIsFetchedOrCountedWhenImagesMayNotLoadOrThePathEscapes) {
    struct Case {
        const char* what;
        bool loadImages;
        bool onlyWifi;
        NetworkKind network;
        std::string path;
    };
    // Each case must stop before any request or folder is made. Three are stopped by settings and
    // network; the last is stopped only by its ".." path, even though Wi-Fi allows loading.
    const Case cases[] = {
        {"setting off", false, false, NetworkKind::Wifi, "images/1/a.jpg"},
        {"cellular, Wi-Fi only", true, true, NetworkKind::Cellular, "images/1/a.jpg"},
        {"offline, Wi-Fi only", true, true, NetworkKind::Offline, "images/1/a.jpg"},
        {"escaping path", true, true, NetworkKind::Wifi, "images/../../escaped.jpg"},
    };
    for (const Case& c : cases) {
        // A fresh extractor per case resets its counter. The site's request count and the
        // fixture's post counter are not reset, so every case checks they are still zero.
        PostImageExtractor extractor;
        extractor.settings()->setLoadImages(c.loadImages);
        extractor.settings()->setLoadImagesOnlyInWifi(c.onlyWifi);
        NetworkStatus::set(c.network);
        inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), c.path); });
        EXPECT_EQ(site_.requestCount(kExtractorImage), 0u) << c.what;
        EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 0) << c.what;
        EXPECT_EQ(posts_.load(), 0) << c.what;
        EXPECT_FALSE(FileManager::fileExists(caches() + "/images")) << c.what;
        // These are where the escaping path would land if it were joined to the caches folder and
        // resolved one or two levels up.
        EXPECT_FALSE(FileManager::fileExists(container_.path() + "/Library/escaped.jpg")) << c.what;
        EXPECT_FALSE(FileManager::fileExists(container_.path() + "/escaped.jpg")) << c.what;
    }
    // Cellular is fine when the Wi-Fi-only setting is off.
    PostImageExtractor extractor;
    extractor.settings()->setLoadImages(true);
    extractor.settings()->setLoadImagesOnlyInWifi(false);
    NetworkStatus::set(NetworkKind::Cellular);
    inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), "images/1/a.jpg"); });
    EXPECT_TRUE(FileManager::fileExists(caches() + "/images/1/a.jpg"));
}

TEST_F(PostImageExtractorTest, FailedDownloadLeavesNothingAndIsFetchedAgainButAnErrorPageStays) {
    PostImageExtractor extractor;
    // Only the first request for the image drops its connection; later requests are served
    // normally.
    site_.setFault(kExtractorImage, demo::Fault(demo::FaultKind::DropConnection).onlyTimes(1));
    const std::string stored = "images/5/dropped.jpg";

    inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), stored); });
    EXPECT_FALSE(FileManager::fileExists(caches() + "/" + stored));
    // The failed attempt must leave no partial-download file behind.
    EXPECT_THAT(leftovers(caches()), IsEmpty());
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 1);  // a failure counts
    EXPECT_EQ(posts_.load(), 1);                                    // and is announced

    // Nothing was stored, so the second attempt requests again and gets the real bytes.
    inBackground([&] { extractor.loadImageFromUrl(url(kExtractorImage), stored); });
    EXPECT_EQ(site_.requestCount(kExtractorImage), 2u);
    EXPECT_EQ(FileManager::readFile(caches() + "/" + stored),
              extractorFixtureBytes(kExtractorImage));

    // A 404 page is stored as the file and never replaced.
    const std::string missing = "/forum/images/2026/12/no-such-picture.png";
    // The demo site answers with a non-empty 404 page, which the extractor stores like any body.
    // The file then exists, so the next call makes no request.
    inBackground([&] { extractor.loadImageFromUrl(url(missing), "images/5/missing.png"); });
    const auto page = FileManager::readFile(caches() + "/images/5/missing.png");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->empty());
    inBackground([&] { extractor.loadImageFromUrl(url(missing), "images/5/missing.png"); });
    EXPECT_EQ(site_.requestCount(missing), 1u);
    // Three attempts counted: the dropped one, the retry and the first 404. The second 404 call
    // found the file and counted nothing.
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 3);
}

TEST_F(PostImageExtractorTest,
       PreviewNotificationFollowsEveryDownloadOnAPhoneAndEvery40thOnATablet) {
    struct Case {
        const char* device;
        platform::DeviceFacts facts;
        int attempts;
        std::vector<int> expectedAfter;  // posts after attempts 1, 2, ... (as far as listed)
        int expectedTotal;
    };
    std::vector<int> tabletExpected(41, 0);
    tabletExpected[39] = tabletExpected[40] = 1;  // the 40th posts, the 39th and 41st do not
    // On a phone every attempt posts. On a tablet the counter reaches 40 at attempt 40 and 80 at
    // attempt 80, so 81 attempts post twice.
    const Case cases[] = {
        {"phone", platform::DeviceFacts{}, 4, {1, 2, 3, 4}, 4},
        {"tablet", platform::DeviceFacts::tablet(), 81, tabletExpected, 2},
    };
    for (const Case& c : cases) {
        // The device kind is set before each case, and the post counter is zeroed by hand because
        // the fixture keeps it across cases.
        restartAs(c.facts);
        posts_ = 0;
        PostImageExtractor extractor;
        std::vector<int> after;
        // Attempts that store a 404 page and attempts that fail, mixed.
        inBackground([&] {
            for (int i = 0; i < c.attempts; ++i) {
                const std::string target = std::string("images/9/") + c.device + std::to_string(i);
                // Attempts with i = 0, 20, 40, ... store the site's 404 page and the rest fail at
                // the dead address, so both outcomes are counted.
                extractor.loadImageFromUrl(i % 20 ? deadUrl() : url("/forum/images/none.png"),
                                           target);
                after.push_back(posts_.load());
            }
        });
        ASSERT_EQ(after.size(), static_cast<size_t>(c.attempts));
        for (size_t i = 0; i < c.expectedAfter.size(); ++i)
            EXPECT_EQ(after[i], c.expectedAfter[i]) << c.device << " after attempt " << i + 1;
        EXPECT_EQ(posts_.load(), c.expectedTotal) << c.device;
        // The counter tracks every attempt, even when only some of them post.
        EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), c.attempts) << c.device;
        EXPECT_EQ(offMainPosts_.load(), 0);
    }
}

TEST_F(PostImageExtractorTest, CounterLosesNoAttemptWhenThreadsDownloadThroughOneExtractor) {
    restartAs(platform::DeviceFacts::tablet());
    PostImageExtractor extractor;
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                extractor.loadImageFromUrl(
                    deadUrl(), "images/3/" + std::to_string(t) + "-" + std::to_string(i));
            done.fetch_add(1);
        });
    // Four threads make 4 × 40 = 160 failing attempts through one extractor. The count of 160 / 40
    // = 4 notifications shows each multiple of 40 was reached exactly once.
    const bool finished = testing::pump([&] { return done.load() == kThreads; });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), kThreads * kEach);
    EXPECT_EQ(posts_.load(), kThreads * kEach / 40);  // each multiple of 40 seen exactly once
}

TEST_F(PostImageExtractorTest, CounterAndSettingsAccessors) {
    PostImageExtractor extractor;
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 0);
    ASSERT_TRUE(extractor.settings());
    // From 38, on a tablet, the next attempt makes 39 and posts nothing, and the one after makes
    // 40 and posts.
    extractor.setPreviewGeneratedNotificationCounter(38);
    restartAs(platform::DeviceFacts::tablet());
    inBackground([&] { extractor.loadImageFromUrl(url("/none.png"), "images/1/x"); });
    EXPECT_EQ(posts_.load(), 0);
    inBackground([&] { extractor.loadImageFromUrl(url("/none.png"), "images/1/y"); });
    EXPECT_EQ(posts_.load(), 1);
    EXPECT_EQ(extractor.previewGeneratedNotificationCounter(), 40);

    auto settings = std::make_shared<Settings>();
    // setSettings replaces the shared settings object, and the getter returns that same pointer.
    extractor.setSettings(settings);
    EXPECT_EQ(extractor.settings(), settings);
}

TEST_F(PostImageExtractorTest, PreviewNotificationIsPostedOnTheCallingThread) {
    // Unlike a download, a direct call does not change threads: the call from a plain thread is
    // delivered there and counted in offMainPosts_.
    PostImageExtractor().previewGeneratedNotification();
    EXPECT_EQ(posts_.load(), 1);
    std::thread([] { PostImageExtractor().previewGeneratedNotification(); }).join();
    EXPECT_EQ(posts_.load(), 2);
    EXPECT_EQ(offMainPosts_.load(), 1);
}

// ---- the folder summary and deleting -----------------------------------------------------

TEST_F(PostImageExtractorTest, FolderSummaryCountsThreadFoldersAndTheWholeSize) {
    // With no images folder the summary shows zero articles and zero bytes, and the size of a
    // missing folder is 0.
    EXPECT_EQ(PostImageExtractor::imagesFolderInfo(), "0 статей, 0 б");
    EXPECT_EQ(PostImageExtractor::folderSize(caches() + "/images"), 0u);

    const std::string thread = caches() + "/images/318537";
    ASSERT_TRUE(FileManager::createDirectories(thread));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(FileManager::writeFileAtomically(thread + "/" + std::to_string(i) + ".png",
                                                     std::string(1000, 'x')));
    ASSERT_TRUE(FileManager::writeFileAtomically(thread + "/8841.js", std::string(500, 'j')));
    const std::uint64_t size = PostImageExtractor::folderSize(caches() + "/images");
    EXPECT_GE(size, 5500u);  // the files, plus the folders' own sizes
    // One thread folder counts as one article whatever it holds; the size part is folderSize
    // formatted by StringUtils::sizeToString.
    EXPECT_EQ(PostImageExtractor::imagesFolderInfo(),
              "1 статья, " + StringUtils::sizeToString(static_cast<std::int64_t>(size)));

    // A file grows the size by exactly its bytes, at any depth.
    ASSERT_TRUE(FileManager::writeFileAtomically(thread + "/big.jpg", std::string(3000, 'y')));
    EXPECT_EQ(PostImageExtractor::folderSize(caches() + "/images"), size + 3000);

    // Each subfolder of the images folder counts as one article, and the noun in the summary
    // changes form with the count (1, 3, 5).
    for (const char* id : {"1", "2", "3", "4"})
        ASSERT_TRUE(FileManager::createDirectories(caches() + "/images/" + id));
    EXPECT_THAT(PostImageExtractor::imagesFolderInfo(), ::testing::StartsWith("5 статей, "));
    ASSERT_TRUE(FileManager::removeItem(caches() + "/images/4"));
    ASSERT_TRUE(FileManager::removeItem(caches() + "/images/3"));
    EXPECT_THAT(PostImageExtractor::imagesFolderInfo(), ::testing::StartsWith("3 статьи, "));
    // A stray file directly in the images folder is no article.
    ASSERT_TRUE(FileManager::writeFileAtomically(caches() + "/images/stray", "s"));
    EXPECT_THAT(PostImageExtractor::imagesFolderInfo(), ::testing::StartsWith("3 статьи, "));
}

TEST_F(PostImageExtractorTest, DeleteRemovesOnlyTheImagesFolderAndKeepsTheRows) {
    LocalModel model;
    auto post = insertPost(model, 7);
    // The row is saved before any file exists, so a later model can show that deleting files
    // leaves rows untouched.
    auto image = PostImageExtractor().saveImage("http://h/a.png", post);
    model.saveContext();

    ASSERT_TRUE(FileManager::createDirectories(caches() + "/images/7"));
    ASSERT_TRUE(FileManager::writeFileAtomically(caches() + "/" + *image->path(), "png"));
    ASSERT_TRUE(FileManager::writeFileAtomically(caches() + "/other.db", "keep"));

    // Only the images folder is removed; a sibling file in the caches folder and the saved rows
    // remain.
    PostImageExtractor::deleteImagesFolder();
    EXPECT_FALSE(FileManager::fileExists(caches() + "/images"));
    EXPECT_EQ(FileManager::readFile(caches() + "/other.db"), "keep");
    EXPECT_EQ(PostImageExtractor::imagesFolderInfo(), "0 статей, 0 б");
    PostImageExtractor::deleteImagesFolder();  // nothing there: no error

    LocalModel reread;
    auto stored = reread.postByThreadId(7);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->images().size(), 1u);
    EXPECT_EQ(stored->images()[0]->path(), image->path());
}

// ---- hiding images -----------------------------------------------------------------------

TEST_F(PostImageExtractorTest, HtmlWithoutImagesHidesLowerCaseImgTagsAndDropsLinkBreaks) {
    struct Case {
        const char* html;
        const char* expected;
    };
    const Case cases[] = {
        {"<img src=\"a.png\">", "<img style=\"display:none\" src=\"a.png\">"},
        {"<a href=\"x\"><img src=\"x\" /></a><br/><br/>Text",
         "<a href=\"x\"><img style=\"display:none\" src=\"x\" /></a>Text"},
        {"<img src=a><img src=b>",
         "<img style=\"display:none\" src=a><img style=\"display:none\" src=b>"},
        {"<IMG src=\"a.png\">", "<IMG src=\"a.png\">"},    // upper case untouched
        {"<img\nsrc=\"a.png\">", "<img\nsrc=\"a.png\">"},  // line break instead of blank
        {"<a><img src=x/></a><br /><br />",
         "<a><img style=\"display:none\" src=x/></a><br /><br />"},
        {"<a><img src=x /></a><br/><br/><br/>", "<a><img style=\"display:none\" src=x /></a><br/>"},
        {"", ""},
    };
    // Only lower-case "<img" followed by a space gets style="display:none" inserted before its
    // attributes. Right after a closing </a>, exactly two "<br/>" without an inner space are
    // removed, so a third one stays.
    PostImageExtractor extractor;
    for (const Case& c : cases)
        EXPECT_EQ(extractor.htmlWithoutImages(c.html), c.expected) << c.html;
}

}  // namespace
}  // namespace kalvani
