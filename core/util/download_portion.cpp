/*
 * Makes download batches. The single-address helpers wrap one address in a one-element file list
 * and, when no title is given, use the address itself as the title.
 */
#include "core/util/download_portion.h"

#include <utility>

namespace kalvani {

DownloadPortion::DownloadPortion(std::string title, std::vector<std::string> files)
    : title_(std::move(title)), files_(std::move(files)) {}

std::shared_ptr<DownloadPortion> DownloadPortion::withSingleUrl(const std::string& url,
                                                                std::string title) {
    return std::make_shared<DownloadPortion>(std::move(title), std::vector<std::string>{url});
}

std::shared_ptr<DownloadPortion> DownloadPortion::withSingleUrl(const std::string& url) {
    return withSingleUrl(url, url);
}

}  // namespace kalvani
