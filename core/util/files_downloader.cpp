/*
 * Downloads batches of files one at a time into the data folder under the documents path, naming
 * each file by the MD5 hex of its address plus the address's extension. Batches arrive through
 * enqueuePortion: the first starts at once on a detached thread, and later ones wait in
 * portionsQueue_. startPortion skips files already on disk and hands the rest to the request
 * queue, whose callbacks report each request's start, finish and failure, the progress and the end
 * of the batch. A run counter, raised at every start, cancel and reset, tags each callback so that
 * reports from a superseded batch are dropped. mutex_ guards the state; observers are called on
 * the main thread from an unchanging snapshot of the observer set.
 */
#include "core/util/files_downloader.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/foundation/app_container.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_executor.h"
#include "platform/foundation/md5.h"
#include "platform/foundation/process_reset.h"
#include "platform/net/http_client.h"
#include "platform/net/request_queue.h"
#include "platform/services/network_status.h"

namespace kalvani {

namespace {

using platform::net::DownloadRequest;
using platform::net::RequestErrorCode;
using platform::net::RequestQueue;

constexpr const char* kDataFolderName = "data";
constexpr const char* kPartialExtension = ".part";
// The process's receive limit on cellular networks, set when the shared instance is made.
constexpr std::int64_t kCellularBytesPerSecond = 16'000;
// After this many seconds the bytes counted so far are left out of later speeds.
constexpr float kSpeedCutSeconds = 3.0f;
// resume() waits this long before enqueuing the stopped batch again.
constexpr double kResumeDelaySeconds = 2.0;
// cancelPortion waits this long before observers hear of the cancel and the next batch starts.
constexpr double kCancelDelaySeconds = 1.0;

// The part after the last "." of the address's last path component (trailing slashes ignored);
// "" when there is none. An extension holding a NUL byte counts as none, so that the final and
// the partial path can never name the same file.
std::string pathExtension(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    const size_t slash = text.rfind('/');
    if (slash != std::string_view::npos) text.remove_prefix(slash + 1);
    const size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view extension = text.substr(dot + 1);
    if (extension.find('\0') != std::string_view::npos) return {};
    return std::string(extension);
}

// The bytes still to come at `speed`, in whole seconds (single precision, halves away from
// zero); 0 at speed 0.
double remainingSeconds(std::uint64_t total, std::uint64_t downloaded, std::int64_t speed) {
    if (speed <= 0 || total <= downloaded) return 0;
    // Example: 5,000 bytes left at 2,000 bytes a second gives round(2.5) = 3 seconds.
    return std::round(static_cast<float>(total - downloaded) / static_cast<float>(speed));
}

// Calls `call` for every observer of `observers` on the main thread; waits for it when asked.
void notify(std::shared_ptr<const FilesDownloader::ObserverSet> observers,
            std::function<void(FilesDownloaderObserver&)> call, bool wait) {
    // The task runs on the snapshot passed in, so observers added or removed meanwhile do not
    // change this delivery.
    auto task = [observers = std::move(observers), call = std::move(call)] {
        for (const auto& observer : *observers) call(*observer);
    };
    auto& executor = platform::MainExecutor::shared();
    // Waiting holds the calling thread until every observer has run. The callers in this file
    // release mutex_ first, so observers can call back into the downloader.
    if (wait) {
        executor.postAndWait(std::move(task));
    } else {
        executor.post(std::move(task));
    }
}

// Holds the process-wide instance behind its own mutex, separate from each downloader's mutex_.
struct SharedDownloader {
    std::mutex mutex;
    std::shared_ptr<FilesDownloader> instance;
};

SharedDownloader& sharedDownloader() {
    static SharedDownloader s;
    return s;
}

// A fresh application starts without the shared downloader; the old one stops its batches.
const platform::ProcessResetRegistrar filesDownloaderReset([] {
    // The instance is moved out under the lock and cancelled after the lock is released. A later
    // shared() call then builds a new instance.
    std::shared_ptr<FilesDownloader> previous;
    {
        SharedDownloader& shared = sharedDownloader();
        std::lock_guard lock(shared.mutex);
        previous = std::move(shared.instance);
    }
    if (previous) previous->cancelAllPortions();
});

}  // namespace

// ---- FilesDownloaderObserver ------------------------------------------------------------------

void FilesDownloaderObserver::filesDownloaderDidChangeProgress(
    const DownloadProgress&, const std::shared_ptr<DownloadPortion>&) {}
// The default observer methods do nothing, so an observer overrides only the reports it needs.
void FilesDownloaderObserver::filesDownloaderDidDownloadPortion(
    const std::shared_ptr<DownloadPortion>&) {}
void FilesDownloaderObserver::filesDownloaderDidFailForPortion(
    const std::shared_ptr<DownloadPortion>&) {}

// ---- FilesDownloader ----------------------------------------------------------------------------

FilesDownloader::FilesDownloader()
    : queue_(std::make_unique<RequestQueue>([] {
          // The lambda checks the network each time the queue calls it, not once at construction.
          return platform::services::NetworkStatus::current() ==
                 platform::services::NetworkKind::Cellular;
      })),
      observers_(std::make_shared<const ObserverSet>()) {}

FilesDownloader::~FilesDownloader() = default;

std::shared_ptr<FilesDownloader> FilesDownloader::shared() {
    SharedDownloader& shared = sharedDownloader();
    std::lock_guard lock(shared.mutex);
    if (!shared.instance) {
        shared.instance = std::make_shared<FilesDownloader>();
        // The cellular limit is set when an instance is created: the first time, and again after a
        // process reset has cleared the instance.
        RequestQueue::setCellularReceiveLimit(kCellularBytesPerSecond);
    }
    return shared.instance;
}

// ---- batches ------------------------------------------------------------------------------------

void FilesDownloader::enqueuePortion(std::shared_ptr<DownloadPortion> portion) {
    if (!portion) return;
    std::lock_guard lock(mutex_);
    // With no current batch the new one starts now. Otherwise it waits; the waiting list is
    // created the first time it is needed.
    if (!currentPortion_) {
        startLocked(std::move(portion));
        return;
    }
    if (!portionsQueue_) portionsQueue_.emplace();
    portionsQueue_->push_back(std::move(portion));
}

void FilesDownloader::startLocked(std::shared_ptr<DownloadPortion> portion) {
    // currentPortion_ is set before the thread starts, so an enqueue made in between waits instead
    // of starting a second batch.
    currentPortion_ = portion;
    // If a cancel or another start raises run_ before the thread runs, startPortion sees the
    // mismatch and does nothing.
    const std::uint64_t run = ++run_;
    // The thread holds only a weak reference. A downloader released in the meantime is not kept
    // alive, and the start is dropped.
    platform::Thread::detach([weak = weak_from_this(), run, portion = std::move(portion)] {
        if (const auto self = weak.lock()) self->startPortion(run, portion);
    });
}

void FilesDownloader::startPortion(std::uint64_t run,
                                   const std::shared_ptr<DownloadPortion>& portion) {
    std::unique_lock lock(mutex_);
    if (run != run_) return;  // cancelled or restarted before it began

    // The queue is reset and all five callbacks are replaced, each capturing this run, so late
    // reports of the previous batch fail the run check.
    queue_->reset();
    wasError_ = false;
    currentRequests_.clear();
    const auto weak = weak_from_this();
    queue_->setRequestDidStart([weak, run](const RequestPtr& request) {
        if (const auto self = weak.lock()) self->didStartRequest(run, request);
    });
    queue_->setRequestDidFinish([weak, run](const RequestPtr& request) {
        if (const auto self = weak.lock()) self->didFinishRequest(run, request);
    });
    queue_->setRequestDidFail([weak, run](const RequestPtr& request) {
        if (const auto self = weak.lock()) self->didFailRequest(run, request);
    });
    queue_->setQueueDidFinish([weak, run] {
        if (const auto self = weak.lock()) self->didDownloadPortion(run);
    });
    queue_->setProgress([weak, run](double) {
        if (const auto self = weak.lock()) self->setProgress(run);
    });
    // One failed request cancels the rest. didFailRequest does not count those cancelled ones as
    // failures.
    queue_->setShouldCancelAllRequestsOnFailure(true);

    // Bytes of files already on disk are added to the queue's counts in setProgress, so progress
    // covers the whole batch.
    downlodedSizeFromCurrentPortion_ = 0;
    std::vector<RequestPtr> requests;
    for (const std::string& url : portion->files()) {
        const auto path = pathForUrl(url, portion);
        // Only a real file counts as downloaded: a symbolic link planted under a final name is
        // replaced by the download.
        if (path && platform::FileManager::isRegularFile(*path)) {
            // A file whose size cannot be read counts as 0 bytes but is still skipped.
            downlodedSizeFromCurrentPortion_ += platform::FileManager::fileSize(*path).value_or(0);
            continue;
        }
        auto request = std::make_shared<DownloadRequest>(url);
        // Without a folder the request has no destination, and the queue fails it.
        if (path) {
            request->setDownloadDestinationPath(*path);
            // Partial data goes to the final path plus ".part".
            request->setTemporaryFileDownloadPath(*path + kPartialExtension);
        }
        request->setAllowResumeForFileDownloads(true);
        requests.push_back(std::move(request));
    }

    // When every file is already present, completion is posted to the main thread after the lock
    // is released. didDownloadPortion takes mutex_ itself, so calling it here while holding the
    // lock would block.
    if (requests.empty()) {
        lock.unlock();
        platform::MainExecutor::shared().post([weak, run] {
            if (const auto self = weak.lock()) self->didDownloadPortion(run);
        });
        return;
    }
    for (auto& request : requests) queue_->addRequest(std::move(request));
    // The speed clock starts only when requests are really queued. A cutDownloadedSize_ of 0 means
    // the 3-second cut has not been taken yet.
    startDownloadingPortionDate_ = platform::Clock::now();
    cutDownloadedSize_ = 0;
    queue_->start();
}

bool FilesDownloader::isDownloadingPortion(const std::string& title) const {
    std::lock_guard lock(mutex_);
    // Batches are compared by title: the current one first, then the waiting ones.
    if (currentPortion_ && currentPortion_->title() == title) return true;
    if (!portionsQueue_) return false;
    return std::any_of(portionsQueue_->begin(), portionsQueue_->end(),
                       [&](const auto& portion) { return portion->title() == title; });
}

void FilesDownloader::cancelPortion(const std::string& title) {
    std::lock_guard lock(mutex_);
    if (currentPortion_ && currentPortion_->title() == title) {
        // The current batch is dropped at once, but observers hear of it and the next batch starts
        // only after the delay. The captured run_ is the value already raised, so an enqueue in
        // between makes finishCancelledPortion do nothing.
        forgetCurrentPortionLocked();
        platform::MainExecutor::shared().performAfter(kCancelDelaySeconds,
                                                      [weak = weak_from_this(), run = run_] {
                                                          if (const auto self = weak.lock())
                                                              self->finishCancelledPortion(run);
                                                      });
        return;
    }
    // A title that is not the current one may belong to the batch waiting for resume, or to any
    // number of waiting batches; all of them go.
    if (resumingPortion_ && resumingPortion_->title() == title) resumingPortion_.reset();
    if (portionsQueue_) {
        std::erase_if(*portionsQueue_,
                      [&](const auto& portion) { return portion->title() == title; });
    }
}

void FilesDownloader::cancelAllPortions() {
    std::lock_guard lock(mutex_);
    // This drops the waiting list, any pending resume and the current batch, and no observer is
    // told.
    portionsQueue_.reset();
    resumingPortion_.reset();
    forgetCurrentPortionLocked();
}

void FilesDownloader::resume() {
    std::lock_guard lock(mutex_);
    // With no current batch nothing happens. Otherwise the batch is stopped and enqueued again
    // after the delay, so it restarts with fresh requests and its finished files are skipped.
    if (!currentPortion_) return;
    auto portion = currentPortion_;
    forgetCurrentPortionLocked();
    resumingPortion_ = portion;
    platform::MainExecutor::shared().performAfter(
        kResumeDelaySeconds, [weak = weak_from_this(), portion = std::move(portion)] {
            const auto self = weak.lock();
            if (!self) return;
            {
                std::lock_guard selfLock(self->mutex_);
                // Cancelled (or resumed again) in the meantime.
                if (self->resumingPortion_ != portion) return;
                self->resumingPortion_.reset();
            }
            // enqueuePortion is called after selfLock is released, because it takes mutex_ itself.
            // If another batch started meanwhile, this one waits behind it.
            self->enqueuePortion(portion);
        });
}

void FilesDownloader::forgetCurrentPortionLocked() {
    currentPortion_.reset();
    // Raising run_ turns every callback already on its way for the old batch into a no-op.
    ++run_;
    queue_->reset();
    currentRequests_.clear();
    wasError_ = false;
}

std::shared_ptr<DownloadPortion> FilesDownloader::popWaitingLocked() {
    if (!portionsQueue_ || portionsQueue_->empty()) return nullptr;
    // The oldest waiting batch comes first.
    auto next = std::move(portionsQueue_->front());
    portionsQueue_->erase(portionsQueue_->begin());
    return next;
}

// ---- queue reports ------------------------------------------------------------------------------

void FilesDownloader::didStartRequest(std::uint64_t run, const RequestPtr& request) {
    std::lock_guard lock(mutex_);
    if (run != run_) return;
    currentRequests_.push_back(request);
}

void FilesDownloader::didFinishRequest(std::uint64_t run, const RequestPtr& request) {
    std::lock_guard lock(mutex_);
    if (run != run_) return;
    std::erase(currentRequests_, request);
}

void FilesDownloader::didFailRequest(std::uint64_t run, const RequestPtr& request) {
    const auto error = request->error();
    // Requests cancelled because another one failed (or by a reset) are not failures.
    if (error && error->code == RequestErrorCode::Cancelled) return;
    std::lock_guard lock(mutex_);
    if (run != run_) return;
    std::erase(currentRequests_, request);
    // wasError_ only records that some request of this run failed. didDownloadPortion reads it to
    // choose which report to send.
    wasError_ = true;
}

void FilesDownloader::didDownloadPortion(std::uint64_t run) {
    std::shared_ptr<DownloadPortion> portion;
    std::shared_ptr<const ObserverSet> observers;
    bool failed = false;
    {
        std::lock_guard lock(mutex_);
        if (run != run_) return;
        // The batch, the outcome and the observers are copied under the lock, so the observers run
        // without it.
        portion = currentPortion_;
        failed = wasError_;
        observers = observers_;
    }
    if (failed) {
        // This thread waits until every observer has run, so any cancel or enqueue they make
        // happens before the run check below.
        notify(
            observers,
            [portion](FilesDownloaderObserver& o) { o.filesDownloaderDidFailForPortion(portion); },
            true);
    } else {
        notify(
            observers,
            [portion](FilesDownloaderObserver& o) { o.filesDownloaderDidDownloadPortion(portion); },
            true);
    }

    std::lock_guard lock(mutex_);
    // An observer cancelled or restarted the batch: that has already moved on.
    if (run != run_) return;
    forgetCurrentPortionLocked();
    // After a failure the waiting batches stay until the next batch is enqueued and finishes.
    if (failed) return;
    // Only after a success does the next waiting batch start.
    if (auto next = popWaitingLocked()) startLocked(std::move(next));
}

void FilesDownloader::finishCancelledPortion(std::uint64_t run) {
    std::shared_ptr<const ObserverSet> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_;
    }
    // A cancel is reported as a finished download with a null batch, not as a failure, so
    // observers must accept nullptr here.
    notify(
        observers, [](FilesDownloaderObserver& o) { o.filesDownloaderDidDownloadPortion(nullptr); },
        true);

    std::lock_guard lock(mutex_);
    // A batch enqueued since the cancel has started already (or everything was cancelled); the
    // waiting batches follow it.
    if (run != run_) return;
    ++run_;
    queue_->reset();
    // The next waiting batch starts only now, after the cancel delay.
    if (auto next = popWaitingLocked()) startLocked(std::move(next));
}

void FilesDownloader::setProgress(std::uint64_t run) {
    DownloadProgress progress;
    std::shared_ptr<DownloadPortion> portion;
    std::shared_ptr<const ObserverSet> observers;
    {
        std::lock_guard lock(mutex_);
        if (run != run_) return;
        const std::uint64_t total = queue_->totalBytesToDownload();
        // While the queue has no total size, no report is sent.
        if (total == 0) return;
        const std::uint64_t downloaded = queue_->bytesDownloadedSoFar();
        const std::int64_t speed = bytesPerSecondLocked();
        // The queue counts every byte once, continued partial files included, so its counters
        // are the batch's transfers as they stand.
        progress.setBytesPerSecond(static_cast<std::int32_t>(speed));
        progress.setTotalBytes(static_cast<std::int32_t>(downlodedSizeFromCurrentPortion_ + total));
        // Example: 2,000 bytes already on disk and a queue at 500 of 1,000 bytes give 2,500 /
        // 3,000, a progress of about 0.83. The remaining time uses only the queue's 500 bytes
        // left.
        progress.setDownloadedBytes(
            static_cast<std::int32_t>(downlodedSizeFromCurrentPortion_ + downloaded));
        progress.setProgress(progress.totalBytes() == 0
                                 ? 0.0f
                                 : static_cast<float>(progress.downloadedBytes()) /
                                       static_cast<float>(progress.totalBytes()));
        progress.setRemainingTime(remainingSeconds(total, downloaded, speed));
        portion = currentPortion_;
        observers = observers_;
    }
    // Progress reports do not wait, so the calling thread is not held up by the main thread.
    notify(
        observers,
        [progress, portion](FilesDownloaderObserver& o) {
            o.filesDownloaderDidChangeProgress(progress, portion);
        },
        false);
}

// ---- speed
// ----------------------------------------------------------------------------------------

std::int64_t FilesDownloader::bytesPerSecond() {
    std::lock_guard lock(mutex_);
    return bytesPerSecondLocked();
}

std::int64_t FilesDownloader::bytesPerSecondLocked() {
    // This stays 0 until some batch has queued requests.
    if (!startDownloadingPortionDate_) return 0;
    const float seconds =
        static_cast<float>(platform::Clock::now() - *startDownloadingPortionDate_);
    const std::uint64_t downloaded = queue_->bytesDownloadedSoFar();
    // At the first reading after 3 seconds, the bytes counted so far become the cut and are left
    // out of later speeds, while the time still counts from the start. Example: a cut of 30,000
    // bytes and 90,000 bytes at 6 seconds give 60,000 / 6 = 10,000 bytes a second. A cut of 0
    // bytes is taken again at the next reading.
    if (seconds > kSpeedCutSeconds && cutDownloadedSize_ == 0) cutDownloadedSize_ = downloaded;
    // No time yet (or a clock set back): no speed rather than a division by zero.
    if (!(seconds > 0.0f) || downloaded < cutDownloadedSize_) return 0;
    return std::llround(static_cast<float>(downloaded - cutDownloadedSize_) / seconds);
}

double FilesDownloader::remainingTimeInterval() {
    std::lock_guard lock(mutex_);
    const std::int64_t speed = bytesPerSecondLocked();
    // Only the queue's counts are used; files already on disk are left out.
    return remainingSeconds(queue_->totalBytesToDownload(), queue_->bytesDownloadedSoFar(), speed);
}

// ---- observers
// ------------------------------------------------------------------------------------

void FilesDownloader::addObserver(std::shared_ptr<FilesDownloaderObserver> observer) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    // An observer already in the set is ignored.
    if (observers_->count(observer) != 0) return;
    // The set is copied on write: a new set replaces the old one, so snapshots already handed to
    // notify() stay unchanged while the main thread iterates them.
    auto changed = std::make_shared<ObserverSet>(*observers_);
    changed->insert(std::move(observer));
    observers_ = std::move(changed);
}

void FilesDownloader::removeObserver(const std::shared_ptr<FilesDownloaderObserver>& observer) {
    std::lock_guard lock(mutex_);
    if (observers_->count(observer) == 0) return;
    // Removing also builds a new set, for the same reason as in addObserver.
    auto changed = std::make_shared<ObserverSet>(*observers_);
    changed->erase(observer);
    observers_ = std::move(changed);
}

std::shared_ptr<const FilesDownloader::ObserverSet> FilesDownloader::observers() const {
    std::lock_guard lock(mutex_);
    return observers_;
}

std::shared_ptr<DownloadPortion> FilesDownloader::currentPortion() const {
    std::lock_guard lock(mutex_);
    return currentPortion_;
}

std::optional<FilesDownloader::PortionList> FilesDownloader::portionsQueue() const {
    std::lock_guard lock(mutex_);
    // This returns a copy. It is nullopt until a batch has first had to wait, and again after
    // cancelAllPortions.
    return portionsQueue_;
}

// ---- files
// ----------------------------------------------------------------------------------------

void FilesDownloader::downloadFileSynchronous(const std::string& url) {
    // This uses its own HTTP client, outside the request queue and the batches: no ".part" file
    // and no observer reports. Nothing happens when the data folder cannot be made.
    const auto path = pathForUrl(url);
    if (!path) return;
    platform::net::HttpClient client;
    client.download(url, *path);
}

std::optional<std::string> FilesDownloader::storeDataFolder() {
    std::string folder = platform::AppContainer::documentsPath() + "/" + kDataFolderName;
    // The folder is created on each call if it is missing; nullopt when that fails.
    if (!createFolder(folder)) return std::nullopt;
    return folder;
}

std::optional<std::string> FilesDownloader::pathForUrl(const std::string& url,
                                                       const std::shared_ptr<DownloadPortion>&) {
    auto folder = storeDataFolder();
    if (!folder) return std::nullopt;
    // Example: an address ending in "/pic.jpg" is stored as the MD5 hex of the whole address plus
    // ".jpg". The same address always maps to the same file, which is how startPortion recognises
    // files already downloaded.
    std::string name = platform::md5Hex(url);
    const std::string extension = pathExtension(url);
    if (!extension.empty()) name += "." + extension;
    return *folder + "/" + name;
}

bool FilesDownloader::createFolder(const std::string& path) {
    // An existing directory is accepted without creating anything. A failure is logged and
    // returned as false.
    if (platform::FileManager::isDirectory(path) ||
        platform::FileManager::createDirectories(path)) {
        return true;
    }
    platform::logLine("Error: Create folder failed " + path);
    return false;
}

}  // namespace kalvani
