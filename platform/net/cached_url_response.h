#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/net/url_response.h"

namespace platform::net {

// Whether a URL cache may keep an answer.
enum class URLCacheStoragePolicy {
    Allowed,              // in memory and on disk (the platform's default)
    AllowedInMemoryOnly,  // in memory only
    NotAllowed,           // not at all
};

// An answer as a URL cache hands it out: the response, the body bytes, free-form user values
// and whether it may be stored.
class CachedURLResponse {
  public:
    using UserInfo = std::map<std::string, std::string>;

    CachedURLResponse(URLResponse response, std::string data, UserInfo userInfo = {},
                      URLCacheStoragePolicy storagePolicy = URLCacheStoragePolicy::Allowed)
        : response_(std::move(response)),
          data_(std::move(data)),
          userInfo_(std::move(userInfo)),
          storagePolicy_(storagePolicy) {}

    const URLResponse& response() const { return response_; }
    // The body bytes.
    const std::string& data() const { return data_; }
    // Empty when none was given.
    const UserInfo& userInfo() const { return userInfo_; }
    URLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }

  private:
    URLResponse response_;
    std::string data_;
    UserInfo userInfo_;
    URLCacheStoragePolicy storagePolicy_;
};

}  // namespace platform::net
