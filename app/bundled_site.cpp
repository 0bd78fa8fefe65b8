/*
 * Opens the bundled site's module, finds its one C entry point by name and calls it to start the
 * site, turning each failure along the way into a one-line error.
 */
#include "app/bundled_site.h"

#include <dlfcn.h>

namespace kalvani::app {

std::unique_ptr<BundledSite> startBundledSite(const BundledSiteOptions& options,
                                              std::string& error) {
    // Opened once and never closed: the site's threads and objects live in it.
    void* module = ::dlopen(KALVANI_BUNDLED_SITE_MODULE, RTLD_NOW | RTLD_LOCAL);
    // dlerror's text says why opening failed; when it gives none, a fixed reason is used instead.
    if (!module) {
        const char* reason = ::dlerror();
        error = reason ? reason : "its module cannot be opened";
        return nullptr;
    }
    auto start = reinterpret_cast<decltype(&kalvani_start_bundled_site)>(
        ::dlsym(module, "kalvani_start_bundled_site"));
    if (!start) {
        error = "its module has no entry point";
        return nullptr;
    }
    std::string reason;
    std::unique_ptr<BundledSite> site(start(&options, &reason));
    // The entry point reports failure by a null result and a reason it writes; an empty reason
    // becomes a generic one.
    if (!site) error = reason.empty() ? "it failed to start" : reason;
    return site;
}

}  // namespace kalvani::app
