#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kalvani::app {

// The bundled demo site, served in this process on a loopback port, for a run without
// --site. Its server (and the HTTP, TLS and compression libraries under it) lives in a module
// of its own that is opened only then, so a run against another site never loads it.
class BundledSite {
  public:
    virtual ~BundledSite() = default;
    virtual std::string baseUrl() const = 0;
    virtual std::string liveBlogBaseUrl() const = 0;
    virtual std::string storePageUrl() const = 0;
    virtual std::uint16_t port() const = 0;
    // Stops serving; safe to call twice.
    virtual void stop() = 0;
};

struct BundledSiteOptions {
    // The site's clock (seconds since 1970), for its live broadcast.
    std::function<double()> clock;
    // While the broadcast runs, it adds a message this often.
    std::chrono::milliseconds livePace{0};
    // The loopback port to serve on; 0 picks a free one. Starting fails when it is taken.
    std::uint16_t port = 0;
};

// Opens the module and starts the site; nullptr with `error` saying why when either fails.
std::unique_ptr<BundledSite> startBundledSite(const BundledSiteOptions& options,
                                              std::string& error);

}  // namespace kalvani::app

// The module's one entry point (looked up by name): starts the site, or answers nullptr and
// sets `*error`. The caller owns the site.
extern "C" kalvani::app::BundledSite* kalvani_start_bundled_site(
    const kalvani::app::BundledSiteOptions* options, std::string* error);
