#pragma once

#include <string>
#include <utility>

namespace platform::net {

// How a load uses the shared URL cache (the platform's cache policies).
enum class URLRequestCachePolicy {
    // The default: ask the cache, load from the network when it has no answer.
    UseProtocolCachePolicy,
    // Never ask the cache; always load from the source.
    ReloadIgnoringLocalCacheData,
    // Take the cache's answer when there is one, load otherwise.
    ReturnCacheDataElseLoad,
    // Take the cache's answer; never load (a load without one fails).
    ReturnCacheDataDontLoad,
};

// What to load: an absolute address (http, https or file), how to use the cache, and how long
// a network load may stay idle before it fails.
class URLRequest {
  public:
    // The platform's default time-out.
    static constexpr double kDefaultTimeoutInterval = 60.0;

    explicit URLRequest(
        std::string url,
        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
        double timeoutInterval = kDefaultTimeoutInterval)
        : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

    // The address as given (its absolute string).
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }

    URLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    void setCachePolicy(URLRequestCachePolicy policy) { cachePolicy_ = policy; }

    // Seconds a network load may spend connecting, or waiting for data, before it fails.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  private:
    std::string url_;
    URLRequestCachePolicy cachePolicy_;
    double timeoutInterval_;
};

}  // namespace platform::net
