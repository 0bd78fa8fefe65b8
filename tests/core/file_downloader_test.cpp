/*
 * Tests FileDownloader against a local demo site that is started before each test and stopped
 * after it, with downloads written under a temporary container folder. Each test builds a
 * FileDownloader, calls downloadFile with the site's base URL plus a site path, and checks the
 * returned optional error, path(), error() and finished(). It also compares the bytes on disk with
 * the fixture file served by the site. Faults set per path make the site return a server error,
 * drop the connection, truncate the body or delay its answer, and requestCount shows whether any
 * request was made.
 */
#include "core/file_downloader.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "platform/foundation/file_manager.h"
#include "tests/support/temp_container.h"

namespace kalvani {
namespace {

namespace fs = std::filesystem;
using platform::FileManager;
using ::testing::IsEmpty;

// One site path serves both as the requested address and as the location of the expected fixture
// bytes.
constexpr const char* kImage = "/forum/images/2026/12/ipad-mini.jpg";

std::string fixtureBytes(const std::string& sitePath) {
    // An unreadable fixture becomes a placeholder text, so a comparison with it fails instead of
    // matching a failed read.
    return FileManager::readFile((demo::DemoSite::defaultDataDir() / "files").string() + sitePath)
        .value_or("<missing fixture>");
}

// The names of a folder's entries (a download's temporary files included).
std::vector<std::string> entries(const std::string& folder) {
    // A folder that does not exist lists as empty, so IsEmpty also passes when the folder was
    // never created.
    return FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>{});
}

class FileDownloaderTest : public ::testing::Test {
  protected:
    void SetUp() override { site_.start(); }
    void TearDown() override { site_.stop(); }

    std::string url(const std::string& sitePath) const { return site_.baseUrl() + sitePath; }
    // Not created here; each test relies on the downloader or on createDirectories to make it.
    std::string folder() const { return container_.path() + "/downloads"; }

    testing::TempContainer container_;
    demo::DemoSite site_;
};

TEST_F(FileDownloaderTest, DownloadsIntoANewFolderAndRecordsTheOutcome) {
    FileDownloader downloader;
    EXPECT_FALSE(downloader.finished());
    // Three missing parent levels, all of which downloadFile must create.
    const std::string target = folder() + "/a/b/c/image.jpg";
    EXPECT_EQ(downloader.downloadFile(url(kImage), target), std::nullopt);
    EXPECT_EQ(downloader.path(), target);
    EXPECT_EQ(downloader.error(), std::nullopt);
    EXPECT_TRUE(downloader.finished());
    EXPECT_EQ(FileManager::readFile(target), fixtureBytes(kImage));
    // Exactly one entry means no temporary file was left beside the result.
    EXPECT_THAT(entries(folder() + "/a/b/c"), ::testing::ElementsAre("image.jpg"));
}

TEST_F(FileDownloaderTest, AnErrorStatusBodyBecomesTheFile) {
    struct Case {
        const char* what;
        std::string sitePath;
        std::optional<demo::Fault> fault;
    };
    // The 404 comes from a missing path, and the 500 from a fault on a real one; neither counts as
    // a failed download.
    const Case cases[] = {
        {"404 page", "/forum/images/no-such.png", std::nullopt},
        {"500 page", kImage, demo::Fault(demo::FaultKind::ServerError)},
    };
    for (const Case& c : cases) {
        // Clears the previous case's fault so it cannot affect this case.
        site_.clearFaults();
        if (c.fault) site_.setFault(c.sitePath, *c.fault);
        FileDownloader downloader;
        const std::string target = folder() + "/" + c.what;
        EXPECT_EQ(downloader.downloadFile(url(c.sitePath), target), std::nullopt) << c.what;
        const auto body = FileManager::readFile(target);
        ASSERT_TRUE(body) << c.what;
        EXPECT_FALSE(body->empty()) << c.what;
        EXPECT_NE(*body, fixtureBytes(kImage)) << c.what;
    }
}

TEST_F(FileDownloaderTest, FailuresLeaveNothingBehindAndKeepAnEarlierFile) {
    // Started only to obtain a base URL, then stopped so the URL points at a site that is no
    // longer running.
    demo::DemoSite dead;
    dead.start();
    const std::string deadUrl = dead.baseUrl() + kImage;
    dead.stop();
    struct Case {
        const char* what;
        std::string address;
        std::optional<demo::Fault> fault;
    };
    const Case cases[] = {
        {"dropped connection", url(kImage), demo::Fault(demo::FaultKind::DropConnection)},
        {"truncated body", url(kImage), demo::Fault(demo::FaultKind::TruncatedBody)},
        {"nothing listening", deadUrl, std::nullopt},
        {"not http", "file:///etc/hostname", std::nullopt},
        {"empty address", "", std::nullopt},
        {"garbage address", "::not an address::", std::nullopt},
    };
    for (const Case& c : cases) {
        site_.clearFaults();
        // Only the first two cases address kImage on site_, so the fault matters only to them.
        if (c.fault) site_.setFault(kImage, *c.fault);
        const std::string where = folder() + "/" + c.what;
        ASSERT_TRUE(FileManager::createDirectories(where));

        FileDownloader fresh;
        const auto error = fresh.downloadFile(c.address, where + "/new.jpg");
        ASSERT_TRUE(error) << c.what;
        // Bad addresses, a non-http scheme and a refused connection all report the same code as a
        // broken transfer.
        EXPECT_EQ(error->code, FileDownloadErrorCode::TransferFailed) << c.what;
        EXPECT_TRUE(fresh.error()) << c.what;
        EXPECT_TRUE(fresh.finished()) << c.what;
        // Neither a partial new.jpg nor any temporary file may remain after the failure.
        EXPECT_THAT(entries(where), IsEmpty()) << c.what;

        // A file already at the target is not lost to a failed download.
        ASSERT_TRUE(FileManager::writeFileAtomically(where + "/old.jpg", "earlier copy"));
        FileDownloader again;
        // A truthy result is an error here; the earlier file must keep its content and stay the
        // only entry.
        EXPECT_TRUE(again.downloadFile(c.address, where + "/old.jpg")) << c.what;
        EXPECT_EQ(FileManager::readFile(where + "/old.jpg"), "earlier copy") << c.what;
        EXPECT_THAT(entries(where), ::testing::ElementsAre("old.jpg")) << c.what;
    }
}

TEST_F(FileDownloaderTest, AFolderThatCannotBeMadeIsReportedBeforeAnyRequest) {
    ASSERT_TRUE(FileManager::createDirectories(folder()));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder() + "/plain-file", "x"));
    FileDownloader downloader;
    // plain-file is a file, so the folder plain-file/sub cannot be made.
    const auto error = downloader.downloadFile(url(kImage), folder() + "/plain-file/sub/a.jpg");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, FileDownloadErrorCode::CreateFolderFailed);
    // Zero requests shows that the folder is checked before anything is fetched.
    EXPECT_EQ(site_.requestCount(kImage), 0u);
    EXPECT_TRUE(downloader.finished());
    EXPECT_EQ(FileManager::readFile(folder() + "/plain-file"), "x");

    // A name with no folder part yields an error.
    EXPECT_TRUE(downloader.createFolder("relative-name-without-folder"));
}

TEST_F(FileDownloaderTest, CreateFolderMakesOnlyTheParentAndOnlyWhenNothingIsThere) {
    FileDownloader downloader;
    // Only x/y is made; file.png itself is not created.
    EXPECT_EQ(downloader.createFolder(folder() + "/x/y/file.png"), std::nullopt);
    EXPECT_TRUE(FileManager::isDirectory(folder() + "/x/y"));
    EXPECT_FALSE(FileManager::fileExists(folder() + "/x/y/file.png"));
    EXPECT_EQ(downloader.createFolder(folder() + "/x/y/file.png"), std::nullopt);  // exists: fine

    // Something at the path itself: its folder is not looked at.
    ASSERT_TRUE(FileManager::createDirectories(folder() + "/x/y/dir"));
    // When the path itself is a directory, or the root, no error is returned.
    EXPECT_EQ(downloader.createFolder(folder() + "/x/y/dir"), std::nullopt);
    EXPECT_EQ(downloader.createFolder("/"), std::nullopt);
}

TEST_F(FileDownloaderTest, TwoDownloadsOfOneFileNeverMixTheirBytes) {
    // Both answers are delayed so that the transfers overlap.
    site_.setFault(kImage, demo::Fault().withDelay(std::chrono::milliseconds(100)));
    const std::string target = folder() + "/shared/one.jpg";
    std::optional<FileDownloadError> errors[2];
    // Each thread uses its own downloader and writes its own slot of errors.
    std::thread first([&] { errors[0] = FileDownloader().downloadFile(url(kImage), target); });
    std::thread second([&] { errors[1] = FileDownloader().downloadFile(url(kImage), target); });
    first.join();
    second.join();
    EXPECT_EQ(errors[0], std::nullopt);
    EXPECT_EQ(errors[1], std::nullopt);
    // Two requests show that both transfers really ran.
    EXPECT_EQ(site_.requestCount(kImage), 2u);
    // The target holds exactly the fixture bytes and is the only entry in its folder.
    EXPECT_EQ(FileManager::readFile(target), fixtureBytes(kImage));
    EXPECT_THAT(entries(folder() + "/shared"), ::testing::ElementsAre("one.jpg"));
}

}  // namespace
}  // namespace kalvani
