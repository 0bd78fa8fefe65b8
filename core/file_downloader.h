#pragma once

#include <atomic>
#include <optional>
#include <string>

namespace platform::net {
class HttpClient;
}

namespace kalvani {

// Why a download failed.
enum class FileDownloadErrorCode {
    CreateFolderFailed,  // the target's folder could not be made
    TransferFailed,      // no complete answer came (no connection, bad address, dropped, ...)
};

struct FileDownloadError {
    FileDownloadErrorCode code;
    std::string description;  // for logs; not meant to be parsed
};

// One synchronous download of an address into a file. The body goes to a temporary file beside
// the target, which replaces the target only when the whole answer came; on failure nothing is
// left behind and whatever was at the target stays. Two downloads of one file at once therefore
// never mix their bytes. The HTTP status is not examined: an error page that the server sends
// becomes the file. An answer larger than AnswerLimits::imageBytes() fails the download.
//
// downloadFile() blocks for the whole transfer: never call it on the main thread. One object
// serves one download at a time.
class FileDownloader {
  public:
    // Downloads with a client of its own.
    FileDownloader() = default;
    // Downloads with the given client (which keeps its connections between downloads); the
    // client must outlive the downloader's downloads.
    explicit FileDownloader(platform::net::HttpClient* client) : client_(client) {}
    FileDownloader(const FileDownloader&) = delete;
    FileDownloader& operator=(const FileDownloader&) = delete;

    // Downloads `url` into the file at the absolute `path`, making the file's folder first when
    // no file is there. Nothing on success, else the error (also kept in error()).
    [[nodiscard]] std::optional<FileDownloadError> downloadFile(const std::string& url,
                                                                const std::string& path);

    // Makes the parent folder of the file at `path` (with every missing intermediate folder)
    // unless something already exists at `path` or the folder exists. An existing folder is no
    // error.
    [[nodiscard]] std::optional<FileDownloadError> createFolder(const std::string& path);

    // The target of the last download.
    const std::string& path() const { return path_; }
    // The outcome of the last download.
    const std::optional<FileDownloadError>& error() const { return error_; }
    // Cleared when a download starts, set when it has ended (either way).
    bool finished() const { return finished_.load(); }

  private:
    platform::net::HttpClient* client_ = nullptr;
    std::string path_;
    std::optional<FileDownloadError> error_;
    std::atomic<bool> finished_{false};
};

}  // namespace kalvani
