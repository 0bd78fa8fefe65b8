/*
 * Drives RequestQueue end to end against a local HTTP server and checks the files on disk, the
 * byte counters, and the order and thread of every listener report. FileServer serves files from
 * memory and answers Range headers itself in one of three modes. It can also hold requests for one
 * name until openGate(), and it records the Range and Cookie headers of each file request.
 * Recorder attaches to every queue callback and logs events, and whether each one ran on the main
 * thread. Each test builds requests through the fixture, which points their destinations into a
 * temporary folder for that test, then starts the queue and pumps the main executor until the
 * queue-finished callback has run.
 */
#include "platform/net/request_queue.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo_site/demo_site.h"
#include "platform/foundation/main_executor.h"
#include "platform/net/http_client.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_pump.h"
#include "tests/support/test_files.h"

namespace platform::net {
namespace {

using kalvani::testing::makeContent;
using kalvani::testing::readFile;
using kalvani::testing::writeFile;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using kalvani::testing::pump;

// How the test server treats a "Range: bytes=N-" request.
enum class RangeMode {
    Honour,      // 206 with the rest, or 416 when N is past the end
    Ignore,      // 200 with the whole file
    WrongStart,  // 206 that starts at 0 instead of N
};

// A cpp-httplib server on a free loopback port that serves files from memory. It handles ranges
// itself (cpp-httplib's own handling is switched off per request) and records the Range header
// of every request.
class FileServer {
  public:
    // Routes are registered in the setup callback handed to LoopbackServer. File paths go to
    // serve(), and /login always sets a session cookie, so a later file request can show whether
    // that cookie was carried over.
    FileServer()
        : server_([this](httplib::Server& server) {
              // The single capture group is what serve() reads as req.matches[1]; the pattern
              // needs at least one character, so a captured name is never empty.
              server.Get(R"(/files/(.+))", [this](const httplib::Request& req,
                                                  httplib::Response& res) { serve(req, res); });
              server.Get("/login", [](const httplib::Request&, httplib::Response& res) {
                  res.set_header("Set-Cookie", "session=abc; Path=/");
                  res.set_content("ok", "text/plain");
              });
          }) {}
    // The destructor body runs before any member is destroyed, so server_ still has all the state
    // its handlers use while it shuts down.
    ~FileServer() {
        openGate();  // no handler may still be waiting when the server stops
    }

    // Replaces any earlier entry of the same name. A status other than 200 makes serve() send the
    // content whole with that status, whatever Range header came.
    void put(const std::string& name, std::string content, int status = 200) {
        std::lock_guard lock(mutex_);
        files_[name] = {std::move(content), status};
    }
    // Applies to every later request; serve() reads the mode under the same lock.
    void setRangeMode(RangeMode mode) {
        std::lock_guard lock(mutex_);
        rangeMode_ = mode;
    }
    // Requests for this name wait until openGate().
    void holdAtGate(const std::string& name) {
        // Only one name can be held at a time. gateOpen_ is never set back to false, so once the
        // gate has opened, later holds do not block.
        std::lock_guard lock(mutex_);
        gated_ = name;
    }
    void openGate() {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    // Blocks up to 60 seconds until serve() has recorded a request for the name, returning false
    // on time-out. arrived_ is never cleared, so a name that arrived earlier returns true at once.
    bool waitForArrival(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return arrived_.count(name) != 0; });
    }

    // The Range header of each request for the name, in order ("" when none was sent).
    std::vector<std::string> ranges(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto found = ranges_.find(name);
        // A name that was never requested gives an empty vector rather than an entry.
        return found == ranges_.end() ? std::vector<std::string>{} : found->second;
    }
    // One entry per file request in arrival order, empty when no Cookie header came; /login
    // requests are not recorded here.
    std::vector<std::string> cookies() const {
        std::lock_guard lock(mutex_);
        return cookies_;
    }

    std::string url(const std::string& name) const { return server_.url("/files/" + name); }
    std::string loginUrl() const { return server_.url("/login"); }

  private:
    struct File {
        std::string content;
        int status = 200;
    };

    // Records the request and wakes waiters before looking up the file, so waitForArrival()
    // succeeds even for a held or missing name. The lookup happens after any gate wait, so a put()
    // made meanwhile is seen.
    void serve(const httplib::Request& req, httplib::Response& res) {
        // The test answers ranges itself, exactly as told.
        const_cast<httplib::Request&>(req).ranges.clear();
        const std::string name = req.matches[1];
        const std::string range = req.get_header_value("Range");
        std::unique_lock lock(mutex_);
        ranges_[name].push_back(range);
        cookies_.push_back(req.get_header_value("Cookie"));
        arrived_.insert(name);
        changed_.notify_all();
        // wait() releases mutex_ while blocked, so other requests, put() and openGate() can still
        // proceed.
        if (name == gated_) changed_.wait(lock, [&] { return gateOpen_; });
        const auto found = files_.find(name);
        if (found == files_.end()) {
            res.status = 404;
            res.set_content("not found", "text/plain");
            return;
        }
        const File& file = found->second;
        res.status = file.status;
        size_t start = 0;
        // Only a 200 file with a header of the form bytes=N- is answered as a range; in Ignore
        // mode the whole file goes out with 200.
        if (file.status == 200 && range.rfind("bytes=", 0) == 0 &&
            rangeMode_ != RangeMode::Ignore) {
            // substr(6) skips "bytes=" and stoul stops at the '-', so "bytes=1200-" gives start
            // 1200.
            start = std::stoul(range.substr(6));
            if (start >= file.content.size()) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(file.content.size()));
                res.set_content("unsatisfiable", "text/plain");
                return;
            }
            // The Content-Range below then claims 0-4999/5000 for a bytes=1200- request, a
            // mismatch the queue has to notice.
            if (rangeMode_ == RangeMode::WrongStart) start = 0;
            res.status = 206;
            // For start 1200 of 5000 bytes this is "bytes 1200-4999/5000", and the body below is
            // the last 3800 bytes.
            res.set_header("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                std::to_string(file.content.size() - 1) + "/" +
                                                std::to_string(file.content.size()));
        }
        res.set_content(file.content.substr(start), "application/octet-stream");
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, File> files_;
    // Keyed by file name, with one entry per request in arrival order.
    std::map<std::string, std::vector<std::string>> ranges_;
    std::vector<std::string> cookies_;
    // Every name that ever reached serve(); nothing removes entries.
    std::set<std::string> arrived_;
    RangeMode rangeMode_ = RangeMode::Honour;
    // Empty means no name is held, since captured names always have at least one character.
    std::string gated_;
    bool gateOpen_ = false;
    // Last, so that it stops before the state that its handlers use goes.
    kalvani::testing::LoopbackServer server_;
};

// Everything the queue reported, in order, and on which thread.
struct Recorder {
    std::vector<std::string> events;  // "start a", "finish a", "fail a", "queue"
    // Every fraction passed to the progress callback, in order.
    std::vector<double> progress;
    // Starts true and turns false for good on the first callback that runs off the main thread.
    bool allOnMain = true;
    int queueFinished = 0;

    void attach(RequestQueue& queue) {
        // Keeps the text after the last '/', so a request for …/files/a.bin is logged as "a.bin".
        // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole URL is kept.
        const auto name = [](const std::shared_ptr<DownloadRequest>& request) {
            const auto& url = request->url();
            return url.substr(url.rfind('/') + 1);
        };
        queue.setRequestDidStart(
            [this, name](const auto& request) { note("start " + name(request)); });
        queue.setRequestDidFinish(
            [this, name](const auto& request) { note("finish " + name(request)); });
        queue.setRequestDidFail(
            [this, name](const auto& request) { note("fail " + name(request)); });
        queue.setQueueDidFinish([this] {
            note("queue");
            ++queueFinished;
        });
        queue.setProgress([this](double fraction) {
            // Progress is checked for the main thread like the other reports, but it is not logged
            // as an event.
            allOnMain = allOnMain && MainExecutor::shared().isMainThread();
            progress.push_back(fraction);
        });
    }
    void note(std::string event) {
        allOnMain = allOnMain && MainExecutor::shared().isMainThread();
        events.push_back(std::move(event));
    }
    // Position of an event; -1 when missing.
    int at(const std::string& event) const {
        // Finds the first occurrence only, which matters when one name starts twice.
        const auto found = std::find(events.begin(), events.end(), event);
        return found == events.end() ? -1 : static_cast<int>(found - events.begin());
    }
};

class RequestQueueTest : public kalvani::testing::MainThreadFixture {
  protected:
    // The folder name combines the process id and a counter that grows with each test, so
    // successive tests in one process, and concurrent processes, get separate folders.
    void SetUp() override {
        MainThreadFixture::SetUp();
        folder_ = fs::temp_directory_path() / ("request_queue_test." + std::to_string(::getpid()) +
                                               "." + std::to_string(++counter_));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Removal errors are ignored, so leftovers cannot fail a test at teardown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        MainThreadFixture::TearDown();
    }

    // The destination is the file's name inside the test folder, which is the path partial() and
    // validator() derive their names from.
    std::shared_ptr<DownloadRequest> request(const std::string& name, bool resume = false) {
        auto made = std::make_shared<DownloadRequest>(server_.url(name));
        made->setDownloadDestinationPath((folder_ / name).string());
        made->setAllowResumeForFileDownloads(resume);
        return made;
    }
    // The unfinished download sits beside the destination with ".part" appended.
    fs::path partial(const std::string& name) const { return folder_ / (name + ".part"); }
    // The validator of the answer a partial file holds, kept beside it.
    fs::path validator(const std::string& name) const {
        return folder_ / (name + ".part.validator");
    }

    FileServer server_;
    fs::path folder_;
    // Shared by all tests in the process and only ever incremented.
    static inline int counter_ = 0;
};

// Two files of 1000 and 70,000 bytes go through one queue, so both counters must end at 71,000.
TEST_F(RequestQueueTest, DownloadsEveryRequestAndCountsTheBytes) {
    const std::string a = makeContent(1000, 'a');
    const std::string b = makeContent(70'000, 'B');
    server_.put("a.bin", a);
    server_.put("b.bin", b);
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    const auto first = request("a.bin");
    const auto second = request("b.bin");
    queue.addRequest(first);
    queue.addRequest(second);
    queue.start();

    // ASSERT stops the test here if the queue never reports its end.
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(readFile(folder_ / "a.bin"), a);
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing 70,000 bytes on a mismatch.
    EXPECT_TRUE(readFile(folder_ / "b.bin") == b) << "the file differs";
    EXPECT_FALSE(fs::exists(partial("a.bin")));
    EXPECT_FALSE(fs::exists(partial("b.bin")));
    EXPECT_EQ(queue.totalBytesToDownload(), a.size() + b.size());
    EXPECT_EQ(queue.bytesDownloadedSoFar(), a.size() + b.size());
    for (const auto& done : {first, second}) {
        EXPECT_TRUE(done->isComplete());
        EXPECT_FALSE(done->error().has_value());
        EXPECT_EQ(done->responseStatusCode(), 200);
    }

    // Each request starts before it finishes; the queue's end comes last; all on the main thread.
    EXPECT_EQ(recorder.events.size(), 5u);
    EXPECT_LT(recorder.at("start a.bin"), recorder.at("finish a.bin"));
    EXPECT_LT(recorder.at("start b.bin"), recorder.at("finish b.bin"));
    // A missing start would give -1, which is below any finish position and would pass the check
    // above; this rules that out.
    EXPECT_GE(recorder.at("start a.bin"), 0);
    EXPECT_EQ(recorder.events.back(), "queue");
    EXPECT_TRUE(recorder.allOnMain);
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_DOUBLE_EQ(recorder.progress.back(), 1.0);
}

// An empty queue still reports its end once, and reports nothing else.
TEST_F(RequestQueueTest, StartingWithNothingQueuedFinishesAtOnce) {
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"queue"});
}

TEST_F(RequestQueueTest, PartialFilesAreContinuedOrStartedOver) {
    const std::string content = makeContent(5000, 'k');
    // Each case gets its own file name, so the server's Range record for it starts empty.
    const struct {
        const char* label;
        RangeMode mode;
        std::string partial;                 // what the .part file holds before
        std::vector<std::string> ranges;     // Range headers the server sees
        std::uint64_t downloadedAfterStart;  // the counter at the end
    } cases[] = {
        // The server continues: only the rest travels, the counters include the partial part.
        {"continued", RangeMode::Honour, content.substr(0, 1200), {"bytes=1200-"}, 5000},
        // The server sends the whole file: the partial file is replaced, not appended to.
        {"whole-file", RangeMode::Ignore, std::string(1200, 'X'), {"bytes=1200-"}, 5000},
        // A partial file longer than the file: 416, then the whole file without a range.
        {"unsatisfiable", RangeMode::Honour, std::string(6000, 'X'), {"bytes=6000-", ""}, 5000},
        // A continuation that does not start where the partial file ends is not trusted.
        {"wrong-start", RangeMode::WrongStart, std::string(1200, 'X'), {"bytes=1200-", ""}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = std::string("f-") + c.label;
        server_.put(name, content);
        server_.setRangeMode(c.mode);
        writeFile(partial(name), c.partial);
        // A validator is written beside every partial, so the queue considers a range at all; the
        // test after this one shows the case without it.
        writeFile(validator(name), "\"v1\"");

        // A fresh queue per case, so counters and callbacks start from zero.
        RequestQueue queue;
        Recorder recorder;
        recorder.attach(queue);
        const auto download = request(name, true);
        queue.addRequest(download);
        queue.start();
        ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));

        EXPECT_EQ(server_.ranges(name), c.ranges);
        // gtest evaluates the streamed message only when the check fails, that is when an error is
        // present, so the dereference is reached only then.
        EXPECT_FALSE(download->error().has_value()) << download->error()->description;
        EXPECT_TRUE(readFile(folder_ / name) == content) << "the file differs";
        // A finished download removes both the partial file and its validator.
        EXPECT_FALSE(fs::exists(partial(name)));
        EXPECT_FALSE(fs::exists(validator(name)));
        EXPECT_EQ(queue.totalBytesToDownload(), content.size());
        // For "continued", 1200 bytes come from the partial file and 3800 over the network, and
        // the counter ends at 5000. For "unsatisfiable" the 6000 discarded bytes are not counted
        // either.
        EXPECT_EQ(queue.bytesDownloadedSoFar(), c.downloadedAfterStart);
        // A request that had to start over is still one request to its listeners.
        EXPECT_EQ(recorder.events,
                  (std::vector<std::string>{"start " + name, "finish " + name, "queue"}));
    }
}

TEST_F(RequestQueueTest, APartialFileWithoutTheValidatorOfItsAnswerIsStartedOver) {
    // Left by an older version, or its answer named no version: a range could mix two files.
    const std::string content = makeContent(3000, 'n');
    // No validator file is written, so the server sees one request with no Range header, and the
    // 1000 partial bytes are replaced by all 3000.
    server_.put("n.bin", content);
    writeFile(partial("n.bin"), content.substr(0, 1000));
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    queue.addRequest(request("n.bin", true));
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(server_.ranges("n.bin"), std::vector<std::string>{""});
    EXPECT_EQ(readFile(folder_ / "n.bin"), content);
}

// A file that the server replaces while a partial download of it waits: the resume names the
// version the partial file holds (If-Range), so the server sends the new file whole instead of
// its tail, and the result is always one version.
TEST_F(RequestQueueTest, AResumeAcrossAChangedFileGivesTheWholeNewFile) {
    // DemoSite serves here because it can break off a body for one request and it logs each
    // request's Range and If-Range headers. The loop runs once with the file unchanged, expecting
    // 206 and the old bytes, and once with it replaced, expecting 200 and the new bytes.
    demo::DemoSite site;
    site.start();
    const std::string path = "/data/report.bin";
    const std::string before = makeContent(300'000, 'a');
    const std::string after = makeContent(300'000, 'Z');
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        site.setFileContent(path, before);
        // A separate destination per pass keeps the first pass's finished file out of the second.
        const fs::path target = folder_ / (changed ? "changed.bin" : "same.bin");
        // This same request object is queued in both queues below.
        auto download = std::make_shared<DownloadRequest>(site.baseUrl() + path);
        download->setDownloadDestinationPath(target.string());
        download->setAllowResumeForFileDownloads(true);
        const fs::path part = target.string() + ".part";

        // The first attempt breaks off halfway and leaves a partial file of the first version.
        site.setFault(path, demo::Fault(demo::FaultKind::TruncatedBody).onlyTimes(1));
        {
            // This queue and recorder end at the brace, before the second queue is made.
            RequestQueue queue;
            Recorder recorder;
            recorder.attach(queue);
            queue.addRequest(download);
            queue.start();
            ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
            ASSERT_TRUE(download->error().has_value());
        }
        // The truncated body leaves exactly the first 150,000 of the 300,000 bytes in the .part
        // file.
        ASSERT_EQ(readFile(part), before.substr(0, before.size() / 2));

        if (changed) site.setFileContent(path, after);
        // Clears the site's request log, so requests() below sees only the resume.
        site.resetRequests();
        RequestQueue queue;
        Recorder recorder;
        recorder.attach(queue);
        queue.addRequest(download);
        queue.start();
        ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
        EXPECT_FALSE(download->error().has_value());
        // 206 when the version still matches and only the tail comes; 200 when If-Range no longer
        // matches and the whole new file comes.
        EXPECT_EQ(download->responseStatusCode(), changed ? 200 : 206);
        EXPECT_TRUE(readFile(target) == (changed ? after : before)) << "the file is a mix";
        const auto requests = site.requests(path);
        ASSERT_EQ(requests.size(), 1u);
        // Both passes ask for bytes=150000-; only the server's answer differs.
        EXPECT_EQ(requests[0].range, "bytes=" + std::to_string(before.size() / 2) + "-");
        EXPECT_FALSE(requests[0].ifRange.empty());
        EXPECT_FALSE(fs::exists(part));
    }
}

// With resume off, no range is sent and the five stale bytes do not end up in the result.
TEST_F(RequestQueueTest, WithoutResumeAPartialFileIsIgnored) {
    const std::string content = makeContent(800, 'r');
    server_.put("r.bin", content);
    writeFile(partial("r.bin"), "stale");
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    queue.addRequest(request("r.bin", false));
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(server_.ranges("r.bin"), std::vector<std::string>{""});
    EXPECT_EQ(readFile(folder_ / "r.bin"), content);
}

TEST_F(RequestQueueTest, AnErrorAnswerLeavesThePartialFileAlone) {
    // A 503 file is served whole with that status; serve() never turns it into a range answer.
    server_.put("busy.bin", "Service Unavailable", 503);
    writeFile(partial("busy.bin"), "first half");
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    const auto download = request("busy.bin", true);
    queue.addRequest(download);
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    ASSERT_TRUE(download->error().has_value());
    EXPECT_EQ(download->error()->code, RequestErrorCode::HttpStatus);
    EXPECT_EQ(download->responseStatusCode(), 503);
    // The failed answer leaves the partial file untouched and creates no destination.
    EXPECT_EQ(readFile(partial("busy.bin")), "first half");
    EXPECT_FALSE(fs::exists(folder_ / "busy.bin"));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start busy.bin", "fail busy.bin", "queue"}));
}

// Two slots: the held request and the missing one (404) take them, and the third waits. With
// cancel-all, the 404 cancels both the held and the waiting request. Without it, the others go on
// and finish.
TEST_F(RequestQueueTest, OneFailureCancelsTheOthersWhenAskedTo) {
    for (const bool cancelAll : {true, false}) {
        SCOPED_TRACE(cancelAll ? "cancel all" : "carry on");
        // Different names per pass keep arrival and Range records apart, since arrived_ is never
        // cleared.
        const std::string slow = cancelAll ? "slow-1.bin" : "slow-2.bin";
        const std::string later = cancelAll ? "later-1.bin" : "later-2.bin";
        server_.put(slow, makeContent(300, 's'));
        server_.put(later, makeContent(300, 'l'));
        server_.holdAtGate(slow);

        RequestQueue queue;
        Recorder recorder;
        recorder.attach(queue);
        queue.setShouldCancelAllRequestsOnFailure(cancelAll);
        queue.setMaxConcurrentRequests(2);
        const auto held = request(slow);
        // missing-*.bin is never put, so the server answers it with 404.
        const auto missing = request(cancelAll ? "missing-1.bin" : "missing-2.bin");
        const auto waiting = request(later);  // no room for it until one of the others ends
        queue.addRequest(held);
        queue.addRequest(missing);
        queue.addRequest(waiting);
        queue.start();
        // Ensures the held request has reached the server before the checks below.
        ASSERT_TRUE(server_.waitForArrival(slow));

        if (cancelAll) {
            ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
            EXPECT_EQ(missing->error()->code, RequestErrorCode::HttpStatus);
            for (const auto& other : {held, waiting}) {
                ASSERT_TRUE(other->error().has_value());
                EXPECT_EQ(other->error()->code, RequestErrorCode::Cancelled);
            }
            // The 404 is reported before the cancellations it causes.
            EXPECT_LT(recorder.at("fail missing-1.bin"), recorder.at("fail " + slow));
            EXPECT_LT(recorder.at("fail missing-1.bin"), recorder.at("fail " + later));
            // The waiting request never got a slot, so it fails without a start report.
            EXPECT_EQ(recorder.at("start " + later), -1);
            EXPECT_FALSE(fs::exists(folder_ / later));
        } else {
            // The waiting request can start only once one of the first two has ended; its
            // completion shows the failure did not stop the queue.
            ASSERT_TRUE(pump([&] { return waiting->isComplete(); }));
            server_.openGate();
            ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
            EXPECT_EQ(missing->error()->code, RequestErrorCode::HttpStatus);
            EXPECT_FALSE(held->error().has_value());
            EXPECT_FALSE(waiting->error().has_value());
            EXPECT_TRUE(fs::exists(folder_ / slow));
            EXPECT_TRUE(fs::exists(folder_ / later));
        }
        EXPECT_EQ(recorder.events.back(), "queue");
        // In the cancel-all pass the held handler is still waiting in the server, so the gate is
        // opened before the next pass.
        server_.openGate();
    }
}

// With one slot, held blocks at the gate and notStarted waits; other.bin is never put. reset()
// must cancel both, zero the counters and silence every later report.
TEST_F(RequestQueueTest, ResetCancelsEverythingWithoutAWord) {
    const std::string content = makeContent(400, 'z');
    server_.put("held.bin", content);
    server_.holdAtGate("held.bin");
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    const auto held = request("held.bin");
    const auto notStarted = request("other.bin");
    queue.setMaxConcurrentRequests(1);
    queue.addRequest(held);
    queue.addRequest(notStarted);
    queue.start();
    // Waiting for the start report ensures reset() meets a request in flight.
    ASSERT_TRUE(pump([&] { return recorder.at("start held.bin") >= 0; }));

    queue.reset();
    // Both carry Cancelled as soon as reset() returns, before the main executor is pumped again.
    for (const auto& cancelled : {held, notStarted}) {
        ASSERT_TRUE(cancelled->error().has_value());
        EXPECT_EQ(cancelled->error()->code, RequestErrorCode::Cancelled);
    }
    EXPECT_EQ(queue.totalBytesToDownload(), 0u);
    EXPECT_EQ(queue.bytesDownloadedSoFar(), 0u);
    // Nothing more is reported for the old requests, not even to callbacks set afterwards.
    server_.openGate();
    Recorder after;
    after.attach(queue);
    kalvani::testing::drain();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"start held.bin"});
    EXPECT_TRUE(after.events.empty());

    // The queue works again after the reset, with the default options.
    EXPECT_TRUE(queue.shouldCancelAllRequestsOnFailure());
    // The request cancelled above can be queued again, and it now succeeds because the gate is
    // open.
    queue.addRequest(held);
    queue.start();
    ASSERT_TRUE(pump([&] { return after.queueFinished == 1; }));
    EXPECT_EQ(after.events,
              (std::vector<std::string>{"start held.bin", "finish held.bin", "queue"}));
    EXPECT_EQ(readFile(folder_ / "held.bin"), content);
    // The counters started over at reset, so they hold only this download's 400 bytes.
    EXPECT_EQ(queue.bytesDownloadedSoFar(), content.size());
}

TEST_F(RequestQueueTest, ResetDropsReportsNotYetDelivered) {
    server_.put("quick.bin", "quick");
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    const auto quick = request("quick.bin");
    queue.addRequest(quick);
    queue.start();
    // The main executor is not served meanwhile, so the reports wait in its queue.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Polls the request itself instead of pumping, so its start, finish and queue reports stay
    // undelivered.
    while (!quick->isComplete() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(quick->isComplete());
    // reset() discards those pending reports, so neither the old recorder nor one attached
    // afterwards ever sees them.
    queue.reset();
    Recorder after;
    after.attach(queue);
    kalvani::testing::drain();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(after.events.empty());
    EXPECT_TRUE(after.progress.empty());
    // The file itself was finished before the reset and stays.
    EXPECT_EQ(readFile(folder_ / "quick.bin"), "quick");
}

TEST_F(RequestQueueTest, OnACellularNetworkTransfersAreLimited) {
    server_.put("c.bin", makeContent(100, 'c'));
    const struct {
        bool cellular;
        std::int64_t limit;  // the process-wide setting
        std::int64_t applied;
    } cases[] = {
        {true, RequestQueue::kDefaultCellularReceiveLimit, 16'000},
        {true, 50'000, 50'000},
        {true, 0, 0},
        {false, RequestQueue::kDefaultCellularReceiveLimit, 0},
    };
    // The setting is process-wide, so the test checks it starts at the default and restores it at
    // the end.
    ASSERT_EQ(RequestQueue::cellularReceiveLimit(), RequestQueue::kDefaultCellularReceiveLimit);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cellular << " " << c.limit);
        RequestQueue::setCellularReceiveLimit(c.limit);
        std::atomic<bool> cellular{c.cellular};
        // The queue is built with a function that answers whether the network is cellular; here it
        // returns the case's flag.
        RequestQueue queue([&] { return cellular.load(); });
        Recorder recorder;
        recorder.attach(queue);
        const auto download = request("c.bin");
        queue.addRequest(download);
        queue.start();
        ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
        EXPECT_FALSE(download->error().has_value());
        // receiveSpeedLimit() shows what the queue set on the request.
        EXPECT_EQ(download->receiveSpeedLimit(), c.applied);
    }
    RequestQueue::setCellularReceiveLimit(RequestQueue::kDefaultCellularReceiveLimit);
}

TEST_F(RequestQueueTest, SharesTheCookieJarWithTheHttpClient) {
    // The /login answer sets session=abc through HttpClient before the queue makes any request.
    ASSERT_TRUE(HttpClient().get(server_.loginUrl()).has_value());
    server_.put("private.bin", "secret");
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    queue.addRequest(request("private.bin"));
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    // The single file request carried the cookie, so the queue and HttpClient share one jar.
    EXPECT_EQ(server_.cookies(), std::vector<std::string>{"session=abc"});
}

// Two requests with resume on share twice.bin.part, so the queue runs them one after the other,
// and the second starts only after the first has finished.
TEST_F(RequestQueueTest, RequestsOfOnePartialFileTakeTurns) {
    const std::string content = makeContent(20'000, 't');
    server_.put("twice.bin", content);
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    const auto one = request("twice.bin", true);
    const auto two = request("twice.bin", true);
    queue.addRequest(one);
    queue.addRequest(one);  // already queued: not added twice
    queue.addRequest(two);
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"start twice.bin", "finish twice.bin", "start twice.bin",
                                        "finish twice.bin", "queue"}));
    EXPECT_TRUE(readFile(folder_ / "twice.bin") == content) << "the file differs";
}

// Two requests fail before any transfer: one has no destination path, and one points into a folder
// that does not exist. Cancel-all is off, so each keeps its own error code.
TEST_F(RequestQueueTest, RequestsThatCannotBeMadeFail) {
    RequestQueue queue;
    Recorder recorder;
    recorder.attach(queue);
    queue.setShouldCancelAllRequestsOnFailure(false);
    auto noDestination = std::make_shared<DownloadRequest>(server_.url("x.bin"));
    auto noFolder = request("x.bin");
    noFolder->setDownloadDestinationPath((folder_ / "absent" / "x.bin").string());
    // The file exists on the server, so both failures can only come from the local side.
    server_.put("x.bin", "x");
    queue.addRequest(noDestination);
    queue.addRequest(noFolder);
    queue.start();
    ASSERT_TRUE(pump([&] { return recorder.queueFinished == 1; }));
    EXPECT_EQ(noDestination->error()->code, RequestErrorCode::UnableToCreateRequest);
    EXPECT_EQ(noFolder->error()->code, RequestErrorCode::FileManagement);
}

}  // namespace
}  // namespace platform::net
