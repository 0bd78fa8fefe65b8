/*
 * Formats a progress report for display, leaving the byte counts and the remaining time to
 * StringUtils.
 */
#include "core/util/download_progress.h"

#include "core/util/string_utils.h"

namespace kalvani {

std::string DownloadProgress::bytesString() const {
    return StringUtils::sizeToString(downloadedBytes_) + " / " +
           StringUtils::sizeToString(totalBytes_);
}

std::string DownloadProgress::remainingTimeString() const {
    return StringUtils::timeIntervalToStringFull(remainingTime_);
}

}  // namespace kalvani
