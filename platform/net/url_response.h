#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform::net {

// The metadata of a loaded or cached answer.
class URLResponse {
  public:
    // The platform's "unknown length".
    static constexpr std::int64_t kUnknownLength = -1;

    URLResponse() = default;
    URLResponse(std::string url, std::string mimeType, std::int64_t expectedContentLength,
                std::optional<std::string> textEncodingName, long statusCode = 0)
        : url_(std::move(url)),
          mimeType_(std::move(mimeType)),
          expectedContentLength_(expectedContentLength),
          textEncodingName_(std::move(textEncodingName)),
          statusCode_(statusCode) {}

    // The address the answer belongs to.
    const std::string& url() const { return url_; }
    // For example "text/html"; lower case for network answers.
    const std::string& mimeType() const { return mimeType_; }
    // Bytes of the body, or kUnknownLength.
    std::int64_t expectedContentLength() const { return expectedContentLength_; }
    // The character set named by the answer ("utf-8"), when it names one.
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }
    // The HTTP status of a network answer; 0 for answers that did not come over HTTP (files,
    // cached answers).
    long statusCode() const { return statusCode_; }

  private:
    std::string url_;
    std::string mimeType_;
    std::int64_t expectedContentLength_ = kUnknownLength;
    std::optional<std::string> textEncodingName_;
    long statusCode_ = 0;
};

}  // namespace platform::net
