#pragma once

#include <cstdint>
#include <string>

namespace kalvani {

// One progress report of the FilesDownloader about its current batch.
class DownloadProgress {
  public:
    // Downloaded bytes divided by total bytes.
    float progress() const { return progress_; }
    void setProgress(float value) { progress_ = value; }
    // Bytes of the whole batch.
    std::int32_t totalBytes() const { return totalBytes_; }
    void setTotalBytes(std::int32_t value) { totalBytes_ = value; }
    // Bytes of the batch already present.
    std::int32_t downloadedBytes() const { return downloadedBytes_; }
    void setDownloadedBytes(std::int32_t value) { downloadedBytes_ = value; }
    // The current speed.
    std::int32_t bytesPerSecond() const { return bytesPerSecond_; }
    void setBytesPerSecond(std::int32_t value) { bytesPerSecond_ = value; }
    // Estimated seconds left.
    double remainingTime() const { return remainingTime_; }
    void setRemainingTime(double value) { remainingTime_ = value; }

    // "<downloaded> / <total>" in StringUtils::sizeToString form, e.g. "3 Мб / 12 Мб".
    std::string bytesString() const;
    // The remaining time in StringUtils::timeIntervalToStringFull form.
    std::string remainingTimeString() const;

  private:
    float progress_ = 0;
    std::int32_t totalBytes_ = 0;
    std::int32_t downloadedBytes_ = 0;
    std::int32_t bytesPerSecond_ = 0;
    double remainingTime_ = 0;
};

}  // namespace kalvani
