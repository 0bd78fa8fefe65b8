#include "platform/net/url_cache.h"
#include "platform/foundation/process_reset.h"

#include <mutex>

namespace platform::net {

namespace {

struct SharedSlot {
    std::mutex mutex;
    std::shared_ptr<URLCache> cache;
};

SharedSlot& sharedSlot() {
    // Never destroyed: loads on background threads may still ask for the cache at exit.
    static auto* slot = new SharedSlot();
    return *slot;
}

}  // namespace

std::optional<CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest&) {
    return std::nullopt;
}

void URLCache::storeCachedResponse(const CachedURLResponse&, const URLRequest&) {}

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
    auto& slot = sharedSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.cache) slot.cache = std::make_shared<URLCache>();
    return slot.cache;
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
    auto& slot = sharedSlot();
    std::shared_ptr<URLCache> old;
    {
        std::lock_guard lock(slot.mutex);
        old = std::move(slot.cache);
        slot.cache = std::move(cache);
    }
    // `old` goes away here, outside the lock, in case its destructor does work of its own.
}

namespace {
const platform::ProcessResetRegistrar urlCacheReset([] { URLCache::setSharedURLCache(nullptr); });
}  // namespace

}  // namespace platform::net
