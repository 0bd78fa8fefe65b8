#include "core/file_downloader.h"

#include "core/answer_limits.h"
#include "platform/foundation/file_manager.h"
#include "platform/net/http_client.h"

namespace kalvani {

namespace {

// The folder part of a path; empty when it has none.
std::string parentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::optional<FileDownloadError> FileDownloader::downloadFile(const std::string& url,
                                                              const std::string& path) {
    error_.reset();
    path_ = path;
    finished_.store(false);

    error_ = createFolder(path_);
    if (!error_) {
        // The client writes a temporary file beside the target and renames it over the target
        // only when the whole answer came, whatever its status; on failure the temporary file is
        // gone and the target is as it was, so there is nothing to clean up here.
        std::optional<platform::net::HttpClient> ownClient;
        platform::net::HttpClient& client = client_ ? *client_ : ownClient.emplace();
        client.setMaxBodySize(AnswerLimits::imageBytes());
        if (!client.download(url, path_, platform::net::DownloadAccept::AnyStatus))
            error_ =
                FileDownloadError{FileDownloadErrorCode::TransferFailed, "Download failed: " + url};
    }
    finished_.store(true);
    return error_;
}

std::optional<FileDownloadError> FileDownloader::createFolder(const std::string& path) {
    if (platform::FileManager::fileExists(path)) return std::nullopt;
    const std::string folder = parentFolder(path);
    if (!folder.empty() && platform::FileManager::isDirectory(folder)) return std::nullopt;
    if (folder.empty() || !platform::FileManager::createDirectories(folder))
        return FileDownloadError{FileDownloadErrorCode::CreateFolderFailed,
                                 "Cannot create folder: " + folder};
    return std::nullopt;
}

}  // namespace kalvani
