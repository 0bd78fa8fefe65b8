/*
 * Tests FilesDownloader, which fetches batches (portions) of files, one batch at a time, into a
 * data folder under the documents path. Each file is named by the MD5 digest of its address plus
 * the address's extension. A file is written first under a ".part" name, with the server's
 * validator in a ".part.validator" file, so a later attempt can continue it with Range and
 * If-Range; the final name appears only once the file is whole. Observers hear progress, and each
 * batch's end or failure, on the main thread, which the tests pump while advancing the fixture's
 * clock to reach timed restarts and cancellations. Files come from the demo site and from
 * RangeServer, whose answers can be held partway through.
 */
#include "core/util/files_downloader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo_site/demo_site.h"
#include "platform/foundation/app_container.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/md5.h"
#include "platform/net/request_queue.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"
#include "tests/support/temp_container.h"
#include "tests/support/test_files.h"

namespace kalvani {
namespace {

using kalvani::testing::makeContent;
using kalvani::testing::readFile;
using kalvani::testing::writeFile;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using kalvani::testing::pump;

// A loopback server that answers "Range: bytes=N-" itself and records the Range header of every
// request. Its files never change: each is sent with the ETag "<name>", and a range is answered
// whatever If-Range says. A file may be held: its first whole-file answer sends the first `held`
// bytes, then waits until openGate() before it sends the rest.
class RangeServer {
  public:
    // Registers the single route on the loopback server. The handler calls back into this object,
    // so the object must outlive the server.
    RangeServer()
        : server_([this](httplib::Server& server) {
              // One request per connection: stopping never waits for an idle keep-alive connection.
              server.set_keep_alive_max_count(1);
              // The capture group is the file name, which serve() uses to find the file and to key
              // its recorded ranges.
              server.Get(R"(/files/(.+))", [this](const httplib::Request& req,
                                                  httplib::Response& res) { serve(req, res); });
          }) {}
    ~RangeServer() {
        openGate();  // no handler may still wait when the server stops
    }

    // Replaces any earlier file of that name, and held 0 means its answers are never held. The
    // content is shared, so a provider still sending it keeps it alive after a later put.
    void put(const std::string& name, std::string content, size_t held = 0) {
        std::lock_guard lock(mutex_);
        files_[name] = {std::make_shared<const std::string>(std::move(content)), held};
    }
    // Once open, the gate stays open for the server's life, and every waiting provider is woken.
    void openGate() {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    // The Range header of each request for the name, in order ("" when none was sent).
    std::vector<std::string> ranges(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = ranges_.find(name);
        return found == ranges_.end() ? std::vector<std::string>{} : found->second;
    }
    std::string url(const std::string& name) const { return server_.url("/files/" + name); }

  private:
    struct File {
        std::shared_ptr<const std::string> content;
        size_t held = 0;
    };

    // Records the Range header first, even for a missing file, so ranges() lists every request. It
    // then answers with a 404, a 206 slice from the Range start, the whole file, or a held stream.
    void serve(const httplib::Request& req, httplib::Response& res) {
        // With the parsed ranges cleared, httplib does not slice the body again by the Range
        // header, since the body set below is already the requested part.
        const_cast<httplib::Request&>(req).ranges.clear();  // ranges are answered here
        const std::string name = req.matches[1];
        const std::string range = req.get_header_value("Range");
        File file;
        {
            std::lock_guard lock(mutex_);
            ranges_[name].push_back(range);
            const auto found = files_.find(name);
            if (found == files_.end()) {
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            }
            // The file is copied under the lock. The held count used below is this copy's, while
            // the stored one is cleared.
            file = found->second;
            files_[name].held = 0;  // only the first answer is held
        }
        const auto& content = *file.content;
        res.set_header("ETag", "\"" + name + "\"");
        // stoul reads the start N. For "bytes=4000-" of a 10,000-byte file this gives
        // Content-Range "bytes 4000-9999/10000" and the last 6,000 bytes.
        if (range.rfind("bytes=", 0) == 0) {
            const size_t start = std::stoul(range.substr(6));
            res.status = 206;
            res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                std::to_string(content.size() - 1) + "/" +
                                                std::to_string(content.size()));
            res.set_content(content.substr(start), "application/octet-stream");
            return;
        }
        // Only a whole-file answer is ever held; a range request above is answered in one piece.
        if (file.held == 0) {
            res.set_content(content, "application/octet-stream");
            return;
        }
        const size_t held = file.held;
        auto body = file.content;
        // The provider is called with growing offsets. Below held, it sends bytes up to held; the
        // next call, at offset held, waits for the gate.
        res.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, held](size_t offset, size_t, httplib::DataSink& sink) {
                // With held 80,000, the first call sends bytes 0 to 79,999, and the next call
                // comes at offset 80,000.
                if (offset < held) return sink.write(body->data() + offset, held - offset);
                {
                    std::unique_lock lock(mutex_);
                    // If the gate stays shut for 60 s, the provider returns false, which ends the
                    // answer without the rest.
                    if (!changed_.wait_for(lock, 60s, [&] { return gateOpen_; })) return false;
                }
                // Sends everything from the offset to the end in one write.
                return sink.write(body->data() + offset, body->size() - offset);
            });
    }

    // Guards files_, ranges_ and gateOpen_, and is the mutex that changed_ waits with.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, File> files_;
    std::map<std::string, std::vector<std::string>> ranges_;
    bool gateOpen_ = false;
    // Last, so that it stops before the state that its handlers use goes.
    kalvani::testing::LoopbackServer server_;
};

// Everything the downloader reported, in order; answered on the test thread, the main thread.
class Recorder : public FilesDownloaderObserver {
  public:
    // Each report is checked for the main thread and stored. Progress values and their batch
    // titles go into parallel lists of equal length.
    void filesDownloaderDidChangeProgress(
        const DownloadProgress& p, const std::shared_ptr<DownloadPortion>& portion) override {
        check();
        progress.push_back(p);
        progressTitles.push_back(title(portion));
    }
    void filesDownloaderDidDownloadPortion(
        const std::shared_ptr<DownloadPortion>& portion) override {
        check();
        events.push_back("done " + title(portion));
    }
    void filesDownloaderDidFailForPortion(
        const std::shared_ptr<DownloadPortion>& portion) override {
        check();
        events.push_back("fail " + title(portion));
    }

    std::vector<std::string> events;
    std::vector<DownloadProgress> progress;
    std::vector<std::string> progressTitles;
    bool allOnMain = true;

  private:
    // A report without a portion is recorded as "nil", which is what the cancellation test expects
    // for a cancelled batch's end.
    static std::string title(const std::shared_ptr<DownloadPortion>& portion) {
        return portion ? portion->title() : "nil";
    }
    // Latches: a single report off the main thread keeps allOnMain false for the rest of the test.
    void check() { allOnMain = allOnMain && platform::MainExecutor::shared().isMainThread(); }
};

class FilesDownloaderTest : public kalvani::testing::MainThreadFixture {
  protected:
    // The observer is added before any test enqueues, so every report is recorded.
    void SetUp() override {
        MainThreadFixture::SetUp();
        site.start();
        downloader->addObserver(recorder);
    }
    void TearDown() override {
        // Every batch is cancelled before the downloader is released, so no transfer outlives it.
        // The site and the container are destroyed only after this.
        downloader->cancelAllPortions();
        downloader.reset();
        MainThreadFixture::TearDown();
    }

    std::string siteUrl(const std::string& path) const { return site.baseUrl() + path; }
    static std::string siteFile(const std::string& path) {
        // substr(1) drops the leading slash, so the path joins under the site's "files" folder.
        return readFile(demo::DemoSite::defaultDataDir() / "files" / path.substr(1));
    }
    static std::string finalPath(const std::string& url) {
        // The path the downloader gives the final file of the address.
        return *FilesDownloader::pathForUrl(url);
    }
    static std::shared_ptr<DownloadPortion> portion(std::string title,
                                                    std::vector<std::string> files) {
        return std::make_shared<DownloadPortion>(std::move(title), std::move(files));
    }
    // Waits for `count` end reports, then runs what is ready: a batch's last progress report
    // is queued on the main thread before its end is reported, and arrives after it.
    bool pumpEvents(size_t count) {
        const bool reached = pump([&] { return recorder->events.size() >= count; });
        kalvani::testing::drain();
        return reached;
    }
    // Waits until the current batch has reported at least `bytes` downloaded bytes.
    bool pumpDownloaded(std::int32_t bytes) {
        // Looks only at the last report, which belongs to the batch now running.
        return pump([&] {
            return !recorder->progress.empty() &&
                   recorder->progress.back().downloadedBytes() >= bytes;
        });
    }

    kalvani::testing::TempContainer container;
    demo::DemoSite site;
    std::shared_ptr<FilesDownloader> downloader = std::make_shared<FilesDownloader>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Files served by the demo site; the tests ask for them through siteUrl.
const std::string kStudio = "/forum/images/2026/12/mac-studio.jpg";
const std::string kImac = "/forum/images/2026/12/imac.jpg";
const std::string kKeyboard = "/forum/images/2026/12/keyboard.png";
const std::string kAirpods = "/forum/images/2026/12/airpods-case.png";

TEST_F(FilesDownloaderTest, FinalPathIsTheDigestOfTheAddressWithItsExtension) {
    const std::string data = platform::AppContainer::documentsPath() + "/data/";
    const struct {
        std::string url;
        std::string suffix;
    } cases[] = {
        {"http://h.test/a/pic.jpg", ".jpg"},
        {"http://h.test/a/pic.jpg?x=1", ".jpg?x=1"},  // the extension of the whole text
        {"http://h.test/archive.tar.gz", ".gz"},
        {"http://h.test/dir.v2/readme", ""},  // no extension: the digest alone
        {"http://h.test/dir/", ""},
    };
    // The suffix is taken from the last dot, but only when that dot comes after the last slash.
    // That is why "dir.v2/readme" gets none and "archive.tar.gz" keeps only ".gz".
    for (const auto& c : cases) {
        EXPECT_EQ(FilesDownloader::pathForUrl(c.url), data + platform::md5Hex(c.url) + c.suffix)
            << c.url;
    }
    // Asking for a path also makes the data folder.
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(FilesDownloaderTest, BatchesDownloadOneAfterAnotherInOrder) {
    // Added twice, reported once; a removed observer hears nothing.
    downloader->addObserver(recorder);
    auto removed = std::make_shared<Recorder>();
    downloader->addObserver(removed);
    downloader->removeObserver(removed);
    // One observer remains: recorder, added twice, counts once, and the removed one is gone.
    EXPECT_EQ(downloader->observers()->size(), 1u);

    const auto first = portion("first", {siteUrl(kStudio), siteUrl(kImac)});
    const auto second = DownloadPortion::withSingleUrl(siteUrl(kKeyboard), "second");
    downloader->enqueuePortion(first);
    downloader->enqueuePortion(second);
    // The first enqueued batch starts at once and becomes current, and the queue holds only the
    // rest. isDownloadingPortion is true for both the current and the waiting batch.
    EXPECT_EQ(downloader->currentPortion(), first);
    ASSERT_TRUE(downloader->portionsQueue().has_value());
    EXPECT_EQ(*downloader->portionsQueue(), FilesDownloader::PortionList{second});
    EXPECT_TRUE(downloader->isDownloadingPortion("first"));
    EXPECT_TRUE(downloader->isDownloadingPortion("second"));
    EXPECT_FALSE(downloader->isDownloadingPortion("third"));

    // Two end reports, one per batch, in enqueue order.
    ASSERT_TRUE(pumpEvents(2));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"done first", "done second"}));
    EXPECT_TRUE(removed->events.empty() && removed->progress.empty());
    EXPECT_TRUE(recorder->allOnMain);

    for (const auto& path : {kStudio, kImac, kKeyboard}) {
        SCOPED_TRACE(path);
        // Comparing with == keeps a failure from printing the bytes of both image files.
        EXPECT_TRUE(readFile(finalPath(siteUrl(path))) == siteFile(path));
        // After a batch ends, no ".part" file remains for any of its files.
        EXPECT_FALSE(fs::exists(finalPath(siteUrl(path)) + ".part"));
    }
    // The second batch asked for nothing before the first one was done.
    const auto requests = site.requests();
    // Exactly one request per file: two for the first batch and one for the second, which came
    // last.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().path, kKeyboard);
    EXPECT_FALSE(downloader->isDownloadingPortion("first"));
    EXPECT_FALSE(downloader->isDownloadingPortion("second"));
    EXPECT_EQ(downloader->currentPortion(), nullptr);

    // The last report of each batch counts its whole bytes once.
    ASSERT_FALSE(recorder->progress.empty());
    const auto& last = recorder->progress.back();
    EXPECT_EQ(recorder->progressTitles.back(), "second");
    // Totals are per batch: the second batch's total is the keyboard file's size alone.
    EXPECT_EQ(last.totalBytes(), static_cast<std::int32_t>(siteFile(kKeyboard).size()));
    EXPECT_EQ(last.downloadedBytes(), last.totalBytes());
    EXPECT_FLOAT_EQ(last.progress(), 1.0f);
}

TEST_F(FilesDownloaderTest, BatchWithEveryFileOnDiskMakesNoRequest) {
    const auto present = portion("present", {siteUrl(kStudio), siteUrl(kImac)});
    // Final files already on disk, with content unlike the site's, show that they are neither
    // fetched nor overwritten.
    writeFile(finalPath(siteUrl(kStudio)), "kept");
    writeFile(finalPath(siteUrl(kImac)), "kept too");
    const auto next = DownloadPortion::withSingleUrl(siteUrl(kKeyboard));
    // With no title given, a single-address batch takes the address as both its title and its
    // description.
    EXPECT_EQ(next->title(), siteUrl(kKeyboard));
    EXPECT_EQ(next->description(), siteUrl(kKeyboard));

    downloader->enqueuePortion(present);
    downloader->enqueuePortion(next);
    // The present batch ends without a request, and then the next one starts.
    ASSERT_TRUE(pumpEvents(1));
    EXPECT_EQ(recorder->events.front(), "done present");
    ASSERT_TRUE(pumpEvents(2));
    EXPECT_EQ(recorder->events.back(), "done " + siteUrl(kKeyboard));

    // Only the waiting batch's file was asked for; the files on disk stay as they were.
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, kKeyboard);
    EXPECT_EQ(readFile(finalPath(siteUrl(kStudio))), "kept");
    EXPECT_EQ(readFile(finalPath(siteUrl(kImac))), "kept too");
    // The files already present count as downloaded bytes of their batch.
    ASSERT_FALSE(recorder->progress.empty());
    // The first progress report comes from the next batch, so the batch whose files were all
    // present reported no progress.
    EXPECT_EQ(recorder->progressTitles.front(), siteUrl(kKeyboard));
}

TEST_F(FilesDownloaderTest, PartialFileIsContinuedWithARange) {
    RangeServer server;
    const std::string content = makeContent(10'000, 'r');
    server.put("big.bin", content);
    // The part file holds the first 4,000 bytes, and the validator file holds the ETag that
    // RangeServer sends. The downloader therefore asks for "bytes=4000-".
    writeFile(finalPath(server.url("big.bin")) + ".part", content.substr(0, 4000));
    writeFile(finalPath(server.url("big.bin")) + ".part.validator", "\"big.bin\"");
    // A file of the batch that is complete adds its size to both counts.
    writeFile(finalPath(siteUrl(kStudio)), std::string(500, 'x'));

    downloader->enqueuePortion(portion("resumed", {server.url("big.bin"), siteUrl(kStudio)}));
    ASSERT_TRUE(pumpEvents(1));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"done resumed"});
    EXPECT_EQ(server.ranges("big.bin"), std::vector<std::string>{"bytes=4000-"});
    EXPECT_TRUE(readFile(finalPath(server.url("big.bin"))) == content);
    EXPECT_FALSE(fs::exists(finalPath(server.url("big.bin")) + ".part"));

    ASSERT_FALSE(recorder->progress.empty());
    // 10,000 for the resumed file, its 4,000 partial bytes included, plus 500 for the complete
    // one.
    EXPECT_EQ(recorder->progress.back().totalBytes(), 10'500);
    EXPECT_EQ(recorder->progress.back().downloadedBytes(), 10'500);
}

TEST_F(FilesDownloaderTest, PartialFileFromTheSiteIsContinuedWithARange) {
    const std::string content = siteFile(kStudio);
    ASSERT_GT(content.size(), 100u);
    writeFile(finalPath(siteUrl(kStudio)) + ".part", content.substr(0, 100));
    // The version the partial file holds, as the site named it.
    auto head = httplib::Client(site.baseUrl()).Get(kStudio.c_str());
    ASSERT_TRUE(head);
    const std::string etag = head->get_header_value("ETag");
    writeFile(finalPath(siteUrl(kStudio)) + ".part.validator", etag);
    site.resetRequests();

    downloader->enqueuePortion(portion("site", {siteUrl(kStudio)}));
    ASSERT_TRUE(pumpEvents(1));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"done site"});
    auto requests = site.requests(kStudio);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().range, "bytes=100-");
    // The stored validator is sent back as If-Range, so the range applies only to that version of
    // the file.
    EXPECT_EQ(requests.front().ifRange, etag);
    // Once the file is complete, the validator file is removed along with the part file.
    EXPECT_FALSE(fs::exists(finalPath(siteUrl(kStudio)) + ".part.validator"));
    const std::string written = readFile(finalPath(siteUrl(kStudio)));
    EXPECT_EQ(written.size(), content.size());
    EXPECT_TRUE(written == content);
}

// Links planted in the downloader's folder: the partial file's name pointing at a file outside,
// the final name pointing at another. Nothing outside is written, and the batch ends with a real
// file of the downloaded bytes under the final name.
TEST_F(FilesDownloaderTest, LinksInTheFolderAreNeverWrittenThrough) {
    RangeServer server;
    const std::string content = makeContent(20'000, 'q');
    server.put("linked.bin", content);
    server.put("final.bin", content);
    // A folder beside the documents folder, outside the downloader's data folder.
    const fs::path outside =
        fs::path(platform::AppContainer::documentsPath()).parent_path() / "outside";
    fs::create_directories(outside);
    writeFile(outside / "victim", "precious");
    writeFile(outside / "victim2", "precious too");
    const std::string linked = finalPath(server.url("linked.bin"));
    // Both the part name and the validator name link to the same outside file.
    fs::create_symlink(outside / "victim", linked + ".part");
    fs::create_symlink(outside / "victim", linked + ".part.validator");
    const std::string final = finalPath(server.url("final.bin"));
    fs::create_symlink(outside / "victim2", final);

    downloader->enqueuePortion(
        portion("links", {server.url("linked.bin"), server.url("final.bin")}));
    ASSERT_TRUE(pumpEvents(1));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"done links"});
    EXPECT_EQ(readFile(outside / "victim"), "precious");
    EXPECT_EQ(readFile(outside / "victim2"), "precious too");
    for (const std::string& path : {linked, final}) {
        SCOPED_TRACE(path);
        // symlink_status checks the name itself, so a link left in place fails this check even if
        // its target held the content.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_TRUE(readFile(path) == content);
    }
    // The partial file through the link was not continued: the whole file was asked for.
    EXPECT_EQ(server.ranges("linked.bin"), std::vector<std::string>{""});
    EXPECT_EQ(server.ranges("final.bin"), std::vector<std::string>{""});
}

TEST_F(FilesDownloaderTest, ResumeRestartsTheBatchTwoSecondsLaterFromItsPartialFile) {
    RangeServer server;
    const std::string content = makeContent(200'000, 's');
    // The first answer stops after 80,000 bytes, so the batch is partway through the file when
    // resume() is called.
    server.put("held.bin", content, 80'000);
    const auto held = DownloadPortion::withSingleUrl(server.url("held.bin"), "held");
    downloader->enqueuePortion(held);
    ASSERT_TRUE(pumpDownloaded(80'000));

    // resume() stops the current batch at once and schedules it again. Until then, no batch is
    // current.
    downloader->resume();
    EXPECT_EQ(downloader->currentPortion(), nullptr);
    server.openGate();
    // The held answer is released before the restart, yet at 1.9 s no new request has been made.
    advance(1.9);
    EXPECT_EQ(server.ranges("held.bin").size(), 1u);
    EXPECT_EQ(downloader->currentPortion(), nullptr);
    advance(0.1);
    // At 2.0 s the same batch is current again.
    EXPECT_EQ(downloader->currentPortion(), held);

    ASSERT_TRUE(pumpEvents(1));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"done held"});
    // The restarted request continues from the 80,000 bytes kept in the part file.
    EXPECT_EQ(server.ranges("held.bin"), (std::vector<std::string>{"", "bytes=80000-"}));
    EXPECT_TRUE(readFile(finalPath(server.url("held.bin"))) == content);
}

TEST_F(FilesDownloaderTest, OneFailingFileFailsTheBatchOnceAndTheWaitingBatchesWait) {
    const struct {
        const char* label;
        std::string failingPath;
        bool dropConnection;
    } cases[] = {
        {"missing file", "/forum/images/2026/12/no-such-image.jpg", false},
        {"dropped connection", kAirpods, true},
    };
    // Two ways to fail, a 404 and a dropped connection, each for the middle file of a three-file
    // batch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        recorder->events.clear();
        site.resetRequests();
        if (c.dropConnection) {
            site.setFault(c.failingPath, demo::Fault(demo::FaultKind::DropConnection));
        }

        downloader->enqueuePortion(
            portion("failing", {siteUrl(kStudio), siteUrl(c.failingPath), siteUrl(kImac)}));
        const auto waiting = DownloadPortion::withSingleUrl(siteUrl(kKeyboard), "waiting");
        downloader->enqueuePortion(waiting);
        // Exactly one end report, "fail failing", is expected for the whole batch.
        ASSERT_TRUE(pumpEvents(1));
        // Let any late report of the cancelled requests arrive.
        pump([] { return false; }, 0.2);
        EXPECT_EQ(recorder->events, std::vector<std::string>{"fail failing"});
        // A failed file leaves no final file.
        EXPECT_FALSE(fs::exists(finalPath(siteUrl(c.failingPath))));
        EXPECT_EQ(downloader->currentPortion(), nullptr);
        // After a failure, the waiting batch stays queued and is not started, so its file is never
        // requested.
        EXPECT_TRUE(downloader->isDownloadingPortion("waiting"));
        EXPECT_EQ(site.requestCount(kKeyboard), 0u);

        // The next enqueued batch starts at once; the waiting one follows it.
        site.clearFaults();
        // A batch enqueued while none is current starts at once, ahead of the batch already
        // waiting.
        downloader->enqueuePortion(
            DownloadPortion::withSingleUrl(siteUrl("/previews/70/mac.jpg"), "next"));
        ASSERT_TRUE(pumpEvents(3));
        EXPECT_EQ(recorder->events,
                  (std::vector<std::string>{"fail failing", "done next", "done waiting"}));
        EXPECT_TRUE(readFile(finalPath(siteUrl(kKeyboard))) == siteFile(kKeyboard));
        // The data folder is removed so the second case finds none of the first case's files;
        // events and site requests were reset at the top.
        fs::remove_all(platform::AppContainer::documentsPath() + "/data");
    }
}

TEST_F(FilesDownloaderTest, CancellingTheCurrentBatchReportsItsEndOneSecondLater) {
    RangeServer server;
    server.put("held.bin", makeContent(100'000, 'c'), 30'000);
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(server.url("held.bin"), "held"));
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kKeyboard), "after"));
    ASSERT_TRUE(pumpDownloaded(30'000));

    // The cancelled batch no longer counts as downloading, while the one behind it still waits.
    downloader->cancelPortion("held");
    EXPECT_FALSE(downloader->isDownloadingPortion("held"));
    EXPECT_TRUE(downloader->isDownloadingPortion("after"));
    server.openGate();
    // At 0.9 s nothing has been reported. At 1.0 s a single end report comes, with no portion,
    // hence "nil".
    advance(0.9);
    EXPECT_TRUE(recorder->events.empty());
    advance(0.1);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"done nil"});

    // The waiting batch then runs to its end.
    ASSERT_TRUE(pumpEvents(2));
    EXPECT_EQ(recorder->events.back(), "done after");
    // The cancelled file was never completed under its final name.
    EXPECT_FALSE(fs::exists(finalPath(server.url("held.bin"))));
    EXPECT_TRUE(fs::exists(finalPath(server.url("held.bin")) + ".part"));  // kept for later
}

TEST_F(FilesDownloaderTest, CancellingAWaitingBatchRemovesEveryBatchOfThatTitle) {
    RangeServer server;
    server.put("held.bin", makeContent(50'000, 'w'), 10'000);
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(server.url("held.bin"), "held"));
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kImac), "drop"));
    const auto kept = DownloadPortion::withSingleUrl(siteUrl(kKeyboard), "keep");
    downloader->enqueuePortion(kept);
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kStudio), "drop"));

    // Cancelling by title removes both waiting "drop" batches, wherever they sit in the queue, and
    // leaves the current batch and "keep".
    downloader->cancelPortion("drop");
    EXPECT_FALSE(downloader->isDownloadingPortion("drop"));
    EXPECT_TRUE(downloader->isDownloadingPortion("held"));
    EXPECT_EQ(*downloader->portionsQueue(), FilesDownloader::PortionList{kept});

    server.openGate();
    ASSERT_TRUE(pumpEvents(2));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"done held", "done keep"}));
    // No request was made for either dropped file.
    EXPECT_EQ(site.requestCount(kImac), 0u);
    EXPECT_EQ(site.requestCount(kStudio), 0u);
}

TEST_F(FilesDownloaderTest, CancelAllDropsEverythingWithoutAReport) {
    RangeServer server;
    server.put("held.bin", makeContent(50'000, 'a'), 10'000);
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(server.url("held.bin"), "held"));
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kImac), "waiting"));
    ASSERT_TRUE(pumpDownloaded(10'000));
    // A batch stopped by resume() does not come back after everything was cancelled.
    downloader->resume();
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kKeyboard), "third"));
    // Drops the current batch, the queue and the restart pending from resume(), without any end
    // report.
    downloader->cancelAllPortions();

    EXPECT_EQ(downloader->currentPortion(), nullptr);
    // Once everything is cancelled, the queue reads as no value rather than as an empty list.
    EXPECT_FALSE(downloader->portionsQueue().has_value());
    server.openGate();
    // Well past resume()'s two seconds, nothing is current, and the held file got no second
    // request.
    advance(5.0);
    pump([] { return false; }, 0.2);
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(downloader->currentPortion(), nullptr);
    EXPECT_EQ(server.ranges("held.bin").size(), 1u);
    EXPECT_EQ(site.requestCount(kImac), 0u);
}

TEST_F(FilesDownloaderTest, SpeedAndRemainingTimeFollowTheClock) {
    RangeServer server;
    // A 600,000-byte file held after its first 300,000 bytes.
    server.put("speed.bin", makeContent(600'000, 'v'), 300'000);
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(server.url("speed.bin"), "speed"));
    ASSERT_TRUE(pumpDownloaded(300'000));
    // No time has passed when the first half arrives, so the rate is 0.
    EXPECT_EQ(downloader->bytesPerSecond(), 0);  // no time has passed yet

    clock().advance(1.5);
    // 300,000 bytes over 1.5 s is 200,000 bytes per second. The other 300,000 bytes would take 1.5
    // s at that rate, reported as 2.0.
    EXPECT_EQ(downloader->bytesPerSecond(), 200'000);
    EXPECT_EQ(downloader->remainingTimeInterval(), 2.0);  // 1.5 s, rounded

    // More than three seconds after the start the bytes counted so far are set aside.
    clock().advance(2.0);
    // Both the rate and the remaining time then read zero.
    EXPECT_EQ(downloader->bytesPerSecond(), 0);
    EXPECT_EQ(downloader->remainingTimeInterval(), 0.0);

    server.openGate();
    ASSERT_TRUE(pumpEvents(1));
    const auto& last = recorder->progress.back();
    // 300,000 / 3.5 is 85,714.28…, and the fraction is dropped.
    EXPECT_EQ(last.bytesPerSecond(), 85'714);  // 300,000 bytes over 3.5 s
    EXPECT_EQ(last.totalBytes(), 600'000);
    EXPECT_EQ(last.downloadedBytes(), 600'000);
    EXPECT_EQ(last.remainingTime(), 0.0);
}

TEST_F(FilesDownloaderTest, FolderThatCannotBeMadeIsLoggedAndFailsTheBatch) {
    std::vector<std::string> lines;
    platform::setLogSink([&](const std::string& line) { lines.push_back(line); });
    const std::string folder = platform::AppContainer::documentsPath() + "/data";
    // A plain file at the data folder's path makes creating the folder fail.
    writeFile(folder, "a file where the folder belongs");

    // Neither the folder nor any path has a value, and the first log line names the folder.
    EXPECT_FALSE(FilesDownloader::storeDataFolder().has_value());
    EXPECT_FALSE(FilesDownloader::pathForUrl(siteUrl(kImac)).has_value());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Error: Create folder failed " + folder);

    // A batch that cannot get a path fails with one report, and the file in the folder's place is
    // left unchanged.
    downloader->enqueuePortion(DownloadPortion::withSingleUrl(siteUrl(kImac), "nowhere"));
    ASSERT_TRUE(pumpEvents(1));
    platform::setLogSink(nullptr);
    EXPECT_EQ(recorder->events, std::vector<std::string>{"fail nowhere"});
    EXPECT_EQ(readFile(folder), "a file where the folder belongs");
}

TEST_F(FilesDownloaderTest, SynchronousDownloadWritesTheFinalFileAndReportsNothing) {
    // The call blocks until the download ends. It runs on a worker thread that is joined at once.
    std::thread worker([&] { downloader->downloadFileSynchronous(siteUrl(kAirpods)); });
    worker.join();
    EXPECT_TRUE(readFile(finalPath(siteUrl(kAirpods))) == siteFile(kAirpods));
    // A failing address leaves nothing behind.
    std::thread failing([&] { downloader->downloadFileSynchronous(siteUrl("/missing.png")); });
    failing.join();
    EXPECT_FALSE(fs::exists(finalPath(siteUrl("/missing.png"))));
    // Runs anything the downloads queued on the main thread, so the empty lists show that no
    // report was even queued.
    kalvani::testing::drain();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_TRUE(recorder->progress.empty());
}

TEST_F(FilesDownloaderTest, SharedInstanceIsOneAndLimitsCellularTransfers) {
    const auto shared = FilesDownloader::shared();
    // shared() gives the same instance on every call.
    EXPECT_EQ(shared, FilesDownloader::shared());
    // Once shared() has been called, the request queue's cellular receive limit reads 16,000.
    EXPECT_EQ(platform::net::RequestQueue::cellularReceiveLimit(), 16'000);
}

TEST(DownloadProgressTest, TextsOfTheBytesAndTheRemainingTime) {
    DownloadProgress progress;
    // 3,145,728 is 3 × 1,048,576 and 12,582,912 is 12 × 1,048,576, so the text counts binary
    // megabytes; 125 s is 2 minutes and 5 seconds.
    progress.setDownloadedBytes(3'145'728);
    progress.setTotalBytes(12'582'912);
    progress.setRemainingTime(125);
    EXPECT_EQ(progress.bytesString(), "3 Мб / 12 Мб");
    EXPECT_EQ(progress.remainingTimeString(), "2 минуты 5 секунд");
}

}  // namespace
}  // namespace kalvani
