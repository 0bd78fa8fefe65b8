#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/util/download_portion.h"
#include "core/util/download_progress.h"

namespace platform::net {
class DownloadRequest;
class RequestQueue;
}  // namespace platform::net

namespace kalvani {

// Receives the FilesDownloader's reports, always on the main thread. Every method is optional:
// the defaults do nothing.
class FilesDownloaderObserver {
  public:
    virtual ~FilesDownloaderObserver() = default;

    // After each progress report of the transfers of the current batch.
    virtual void filesDownloaderDidChangeProgress(const DownloadProgress& progress,
                                                  const std::shared_ptr<DownloadPortion>& portion);
    // The current batch ended without a failure; nullptr after a cancelled batch.
    virtual void filesDownloaderDidDownloadPortion(const std::shared_ptr<DownloadPortion>& portion);
    // The current batch ended after a failure.
    virtual void filesDownloaderDidFailForPortion(const std::shared_ptr<DownloadPortion>& portion);
};

// Downloads batches of files (DownloadPortion) one batch at a time into the folder "data" of
// the documents folder and reports progress, completion and failure to its observers on the
// main thread.
//
// A file's final path is "<data>/<md5 of the address>.<extension of the address>" (just the
// digest for an address without an extension); while it downloads, its bytes are kept in the
// final path + ".part", which a later attempt continues. Files already complete are never
// downloaded again. A failing file cancels the rest of its batch; the observers then learn of
// the failure once. The batches waiting behind a failed batch stay waiting until the next batch
// is enqueued and finishes.
//
// Every member function may be called from any thread. The observer set is replaced whole on
// each change, so a notification in progress goes through the set it started with.
class FilesDownloader : public std::enable_shared_from_this<FilesDownloader> {
  public:
    using ObserverSet = std::set<std::shared_ptr<FilesDownloaderObserver>>;
    using PortionList = std::vector<std::shared_ptr<DownloadPortion>>;

    // Makes the downloader's request queue, which is limited on cellular networks (see
    // platform::net::RequestQueue::setCellularReceiveLimit).
    FilesDownloader();
    ~FilesDownloader();
    FilesDownloader(const FilesDownloader&) = delete;
    FilesDownloader& operator=(const FilesDownloader&) = delete;

    // The single instance, made on first use; it sets the process's cellular receive limit to
    // 16,000 bytes per second.
    static std::shared_ptr<FilesDownloader> shared();

    // Starts the batch when none is current, otherwise appends it to the waiting batches.
    void enqueuePortion(std::shared_ptr<DownloadPortion> portion);
    // Whether the current batch or a waiting batch has the title.
    bool isDownloadingPortion(const std::string& title) const;
    // Cancels the current batch when it has the title: its transfers stop at once and, one
    // second later, the observers get filesDownloaderDidDownloadPortion(nullptr) and the next
    // waiting batch starts. Otherwise removes every waiting batch with the title (and a batch
    // with the title that resume() is about to restart).
    void cancelPortion(const std::string& title);
    // Drops the waiting batches and the current batch, whose transfers stop; no report follows.
    void cancelAllPortions();
    // Stops the current batch and enqueues it again two seconds later, so that its files
    // continue from their partial files. Nothing without a current batch.
    void resume();

    void addObserver(std::shared_ptr<FilesDownloaderObserver> observer);
    void removeObserver(const std::shared_ptr<FilesDownloaderObserver>& observer);
    std::shared_ptr<const ObserverSet> observers() const;

    // Downloads the address to its final path on the calling thread (never the main thread):
    // no partial file, no resume, no reports.
    void downloadFileSynchronous(const std::string& url);

    // The folder "data" of the documents folder, created when missing; nothing when it cannot
    // be made.
    static std::optional<std::string> storeDataFolder();
    // The final path of the address; nothing when the folder cannot be made. The batch plays no
    // part.
    static std::optional<std::string> pathForUrl(
        const std::string& url, const std::shared_ptr<DownloadPortion>& portion = nullptr);
    // True when the folder exists or was made with its parents; otherwise logs
    // "Error: Create folder failed <path>" and returns false.
    static bool createFolder(const std::string& path);

    // Bytes per second since the current batch started (0 when no time has passed). The first
    // time the speed is asked for more than three seconds after the start, the bytes counted
    // so far (continued partial files included) are set aside and left out of that and every
    // later speed; the divisor stays the whole time since the start.
    std::int64_t bytesPerSecond();
    // Seconds left at the current speed for the bytes the transfers announced; 0 at speed 0.
    double remainingTimeInterval();

    std::shared_ptr<DownloadPortion> currentPortion() const;
    // The waiting batches, oldest first; nothing when none ever waited.
    std::optional<PortionList> portionsQueue() const;

  private:
    using RequestPtr = std::shared_ptr<platform::net::DownloadRequest>;

    // Builds and starts the requests of `portion` (a background thread) unless `run` is over.
    void startPortion(std::uint64_t run, const std::shared_ptr<DownloadPortion>& portion);
    // Handlers of the request queue (main thread), for the batch run `run`.
    void didStartRequest(std::uint64_t run, const RequestPtr& request);
    void didFinishRequest(std::uint64_t run, const RequestPtr& request);
    void didFailRequest(std::uint64_t run, const RequestPtr& request);
    void didDownloadPortion(std::uint64_t run);
    void setProgress(std::uint64_t run);
    // The end of a batch cancelled by title (main thread, a second after the cancel).
    void finishCancelledPortion(std::uint64_t run);
    // Forgets the current batch and stops its transfers. mutex_ held.
    void forgetCurrentPortionLocked();
    // Starts `portion` as the current batch. mutex_ held.
    void startLocked(std::shared_ptr<DownloadPortion> portion);
    std::int64_t bytesPerSecondLocked();
    std::shared_ptr<DownloadPortion> popWaitingLocked();

    // Guards everything below; held while the queue is reset and a batch's requests are added,
    // so that no cancel falls between the two.
    mutable std::mutex mutex_;
    std::unique_ptr<platform::net::RequestQueue> queue_;
    std::optional<PortionList> portionsQueue_;
    std::shared_ptr<const ObserverSet> observers_;
    std::shared_ptr<DownloadPortion> currentPortion_;
    // A batch that resume() stopped and is about to enqueue again.
    std::shared_ptr<DownloadPortion> resumingPortion_;
    std::optional<double> startDownloadingPortionDate_;
    std::vector<RequestPtr> currentRequests_;
    bool wasError_ = false;
    std::uint64_t downlodedSizeFromCurrentPortion_ = 0;
    std::uint64_t cutDownloadedSize_ = 0;
    // Raised whenever a batch starts or the current batch is dropped; work and reports of an
    // earlier run are ignored.
    std::uint64_t run_ = 0;
};

}  // namespace kalvani
