/*
 * Checks CustomURLCache, which answers requests for the configured application host from memory
 * and from one folder. An address on that host whose tail is digits followed by "#", or just "#",
 * gets the current page HTML as UTF-8 text/html that may be stored. Any other address on the host
 * is read as a file name in the page's folder and gets that file as data, with a MIME type taken
 * from its extension, and the answer may not be stored. A name that is missing, leads out of the
 * folder, or goes through a symbolic link gets an empty answer. Other hosts and schemes, or an
 * empty appBaseUrl setting, get no answer at all. The fixture sets appBaseUrl, creates a caches
 * folder for one thread and hands over page and folder in a single setPage call; the last test
 * swaps pages from one thread while another reads.
 */
#include "core/custom_url_cache.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/app_container.h"
#include "platform/foundation/bundle.h"
#include "platform/net/url_loader.h"
#include "tests/support/core/app_fixture.h"

namespace {

namespace fs = std::filesystem;
using kalvani::CustomURLCache;
using platform::net::CachedURLResponse;
using platform::net::URLCacheStoragePolicy;
using platform::net::URLRequest;

// The trailing "/" lets the tests append file names directly, and SetUp configures this same
// string as appBaseUrl.
constexpr const char* kAppBase = "http://app.kalvani.test/";
// Two bytes per Cyrillic letter: the expected length counts bytes.
const std::string kPage = "<html><body>Привет</body></html>";

// Missing parent folders are created first, so cases can place files in "sub", sibling folders or
// folders above; the temporary stream is closed at the end of the statement, so the file is
// complete before any request.
void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class CustomURLCacheTest : public kalvani::testing::AppFixture {
  protected:
    void SetUp() override {
        // This goes into the options before the base SetUp, so the application it sets up has this
        // host configured.
        appOptions().info["appBaseUrl"] = kAppBase;
        AppFixture::SetUp();
        // The folder sits two levels below the caches path, which leaves room for the files placed
        // above and beside it in the later tests.
        folder = fs::path(platform::AppContainer::cachesPath()) / "images" / "318541";
        fs::create_directories(folder);
        cache->setPage(kPage, folder.string());
    }

    // An empty optional means the cache does not answer the address at all, which is different
    // from an answer with empty data.
    std::optional<CachedURLResponse> ask(const std::string& url) {
        return cache->cachedResponseForRequest(URLRequest(url));
    }

    // The member initializer runs before SetUp, so SetUp can call setPage on it.
    std::shared_ptr<CustomURLCache> cache = std::make_shared<CustomURLCache>();
    fs::path folder;
};

TEST_F(CustomURLCacheTest, PageAddressGetsThePageWhateverNumberStandsBeforeTheHash) {
    // Each tail is a std::string, so kAppBase + tail concatenates strings; "4294967295#" is 2^32 -
    // 1, and "#" alone, with no number, must also give the page.
    for (const std::string tail : {"1234#", "0#", "4294967295#", "#"}) {
        SCOPED_TRACE(tail);
        const auto answer = ask(kAppBase + tail);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->data(), kPage);
        EXPECT_EQ(answer->response().url(), kAppBase + tail);
        EXPECT_EQ(answer->response().mimeType(), "text/html");
        EXPECT_EQ(answer->response().textEncodingName(), std::optional<std::string>("utf-8"));
        // The length counts UTF-8 bytes, so each Cyrillic letter adds two, as the note on kPage
        // says.
        EXPECT_EQ(answer->response().expectedContentLength(),
                  static_cast<std::int64_t>(kPage.size()));
        EXPECT_EQ(answer->storagePolicy(), URLCacheStoragePolicy::Allowed);
    }
}

TEST_F(CustomURLCacheTest, WithoutPageHtmlThePageIsEmptyHtml) {
    // Only the HTML is cleared; the answer is still text/html, with no data and a content length
    // of 0.
    cache->setCurrentHtml(std::nullopt);
    const auto answer = ask(std::string(kAppBase) + "77#");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data(), "");
    EXPECT_EQ(answer->response().mimeType(), "text/html");
    EXPECT_EQ(answer->response().expectedContentLength(), 0);
}

TEST_F(CustomURLCacheTest, ApplicationHostFilesComeFromTheFolderWithTheirMimeType) {
    writeFile(folder / "pic.jpg", "JPEGDATA");
    writeFile(folder / "PIC.JPG", "UPPER");
    writeFile(folder / "8841.js", "var poll;");
    // The file name itself contains "?x=1", so it is found only if the query is kept as part of
    // the name.
    writeFile(folder / "a.png?x=1", "QUERY");
    writeFile(folder / "sub" / "inner.gif", "GIF");
    writeFile(folder / "readme", "NOEXT");

    struct Case {
        std::string address;  // after the application host
        std::string data;
        std::string mime;
    };
    const std::vector<Case> cases = {
        {"pic.jpg", "JPEGDATA", "image/jpeg"},
        {"PIC.JPG", "UPPER", "text/plain"},  // extensions compare case-sensitively
        {"8841.js", "var poll;", "application/javascript"},
        {"a.png?x=1", "QUERY", "text/plain"},  // the query is part of the name
        {"sub/inner.gif", "GIF", "image/gif"},
        {"sub//inner.gif", "GIF", "image/gif"},  // appended as a path component
        {"readme", "NOEXT", "text/plain"},
        {std::string(kAppBase) + "pic.jpg", "JPEGDATA", "image/jpeg"},  // every occurrence goes
        {"missing.png", "", "image/png"},
        {"1#2#", "", "text/plain"},  // the first "#" is not at the end: not the page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string url = kAppBase + c.address;
        const auto answer = ask(url);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->data(), c.data);
        EXPECT_EQ(answer->response().url(), url);
        EXPECT_EQ(answer->response().mimeType(), c.mime);
        EXPECT_EQ(answer->response().expectedContentLength(),
                  static_cast<std::int64_t>(c.data.size()));
        // File answers carry no text encoding and no user info, unlike the page answer.
        EXPECT_FALSE(answer->response().textEncodingName().has_value());
        EXPECT_TRUE(answer->userInfo().empty());
        EXPECT_EQ(answer->storagePolicy(), URLCacheStoragePolicy::NotAllowed);
    }
}

TEST_F(CustomURLCacheTest, OtherAddressesGetNoAnswer) {
    writeFile(folder / "pic.jpg", "JPEGDATA");
    // Neither the same host over https nor the host appearing only in a query counts; the address
    // must begin with the configured host.
    for (const std::string url :
         {"http://other.test/pic.jpg", "http://other.test/1#", "https://app.kalvani.test/pic.jpg",
          "http://other.test/?u=http://app.kalvani.test/pic.jpg", "file:///etc/hostname"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ask(url).has_value());
    }
    // Without a configured application host nothing is answered.
    platform::Bundle::main().clearInfoOverrides();
    // An empty appBaseUrl stops both page and file answers.
    platform::Bundle::main().setInfoValue("appBaseUrl", "");
    EXPECT_FALSE(ask(std::string(kAppBase) + "1#").has_value());
    EXPECT_FALSE(ask(std::string(kAppBase) + "pic.jpg").has_value());
}

TEST_F(CustomURLCacheTest, NamesLeadingOutOfTheFolderGetTheMissingFileAnswer) {
    // Secrets one and two levels above the folder, and one inside a sibling folder.
    const fs::path images = folder.parent_path();
    writeFile(images / "secret.txt", "SECRET1");
    writeFile(images.parent_path() / "secret.txt", "SECRET2");
    writeFile(images / "other" / "secret.txt", "SECRET3");
    writeFile(folder / "sub" / "x.txt", "INSIDE");

    // The names cover literal "..", dots and slashes percent-encoded in either case, ".." behind a
    // "?", a bare "..", and absolute paths. Each must get an answer with empty data, not no
    // answer.
    const std::vector<std::string> names = {
        "../secret.txt",
        "../../secret.txt",
        "%2e%2e/secret.txt",
        "%2E%2E/secret.txt",
        ".%2e/secret.txt",
        "a/../../secret.txt",
        "sub/../../other/secret.txt",
        "..%2fsecret.txt",
        "..%2Fsecret.txt",
        "sub%2F..%2F..%2Fsecret.txt",
        "%2e%2e%2f%2e%2e%2fsecret.txt",
        "x.txt?q=/../../secret.txt",
        "..",
        (images / "secret.txt").string(),                    // an absolute name
        "%2F" + (images / "secret.txt").string().substr(1),  // the same, its "/" encoded
        "sub%2Fx.txt",                                       // encoded slash, even inside
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto answer = ask(kAppBase + name);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->data(), "");
        EXPECT_EQ(answer->response().expectedContentLength(), 0);
    }
    // The same folder still serves what is inside it.
    EXPECT_EQ(ask(std::string(kAppBase) + "sub/x.txt")->data(), "INSIDE");
}

// Symbolic links inside the folder: to a file outside, to a folder outside, to a system file,
// a link to a file inside, and a folder reached through a link. None is followed.
TEST_F(CustomURLCacheTest, FilesReachedThroughSymbolicLinksAreNotServed) {
    // The outside folder is two levels above the article's folder, next to the images folder.
    const fs::path outside = folder.parent_path().parent_path() / "outside";
    writeFile(outside / "secret.txt", "SECRET");
    writeFile(folder / "real.png", "REAL");
    fs::create_symlink(outside / "secret.txt", folder / "file-link.txt");
    fs::create_symlink(outside, folder / "folder-link");
    fs::create_symlink("/etc/hostname", folder / "hostname.txt");
    // A link is refused even when it points to a file inside the folder.
    fs::create_symlink(folder / "real.png", folder / "inside-link.png");
    fs::create_directories(folder / "sub");
    fs::create_symlink(outside / "secret.txt", folder / "sub" / "deep-link.txt");
    // The article's folder itself may be reached through a link: names below it still count.
    fs::create_symlink(folder, folder.parent_path() / "alias");

    for (const std::string name : {"file-link.txt", "folder-link/secret.txt", "hostname.txt",
                                   "inside-link.png", "sub/deep-link.txt"}) {
        SCOPED_TRACE(name);
        const auto answer = ask(kAppBase + name);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->data(), "");
        EXPECT_EQ(answer->response().expectedContentLength(), 0);
    }
    EXPECT_EQ(ask(std::string(kAppBase) + "real.png")->data(), "REAL");
    // setBasePath changes only the folder; the page HTML is kept.
    cache->setBasePath((folder.parent_path() / "alias").string());
    EXPECT_EQ(ask(std::string(kAppBase) + "real.png")->data(), "REAL");
    // Through the alias, the link inside the folder is still refused.
    EXPECT_EQ(ask(std::string(kAppBase) + "file-link.txt")->data(), "");
}

TEST_F(CustomURLCacheTest, WithoutFolderNoFileIsServed) {
    // An empty folder must not make names relative to the working directory.
    cache->setBasePath("");
    const auto answer = ask(std::string(kAppBase) + "CMakeLists.txt");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->data(), "");
}

TEST_F(CustomURLCacheTest, SettersReplaceOneFieldAndKeepTheOther) {
    cache->setCurrentHtml(std::string("<p>new</p>"));
    EXPECT_EQ(cache->basePath(), folder.string());
    cache->setBasePath("/elsewhere");
    EXPECT_EQ(cache->currentHtml(), std::optional<std::string>("<p>new</p>"));
    // page() returns the HTML and the folder together as one value.
    const auto page = cache->page();
    EXPECT_EQ(page.html, std::optional<std::string>("<p>new</p>"));
    EXPECT_EQ(page.basePath, "/elsewhere");
}

TEST_F(CustomURLCacheTest, InstalledCacheAnswersTheUrlLoader) {
    // Before installation the shared cache is the base one, so shared() gives nullptr; after
    // setSharedURLCache it gives back the same pointer.
    EXPECT_EQ(CustomURLCache::shared(), nullptr);  // the base cache is installed
    writeFile(folder / "pic.png", "PNG");
    platform::net::URLCache::setSharedURLCache(cache);
    EXPECT_EQ(CustomURLCache::shared(), cache);

    // The loader's result comes from the installed cache: the page for "5#", and the file for
    // "pic.png" with its MIME type.
    const auto page = platform::net::URLLoader::load(URLRequest(std::string(kAppBase) + "5#"));
    ASSERT_TRUE(page.succeeded());
    EXPECT_EQ(page.data, kPage);
    const auto image =
        platform::net::URLLoader::load(URLRequest(std::string(kAppBase) + "pic.png"));
    ASSERT_TRUE(image.succeeded());
    EXPECT_EQ(image.data, "PNG");
    EXPECT_EQ(image.response->mimeType(), "image/png");
}

TEST(CustomURLCacheMimeTest, ExtensionsMapExactlyAndEverythingElseIsPlainText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"pdf", "application/pdf"},
        {"xlsb", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"keynote", "application/x-iwork-keynote-sffkeynote"},
        {"shtml", "text/html"},
        {"rss", "text/xml"},
        {"tiff", "image/tiff"},
        {"ico", "image/vnd.microsoft.icon"},
        {"jpeg", "image/jpeg"},
        {"spx", "audio/vorbis"},
        {"ram", "audio/x-pn-realaudio"},
        {"qt", "video/quicktime"},
        {"sif", "application/x-stuffit"},
        {"dmg", "application/x-apple-diskimage"},
        {"", "text/plain"},
        {"Png", "text/plain"},
        {"png ", "text/plain"},
        {"exe", "text/plain"},
    };
    // Matching is exact, so "Png" and "png " fall back to text/plain just like "" and the unknown
    // "exe".
    for (const auto& [extension, type] : cases) {
        EXPECT_EQ(CustomURLCache::mimeTypeFromExtension(extension), type) << extension;
    }
}

// The article view hands over a page and its folder while the URL loading system reads from its
// own threads: a reader sees one page with that page's folder, and every answer is whole.
TEST_F(CustomURLCacheTest, ConcurrentSwapNeverMixesOnePageWithAnotherFolder) {
    // Each folder's id.txt holds its own letter, and each page begins with that letter followed by
    // 4096 filler characters, so a reader can tell which page and folder it got.
    const fs::path folders[2] = {folder.parent_path() / "A", folder.parent_path() / "B"};
    const std::string pages[2] = {"A" + std::string(4096, 'a'), "B" + std::string(4096, 'b')};
    writeFile(folders[0] / "id.txt", "A");
    writeFile(folders[1] / "id.txt", "B");
    cache->setPage(pages[0], folders[0].string());

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, torn{0};
    // Each round counts a page that equals neither string as torn, and a folder that does not
    // belong to the page it came with as mixed; the page and file requests must also come back
    // whole.
    std::thread reader([&] {
        while (!done.load()) {
            const auto page = cache->page();
            const bool isA = page.html == pages[0];
            if (!isA && page.html != pages[1]) ++torn;
            if (page.basePath != folders[isA ? 0 : 1].string()) ++mixed;

            const auto html = ask(std::string(kAppBase) + "9#");
            if (!html || (html->data() != pages[0] && html->data() != pages[1])) ++torn;
            const auto id = ask(std::string(kAppBase) + "id.txt");
            if (!id || (id->data() != "A" && id->data() != "B")) ++torn;
        }
    });
    // The main thread alternates 3000 swaps while the reader runs, and only then sets done and
    // joins it.
    for (int i = 0; i < 3000; ++i) cache->setPage(pages[i % 2], folders[i % 2].string());
    done = true;
    reader.join();
    // No mixed reads means setPage replaces the HTML and the folder as one, as seen through
    // page().
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
