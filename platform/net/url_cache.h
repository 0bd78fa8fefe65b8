#pragma once

#include <memory>
#include <optional>

#include "platform/net/cached_url_response.h"
#include "platform/net/url_request.h"

namespace platform::net {

// The URL cache of the URL loading system. The loader asks the process's shared cache for an
// answer before it loads anything (see URLLoader), and hands it what it loaded from the network.
//
// This base cache keeps nothing: it answers no request and drops what it is handed. Subclasses
// answer requests of their own (the article page, local files) by overriding
// cachedResponseForRequest(); they may be asked from any thread.
class URLCache {
  public:
    URLCache() = default;
    virtual ~URLCache() = default;
    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

    // The stored answer for the request; nothing when there is none (the base cache: always).
    virtual std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request);

    // Offers an answer loaded for the request. The base cache drops it.
    virtual void storeCachedResponse(const CachedURLResponse& response, const URLRequest& request);

    // The process's shared cache. Until one is installed it is a base cache made on first use.
    // Safe from any thread; a caller keeps the cache it got alive even when it is replaced.
    static std::shared_ptr<URLCache> sharedURLCache();
    // Installs the process's shared cache; nullptr returns to a fresh base cache. Loads that
    // already hold the old cache finish with it; later loads ask the new one.
    static void setSharedURLCache(std::shared_ptr<URLCache> cache);
};

}  // namespace platform::net
